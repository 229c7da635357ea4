#pragma once
// `tallimo agenda [--date YYYY-MM-DD] [--days N] [--json] [DATADIR]`.

#include "command_line/command_line.h"

namespace tallimo::agenda {

command::Subcommand AgendaSubcommand();

}  // namespace tallimo::agenda
