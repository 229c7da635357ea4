/*
 * Settles which directory to work on and makes sure it exists. PrepareDataDirectory supplies the
 * current directory to ResolveDataDirectory, which works out the path from the argument or,
 * through DefaultDataDirectory, from the environment map. Only after that path is accepted is the
 * disk checked and, if need be, changed. Paths travel between these steps without a final slash,
 * and WithSlash adds it where a file name is to be appended.
 */
#include "launcher/data_directory.h"

#include <cerrno>
#include <filesystem>

#include "common/options_file.h"
#include "platform/message_text.h"

namespace tallimo::launcher {

namespace {

namespace fs = std::filesystem;

// "/srv/x//" becomes "/srv/x", but "/" stays, since an empty string would no longer name the root.
std::string WithoutSlash(std::string directory) {
    while (directory.size() > 1 && directory.ends_with('/')) {
        directory.pop_back();
    }
    return directory;
}

}  // namespace

std::string WithSlash(const std::string& directory) {
    return directory.ends_with('/') ? directory : directory + "/";
}

Result<std::string> DefaultDataDirectory(const std::map<std::string, std::string>& environment) {
    const auto xdg = environment.find("XDG_DATA_HOME");
    // A relative or empty XDG_DATA_HOME is passed over as if it were unset, and HOME is tried
    // next.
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
    if (argument && !argument->empty()) {
        const fs::path given(*argument);
        // Normalising works on the text alone: "../notes/" given in /home/work becomes
        // "/home/work/../notes/", then "/home/notes/", and loses its slash below. An absolute
        // argument ignores the current directory.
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
    // A directory that already exists, or a link to one, is returned here with its permissions
    // untouched; the narrowing to the owner below is reached only after creating one.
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

}  // namespace tallimo::launcher
