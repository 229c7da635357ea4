#pragma once
// The options file: 18 lines, CR LF, CP437. Lines 1 to 4 are the data directory, the command
// word, the last shown date and the selected date as bare text; lines 5 to 18 are the
// fourteen display settings as number text followed by one blank ("-1 ", " 0 "). Read by the
// list-input rules, so values that lost their blanks read the same.

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tallimo {

inline constexpr const char* kOptionsFileName = "Tal_Opt.dat";
inline constexpr const char* kOptionsTemporaryName = "Tal_Opt.tmp";

// The fourteen values of lines 5 to 18, named after the Options window's controls. An option
// button is -1 when selected and 0 when not; a check box is 1 when checked and 0 when not.
// The defaults are the Options window's initial values.
struct OptionSettings {
    int OptAsEntered = -1;
    int OptUpperCase = 0;
    int OptLowerCase = 0;
    int OptLongFormat = -1;
    int OptShortFormat = 0;
    int ChkDisplayDate = 0;
    int ChkDisplayTime = 0;
    int OptSoundOff = -1;
    int OptSoundOn = 0;
    int ChkSoundTodayEvent = 0;
    int OptExitBannerYes = -1;
    int OptExitBannerNo = 0;
    int OptDisplayBootUp = -1;
    int OptDisplayOnceADay = 0;
    friend bool operator==(const OptionSettings&, const OptionSettings&) = default;
};

inline constexpr int kSettingCount = 14;
inline constexpr int kFirstSettingLine = 5;
inline constexpr int kOptionsLineCount = 18;

// The control name of setting 0..13 (line 5..18).
const char* SettingName(int index);
// The values in line order.
std::array<int, kSettingCount> SettingValues(const OptionSettings& settings);
// Sets setting 0..13 as the window's control would take it: any value but 0 is set; setting
// an option button selects it (-1) and clears the other buttons of its group; a check box
// becomes 1 or 0.
void SetSetting(OptionSettings& settings, int index, long long value);

// Everything the options file carries.
struct OptionsFile {
    std::string dataDirectory;  // the prefix of the data file names, ending with "/"
    std::string commandWord;    // "", "OPTIONS" or "HELP"
    std::string lastShownDate;  // mm-dd-yyyy
    std::string selectedDate;   // "", mm-dd-yyyy or m-d-yyyy
    OptionSettings settings;
    friend bool operator==(const OptionsFile&, const OptionsFile&) = default;
};

// For test output.
std::ostream& operator<<(std::ostream& os, const OptionSettings& settings);
std::ostream& operator<<(std::ostream& os, const OptionsFile& options);

// Why loading or saving the options failed, from the failure's errno.
enum class OptionsProblem {
    NotFound,   // no options file, or the data directory is invalid (after the retry)
    Malformed,  // too few lines or a value that is not a number
    System,     // any other failure to read, write or lock
};
OptionsProblem ProblemOf(const Failure& failure);

// The file's bytes: the four text items, then the fourteen values. A text item that list
// input would not give back (one with a comma, blanks at either end, or a leading quote or
// Ctrl+Z) is written in double quotes.
std::string FormatOptions(const OptionsFile& options);

// Reads an options file's bytes; `fileName` names the file in error messages. Line 1 is not
// taken: dataDirectory is left empty for the caller. Fails, naming the file and the line,
// when fewer than 18 items are present or one of items 5 to 18 is not a whole number.
Result<OptionsFile> ParseOptions(std::string_view bytes, const std::string& fileName);

// Load: reads dataDirectory + Tal_Opt.dat (the name matched without regard to letter case),
// and when that fails once more with "/" appended. The result's dataDirectory is the prefix
// that worked; line 1 of the file is not read back. When both attempts fail the failure is
// the second attempt's (ProblemOf gives NotFound for a missing file or invalid directory).
Result<OptionsFile> LoadOptions(const std::string& dataDirectory);

// Save: writes every item, line 1 being the prefix used, to the first of dataDirectory and
// dataDirectory + "/" that holds an options file (or, when neither does, to the directory
// named with its final "/"). The file is replaced atomically through Tal_Opt.tmp while the
// data directory's lock is held; when it already holds exactly these bytes nothing is
// written (nor locked).
Status SaveOptions(const OptionsFile& options);

// Why line 1 of the options file cannot hold `directory` (its name has a CR, LF or NUL, which
// would split the file or cut every file name made from it), or empty when it can.
std::string DirectoryNameProblem(std::string_view directory);
// The one line that refuses such a directory, naming it.
std::string RefusedDirectoryMessage(std::string_view directory);

// The calendar program's share: items 1 to 4.
struct OptionsHead {
    std::string dataDirectory;
    std::string commandWord;
    std::string lastShownDate;
    std::string selectedDate;
    friend bool operator==(const OptionsHead&, const OptionsHead&) = default;
};

// Items 1 to 4 of an options file's bytes; fails when there are fewer than four items.
Result<OptionsHead> ParseOptionsHead(std::string_view bytes, const std::string& fileName);
// Items 1 to 4 of prefix + Tal_Opt.dat (letter case ignored); nothing after them is read.
Result<OptionsHead> ReadOptionsHead(const std::string& prefix);

// The items from item 5 on, as list input gives them (blanks around values and quotes gone,
// a comma splitting a line into two items).
std::vector<std::string> ItemsAfterHead(std::string_view bytes);

// The four items as bare lines (quoted as FormatOptions does when needed), then each of
// `laterItems` as a line of its own.
std::string FormatOptionsHead(const OptionsHead& head, const std::vector<std::string>& laterItems);

// The calendar's save: under the data directory's lock, reads head.dataDirectory +
// Tal_Opt.dat, writes the four items followed by the old file's items from item 5 on, and
// replaces the file atomically through Tal_Opt.tmp, unless those bytes are the file's
// already. A missing options file is a failure for which ProblemOf gives NotFound; the file
// is then not created.
Status SaveOptionsHead(const OptionsHead& head);

// The shipped options file with its first line replaced by the data directory.
std::string WithDataDirectoryLine(std::string_view shippedBytes, const std::string& dataDirectory);

}  // namespace tallimo
