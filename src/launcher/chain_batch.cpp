/*
 * Turns the batch file in the data directory into a decision to quit, chain, refuse or report it
 * missing. ReadChainBatch checks the file's type, owner and mode before reading it, then hands the
 * bytes to ParseChainBatch, which splits them into lines and compares these with the accepted
 * forms. The parser reaches the disk only through the directory comparison passed to it, here
 * SameDirectory. RemoveChainBatch works apart from this and looks at no contents.
 */
#include "launcher/chain_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "launcher/data_directory.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::launcher {

namespace {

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
    // The views point into the caller's bytes, which must outlive them. Empty input gives zero
    // lines rather than nullopt, so it is refused later by its line count.
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view line = bytes.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

BatchDecision ParseChainBatch(
    std::string_view bytes, const std::string& dataDirectory,
    const std::function<bool(const std::string&, const std::string&)>& sameDirectory) {
    auto refuse = [](std::string reason) {
        return BatchDecision{BatchRequest::Refused, std::move(reason)};
    };
    const auto lines = BatchLines(bytes);
    if (!lines) {
        return refuse("its last line has no line end");
    }
    if (lines->size() == 1 && lines->front().empty()) {
        return {BatchRequest::Quit, ""};
    }
    if (lines->size() != 3) {
        return refuse("it has " + std::to_string(lines->size()) +
                      " lines; the calendar writes one empty line or three");
    }
    if (Lower((*lines)[0]) != "echo off") {
        return refuse("line 1 is not \"echo off\"");
    }
    constexpr std::string_view kNoticeCommand = "tal_sys.exe ";
    const std::string_view command = (*lines)[1];
    // A match on these 12 characters also proves that the line is at least that long, so the
    // substr that takes the directory cannot start past its end and throw.
    if (!Lower(command.substr(0, kNoticeCommand.size())).starts_with(kNoticeCommand)) {
        return refuse("line 2 does not start the notice program (Tal_Sys.exe)");
    }
    const std::string directory(command.substr(kNoticeCommand.size()));
    // The calendar writes the directory this launcher handed it, whatever characters its
    // name holds; only another name must be one word, so nothing can ride along after it.
    const bool handedOver = directory == dataDirectory || directory == WithSlash(dataDirectory);
    if (!handedOver && (directory.empty() || directory.find_first_of(" \t") != std::string::npos)) {
        return refuse("line 2 does not hand the notice program just a directory");
    }
    if (!handedOver && !sameDirectory(directory, dataDirectory)) {
        return refuse("line 2 names the directory " + MessageText(directory) +
                      ", not the data directory " + MessageText(WithSlash(dataDirectory)));
    }
    if (Lower((*lines)[2]) != "tallimo.bat") {
        return refuse("line 3 is not \"Tallimo.bat\"");
    }
    return {BatchRequest::Chain, ""};
}

// stat follows symbolic links, so a link to the data directory counts as the same. The device is
// compared too, because inode numbers are unique only within one file system. A path that cannot
// be examined gives false.
bool SameDirectory(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           S_ISDIR(a.st_mode) && S_ISDIR(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

BatchDecision ReadChainBatch(const std::string& dataDirectory) {
    const std::string path = FindDataFile(WithSlash(dataDirectory), kChainBatchName);
    struct stat facts {};
    // lstat looks at the entry itself, so a symbolic link fails the regular file test below
    // instead of being followed to its target.
    if (::lstat(path.c_str(), &facts) != 0) {
        // Only a name that does not exist means there is no request; another error, such as denied
        // access, is refused with its text.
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
    if ((facts.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return {BatchRequest::Refused, MessageText(path) + " is writable by other users"};
    }
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        return {BatchRequest::Refused, bytes.Error()};
    }
    BatchDecision decision = ParseChainBatch(*bytes, dataDirectory, SameDirectory);
    if (decision.request == BatchRequest::Refused) {
        decision.reason = MessageText(path) + ": " + decision.reason;
    }
    return decision;
}

Status RemoveChainBatch(const std::string& dataDirectory) {
    struct stat facts {};
    // Each pass removes the one spelling FindDataFile names, so Tal_Temp.bat beside TAL_TEMP.BAT
    // takes two passes. A failed unlink must return at once, as the next pass could find the same
    // file again.
    for (;;) {
        const std::string path = FindDataFile(WithSlash(dataDirectory), kChainBatchName);
        if (::lstat(path.c_str(), &facts) != 0) {
            return {};
        }
        if (::unlink(path.c_str()) != 0) {
            return Failure{
                "cannot remove the old " + MessageText(path) + ": " + std::strerror(errno), errno};
        }
    }
}

}  // namespace tallimo::launcher
