#pragma once
// `tallimo add`, `search`, `calendar`, `edit` and `delete`: their options; the work is
// agenda/event_commands.h's.

#include "command_line/command_line.h"

namespace tallimo::agenda {

// tallimo add DATE TITLE [--type T] [--days N] [--once|--weekly|--monthly|--yearly] [DATADIR]
command::Subcommand AddSubcommand();
// tallimo search TEXT [--json] [--date YYYY-MM-DD] [DATADIR]
command::Subcommand SearchSubcommand();
// tallimo calendar [YYYY-MM] [--months N] [--date YYYY-MM-DD] [DATADIR]
command::Subcommand CalendarSubcommand();
// tallimo edit ID [--date D] [--title T] [--type T] [--days N] [--once|...] [DATADIR]
command::Subcommand EditSubcommand();
// tallimo delete ID [DATADIR]
command::Subcommand DeleteSubcommand();

}  // namespace tallimo::agenda
