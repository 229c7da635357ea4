#include "platform/terminal/tinfo_reference.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

// The library keeps the list of description folders it searched for the rest of the
// process, which LeakSanitizer reports once this test has read many descriptions.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_nc_first_db\n";
}
// The list of suppressions used would otherwise land among the sanitizer reports.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

namespace tallimo::testing::tinfo {
namespace {

std::vector<std::string> Names(const char* const* names) {
    std::vector<std::string> result;
    // curses ends its name arrays with a null pointer, not a count.
    for (; *names != nullptr; ++names) {
        result.emplace_back(*names);
    }
    return result;
}

}  // namespace

bool Load(const std::string& type) {
    Unload();
    int error = 0;
    // Opened once and kept for the whole process, so setupterm has a descriptor that is no real
    // terminal.
    static const int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Given an error pointer, setupterm returns on failure instead of printing a message and
    // exiting; 1 means the entry was found.
    return setupterm(type.c_str(), nullFd, &error) == OK && error == 1;
}

void Unload() {
    if (cur_term != nullptr) {
        del_curterm(cur_term);
        cur_term = nullptr;
    }
}

std::optional<std::string> String(const std::string& name) {
    const char* value = tigetstr(name.c_str());
    // tigetstr answers null for an absent or cancelled string and -1 for a name that is no string
    // capability.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<int> Number(const std::string& name) {
    const int value = tigetnum(name.c_str());
    // -1 is absent or cancelled, -2 is not a numeric capability.
    if (value < 0) {
        return std::nullopt;
    }
    return value;
}

bool Flag(const std::string& name) {
    // A name that is no flag gives -1, so a plain truth test would accept it.
    return tigetflag(name.c_str()) == 1;
}

std::string Format(const std::string& capability, const std::array<int, 9>& p) {
    // The library keeps %PA ... %PZ from one call to the next; ours start each call at 0.
    static const std::string clearStatics = [] {
        std::string clear;
        for (char name = 'A'; name <= 'Z'; ++name) {
            clear += std::string("%{0}%P") + name;
        }
        return clear;
    }();
    tiparm(clearStatics.c_str());
    const char* formatted =
        tiparm(capability.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    return formatted == nullptr ? std::string() : std::string(formatted);
}

std::vector<std::string> StandardFlags() {
    return Names(boolnames);
}

std::vector<std::string> StandardNumbers() {
    return Names(numnames);
}

std::vector<std::string> StandardStrings() {
    return Names(strnames);
}

}  // namespace tallimo::testing::tinfo
