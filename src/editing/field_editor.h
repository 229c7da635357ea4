#pragma once
// The calendar program's single-line field editor: one call per visit of the cursor to a
// field of a form, with a fixed-width window that scrolls horizontally over longer text.

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/screen/screen_context.h"

namespace tallimo::editing {

// One field of a form. Rows and columns count from 1.
struct FieldLayout {
    std::int16_t row = 0;
    std::int16_t col = 0;     // where the label starts
    std::int16_t Lgth = 0;    // width of the input window
    std::int16_t VARTYP = 0;  // character class: 0, 2, 3, 4 or 5
    std::int16_t editFg = 0;  // colours while the field is edited
    std::int16_t editBg = 0;
    std::int16_t doneFg = 0;  // colours of label and value once left
    std::int16_t doneBg = 0;
    std::int16_t ActualLength = 0;  // layout value of the longest text; 0 = Lgth
};

// Where the caller should move after a field is left.
namespace move {
inline constexpr std::int16_t kRowDown = 0;
inline constexpr std::int16_t kStay = 1;
inline constexpr std::int16_t kRowUp = 2;
inline constexpr std::int16_t kNextField = 4;
inline constexpr std::int16_t kPreviousField = 5;
}  // namespace move

// Why a field was left.
namespace exit_code {
inline constexpr std::int16_t kMove = 0;
inline constexpr std::int16_t kEsc = 1;
inline constexpr std::int16_t kF10 = 2;
inline constexpr std::int16_t kCtrlPageDown = 4;
inline constexpr std::int16_t kF1 = 5;
inline constexpr std::int16_t kF4 = 6;
inline constexpr std::int16_t kF2 = 7;
inline constexpr std::int16_t kF6 = 9;
inline constexpr std::int16_t kF7 = 10;
inline constexpr std::int16_t kF8 = 11;
inline constexpr std::int16_t kCtrlD = 12;
inline constexpr std::int16_t kPageDown = 13;
inline constexpr std::int16_t kPageUp = 14;
inline constexpr std::int16_t kLeftButton = 15;
inline constexpr std::int16_t kRightButton = 16;
}  // namespace exit_code

// What the field editor keeps from one call to the next: the insert mode (and with it the
// cursor shape on the screen). Starts off.
struct FieldEditorState {
    bool insertMode = false;
};

// The longest text a field accepts: Lgth, or ActualLength - 1 when that is set and differs.
int MaximumLength(const FieldLayout& layout);

// Edits values[fieldIndex - 1] in the window of layout[fieldIndex - 1] (labels likewise)
// until the user leaves the field, and reports why (exitCode) and where to go (moveCode).
// Sets eventsChanged when the text changes; never clears it. Ctrl+D leaves the value as it
// was on entry; every other exit stores the text without trailing blanks. A layout whose
// maximum length is below its window, or an unknown character class met while typing, ends
// the program (ProgramExit).
void NEWKEY(FieldEditorState& state, const std::vector<FieldLayout>& layout,
            const std::vector<std::string>& labels, std::vector<std::string>& values,
            int fieldIndex, std::int16_t& moveCode, std::int16_t& exitCode, bool& eventsChanged,
            calendar::ScreenContext& ctx);

// Waits until no mouse button is held, then polls the keyboard and mouse until an input
// arrives; the context and keyString describe it as GetKey leaves them.
void WaitForKey(calendar::ScreenContext& ctx, std::string& keyString);

}  // namespace tallimo::editing
