#pragma once
// `tallimo agenda [--date YYYY-MM-DD] [--days N] [--json] [DATADIR]`.

#include "programs/command_line.h"

namespace tallimo::agenda {

command::Subcommand AgendaSubcommand();

}  // namespace tallimo::agenda
