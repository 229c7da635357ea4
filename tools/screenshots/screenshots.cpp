// screenshots OUTDIR: runs the two programs on the headless backend, on a sample data
// directory with the clock fixed, and writes their main screens as SVG pictures for the
// README: the cells as they are, each glyph through the CP437 table, in the 16 text colours.
// The same input gives the same bytes, so a test can check the pictures are current.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "calendar/calendar_program.h"
#include "notice/notice_program.h"
#include "platform/cp437.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_exit.h"
#include "screen_svg.h"
#include "support/event_lines.h"
#include "support/keys.h"
#include "support/temp_directory.h"

namespace fs = std::filesystem;

namespace {

using tallimo::HeadlessPlatform;
using tallimo::KeyEvent;

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Sample {
    fs::path directory;
    fs::path source;

    std::string Prefix() const { return directory.string() + "/"; }

    // The shipped options with this directory and a command word, and the sample events.
    void Reset(const std::string& commandWord) const {
        std::string options = Read(source / "data" / "Tal_Opt.dat");
        const auto first = options.find("\r\n");
        const auto second = options.find("\r\n", first + 2);
        options = Prefix() + "\r\n" + commandWord + options.substr(second);
        Write(directory / "Tal_Opt.dat", options);
        Write(directory / "Tal_Evnt.dat",
              tallimo::test::EventLines(
                  {{2461168, 5, 7, 2026, 1, "Rent", "Misc.", "3", "Monthly"},
                   {2437065, 5, 10, 1960, 2, "Aunt Mary", "Birthday", "7", "Yearly"},
                   {2461173, 5, 12, 2026, 3, "Dentist", "Personal", "2", "Once"},
                   {2461181, 5, 20, 2026, 4, "Team meeting", "Work", "1", "Weekly"},
                   {2461186, 5, 25, 2026, 5, "Holidays start", "Vacation", "5", "Once"},
                   {2461197, 6, 5, 2026, 6, "Garden party", "Soiree", "4", "Once"}}));
        fs::copy_file(source / "data" / "Tal_Help.DOS", directory / "Tal_Help.DOS",
                      fs::copy_options::overwrite_existing);
    }
};

using Script = std::function<void(HeadlessPlatform&)>;

// Runs `program` on a fresh platform with the script, saving the screen as `name` when
// the script reaches its end and the program waits for more.
void Shoot(const fs::path& out, const std::string& name, const Script& script,
           const std::function<void(HeadlessPlatform&)>& program) {
    HeadlessPlatform platform;
    platform.SetNow({2026, 5, 7, 9, 5, 0});
    script(platform);
    platform.PushPause();
    platform.PushAction(
        [&] { Write(out / (name + ".svg"), tallimo::tools::ScreenSvg(platform.Screen(), name)); });
    try {
        program(platform);
    } catch (const tallimo::ScriptExhausted&) {
    } catch (const tallimo::ProgramExit& exit) {
        std::cerr << "screenshots: " << name << ": the program ended: " << exit.message << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: screenshots SOURCE-DIR OUTDIR\n";
        return 2;
    }
    const fs::path source = argv[1];
    const fs::path out = argv[2];
    fs::create_directories(out);
    const tallimo::testing::TempDirectory directory;
    const Sample sample{directory.Path(), fs::absolute(source)};
    const fs::path previous = fs::current_path();
    fs::current_path(sample.directory);

    auto calendar = [&](HeadlessPlatform& platform) {
        sample.Reset("");
        tallimo::calendar::RunCalendar(platform, "");
    };
    auto notice = [&](const std::string& word) {
        return [&, word](HeadlessPlatform& platform) {
            sample.Reset(word);
            tallimo::notice::NoticeProgram program(platform, {sample.Prefix(), "/usr/bin/TAL_CAL"});
            program.Run();
        };
    };
    auto keys = [](std::vector<KeyEvent> pressed) {
        return [pressed](HeadlessPlatform& platform) {
            for (const KeyEvent& key : pressed) {
                platform.PushKey(key);
            }
        };
    };
    using tallimo::test::Key;
    Shoot(out, "month-view", keys({Key::Right(), Key::Right(), Key::Right()}), calendar);
    Shoot(out, "event-editor", keys({Key::Right(), Key::Right(), Key::Right(), Key::Enter()}),
          calendar);
    Shoot(out, "event-list", keys({Key::Alt('l')}), calendar);
    Shoot(out, "big-calendar", keys({Key::Alt('b')}), calendar);
    Shoot(out, "todays-events", keys({}), notice(""));
    Shoot(out, "options-window", keys({}), notice("OPTIONS"));
    Shoot(out, "help-viewer", keys({}), notice("HELP"));

    fs::current_path(previous);
    return 0;
}
