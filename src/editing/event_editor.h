#pragma once
// The event panel's editing mode: the field editor over the 16 fields of the selected day,
// with saving (F10), deleting a row's event (F4), moving it to a typed date (F6), leaving one
// date of a repeating event out (F8), the type and notify lists (F2), a help screen (F1) and
// leaving (Esc, Page Up, Page Down).

#include <string>

#include "calendar/screen/screen_context.h"
#include "calendar/tables/occurrences.h"
#include "editing/event_panel.h"
#include "editing/field_editor.h"

namespace tallimo::editing {

// What the editor needs besides the screen: the tables the month view shows (refilled
// after every save or delete) and where the event file lives.
struct EventEditorFiles {
    calendar::OccurrenceTables& tables;
    std::string dataDirectory;  // ends with "/", or empty for the current directory
};

// Editing mode. Works on the values the last display call loaded; the starting field comes
// from the month view's last input (a typed letter or digit becomes the title of the first
// free row; a click in the panel picks its field). Returns when the user leaves, with the
// last field's exit code in panel.exitCode (13 Page Down, 14 Page Up for the month view).
// A save or delete that fails says why (naming the file) in the panel and goes on editing
// with the rows as they were; the old event file stays as it was.
void EditEvents(calendar::ScreenContext& ctx, EventPanelState& panel, FieldEditorState& fieldEditor,
                EventEditorFiles files, const std::string& lastKey);

// The field (1..16) a click at a 1-based row and column of the panel selects, 0 for the
// frame and anything outside the four rows.
int PanelFieldAt(int row, int column);

// Row 25 in editing mode, and row 25 cleared to the desktop pattern.
void DrawKeyLine(calendar::ScreenContext& ctx);
void ClearKeyLine(calendar::ScreenContext& ctx);

}  // namespace tallimo::editing
