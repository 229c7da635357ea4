#pragma once
// A short list of choices in a framed box: the highlight follows the cursor keys and
// vertical mouse motion; Enter or a left click chooses, Esc or a right click quits.

#include <string>
#include <vector>

#include "calendar/screen/screen_context.h"

namespace tallimo::editing {

// items[0] is the title on the top border; items[1..] the choices, ending at the first
// entry of length 0 or 1. The box stands at (top, left), 1-based. result is the chosen
// entry exactly as in items (trailing blanks included), or "" when the user quits. The
// box and the key line are covered with the desktop again on closing, and the pointer is
// put back at (returnRow, returnColumn - 1).
void ListPicker(const std::vector<std::string>& items, int top, int left, std::string& result,
                calendar::ScreenContext& ctx, int returnRow, int returnColumn);

}  // namespace tallimo::editing
