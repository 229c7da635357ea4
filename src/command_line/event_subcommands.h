#pragma once
// `tallimo add`, `search`, `calendar`, `edit` and `delete`: their options; the work is
// agenda/event_commands.h's.

#include "command_line/command_line.h"

namespace tallimo::command_line {

// tallimo add DATE TITLE [--type T] [--days N] [--once|--weekly|--monthly|--yearly|--daily]
//     [--time HH:MM[-HH:MM]] [--every N] [--on DAYS] [--until D|--count N] [--skip D]
//     [--end D|--days-long N] [DATADIR]
Subcommand AddSubcommand();
// tallimo search TEXT [--json] [--date YYYY-MM-DD] [DATADIR]
Subcommand SearchSubcommand();
// tallimo calendar [YYYY-MM] [--months N] [--date YYYY-MM-DD] [DATADIR]
Subcommand CalendarSubcommand();
// tallimo edit ID [--date D] [--title T] [--type T] [--days N] [--once|...] [--time T|--all-day]
//     [the repeat options of add] [DATADIR]
Subcommand EditSubcommand();
// tallimo delete ID [DATADIR]
Subcommand DeleteSubcommand();

}  // namespace tallimo::command_line
