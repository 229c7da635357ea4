/*
 * Reads and writes an options file made of four text items, the head, followed by one number per
 * setting. LoadOptions and SaveOptions handle the whole file through ParseOptions and
 * FormatOptions; the head functions interpret the first four items only and carry the later ones
 * along as text. The tables kMembers, kNames and kGroups share one index, which is also the order
 * of the settings in the file. Both save functions compare the new bytes with the old and replace
 * the file under the directory lock only when they differ.
 */
#include "common/options_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/list_input.h"
#include "common/number_text.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo {
namespace {

// The order here is the order of the settings in the file, for FormatOptions and ParseOptions
// alike; moving an entry changes which setting a stored number belongs to.
constexpr std::array<int OptionSettings::*, kSettingCount> kMembers = {
    &OptionSettings::OptAsEntered,     &OptionSettings::OptUpperCase,
    &OptionSettings::OptLowerCase,     &OptionSettings::OptLongFormat,
    &OptionSettings::OptShortFormat,   &OptionSettings::ChkDisplayDate,
    &OptionSettings::ChkDisplayTime,   &OptionSettings::OptSoundOff,
    &OptionSettings::OptSoundOn,       &OptionSettings::ChkSoundTodayEvent,
    &OptionSettings::OptExitBannerYes, &OptionSettings::OptExitBannerNo,
    &OptionSettings::OptDisplayBootUp, &OptionSettings::OptDisplayOnceADay,
};

// Must stay in step with kMembers. An array given too few names still compiles and ends in null
// pointers.
constexpr std::array<const char*, kSettingCount> kNames = {
    "OptAsEntered",     "OptUpperCase",       "OptLowerCase",     "OptLongFormat",
    "OptShortFormat",   "ChkDisplayDate",     "ChkDisplayTime",   "OptSoundOff",
    "OptSoundOn",       "ChkSoundTodayEvent", "OptExitBannerYes", "OptExitBannerNo",
    "OptDisplayBootUp", "OptDisplayOnceADay",
};

// The option-button group of each setting; check boxes have none.
constexpr int kCheckBox = -1;
// Entries with the same number exclude one another: 0 covers the first three settings, so
// selecting OptUpperCase clears OptAsEntered and OptLowerCase.
constexpr std::array<int, kSettingCount> kGroups = {0, 0, 0,         1, 1, kCheckBox, kCheckBox,
                                                    2, 2, kCheckBox, 3, 3, 4,         4};

constexpr const char* kHeadNames[4] = {"data directory", "command word", "last shown date",
                                       "selected date"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A text item as list input gives it back.
bool NeedsQuotes(std::string_view text) {
    // A Ctrl+Z at the start of a line would end the file for the reader.
    return !text.empty() && (text.find(',') != std::string_view::npos || IsBlank(text.front()) ||
                             IsBlank(text.back()) || text.front() == '"' || text.front() == '\x1a');
}

// Gives a text in the form ReadListItem reads back. A double quote matters to the reader only at
// the start of an item, so a"b is written as it stands, while a"b,c needs quotes for its comma and
// becomes "a'b,c".
std::string TextLine(const std::string& text) {
    if (!NeedsQuotes(text)) {
        return text;
    }
    // A quoted item ends at the next double quote: one inside is written as an apostrophe,
    // as the event file does, so that the lines after it keep their places.
    std::string quoted = text;
    for (char& c : quoted) {
        if (c == '"') {
            c = '\'';
        }
    }
    return '"' + quoted + '"';
}

bool FileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

Failure MissingLine(const std::string& fileName, const std::vector<ListItem>& items,
                    const std::string& what) {
    const int line = items.empty() ? 1 : items.back().lineNumber + 1;
    return Failure{MessageText(fileName) + ": line " + std::to_string(line) +
                   ": the file ends before the " + what + " (" + std::to_string(kOptionsLineCount) +
                   " lines expected)"};
}

// The callers pass the number of items read, which is the index of the first one missing: 3 is the
// selected date, 4 the OptAsEntered value.
std::string WhatIsItem(std::size_t index) {
    return index < 4 ? kHeadNames[index] : std::string(kNames[index - 4]) + " value";
}

std::string HeadLines(const OptionsHead& head) {
    return TextLine(head.dataDirectory) + "\r\n" + TextLine(head.commandWord) + "\r\n" +
           TextLine(head.lastShownDate) + "\r\n" + TextLine(head.selectedDate) + "\r\n";
}

}  // namespace

const char* SettingName(int index) {
    return (index >= 0 && index < kSettingCount) ? kNames[static_cast<std::size_t>(index)] : "";
}

std::array<int, kSettingCount> SettingValues(const OptionSettings& settings) {
    std::array<int, kSettingCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = settings.*kMembers[i];
    }
    return values;
}

// Stores a value in normal form: a check box holds 0 or 1, an option button 0 or -1. An index out
// of range changes nothing.
void SetSetting(OptionSettings& settings, int index, long long value) {
    if (index < 0 || index >= kSettingCount) {
        return;
    }
    const auto at = static_cast<std::size_t>(index);
    const int group = kGroups[at];
    if (group == kCheckBox) {
        settings.*kMembers[at] = value != 0 ? 1 : 0;
        return;
    }
    // Clearing a button selects no other one, so a group may be left with none set.
    if (value == 0) {
        settings.*kMembers[at] = 0;
        return;
    }
    // The whole group is cleared first, the chosen button included, so at most one stays set. When
    // a file gives -1 for both OptSoundOff and OptSoundOn, the later OptSoundOn wins.
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
        if (kGroups[i] == group) {
            settings.*kMembers[i] = 0;
        }
    }
    settings.*kMembers[at] = -1;
}

std::ostream& operator<<(std::ostream& os, const OptionSettings& settings) {
    os << "{";
    const auto values = SettingValues(settings);
    for (std::size_t i = 0; i < values.size(); ++i) {
        os << (i == 0 ? "" : " ") << kNames[i] << "=" << values[i];
    }
    return os << "}";
}

std::ostream& operator<<(std::ostream& os, const OptionsFile& options) {
    return os << "{\"" << options.dataDirectory << "\", \"" << options.commandWord << "\", \""
              << options.lastShownDate << "\", \"" << options.selectedDate << "\", "
              << options.settings << "}";
}

// ENOTDIR counts as not found too: a part of the path that is no directory means the file cannot
// be there. A failure without an error number did not come from the system, as with the parse
// failures built here, and is taken as malformed.
OptionsProblem ProblemOf(const Failure& failure) {
    if (failure.errorNumber == ENOENT || failure.errorNumber == ENOTDIR) {
        return OptionsProblem::NotFound;
    }
    return failure.errorNumber == 0 ? OptionsProblem::Malformed : OptionsProblem::System;
}

std::string FormatOptions(const OptionsFile& options) {
    std::string bytes = HeadLines(OptionsHead{options.dataDirectory, options.commandWord,
                                              options.lastShownDate, options.selectedDate});
    for (const int value : SettingValues(options.settings)) {
        // Gives " 0 ", " 1 " or "-1 " before the line end; ReadListItem drops the blanks on
        // reading.
        bytes += NumberText(value) + " \r\n";
    }
    return bytes;
}

Result<OptionsFile> ParseOptions(std::string_view bytes, const std::string& fileName) {
    const std::vector<ListItem> items = ReadListItems(bytes);
    // Items are counted, not lines, so several values on one line separated by commas also do, and
    // a blank line takes up a place as an empty item. Items beyond the expected number are
    // ignored.
    if (items.size() < static_cast<std::size_t>(kOptionsLineCount)) {
        return MissingLine(fileName, items, WhatIsItem(items.size()));
    }
    // The first item, the data directory, is not taken over here; LoadOptions fills that field
    // with the prefix under which it found the file.
    OptionsFile options;
    options.commandWord = items[1].text;
    options.lastShownDate = items[2].text;
    options.selectedDate = items[3].text;
    for (int i = 0; i < kSettingCount; ++i) {
        const ListItem& item = items[static_cast<std::size_t>(kFirstSettingLine - 1 + i)];
        const auto value = ParseWholeNumber(item.text);
        if (!value) {
            // The item's own line number is reported, because with several items on a line it
            // cannot be worked out from i.
            return Failure{MessageText(fileName) + ": line " + std::to_string(item.lineNumber) +
                           ": \"" + MessageText(item.text, 40) + "\" is not a whole number (" +
                           kNames[i] + " value)"};
        }
        // Each setting is written once in file order, so none keeps its default value.
        SetSetting(options.settings, i, *value);
    }
    return options;
}

Result<OptionsFile> LoadOptions(const std::string& dataDirectory) {
    Failure failure;
    // Tries the directory as given, then with a slash added: "data", then "data/". Only a failure
    // to read leads to the second try; a file that was read but is malformed ends the search with
    // its parse error.
    for (const std::string& prefix : {dataDirectory, dataDirectory + "/"}) {
        const std::string path = FindDataFile(prefix, kOptionsFileName);
        const auto bytes = ReadWholeFile(path);
        if (!bytes) {
            failure = bytes.GetFailure();
            continue;
        }
        auto options = ParseOptions(*bytes, path);
        if (options) {
            // Records the spelling that worked, whatever the file's own first line says, so that
            // SaveOptions tries it first.
            options->dataDirectory = prefix;
        }
        return options;
    }
    // When neither try could be read, the failure of the second one is returned.
    return failure;
}

Status SaveOptions(const OptionsFile& options) {
    const std::string& given = options.dataDirectory;
    // The prefix for a file that does not exist yet: a slash is added unless the name is empty or
    // already ends in one.
    std::string prefix = (given.empty() || given.back() == '/') ? given : given + "/";
    // Same order as in LoadOptions, so that an existing file is replaced where it would be read
    // from, not joined by a second one.
    for (const std::string& candidate : {given, given + "/"}) {
        if (FileExists(FindDataFile(candidate, kOptionsFileName))) {
            prefix = candidate;
            break;
        }
    }
    const std::string path = FindDataFile(prefix, kOptionsFileName);
    // The first line must name the prefix really used, so it is set in a copy before the bytes are
    // built; the caller's options stay as they are.
    OptionsFile written = options;
    written.dataDirectory = prefix;
    const std::string bytes = FormatOptions(written);
    // Most runs leave the options as they found them; their save is then no write at all
    // (no lock, no fsync). Without the lock this is still sound: the file is only ever
    // replaced whole, so what is read here is one complete state, and writing the same bytes
    // over it would have changed nothing.
    if (const auto current = ReadWholeFile(path); current && *current == bytes) {
        return {};
    }
    const std::string directory = DirectoryOfPath(path);
    // Held in a local until the function returns, so the replacement below happens under the lock.
    const auto lock = DataDirectoryLock::Acquire(directory);
    if (!lock) {
        return lock.GetFailure();
    }
    return ReplaceFileAtomically(path, bytes, directory + "/" + kOptionsTemporaryName);
}

std::string DirectoryNameProblem(std::string_view directory) {
    if (directory.find('\0') != std::string_view::npos) {
        return "its name holds a NUL byte, which no file name can hold";
    }
    if (directory.find_first_of("\r\n") != std::string_view::npos) {
        return "its name holds a line break, which the options file cannot hold";
    }
    // Refuses a name that TextLine would have to alter: a"b,c would come back as a'b,c, which is
    // another directory. The name a"b passes, since it is written without quotes.
    if (NeedsQuotes(directory) && directory.find('"') != std::string_view::npos) {
        return "its name holds a double quote and a comma or blanks at an end, which the "
               "options file cannot hold";
    }
    return "";
}

// Meant for a name that DirectoryNameProblem refuses; for any other the message would end after
// the colon with no reason.
std::string RefusedDirectoryMessage(std::string_view directory) {
    return "cannot use the data directory \"" + MessageText(directory) +
           "\": " + DirectoryNameProblem(directory);
}

Result<OptionsHead> ParseOptionsHead(std::string_view bytes, const std::string& fileName) {
    std::vector<ListItem> items = ReadListItems(bytes);
    // Four items are enough: a file that ends after them, or whose settings are no numbers, still
    // gives its head.
    if (items.size() < 4) {
        return MissingLine(fileName, items, WhatIsItem(items.size()));
    }
    return OptionsHead{std::move(items[0].text), std::move(items[1].text), std::move(items[2].text),
                       std::move(items[3].text)};
}

Result<OptionsHead> ReadOptionsHead(const std::string& prefix) {
    const std::string path = FindDataFile(prefix, kOptionsFileName);
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        return bytes.GetFailure();
    }
    return ParseOptionsHead(*bytes, path);
}

// Gives the texts without their quotes and, for unquoted items, without the blanks around them; a
// file with no more than four items gives an empty list.
std::vector<std::string> ItemsAfterHead(std::string_view bytes) {
    std::vector<ListItem> items = ReadListItems(bytes);
    std::vector<std::string> later;
    for (std::size_t i = 4; i < items.size(); ++i) {
        later.push_back(std::move(items[i].text));
    }
    return later;
}

std::string FormatOptionsHead(const OptionsHead& head, const std::vector<std::string>& laterItems) {
    std::string bytes = HeadLines(head);
    for (const std::string& item : laterItems) {
        // Each item gets a line of its own, so values that shared a line are spread over several.
        // Readers that count items find them at the same index.
        bytes += item + "\r\n";
    }
    return bytes;
}

Status SaveOptionsHead(const OptionsHead& head) {
    // The prefix is used exactly as given; unlike SaveOptions, no second spelling with a slash is
    // tried.
    const std::string path = FindDataFile(head.dataDirectory, kOptionsFileName);
    const std::string directory = DirectoryOfPath(path);
    // Taken before the file is read, because the later items are copied from the old bytes: a
    // change saved by another holder of the lock between reading and replacing would be lost.
    const auto lock = DataDirectoryLock::Acquire(directory);
    if (!lock) {
        return lock.GetFailure();
    }
    const auto old = ReadWholeFile(path);
    // The file must already exist, since the settings after the head can come only from it.
    if (!old) {
        return old.GetFailure();
    }
    const std::string bytes = FormatOptionsHead(head, ItemsAfterHead(*old));
    if (bytes == *old) {
        return {};  // nothing would change: no replacement, no fsync
    }
    return ReplaceFileAtomically(path, bytes, directory + "/" + kOptionsTemporaryName);
}

// Replaces the first line and keeps everything after its LF byte for byte, without parsing it.
// Bytes that hold no LF count as a first line alone, so only the new line is returned.
std::string WithDataDirectoryLine(std::string_view shippedBytes, const std::string& dataDirectory) {
    const auto end = shippedBytes.find('\n');
    std::string_view rest = end == std::string_view::npos ? "" : shippedBytes.substr(end + 1);
    return TextLine(dataDirectory) + "\r\n" + std::string(rest);
}

}  // namespace tallimo
