/*
 * Tests the reading of compiled terminfo entries and the working out of their parameter strings.
 * The CompiledFixtures tests have tic compile kFixtures into a temporary directory, then parse the
 * files' bytes, whole, cut short or damaged, or look them up by name. Other tests take the
 * system's terminal library as the judge: CrossCheck compares capabilities, and FormatCapability's
 * results are held against tiparm's, for the fixtures and for the installed entries. Tests that
 * send the library to the fixtures set TERMINFO or TERMINFO_DIRS before loading from there, then
 * unload the library's entry and clear the variable.
 */
#include "platform/terminal/terminfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "platform/terminal/tinfo_reference.h"
#include "support/temp_directory.h"

namespace tallimo {
namespace {

using testing::TempDirectory;
namespace tinfo = testing::tinfo;

// The raw string leaves \E and ^G for tic to translate. Where an entry has use=, it stands last,
// since what is to its left wins: am@ in fixture-derived cancels the am that fixture-plain would
// bring. The names all begin with f, so the compiled files share one subdirectory.
constexpr char kFixtures[] = R"(fixture-plain|a terminal for the tests,
	am, xenl,
	cols#80, lines#25, colors#8,
	bel=^G, clear=\E[H\E[2J, cup=\E[%i%p1%d;%p2%dH, smcup=\E[?1049h,
	setaf=\E[3%p1%dm,
fixture-derived|cancels some of what it takes over,
	am@, colors@, smcup@,
	use=fixture-plain,
fixture-extended|with user capabilities,
	AX, U8#1,
	Se=\E[2 q, Ss=\E[%p1%d q, XM=\E[?1006;1000%?%p1%{1}%=%th%el%;,
	kLFT5=\E[1;5D,
	use=fixture-plain,
fixture-wide|numbers too large for two bytes,
	colors#16777216, pairs#65536,
	use=fixture-extended,
fixture-printer|a hardcopy terminal the library refuses,
	hc, os,
	cols#132,
	bel=^G, cr=\r,
fixture-generic|a generic type the library refuses,
	gn,
	cols#80,
	bel=^G,
fixture+block|a building block of names the checks do not read,
	rmxx=\E[29m, smxx=\E[9m,
fixture-labels|a string parameter behind a width,
	nlab#8,
	pln=\E[%p1%d;00q%p2%:-16s, cup=\E[%i%p1%d;%p2%dH,
)";

// Compiles terminfo source with the system's compiler into `directory`.
void Compile(const TempDirectory& directory, std::string_view source) {
    directory.Write("entries.src", source);
    // -x makes tic keep names that are not standard, such as AX, Ss and kLFT5; without it
    // fixture-extended would lose them. Messages are thrown away, so the exit status is the sign
    // of failure.
    const std::string command =
        "tic -x -o '" + directory.Path() + "' '" + directory.File("entries.src") + "' 2>/dev/null";
    // When this fails inside SetUp, GoogleTest does not run the test body, so no test goes on with
    // missing fixtures.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// GoogleTest builds a new object for each test, so each starts from freshly compiled files and
// cannot count on what another test wrote.
class CompiledFixtures : public ::testing::Test {
  protected:
    void SetUp() override { Compile(directory_, kFixtures); }
    // Reads the file in the letter layout, below the first character of its name: fixture-wide is
    // f/fixture-wide.
    std::string Bytes(const std::string& type) const {
        return testing::ReadFile(directory_.Path() + "/" + type.substr(0, 1) + "/" + type);
    }
    // Looks in the fixtures' directory alone. A failed load is recorded and fixture-plain handed
    // back in its place: ASSERT cannot be used in a function that returns a value, and the caller
    // needs some description to go on with.
    TerminalDescription Load(const std::string& type) const {
        auto loaded = LoadTerminalDescription(type, {directory_.Path()});
        EXPECT_TRUE(loaded.Ok()) << loaded.Error();
        return loaded.Ok() ? *loaded : *TerminalDescription::Parse(Bytes("fixture-plain"));
    }
    TempDirectory directory_;
};

// Each name is asked for as all three kinds, so a capability must not turn up as a kind it is not:
// cols is the number 80, no string and a false flag.
TEST_F(CompiledFixtures, ReadsEachKindOfCapabilityAndOnlyWhereItIsSet) {
    struct Case {
        const char* type;
        const char* name;
        const char* string;  // nullptr: no string by this name
        int number;          // -1: no number
        bool flag;
    };
    // The absent names differ in why: bw, pairs and kf1 are standard but unset in fixture-plain,
    // Ss is a user capability it lacks, and no-such is no capability at all. fixture-wide reaches
    // cols through two steps of use=.
    const Case cases[] = {
        {"fixture-plain", "cup", "\033[%i%p1%d;%p2%dH", -1, false},
        {"fixture-plain", "bel", "\a", -1, false},
        {"fixture-plain", "cols", nullptr, 80, false},
        {"fixture-plain", "colors", nullptr, 8, false},
        {"fixture-plain", "am", nullptr, -1, true},
        {"fixture-plain", "xenl", nullptr, -1, true},
        {"fixture-plain", "bw", nullptr, -1, false},
        {"fixture-plain", "pairs", nullptr, -1, false},
        {"fixture-plain", "kf1", nullptr, -1, false},
        {"fixture-plain", "Ss", nullptr, -1, false},
        {"fixture-plain", "no-such", nullptr, -1, false},
        // Cancelled in the derived entry, kept where they were not.
        {"fixture-derived", "smcup", nullptr, -1, false},
        {"fixture-derived", "colors", nullptr, -1, false},
        {"fixture-derived", "am", nullptr, -1, false},
        {"fixture-derived", "xenl", nullptr, -1, true},
        {"fixture-derived", "cup", "\033[%i%p1%d;%p2%dH", -1, false},
        {"fixture-extended", "Ss", "\033[%p1%d q", -1, false},
        {"fixture-extended", "Se", "\033[2 q", -1, false},
        {"fixture-extended", "kLFT5", "\033[1;5D", -1, false},
        {"fixture-extended", "XM", "\033[?1006;1000%?%p1%{1}%=%th%el%;", -1, false},
        {"fixture-extended", "U8", nullptr, 1, false},
        {"fixture-extended", "AX", nullptr, -1, true},
        {"fixture-extended", "kRIT5", nullptr, -1, false},
        {"fixture-extended", "smcup", "\033[?1049h", -1, false},
        {"fixture-wide", "colors", nullptr, 16777216, false},
        {"fixture-wide", "pairs", nullptr, 65536, false},
        {"fixture-wide", "cols", nullptr, 80, false},
        {"fixture-wide", "U8", nullptr, 1, false},
        {"fixture-wide", "Ss", "\033[%p1%d q", -1, false},
        {"fixture-wide", "AX", nullptr, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        const TerminalDescription description = Load(c.type);
        const auto string = description.String(c.name);
        if (c.string == nullptr) {
            EXPECT_FALSE(string.has_value());
        } else {
            // Compared as a view, so the characters count and not the pointer; an absent string
            // fails here too.
            EXPECT_EQ(string, std::string_view(c.string));
        }
        EXPECT_EQ(description.Number(c.name),
                  c.number < 0 ? std::nullopt : std::optional(c.number));
        EXPECT_EQ(description.Flag(c.name), c.flag);
    }
    // The names field is the derived entry's own, description included, and not the one of the
    // entry it uses.
    EXPECT_EQ(Load("fixture-derived").Names(),
              "fixture-derived|cancels some of what it takes over");
}

// A two-byte number ends at 32767, so tic has to take the wider format for 16777216 colors. This
// makes sure that the other tests on fixture-wide really read that format.
TEST_F(CompiledFixtures, LargeNumbersComeInTheFourByteFormat) {
    const std::string wide = Bytes("fixture-wide");
    const std::string legacy = Bytes("fixture-extended");
    ASSERT_GE(wide.size(), 2u);
    ASSERT_GE(legacy.size(), 2u);
    // The magic number is stored low byte first: 1e 02 is 0x021e, octal 01036.
    EXPECT_EQ(wide.substr(0, 2), std::string("\x1e\x02"));    // 01036
    EXPECT_EQ(legacy.substr(0, 2), std::string("\x1a\x01"));  // 0432
}

// Where the standard sections end and where the extended header would start.
std::pair<std::size_t, std::size_t> StandardEnd(const std::string& bytes) {
    // Reads two bytes, low one first: 2c 01 is 0x012c, 300. The casts keep a byte above 127 from
    // being widened as a negative number.
    const auto Short = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                        (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    const std::size_t numberSize = bytes[0] == '\x1e' ? 4 : 2;
    // The header is six shorts, 12 bytes; then come the names, whose size is at 2, and the flags,
    // one byte each, counted at 4.
    std::size_t at = 12 + Short(2) + Short(4);
    // Numbers start at an even offset, so an odd end is followed by a padding byte: 93 becomes 94.
    at += at & 1;
    // Then the numbers, a two-byte offset for each string, and the string table, whose size in
    // bytes is at 10.
    at += Short(6) * numberSize + Short(8) * 2 + Short(10);
    // The two differ when the table ends at an odd offset: 301 gives {301, 302}, as the extended
    // header is aligned too.
    return {at, at + (at & 1)};
}

TEST_F(CompiledFixtures, EveryCutShortFileIsAnErrorOrJustLosesTheExtendedPart) {
    for (const char* type : {"fixture-extended", "fixture-wide"}) {
        SCOPED_TRACE(type);
        const std::string bytes = Bytes(type);
        const auto [standardEnd, extendedAt] = StandardEnd(bytes);
        // The extended header is five shorts, 10 bytes. With nothing after it, the range of cuts
        // that must fail below would be empty.
        ASSERT_LT(extendedAt + 10, bytes.size());
        for (std::size_t size = 0; size <= bytes.size(); ++size) {
            const auto parsed = TerminalDescription::Parse(bytes.substr(0, size));
            // Say the table ends at 301 and the extended header would start at 302. Sizes up to
            // 300 fail; 301 to 311 have no complete extended header and parse as a plain entry;
            // from 312 the header promises data that is cut off, so they fail until the file is
            // whole.
            if (size < standardEnd || (size >= extendedAt + 10 && size < bytes.size())) {
                EXPECT_FALSE(parsed.Ok()) << size;
            } else {
                ASSERT_TRUE(parsed.Ok()) << size << ": " << parsed.Error();
                EXPECT_EQ(parsed->String("cup"), std::string_view("\033[%i%p1%d;%p2%dH"));
                // Ss lies in the extended part, so it shows whether that part was read.
                EXPECT_EQ(parsed->String("Ss").has_value(), size == bytes.size()) << size;
            }
        }
    }
}

TEST_F(CompiledFixtures, DamagedFilesAreCleanErrorsOrAbsentStrings) {
    const std::string good = Bytes("fixture-plain");
    ASSERT_TRUE(TerminalDescription::Parse(good).Ok());
    struct Damage {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    // Offsets 2, 8 and 10 are header shorts: ff ff reads as -1, fe ff as -2, and ff 7f as 32767,
    // more than the file holds. fixture-plain's names take 38 characters and a NUL, so 40 x's wipe
    // out the NUL as well.
    const Damage errors[] = {
        {"wrong magic", 0, "\x1b\x01"},
        {"negative names size", 2, "\xff\xff"},
        {"negative string count", 8, "\xfe\xff"},
        {"string table past the end", 10, "\xff\x7f"},
        {"names without their end", 12, std::string(40, 'x')},
    };
    for (const Damage& damage : errors) {
        std::string bytes = good;
        // Overwrites in place, so the length stays and the damage named is the one thing wrong.
        bytes.replace(damage.at, damage.bytes.size(), damage.bytes);
        const auto parsed = TerminalDescription::Parse(bytes);
        ASSERT_FALSE(parsed.Ok()) << damage.what;
        EXPECT_THAT(parsed.Error(), ::testing::HasSubstr("not a compiled terminal description"));
    }
    EXPECT_FALSE(TerminalDescription::Parse("").Ok());

    // cup's offset (string 10) pointing past the table, and the last string losing its end:
    // those strings are absent, the rest stay readable.
    const auto Short = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(good[at]) |
                                        (static_cast<unsigned char>(good[at + 1]) << 8));
    };
    // Where the string offsets begin: past header, names and flags, a padding byte if that end is
    // odd, and the numbers. They take two bytes each, as fixture-plain is in the older format.
    std::size_t offsets = 12 + Short(2) + Short(4);
    offsets += (offsets & 1) + Short(6) * 2;
    std::string bytes = good;
    // Offsets are two bytes each, so string 10 has its own at 20 and 21. f0 7f reads as 0x7ff0,
    // 32752, far past this small table.
    bytes[offsets + 20] = '\xf0';
    bytes[offsets + 21] = '\x7f';
    const std::size_t tableEnd = offsets + Short(8) * 2 + Short(10);
    // The table's last byte is the NUL of its last string.
    bytes[tableEnd - 1] = 'x';
    // Cut right at the table's end, so that no later byte can serve as the missing NUL.
    const auto parsed = TerminalDescription::Parse(bytes.substr(0, tableEnd));
    ASSERT_TRUE(parsed.Ok()) << parsed.Error();
    EXPECT_FALSE(parsed->String("cup").has_value());
    EXPECT_EQ(parsed->String("bel"), std::string_view("\a"));
    EXPECT_EQ(parsed->Number("cols"), 80);
    // Counting over the standard names also shows that the damage made no other string appear.
    std::size_t present = 0;
    for (const std::string& name : tinfo::StandardStrings()) {
        present += parsed->String(name).has_value() ? 1 : 0;
    }
    EXPECT_EQ(present, 3u);  // of bel, clear, cup, smcup, setaf: cup and the last are gone
}

TEST(TerminfoDirectories, FollowTheLibrarysOrder) {
    using V = std::vector<std::string>;
    const V system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    // The system directories close the list whatever the environment says, so the cases spell out
    // just what comes before them.
    const auto With = [&](V first) {
        first.insert(first.end(), system.begin(), system.end());
        return first;
    };
    EXPECT_EQ(TerminfoDirectories({}), system);
    // Empty variables count as unset: an empty HOME does not add /.terminfo.
    EXPECT_EQ(TerminfoDirectories({"", "", ""}), system);
    // TERMINFO comes first, then .terminfo in HOME, then the parts of TERMINFO_DIRS. An empty
    // part, here between the two colons, stands for /usr/share/terminfo, and the list keeps it
    // although the system directories name it again.
    EXPECT_EQ(TerminfoDirectories({"/t", "/home/u", "/a::/b"}),
              With({"/t", "/home/u/.terminfo", "/a", "/usr/share/terminfo", "/b"}));
    // A leading colon makes an empty part as well.
    EXPECT_EQ(TerminfoDirectories({nullptr, nullptr, ":/b"}), With({"/usr/share/terminfo", "/b"}));
}

TEST_F(CompiledFixtures, LoaderFindsLetterAndHexLayoutsInOrderAndRefusesPaths) {
    TempDirectory hexLayout;
    std::filesystem::create_directory(hexLayout.Path() + "/66");
    std::string renamed = Bytes("fixture-extended");
    // Holds fixture-extended's entry under fixture-plain's name, so whether Ss is there tells
    // which directory's file was read.
    hexLayout.Write("66/fixture-plain", renamed);  // 'f' is 0x66

    auto fromHex = LoadTerminalDescription("fixture-plain", {hexLayout.Path(), directory_.Path()});
    ASSERT_TRUE(fromHex.Ok()) << fromHex.Error();
    EXPECT_TRUE(fromHex->String("Ss").has_value());  // the first directory's file
    // A directory that does not exist is passed over and the search goes on.
    auto fromLetter = LoadTerminalDescription("fixture-plain", {"/nonexistent", directory_.Path()});
    ASSERT_TRUE(fromLetter.Ok()) << fromLetter.Error();
    EXPECT_FALSE(fromLetter->String("Ss").has_value());

    const auto missing = LoadTerminalDescription("fixture-none", {directory_.Path()});
    ASSERT_FALSE(missing.Ok());
    EXPECT_EQ(missing.Error(), "no terminal description for fixture-none");

    // A file that is found but cannot be parsed is reported by its path, which sets it apart from
    // a type that is simply missing.
    hexLayout.Write("66/fixture-broken", "garbage");
    const auto broken = LoadTerminalDescription("fixture-broken", {hexLayout.Path()});
    ASSERT_FALSE(broken.Ok());
    EXPECT_THAT(broken.Error(), ::testing::HasSubstr("66/fixture-broken"));

    // An empty name has no first character to pick a subdirectory by, and one with a slash would
    // be a path rather than a type.
    for (const char* type : {"", ".", "..", "f/fixture-plain", "../f/fixture-plain", "a:b"}) {
        EXPECT_FALSE(LoadTerminalDescription(type, {directory_.Path()}).Ok()) << type;
    }
}

// The capabilities the backend reads beyond the standard ones.
const std::vector<std::string> kExtendedNames = {
    "Ss",    "Se",    "Cs",    "Cr",    "XM",    "AX",    "XT",   "U8",   "RGB",   "Tc",
    "kLFT3", "kLFT5", "kRIT3", "kRIT5", "kUP3",  "kUP5",  "kDN3", "kDN5", "kHOM3", "kHOM5",
    "kEND3", "kEND5", "kPRV3", "kPRV5", "kNXT3", "kNXT5", "kDC3", "kDC5", "kIC3",  "kIC5",
    "kLFT2", "kRIT2", "kUP",   "kDN",   "kLFT6", "kRIT6", "kUP6", "kDN6", "E3",    "Smulx"};

// Our reading of `type` against the library's, for every standard capability and the
// extended ones above. The library refuses hardcopy and generic types; those are only read.
struct Checked {
    // The library would not load the type, so nothing was compared and found stays 0.
    bool refused = false;
    int found = 0;  // capabilities present, so the caller sees both read something
};
Checked CrossCheck(const std::string& type, const TerminalDescription& ours) {
    Checked checked;
    // The library's lookups below take no type: they answer from the entry loaded here, so this
    // has to come first.
    if (!tinfo::Load(type)) {
        // A refusal is accepted for hardcopy and generic types; for any other it means that the
        // library failed to find or read an entry we could.
        EXPECT_TRUE(ours.Flag("hc") || ours.Flag("gn")) << type << " is refused by the library";
        checked.refused = true;
        return checked;
    }
    int& found = checked.found;
    // Names that are not set are compared too, so a capability we make up fails just as one we
    // miss.
    for (const std::string& name : tinfo::StandardFlags()) {
        EXPECT_EQ(ours.Flag(name), tinfo::Flag(name)) << type << " " << name;
        found += ours.Flag(name) ? 1 : 0;
    }
    for (const std::string& name : tinfo::StandardNumbers()) {
        if (name == "cols" || name == "lines") {
            continue;  // the library puts the window's size there
        }
        EXPECT_EQ(ours.Number(name), tinfo::Number(name)) << type << " " << name;
        found += ours.Number(name) ? 1 : 0;
    }
    std::vector<std::string> strings = tinfo::StandardStrings();
    strings.insert(strings.end(), kExtendedNames.begin(), kExtendedNames.end());
    for (const std::string& name : strings) {
        const auto mine = ours.String(name);
        EXPECT_EQ(mine ? std::optional(std::string(*mine)) : std::nullopt, tinfo::String(name))
            << type << " " << name;
        found += mine ? 1 : 0;
    }
    // The name of a user capability does not settle its kind: RGB may be a flag, a number or a
    // string. The strings were compared above; these two readings do not add to found.
    for (const std::string& name : kExtendedNames) {
        EXPECT_EQ(ours.Number(name), tinfo::Number(name)) << type << " " << name;
        EXPECT_EQ(ours.Flag(name), tinfo::Flag(name)) << type << " " << name;
    }
    return checked;
}

// Every entry installed on the machine, by name, as the library would find it.
std::vector<std::string> InstalledTypes() {
    // A set, because a type may be installed in several directories. It is then compared once, as
    // the file that the search order finds first.
    std::set<std::string> types;
    const TerminfoEnvironment environment{std::getenv("TERMINFO"), std::getenv("HOME"),
                                          std::getenv("TERMINFO_DIRS")};
    for (const std::string& directory : TerminfoDirectories(environment)) {
        // With an error code, a directory that is missing or unreadable gives an empty loop
        // instead of an exception; few machines have all of them.
        std::error_code error;
        for (const auto& letter : std::filesystem::directory_iterator(directory, error)) {
            if (!letter.is_directory()) {
                continue;  // a README beside the entries
            }
            for (const auto& entry : std::filesystem::directory_iterator(letter.path(), error)) {
                // This follows symbolic links, so aliases installed as links to another entry are
                // taken in as well.
                if (entry.is_regular_file()) {
                    types.insert(entry.path().filename().string());
                }
            }
        }
    }
    return {types.begin(), types.end()};
}

TEST_F(CompiledFixtures, AgreeWithTheTerminalLibrary) {
    // No directories are passed to the loader below, so both sides find the fixtures through the
    // environment. It has to be set before the first load.
    setenv("TERMINFO", directory_.Path().c_str(), 1);
    struct Case {
        const char* type;
        bool refused;
        // Guards against agreement over nothing, when both sides read every capability as absent.
        int leastFound;
    };
    // fixture-derived reaches its 4 with xenl, bel, clear and cup: cols and lines are left out of
    // the comparison, the rest was cancelled. fixture-labels has nlab, pln and cup.
    const Case cases[] = {
        {"fixture-plain", false, 4},  {"fixture-derived", false, 4}, {"fixture-extended", false, 4},
        {"fixture-wide", false, 4},   {"fixture-labels", false, 3},  {"fixture-printer", true, 0},
        {"fixture-generic", true, 0}, {"fixture+block", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto ours = LoadTerminalDescription(c.type);
        ASSERT_TRUE(ours.Ok()) << ours.Error();
        const Checked checked = CrossCheck(c.type, *ours);
        EXPECT_EQ(checked.refused, c.refused);
        EXPECT_GE(checked.found, c.leastFound);
    }
    tinfo::Unload();
    unsetenv("TERMINFO");
}

// Whatever descriptions the machine has: building blocks may hold none of the names
// checked, and the library refuses hardcopy and generic types.
TEST(InstalledDescriptions, EveryOneAgreesWithTheTerminalLibrary) {
    const std::vector<std::string> types = InstalledTypes();
    ASSERT_FALSE(types.empty());
    std::size_t compared = 0;
    int found = 0;
    for (const std::string& type : types) {
        auto ours = LoadTerminalDescription(type);
        // Stops at the first entry that does not load, since the description is dereferenced next.
        ASSERT_TRUE(ours.Ok()) << type << ": " << ours.Error();
        const Checked checked = CrossCheck(type, *ours);
        compared += checked.refused ? 0 : 1;
        found += checked.found;
    }
    tinfo::Unload();
    EXPECT_GT(compared, 0u);
    // Types that were refused add to neither sum, so this asks for more than one capability per
    // compared type on average.
    EXPECT_GT(found, static_cast<int>(compared));
}

TEST(FormatCapability, WorksOutTheParameterLanguage) {
    // Colors below 8 come out as 3n, those from 8 to 15 as 9 and n-8, the rest in the indexed
    // form. 9 is not below 8 but is below 16, so it gives 9, then 9-8: 91.
    constexpr char kSetaf[] = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    struct Case {
        const char* capability;
        // A list does not own its numbers. Built in place as part of the array below, it keeps
        // them for as long as the array lives.
        std::initializer_list<int> parameters;
        const char* expected;
    };
    // %i adds one to the first two parameters, so 4 and 9 become 5 and 10. Operators take the
    // value pushed last as their right side: 17 and 5 with %- give 12. Dividing by zero gives 0.
    // The constant 4294967297 is 2^32+1 and wraps to 1.
    const Case cases[] = {
        {"\033[%i%p1%d;%p2%dH", {4, 9}, "\033[5;10H"},
        {"\033[%p2%d;%p1%dH", {4, 9}, "\033[9;4H"},
        {kSetaf, {1}, "\033[31m"},
        {kSetaf, {9}, "\033[91m"},
        {kSetaf, {200}, "\033[38;5;200m"},
        {"\033[%p1%d q", {3}, "\033[3 q"},
        {"no parameters", {1, 2}, "no parameters"},
        {"100%%", {}, "100%"},
        {"%p1%c%p2%c%p3%c", {65, 0, 256}, "A\200\200"},  // a NUL would end the string
        {"%p1%x %p1%X %p1%o %p1%03d", {255}, "ff FF 377 255"},
        {"[%p1%5d] [%p1%:-5d] [%p1%#x]", {42}, "[   42] [42   ] [0x2a]"},
        {"%p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d", {17, 5}, "12 85 3 2"},
        {"%p1%p2%/%d %p1%p2%m%d", {17, 0}, "0 0"},
        {"%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d", {12, 10}, "8 14 6 -13"},
        {"%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d%p1%!%d", {3, 5}, "0100"},
        {"%p1%p2%A%d%p1%p2%O%d", {0, 5}, "01"},
        {"%'A'%p1%+%c %{1000}%p1%-%d", {2}, "C 998"},
        {"%p1%Pa%ga%ga%+%d %p2%PZ%gZ%d", {21, 7}, "42 7"},
        {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 1}, "A"},
        {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}, "B"},
        {"%?%p1%t%?%p2%tA%eB%;%eC%;", {0, 1}, "C"},
        {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%emany%;!", {2}, "two!"},
        {"%+%d%d", {}, "00"},  // popping an empty stack gives 0
        {"%p1%s|%p1%l%d", {5}, "|0"},
        {"dangling %", {}, "dangling "},
        // A width past the library's limit drops the flags; one of any length does.
        {"[%p1%20000d]", {42}, "[42]"},
        {"[%p1%99999999999999999999d] [%p1%5.99999999999d]", {42}, "[42] [42]"},
        // Arithmetic and constants wrap at 32 bits, as the library's int does.
        {"%p1%{1}%+%d %p2%{1}%-%d %p1%{2}%*%d",
         {2147483647, -2147483647 - 1},
         "-2147483648 2147483647 -2"},
        {"%p1%p2%/%d %p1%p2%m%d %{4294967297}%d", {-2147483647 - 1, -1}, "-2147483648 0 1"},
        {"%i%p1%d;%p2%d", {2147483647, 5}, "-2147483648;6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatCapability(c.capability, c.parameters), c.expected) << c.capability;
    }
}

// Whether a string takes a text parameter (%s or %l, with any flags and width: %:-16s), which
// would make tiparm read a pointer from a number.
bool TakesText(std::string_view capability) {
    for (std::size_t at = 0; at < capability.size(); ++at) {
        // The increment runs just after a % was seen and moves on to the character behind it; a %
        // at the very end leaves nothing to look at.
        if (capability[at] != '%' || ++at == capability.size()) {
            continue;
        }
        // at now stands on the second %, and the loop steps past it. Otherwise 100%%s would be
        // taken for a %s.
        if (capability[at] == '%') {
            continue;  // a plain percent sign
        }
        std::size_t end = at;
        // The colon comes before flags such as - and +, which would be operators without it. In
        // %:-16s it is skipped here and -16 below, which leaves the s.
        if (capability[end] == ':') {
            ++end;
        }
        while (end < capability.size() &&
               std::string_view("-+# .0123456789").find(capability[end]) !=
                   std::string_view::npos) {
            ++end;
        }
        if (end < capability.size() && (capability[end] == 's' || capability[end] == 'l')) {
            return true;
        }
    }
    return false;
}

// A text conversion missed here would reach tiparm with a number in place of a pointer.
TEST(TakesText, FindsEveryTextConversion) {
    for (const char* text :
         {"%p1%s", "%p2%l%d", "\033[%p1%d;00q%p2%:-16s", "%p2%:-16.16s", "%10s"}) {
        EXPECT_TRUE(TakesText(text)) << text;
    }
    // Near misses: an s after an escaped percent sign, and one that is a character constant.
    // Taking these for text would quietly drop strings from the comparison below.
    for (const char* numbers : {"%p1%d", "100%%s", "%'s'%p1%+%c", "%p1%5d", "%"}) {
        EXPECT_FALSE(TakesText(numbers)) << numbers;
    }
}

// Every parameterised string of every installed entry and of the fixtures against tiparm,
// for parameters around the edges of what the presenter sends.
TEST_F(CompiledFixtures, FormatsAsTiparmDoesForEveryInstalledString) {
    // Nine values, as strings can name p1 to p9. The alternating ones and zeros suit sgr, whose
    // nine parameters switch attributes on and off.
    const std::array<int, 9> parameterSets[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        {24, 79, 1, 0, 1, 0, 1, 0, 1},      {7, 15, 0, 1, 0, 1, 0, 1, 0},
        {8, 16, 255, 0, 0, 0, 0, 0, 0},     {200, 255, 1, 1, 1, 1, 1, 1, 1},
        {9999, 30000, 5, 4, 3, 2, 1, 0, 9}, {-1, -2, 0, 0, 0, 0, 0, 0, 0},
    };
    // Listed before TERMINFO_DIRS changes, so the fixtures are not among them and just the three
    // wanted are added by hand.
    std::vector<std::string> types = InstalledTypes();
    const char* dirs = std::getenv("TERMINFO_DIRS");
    // The fixtures go behind what the variable held. If it was unset, the leading colon leaves an
    // empty part, which stands for /usr/share/terminfo.
    setenv("TERMINFO_DIRS", ((dirs ? std::string(dirs) : "") + ":" + directory_.Path()).c_str(), 1);
    for (const char* fixture : {"fixture-extended", "fixture-wide", "fixture-labels"}) {
        types.emplace_back(fixture);
    }
    std::vector<std::string> names = tinfo::StandardStrings();
    names.insert(names.end(), kExtendedNames.begin(), kExtendedNames.end());
    int compared = 0;
    for (const std::string& type : types) {
        auto ours = LoadTerminalDescription(type);
        ASSERT_TRUE(ours.Ok()) << type << ": " << ours.Error();
        if (!tinfo::Load(type)) {
            continue;  // a hardcopy or generic type: checked above
        }
        for (const std::string& name : names) {
            const auto capability = ours->String(name);
            // A string without % has nothing to work out, and one with a text conversion cannot be
            // given numbers.
            if (!capability || capability->find('%') == std::string_view::npos ||
                TakesText(*capability)) {
                continue;
            }
            for (const auto& p : parameterSets) {
                // Written out because an array does not convert to an initializer list.
                std::string mine = FormatCapability(
                    *capability, {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]});
                const std::string theirs = tinfo::Format(std::string(*capability), p);
                // A %c of 256 is a NUL in the library's string, which ends it; ours sends
                // \200 there, as the library does for 0.
                if (mine.size() > theirs.size() && mine[theirs.size()] == '\200') {
                    // If ours is A\200B and the library's is A, ours is cut to A. The cut depends
                    // on \200 standing right where theirs ends, so other extra output still fails.
                    mine.resize(theirs.size());
                }
                EXPECT_EQ(mine, theirs) << type << " " << name << " " << p[0] << "," << p[1];
                ++compared;
            }
        }
    }
    tinfo::Unload();
    unsetenv("TERMINFO_DIRS");
    // The skips above could leave little to compare without any check failing; this floor would
    // show it.
    EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace tallimo
