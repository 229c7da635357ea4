/*
 * Prepares a data directory, then runs the calendar and the notice program in turn, with a small
 * batch file left by the calendar deciding what comes next. LauncherMain resolves and creates the
 * directory, installs the options file, corrects its first line, changes into the directory and
 * only then enters RunLauncherLoop. The loop removes the old batch file, runs the calendar, lets
 * ReadChainBatch check the new file and ParseChainBatch its text, and acts on the decision.
 * Directory paths travel without a final slash and gain one through WithSlash where a file name or
 * an options line is built. Messages gathered by the loop are printed after it ends.
 */
#include "programs/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "common/options_file.h"
#include "platform/files.h"
#include "platform/message_text.h"

extern char** environ;

namespace tallimo::launcher {

namespace {

namespace fs = std::filesystem;

// The shipped copy is opened under exactly this spelling, while look-ups in the data directory go
// through FindDataFile and accept another letter case.
constexpr const char* kHelpFileName = "Tal_Help.DOS";
constexpr const char* kBatchFileName = "Tal_Temp.bat";
constexpr const char* kCalendarProgram = "TAL_CAL";
constexpr const char* kNoticeProgram = "Tal_Sys";

// An existing slash is kept, so "/" stays "/" and a second call changes nothing; an empty string
// becomes "/".
std::string WithSlash(const std::string& directory) {
    return directory.ends_with('/') ? directory : directory + "/";
}

// The size check protects the root: "/data//" becomes "/data", but "/" stays as it is.
std::string WithoutSlash(std::string directory) {
    while (directory.size() > 1 && directory.ends_with('/')) {
        directory.pop_back();
    }
    return directory;
}

// Changes only the ASCII letters A to Z, so the result does not depend on the locale and other
// bytes pass through unchanged.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Lines of a batch file; every line must end with CR LF or LF. Nothing when the last line
// has no line end.
std::optional<std::vector<std::string_view>> BatchLines(std::string_view bytes) {
    // The views point into the caller's bytes, which must outlive the returned lines.
    std::vector<std::string_view> lines;
    // Each pass cuts one line off the front: "a\r\nb\n" gives "a" and "b", "\r\n" gives one empty
    // line, and empty input gives no lines at all.
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view line = bytes.substr(0, end);
        // Drops a single CR, so a line ending in two keeps one and will not match a command word
        // later.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// Follows symbolic links, so a link whose target is gone counts as missing, as does a path that
// stat cannot examine.
bool Exists(const std::string& path) {
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0;
}

// Gives the end of a sentence whose subject the caller supplies, such as "the calendar program "
// before "ended with status 3". A child that did not start is dealt with first, because it has
// neither a signal nor a status to report.
std::string Describe(const ChildResult& outcome) {
    if (!outcome.started) {
        return "could not be started: " + outcome.error;
    }
    if (outcome.signal != 0) {
        return std::string("was ended by signal ") + std::to_string(outcome.signal) + " (" +
               ::strsignal(outcome.signal) + ")";
    }
    return "ended with status " + std::to_string(outcome.exitStatus);
}

// Removes every Tal_Temp.bat of the directory, whatever its letter case.
Status RemoveChainBatch(const std::string& dataDirectory) {
    struct stat facts {};
    // A look-up gives one path, so it is repeated until nothing is found: a directory with both
    // Tal_Temp.bat and TAL_TEMP.BAT takes two removals and a third look-up.
    for (;;) {
        const std::string path = FindDataFile(WithSlash(dataDirectory), kBatchFileName);
        // Looks at the entry itself, so a symbolic link with no target is still found, and unlink
        // then removes the link rather than what it points to.
        if (::lstat(path.c_str(), &facts) != 0) {
            return {};
        }
        // A failed removal has to leave the loop, or the same path would be found again without
        // end.
        if (::unlink(path.c_str()) != 0) {
            return Failure{
                "cannot remove the old " + MessageText(path) + ": " + std::strerror(errno), errno};
        }
    }
}

}  // namespace

Result<std::string> DefaultDataDirectory(const std::map<std::string, std::string>& environment) {
    // A relative or empty value is passed over in favour of HOME, not treated as an error. With
    // XDG_DATA_HOME=/srv/data/ the result is /srv/data/tallimo.
    const auto xdg = environment.find("XDG_DATA_HOME");
    if (xdg != environment.end() && xdg->second.starts_with('/')) {
        return WithoutSlash(xdg->second) + "/tallimo";
    }
    const auto home = environment.find("HOME");
    if (home != environment.end() && home->second.starts_with('/')) {
        return WithoutSlash(home->second) + "/.local/share/tallimo";
    }
    return Failure{
        "cannot find a data directory: neither XDG_DATA_HOME nor HOME is an "
        "absolute path (give the data directory as the argument)"};
}

Result<std::string> ResolveDataDirectory(const std::optional<std::string>& argument,
                                         const std::map<std::string, std::string>& environment,
                                         const std::string& currentDirectory) {
    std::string directory;
    // An empty argument counts as no argument. Otherwise "notes/../cal/" given in /home/u becomes
    // /home/u/cal; ".." is resolved in the text alone, without following symbolic links.
    if (argument && !argument->empty()) {
        const fs::path given(*argument);
        directory = (given.is_absolute() ? given : fs::path(currentDirectory) / given)
                        .lexically_normal()
                        .string();
    } else {
        auto fallback = DefaultDataDirectory(environment);
        if (!fallback) {
            return fallback;
        }
        directory = fs::path(*fallback).lexically_normal().string();
    }
    directory = WithoutSlash(directory);
    if (!DirectoryNameProblem(directory).empty()) {
        return Failure{RefusedDirectoryMessage(directory), EINVAL};
    }
    return directory;
}

Result<std::string> PrepareDataDirectory(const std::optional<std::string>& argument,
                                         const std::map<std::string, std::string>& environment) {
    // The error_code forms of the filesystem calls let a failure come back as a Failure instead of
    // an exception.
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error) {
        return Failure{"cannot find the current directory: " + error.message(), error.value()};
    }
    auto resolved = ResolveDataDirectory(argument, environment, current.string());
    if (!resolved) {
        return resolved;
    }
    const std::string directory = *resolved;
    // A directory that already exists, or a link to one, is taken with its permissions unchanged;
    // only one created below has them set.
    if (fs::is_directory(directory, error)) {
        return directory;
    }
    if (fs::exists(directory, error)) {
        return Failure{"the data directory " + MessageText(directory) +
                       " exists but is not a directory"};
    }
    fs::create_directories(directory, error);
    if (error) {
        return Failure{
            "cannot create the data directory " + MessageText(directory) + ": " + error.message(),
            error.value()};
    }
    // Personal data: only its owner may look in.
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace, error);
    return directory;
}

// For /opt/t/bin the first entry is /opt/t/share/tallimo/defaults. The executable directory must
// come without a final slash, since parent_path would then strip only the slash and leave "bin" in
// the path.
std::vector<std::string> ShippedDataDirectories(const std::string& executableDirectory,
                                                const std::string& sourceDataDirectory) {
    std::vector<std::string> directories;
    directories.push_back(
        (fs::path(executableDirectory).parent_path() / "share" / "tallimo" / "defaults")
            .lexically_normal());
    // An empty name is left out, because WithSlash would later turn it into "/" and the search
    // would look in the root.
    if (!sourceDataDirectory.empty()) {
        directories.push_back(sourceDataDirectory);
    }
    return directories;
}

Result<InstallOutcome> InstallShippedFiles(const std::string& dataDirectory,
                                           const std::vector<std::string>& shippedDirectories) {
    const std::string prefix = WithSlash(dataDirectory);
    // Checking before locking lets the usual start, on a directory already set up, go on without
    // waiting for the lock.
    if (Exists(FindDataFile(prefix, kOptionsFileName))) {
        return InstallOutcome::AlreadyInstalled;
    }
    // Held in this local until the function returns, so it covers the second check and both
    // writes.
    auto lock = DataDirectoryLock::Acquire(dataDirectory);
    if (!lock) {
        return lock.GetFailure();
    }
    // Another launcher may have installed them while this one waited for the lock.
    if (Exists(FindDataFile(prefix, kOptionsFileName))) {
        return InstallOutcome::AlreadyInstalled;
    }
    std::string shipped;
    // The first directory with an options file wins and supplies both files; the help file is not
    // looked for in the others.
    for (const std::string& directory : shippedDirectories) {
        if (Exists(WithSlash(directory) + kOptionsFileName)) {
            shipped = WithSlash(directory);
            break;
        }
    }
    // Empty can only mean that nothing was found, as WithSlash gives at least "/".
    if (shipped.empty()) {
        std::string looked;
        for (const std::string& directory : shippedDirectories) {
            looked += (looked.empty() ? "" : ", ") + directory;
        }
        return Failure{std::string("cannot find the shipped ") + kOptionsFileName + " to set up " +
                       MessageText(dataDirectory) + " (looked in " + MessageText(looked) + ")"};
    }
    auto options = ReadWholeFile(shipped + kOptionsFileName);
    if (!options) {
        return options.GetFailure();
    }
    // Line 1 is the directory the calendar takes as the prefix of its file names.
    const std::string installed = WithDataDirectoryLine(*options, prefix);

    // A help file that is not shipped is no error. One that is there but cannot be copied stops
    // the installation before the options file is written, so the next start tries again.
    if (Exists(shipped + kHelpFileName) && !Exists(FindDataFile(prefix, kHelpFileName))) {
        auto help = ReadWholeFile(shipped + kHelpFileName);
        if (!help) {
            return help.GetFailure();
        }
        if (auto written = ReplaceFileAtomically(prefix + kHelpFileName, *help); !written) {
            return written.GetFailure();
        }
    }
    // The options file last: its presence marks the directory as set up.
    if (auto written = ReplaceFileAtomically(prefix + kOptionsFileName, installed); !written) {
        return written.GetFailure();
    }
    return InstallOutcome::Installed;
}

Status KeepDirectoryLineInStep(const std::string& dataDirectory) {
    const std::string prefix = WithSlash(dataDirectory);
    // This read is made without the lock and only decides whether a change is needed. The
    // comparison is exact, so a stored "/data" differs from "/data/" and is rewritten.
    auto head = ReadOptionsHead(prefix);
    if (!head || head->dataDirectory == prefix) {
        return {};  // a damaged file is the calendar's to report
    }
    // Only line 1 changes: the other lines keep their bytes, blanks around the values too.
    const auto lock = DataDirectoryLock::Acquire(dataDirectory);
    if (!lock) {
        return lock.GetFailure();
    }
    const std::string path = FindDataFile(prefix, kOptionsFileName);
    // Read again under the lock, so the rewrite starts from the current bytes and not from the
    // earlier look.
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        return bytes.GetFailure();
    }
    // Writing to the path that was found keeps the file's own letter case, where the standard
    // spelling could leave a second options file beside it.
    return ReplaceFileAtomically(path, WithDataDirectoryLine(*bytes, prefix),
                                 prefix + kOptionsTemporaryName);
}

Status ClearCommandWord(const std::string& dataDirectory) {
    auto head = ReadOptionsHead(WithSlash(dataDirectory));
    if (!head) {
        return head.GetFailure();
    }
    // With no word set the file is not written at all.
    if (head->commandWord.empty()) {
        return {};
    }
    head->commandWord.clear();
    return SaveOptionsHead(*head);
}

// Checks the whole shape first and then line by line, and the first mismatch gives the reason. For
// /data, the lines "echo off", "Tal_Sys.exe /data/" and "Tallimo.bat" give Chain. Taking
// sameDirectory as a parameter keeps file system access out of this function.
BatchDecision ParseChainBatch(
    std::string_view bytes, const std::string& dataDirectory,
    const std::function<bool(const std::string&, const std::string&)>& sameDirectory) {
    auto Refuse = [](std::string reason) {
        return BatchDecision{BatchRequest::Refused, std::move(reason)};
    };
    const auto lines = BatchLines(bytes);
    if (!lines) {
        return Refuse("its last line has no line end");
    }
    // A file holding just a line end is the quit form; a file of no bytes has no lines and is
    // refused by the count below.
    if (lines->size() == 1 && lines->front().empty()) {
        return {BatchRequest::Quit, ""};
    }
    if (lines->size() != 3) {
        return Refuse("it has " + std::to_string(lines->size()) +
                      " lines; the calendar writes one empty line or three");
    }
    if (Lower((*lines)[0]) != "echo off") {
        return Refuse("line 1 is not \"echo off\"");
    }
    // The final blank is part of the match, so the name must be followed by a separator. A line
    // shorter than these 12 characters fails the test, which also keeps the later substr within
    // range.
    constexpr std::string_view kNoticeCommand = "tal_sys.exe ";
    const std::string_view command = (*lines)[1];
    if (!Lower(command.substr(0, kNoticeCommand.size())).starts_with(kNoticeCommand)) {
        return Refuse("line 2 does not start the notice program (Tal_Sys.exe)");
    }
    // Taken from the original line and not from the lowered copy, because letter case matters in
    // paths.
    const std::string directory(command.substr(kNoticeCommand.size()));
    // The calendar writes the directory this launcher handed it, whatever characters its
    // name holds; only another name must be one word, so nothing can ride along after it.
    const bool handedOver = directory == dataDirectory || directory == WithSlash(dataDirectory);
    if (!handedOver && (directory.empty() || directory.find_first_of(" \t") != std::string::npos)) {
        return Refuse("line 2 does not hand the notice program just a directory");
    }
    // Reached only by a one-word name that differs from the one handed over, for instance /cal
    // where that is a link to /data.
    if (!handedOver && !sameDirectory(directory, dataDirectory)) {
        return Refuse("line 2 names the directory " + MessageText(directory) +
                      ", not the data directory " + MessageText(WithSlash(dataDirectory)));
    }
    if (Lower((*lines)[2]) != "tallimo.bat") {
        return Refuse("line 3 is not \"Tallimo.bat\"");
    }
    return {BatchRequest::Chain, ""};
}

// Device and inode numbers together identify a directory whatever path leads to it. A path that
// cannot be examined gives false, and a relative one is taken from the current directory, which
// LauncherMain has made the data directory.
bool SameDirectory(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           S_ISDIR(a.st_mode) && S_ISDIR(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

BatchDecision ReadChainBatch(const std::string& dataDirectory) {
    const std::string path = FindDataFile(WithSlash(dataDirectory), kBatchFileName);
    struct stat facts {};
    // Examines the entry itself, so a symbolic link fails the regular file test below even when
    // its target is a regular file.
    if (::lstat(path.c_str(), &facts) != 0) {
        // Only a file that is not there counts as Missing; another error, such as denied access,
        // becomes a refusal with its reason.
        if (errno == ENOENT) {
            return {BatchRequest::Missing, ""};
        }
        return {BatchRequest::Refused, MessageText(path) + ": " + std::strerror(errno)};
    }
    if (!S_ISREG(facts.st_mode)) {
        return {BatchRequest::Refused, MessageText(path) + " is not a regular file"};
    }
    if (facts.st_uid != ::geteuid()) {
        return {BatchRequest::Refused, MessageText(path) + " belongs to another user"};
    }
    // Either write bit is enough to refuse: mode 0664 is turned down, 0644 passes.
    if ((facts.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return {BatchRequest::Refused, MessageText(path) + " is writable by other users"};
    }
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        return {BatchRequest::Refused, bytes.Error()};
    }
    BatchDecision decision = ParseChainBatch(*bytes, dataDirectory, SameDirectory);
    if (decision.request == BatchRequest::Refused) {
        // ParseChainBatch sees only the text, so the path is put before its reason here.
        decision.reason = MessageText(path) + ": " + decision.reason;
    }
    return decision;
}

LoopResult RunLauncherLoop(const LauncherSettings& settings) {
    LoopResult result;
    const std::string calendar = WithSlash(settings.programDirectory) + kCalendarProgram;
    const std::string notice = WithSlash(settings.programDirectory) + kNoticeProgram;
    // Checked once before the loop, so without a calendar nothing in the data directory is
    // touched.
    if (::access(calendar.c_str(), X_OK) != 0) {
        result.exitStatus = 1;
        result.messages.push_back("tallimo: the calendar program " + MessageText(calendar) +
                                  " is not installed");
        return result;
    }
    for (;;) {
        if (auto removed = RemoveChainBatch(settings.dataDirectory); !removed) {
            result.exitStatus = 1;
            result.messages.push_back("tallimo: " + removed.Error());
            return result;
        }
        const ChildResult ran = settings.runChild(calendar, {}, settings.dataDirectory);
        // A non-zero exit status is not a failure at this point, because the batch file decides
        // what happens next.
        if (!ran.started || ran.signal != 0) {
            result.exitStatus = 1;
            result.messages.push_back("tallimo: the calendar program " + Describe(ran));
            return result;
        }
        const BatchDecision decision = ReadChainBatch(settings.dataDirectory);
        switch (decision.request) {
            // The status stays 0 here, even if the calendar itself ended with another one.
            case BatchRequest::Quit:
                return result;
            case BatchRequest::Missing:
                // A calendar that ends with a failure has said why itself.
                result.exitStatus = ran.exitStatus;
                return result;
            case BatchRequest::Refused:
                result.exitStatus = 1;
                result.messages.push_back("tallimo: not running " + std::string(kBatchFileName) +
                                          ": " + decision.reason);
                // Left pending, the word would open the Options window or the help at the
                // notice program's next start instead of the due events.
                if (Status cleared = ClearCommandWord(settings.dataDirectory);
                    !cleared && ProblemOf(cleared.GetFailure()) != OptionsProblem::NotFound) {
                    // An options file that does not exist holds no word to clear, so that failure
                    // alone goes unreported.
                    result.messages.push_back("tallimo: " + cleared.Error());
                }
                return result;
            // Leaves only the switch; the rest of the loop body then runs the notice program.
            case BatchRequest::Chain:
                break;
        }
        // Tested only when the calendar asks for it, since the calendar can be used without the
        // notice program. The loop ends here with status 0 and a message.
        if (::access(notice.c_str(), X_OK) != 0) {
            result.messages.push_back(
                "tallimo: the notice program (Tal_Sys) is not installed beside tallimo in " +
                MessageText(settings.programDirectory) +
                ", so Options and Help are not available yet");
            // Nobody serves the word now; left in place, a notice program installed later
            // would open the Options window or the help at its next start.
            if (Status cleared = ClearCommandWord(settings.dataDirectory); !cleared) {
                result.messages.push_back("tallimo: " + cleared.Error());
            }
            return result;
        }
        // The directory is passed with its final slash, although it is the working directory as
        // well.
        const ChildResult noticeRan =
            settings.runChild(notice, {WithSlash(settings.dataDirectory)}, settings.dataDirectory);
        if (!noticeRan.started || noticeRan.signal != 0) {
            result.exitStatus = 1;
            result.messages.push_back("tallimo: the notice program " + Describe(noticeRan));
            return result;
        }
        // An ordinary failing status does not end the loop: status 2 shows "ended with status 2",
        // waits for a key and goes round to the calendar again.
        if (noticeRan.exitStatus != 0) {
            settings.pauseForKey("\r\ntallimo: the notice program " + Describe(noticeRan) +
                                 ". Press any key to go back to the calendar. ");
        }
    }
}

int LauncherMain(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::string& executableDirectory, const std::string& sourceDataDirectory) {
    // More than one argument gives status 2, even if one of them is --help; help asked for alone
    // gives 0. Later set-up failures give 1.
    if (arguments.size() > 1 ||
        (arguments.size() == 1 && (arguments[0] == "-h" || arguments[0] == "--help"))) {
        std::cerr << "usage: tallimo [DATADIR]\n"
                     "Runs the Tallimo calendar on DATADIR (default $XDG_DATA_HOME/tallimo, "
                     "usually ~/.local/share/tallimo).\n";
        return arguments.size() > 1 ? 2 : 0;
    }
    const std::optional<std::string> argument =
        arguments.empty() ? std::nullopt : std::optional<std::string>(arguments[0]);
    auto directory = PrepareDataDirectory(argument, environment);
    if (!directory) {
        std::cerr << "tallimo: " << directory.Error() << "\n";
        return 1;
    }
    auto installed = InstallShippedFiles(
        *directory, ShippedDataDirectories(executableDirectory, sourceDataDirectory));
    if (!installed) {
        std::cerr << "tallimo: " << installed.Error() << "\n";
        return 1;
    }
    // A file installed just now already names this directory, so this matters for one that was
    // there before.
    if (auto kept = KeepDirectoryLineInStep(*directory); !kept) {
        std::cerr << "tallimo: " << kept.Error() << "\n";
        return 1;
    }
    // Must follow PrepareDataDirectory, which resolves a relative argument against the directory
    // the user started in.
    if (::chdir(directory->c_str()) != 0) {
        std::cerr << "tallimo: cannot change to " << MessageText(*directory) << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    // The child runner and the key pause keep their defaults from LauncherSettings.
    LauncherSettings settings;
    settings.dataDirectory = *directory;
    settings.programDirectory = executableDirectory;
    const LoopResult result = RunLauncherLoop(settings);
    for (const std::string& message : result.messages) {
        std::cerr << message << "\n";
    }
    return result.exitStatus;
}

}  // namespace tallimo::launcher
