#pragma once
// tallimo export, import and sync: the data directory's events as iCalendar, in one file or
// in a vdir (a folder with one .ics file per event, as vdirsyncer keeps it). Each returns the
// exit status: 0 when it ran (refused events are listed on err, one line each; import then
// gives kSomeRefusedStatus), 1 with one line on err when a file or folder cannot be used.

#include <ctime>
#include <iosfwd>
#include <string>

namespace tallimo::calendar_commands {

// Where the events go or come from: a calendar file ("-" exports to out), or a vdir.
struct CalendarPlace {
    std::string path;
    bool isVdir = false;
};

// `dataDirectory` is an existing directory (made absolute here); `now` is the DTSTAMP of
// what is written.
int RunExport(const std::string& dataDirectory, const CalendarPlace& place, std::time_t now,
              std::ostream& out, std::ostream& err);
// Import's exit status when it ran but refused some events (listed on err); 0 when every
// event was taken or already there.
inline constexpr int kSomeRefusedStatus = 3;

struct ImportOptions {
    bool dryRun = false;         // report what would be imported, write nothing
    std::istream* in = nullptr;  // the calendar when the file is "-"
};
int RunImport(const std::string& dataDirectory, const CalendarPlace& place,
              const ImportOptions& options, std::ostream& out, std::ostream& err);
int RunSync(const std::string& dataDirectory, const std::string& vdir, std::time_t now,
            std::ostream& out, std::ostream& err);

}  // namespace tallimo::calendar_commands
