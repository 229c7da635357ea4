#pragma once
// What the parts of Application share among themselves; not for use outside forms/.

#include <utility>
#include <vector>

#include "forms/form.h"
#include "forms/painter.h"

namespace tallimo::forms::detail {

// A scroll bar drawn on its form's border rather than inside the client area.
bool IsAttachedBar(const Control* control);

// The window's border, title, title boxes and controls.
void DrawForm(Painter& painter, Form& form, bool active);

// Where the bars of minimized forms go: along the bottom row, in order.
std::vector<std::pair<Form*, CellRect>> MinimizedBars(const std::vector<Form*>& forms);

}  // namespace tallimo::forms::detail
