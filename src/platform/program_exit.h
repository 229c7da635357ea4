#pragma once
// A handler that ends the program throws ProgramExit; main() catches it, restores the
// terminal and returns the status. Nothing below programs/ calls exit().

#include <string>

namespace tallimo {

struct ProgramExit {
    int status = 0;
    // Printed to the terminal after it has been restored (usage texts, fatal messages),
    // CP437 bytes; empty for a silent end.
    std::string message;
};

}  // namespace tallimo
