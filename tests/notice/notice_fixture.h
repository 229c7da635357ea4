#pragma once
// A data directory of its own, a headless platform with a fixed clock, and the notice
// program run on them until it ends or waits for input the script does not give.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/options_file.h"
#include "notice/notice_program.h"
#include "platform/headless/headless_platform.h"
#include "support/event_lines.h"
#include "support/keys.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace tallimo::notice::test {

using tallimo::test::Key;

// One line of the event file.
inline std::string EventLine(int month, int day, int year, const std::string& title,
                             const std::string& notice, const std::string& kind,
                             const std::string& type = "Birthday") {
    return tallimo::test::EventLine(
        {JulianDayNumber(year, month, day), month, day, year, 1, title, type, notice, kind});
}

enum class Ending {
    Waiting,   // the script ran dry while the program waited for input
    Exited,    // ProgramExit
    Usage,     // the usage text
    Returned,  // no window was left
};

class NoticeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform_.SetNow({2026, 12, 22, 9, 5, 0});
        options_.dataDirectory = Prefix();
    }
    void TearDown() override { program_.reset(); }

    std::string Prefix() const { return directory_.string() + "/"; }
    std::string PathOf(const std::string& name) const { return (directory_ / name).string(); }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(directory_ / name, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(directory_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(directory_ / name);
    }

    void WriteOptions() const { WriteFile("Tal_Opt.dat", FormatOptions(options_)); }
    // A help file of two topics, Contents linking to the other.
    void WriteHelp() const {
        WriteFile("Tal_Help.DOS",
                  ".TOPIC:\r\nContents\r\nSee \x11Keys\x10.\r\n.TOPIC:\r\nKeys\r\nThe keys.\r\n");
    }
    bool HelpShown() { return program_->helpViewer.frmHelpMain.form.IsVisible(); }
    void WriteEvents(const std::vector<std::string>& lines) const {
        std::string bytes;
        for (const std::string& line : lines) {
            bytes += line;
        }
        WriteFile("Tal_Evnt.dat", bytes);
    }
    // The options file as saved now (line 1 included).
    OptionsFile SavedOptions() const {
        const std::string bytes = ReadFile("Tal_Opt.dat");
        Result<OptionsFile> parsed = ParseOptions(bytes, "Tal_Opt.dat");
        EXPECT_TRUE(parsed.Ok()) << parsed.Error();
        OptionsFile options = parsed.Ok() ? *parsed : OptionsFile{};
        options.dataDirectory = bytes.substr(0, bytes.find("\r\n"));
        return options;
    }

    // Builds the program on the command tail, so a test can script clicks on its controls.
    NoticeProgram& Build(const std::string& commandTail,
                         const std::string& defaultDataDirectory = "") {
        program_ = std::make_unique<NoticeProgram>(
            platform_, NoticeSettings{commandTail, kCalendar, defaultDataDirectory});
        return *program_;
    }
    NoticeProgram& Build() {
        WriteOptions();
        return Build(Prefix());
    }
    // Runs the program built last until it ends or waits for more input than scripted.
    Ending Start() {
        return Catch([this] { program_->Run(); });
    }
    // After Waiting: goes on with the input scripted since.
    Ending Continue() {
        return Catch([this] { program_->app.Run(); });
    }
    // Writes the options, builds and starts.
    Ending Run() {
        Build();
        return Start();
    }

    template <typename Body>
    Ending Catch(Body body) {
        try {
            body();
            return Ending::Returned;
        } catch (const UsageExit& usage) {
            exit_ = usage;
            return Ending::Usage;
        } catch (const ProgramExit& exit) {
            exit_ = exit;
            return Ending::Exited;
        } catch (const ScriptExhausted&) {
            return Ending::Waiting;
        }
    }

    static constexpr const char* kCalendar = "/opt/tallimo/bin/TAL_CAL";

    NoticeProgram& Program() { return *program_; }
    FrmSetUp& SetUpWindow() { return program_->frmSetUp; }
    FrmOptions& OptionsWindow() { return program_->frmOptions; }
    TextScreen& Screen() { return platform_.Screen(); }
    std::string Row(int row) { return tallimo::test::RowText(Screen(), row); }
    bool OnScreen(const std::string& utf8) {
        for (int row = 0; row < TextScreen::kRows; ++row) {
            if (Row(row).find(utf8) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string Dump() { return tallimo::test::ScreenDump(Screen()); }

    // A click in the middle of a control of a maximized window (interior cell r, c is
    // screen cell r + 1, c + 1).
    void Click(const forms::Control& control) {
        const forms::CellRect rect = control.ScreenRect();
        platform_.PushClick(rect.top + rect.height / 2, rect.left + rect.width / 2);
    }

    HeadlessPlatform platform_;
    OptionsFile options_;
    ProgramExit exit_;
    tallimo::testing::TempDirectory temp_;
    std::filesystem::path directory_{temp_.Path()};
    std::unique_ptr<NoticeProgram> program_;
};

}  // namespace tallimo::notice::test
