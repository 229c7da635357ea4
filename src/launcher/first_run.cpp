/*
 * Sets up a data directory from the shipped files and keeps its options file pointing at it.
 * InstallShippedFiles takes the first candidate directory, such as those from
 * ShippedDataDirectories, that holds an options file, and copies from there.
 * KeepDirectoryLineInStep serves directories that are already set up and rewrites the file only
 * when its first line differs. Both take the data directory lock before they write, and both write
 * by atomic replacement.
 */
#include "launcher/first_run.h"

#include <sys/stat.h>

#include <filesystem>

#include "common/options_file.h"
#include "launcher/data_directory.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::launcher {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHelpFileName = "Tal_Help.DOS";

// stat follows links, so a symbolic link whose target is gone counts as absent.
bool Exists(const std::string& path) {
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0;
}

}  // namespace

std::vector<std::string> ShippedDataDirectories(const std::string& executableDirectory,
                                                const std::string& sourceDataDirectory) {
    std::vector<std::string> directories;
    // For "/usr/local/bin" this gives "/usr/local/share/tallimo-defaults". The argument must have
    // no final slash, because parent_path would then strip only the slash and leave "bin" in the
    // path.
    directories.push_back(
        (fs::path(executableDirectory).parent_path() / "share" / "tallimo-defaults")
            .lexically_normal());
    if (!sourceDataDirectory.empty()) {
        directories.push_back(sourceDataDirectory);
    }
    return directories;
}

Result<InstallOutcome> InstallShippedFiles(const std::string& dataDirectory,
                                           const std::vector<std::string>& shippedDirectories) {
    const std::string prefix = WithSlash(dataDirectory);
    if (Exists(FindDataFile(prefix, kOptionsFileName))) {
        return InstallOutcome::AlreadyInstalled;
    }
    auto lock = DataDirectoryLock::Acquire(dataDirectory);
    if (!lock) {
        return lock.GetFailure();
    }
    // Another launcher may have installed them while this one waited for the lock.
    if (Exists(FindDataFile(prefix, kOptionsFileName))) {
        return InstallOutcome::AlreadyInstalled;
    }
    std::string shipped;
    // The first directory with an options file supplies both files; the help file is not looked
    // for in the later ones.
    for (const std::string& directory : shippedDirectories) {
        if (Exists(WithSlash(directory) + kOptionsFileName)) {
            shipped = WithSlash(directory);
            break;
        }
    }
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

    // A missing shipped help file is no error, and one already present in any letter case is kept.
    // If copying fails, the function returns before the options file is written, so the next run
    // tries the installation again.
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
    auto head = ReadOptionsHead(prefix);
    if (!head || head->dataDirectory == prefix) {
        return {};  // a damaged file is the calendar's to report
    }
    // Only line 1 changes: the other lines keep their bytes, blanks around the values too.
    const auto lock = DataDirectoryLock::Acquire(dataDirectory);
    if (!lock) {
        return lock.GetFailure();
    }
    // The file is found and read in full only under the lock. Writing back to the path found keeps
    // its spelling, so TAL_OPT.DAT is replaced rather than joined by a second options file.
    const std::string path = FindDataFile(prefix, kOptionsFileName);
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        return bytes.GetFailure();
    }
    return ReplaceFileAtomically(path, WithDataDirectoryLine(*bytes, prefix),
                                 prefix + kOptionsTemporaryName);
}

}  // namespace tallimo::launcher
