#pragma once
// `tallimo agenda [--date YYYY-MM-DD] [--days N] [--from DATE] [--to DATE] [--json] [DATADIR]`.

#include "command_line/command_line.h"
#include "platform/platform.h"

namespace tallimo::command_line {

// The local date and time of the system clock.
LocalDateTime ClockNow();

Subcommand AgendaSubcommand();

}  // namespace tallimo::command_line
