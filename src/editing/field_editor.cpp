/*
 * Runs one visit to a one-line text field on the character screen and reports through moveCode and
 * exitCode how the user left it. NEWKEY checks the field's layout, has a FieldSession draw the
 * label and value, then passes it inputs from WaitForKey until Handle returns true. The session
 * edits its own copy of the text in cells_, while cursor_ and view_ choose the slice that shows.
 * The caller's string is replaced once, after the loop, unless the exit was Ctrl+D. The insert
 * mode and the events-changed flag belong to the caller and outlive the visit.
 */
#include "editing/field_editor.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "calendar/screen/screen.h"
#include "platform/program_exit.h"

namespace tallimo::editing {
namespace {

using calendar::ScreenContext;

// More cells than any layout needs; inserts push blanks out of the text, never past this.
constexpr std::size_t kBufferCells = 260;

constexpr unsigned char kScrollMarker = 26;  // right arrow: the text may be longer
constexpr unsigned char kEndMarker = 4;      // diamond

// Plain range tests do not depend on the locale, so a byte above 127 does not count as a letter.
bool IsAsciiLetterOrDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string NumberWithBlanks(int value) {
    return " " + std::to_string(value) + " ";
}

// One visit to a field. Cells are numbered from 1; the buffer holds cells 1..size(), every
// later cell is empty. Cells before the cursor are never empty, so a string models them.
class FieldSession {
  public:
    // The session keeps references to the state, the layout entry, the flag and the screen
    // context, so these must outlive it. With col 10 and a label of 7 characters the text window
    // starts at column 17.
    FieldSession(FieldEditorState& state, const FieldLayout& layout, const std::string& label,
                 bool& eventsChanged, ScreenContext& ctx)
        : state_(state),
          layout_(layout),
          eventsChanged_(eventsChanged),
          ctx_(ctx),
          maximum_(MaximumLength(layout)),
          width_(layout.Lgth),
          windowColumn_(layout.col + static_cast<int>(label.size())) {}

    // Must run before the first Handle, because it loads the cells that the keys work on.
    void Enter(const std::string& label, const std::string& value) {
        auto& screen = ctx_.platform->Screen();
        screen.SetCursorVisible(true);
        calendar::SetColour(ctx_, layout_.editFg, layout_.editBg);
        calendar::Locate(ctx_, layout_.row, layout_.col);
        calendar::Print(ctx_, label);
        calendar::Locate(ctx_, layout_.row, windowColumn_ + width_);
        calendar::Print(ctx_, std::string(1, static_cast<char>(maximum_ > width_ ? kScrollMarker
                                                                                 : kEndMarker)));
        cells_ = value.substr(0, kBufferCells);
        cursor_ = 1;
        view_ = 1;
        // An empty or all-blank value is drawn here and not by End, which returns early when it
        // finds no character to stand behind.
        RedrawWindow();
        if (!value.empty()) {
            End();
        }
        PlaceCursor();
    }

    // Handles one input; true when it ends the visit, with the codes set.
    bool Handle(const std::string& keyString, std::int16_t& moveCode, std::int16_t& exitCode) {
        // The buttons are looked at before the key string, so a click ends the visit even when a
        // key came with it.
        if (ctx_.leftButton != 0) {
            return Leave(exit_code::kLeftButton, move::kRowDown, moveCode, exitCode);
        }
        if (ctx_.rightButton != 0) {
            return Leave(exit_code::kRightButton, move::kRowDown, moveCode, exitCode);
        }
        if (keyString.size() == 1) {
            return HandleCharacter(static_cast<unsigned char>(keyString[0]), moveCode, exitCode);
        }
        if (keyString.size() == 2) {
            return HandleExtended(static_cast<unsigned char>(keyString[1]), moveCode, exitCode);
        }
        return false;
    }

    // The text as the field is left: up to the first empty cell, at most the maximum,
    // shown from its start in the done colours.
    std::string Finish() {
        // The cut at the maximum also drops blanks that an insert or the right-arrow key put
        // beyond it.
        std::string text = cells_.substr(0, static_cast<std::size_t>(maximum_));
        calendar::SetColour(ctx_, layout_.doneFg, layout_.doneBg);
        calendar::Locate(ctx_, layout_.row, windowColumn_);
        calendar::Print(ctx_, Padded(text.substr(0, static_cast<std::size_t>(width_))));
        cells_.clear();
        // For all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    // Draws nothing, so the window goes on showing the typed text in the edit colours.
    void Abandon() { cells_.clear(); }

    void ShowDone(const std::string& label) {
        calendar::SetColour(ctx_, layout_.doneFg, layout_.doneBg);
        calendar::Locate(ctx_, layout_.row, layout_.col);
        calendar::Print(ctx_, label);
        calendar::Locate(ctx_, layout_.row, windowColumn_ + width_);
        calendar::Print(ctx_, " ");
    }

  private:
    bool Leave(std::int16_t exit, std::int16_t move, std::int16_t& moveCode,
               std::int16_t& exitCode) {
        exitCode = exit;
        moveCode = move;
        return true;
    }

    bool HandleCharacter(unsigned char character, std::int16_t& moveCode, std::int16_t& exitCode) {
        switch (character) {
            case 27:
                // The mode lives in the caller's state, so without this the next field would start
                // in insert mode too.
                SetInsertMode(false);
                return Leave(exit_code::kEsc, move::kStay, moveCode, exitCode);
            case 13:
            case 9:
                return Leave(exit_code::kMove, move::kNextField, moveCode, exitCode);
            case 4:
                return Leave(exit_code::kCtrlD, move::kRowDown, moveCode, exitCode);
            case 8:
                Backspace();
                return false;
            default:
                // A control key with no use here would put its byte into the text, and from
                // there into the event file.
                if (character < 32 || character == 127) {
                    Beep();
                    return false;
                }
                Type(character);
                return false;
        }
    }

    // Cases that return either leave the field or have placed the cursor themselves. Those that
    // break rely on PlaceCursor at the end, because drawing moves the screen cursor.
    bool HandleExtended(unsigned char scanCode, std::int16_t& moveCode, std::int16_t& exitCode) {
        switch (scanCode) {
            case 15:
                return Leave(exit_code::kMove, move::kPreviousField, moveCode, exitCode);
            case 72:
                return Leave(exit_code::kMove, move::kRowUp, moveCode, exitCode);
            case 80:
                return Leave(exit_code::kMove, move::kRowDown, moveCode, exitCode);
            case 68:
                return Leave(exit_code::kF10, move::kStay, moveCode, exitCode);
            case 118:
                return Leave(exit_code::kCtrlPageDown, move::kStay, moveCode, exitCode);
            case 59:
                return Leave(exit_code::kF1, move::kStay, moveCode, exitCode);
            case 62:
                return Leave(exit_code::kF4, move::kStay, moveCode, exitCode);
            case 60:
                return Leave(exit_code::kF2, move::kStay, moveCode, exitCode);
            case 64:
                return Leave(exit_code::kF6, move::kStay, moveCode, exitCode);
            case 65:
                return Leave(exit_code::kF7, move::kStay, moveCode, exitCode);
            case 66:
                return Leave(exit_code::kF8, move::kStay, moveCode, exitCode);
            case 81:
                return Leave(exit_code::kPageDown, move::kStay, moveCode, exitCode);
            case 73:
                return Leave(exit_code::kPageUp, move::kStay, moveCode, exitCode);
            case 75:
                if (cursor_ == 1) {
                    return Leave(exit_code::kMove, move::kPreviousField, moveCode, exitCode);
                }
                Left();
                return false;
            case 77:
                // Adding a blank before moving on keeps every cell left of the cursor filled. With
                // "AB" and the cursor at cell 3, Right and then C give "AB C".
                if (CellEmpty(cursor_)) {
                    cells_.push_back(' ');
                }
                // The cursor may rest one cell past the maximum, and a further press leaves the
                // field. With a maximum of 30, Right goes from cell 30 to 31 and then to the next
                // field.
                if (cursor_ > maximum_) {
                    return Leave(exit_code::kMove, move::kNextField, moveCode, exitCode);
                }
                Right();
                return false;
            case 71:
                cursor_ = 1;
                view_ = 1;
                RedrawWindow();
                break;
            case 79:
                End();
                break;
            case 116:
                NextWord();
                break;
            case 115:
                PreviousWord();
                break;
            case 117:
                DeleteToEnd();
                break;
            case 82:
                SetInsertMode(!state_.insertMode);
                break;
            case 83:
                Delete();
                break;
            case scan::kUnmappedCharacter:
                Beep();  // a character no field can hold
                break;
            default:
                break;
        }
        PlaceCursor();
        return false;
    }

    // --- Typing.

    // The character as the field's class stores it; nothing when the class refuses it.
    std::optional<unsigned char> Accept(unsigned char character) {
        switch (layout_.VARTYP) {
            case 0:
                return character;
            case 2:
                if (character < 32 || character > 127) {
                    return std::nullopt;
                }
                return static_cast<unsigned char>(std::toupper(character));
            case 3:
                if (!IsAsciiLetterOrDigit(character)) {
                    return std::nullopt;
                }
                return static_cast<unsigned char>(std::toupper(character));
            case 4:
                if (character < '0' || character > '9') {
                    return std::nullopt;
                }
                return character;
            case 5:
                if (character == '"' || character == ',') {
                    return std::nullopt;
                }
                return character;
            default:
                // The class is read for each typed character, so an unknown one stops the program
                // at the first character and not on entry.
                StopForCharacterClass();
                return std::nullopt;
        }
    }

    // Leaves by exception, so NEWKEY does not get to storing the text and the caller's value stays
    // as it was.
    [[noreturn]] void StopForCharacterClass() {
        const std::string message = "Wrong Variable Type,  VARTYP bad...";
        const std::string value = std::to_string(layout_.VARTYP);
        calendar::PrintLine(ctx_, message);
        calendar::PrintLine(ctx_, value);
        ctx_.platform->Tone(1000, 6);
        throw ProgramExit{1, message + "\r\n" + value};
    }

    // A refused character beeps and leaves the text, the cursor and the changed flag as they were.
    void Type(unsigned char typed) {
        const auto accepted = Accept(typed);
        if (!accepted) {
            Beep();
            return;
        }
        const char character = static_cast<char>(*accepted);
        // Read before the cursor moves, since it decides below whether the window scrolls.
        const bool onMarker = CursorOnMarker();
        if (state_.insertMode) {
            // A full text refuses an insert; so does a cursor past the last cell, where the
            // character would fall outside the text.
            if (cursor_ > maximum_ || (!CellEmpty(maximum_) && CellAt(maximum_) != ' ')) {
                Beep();
                return;
            }
            // At cursor 3 the character goes in at index 2 and the old cell 3 becomes cell 4. The
            // check above makes sure that the cell pushed past the maximum is a blank.
            cells_.insert(static_cast<std::size_t>(cursor_ - 1), 1, character);
            if (cells_.size() > kBufferCells) {
                cells_.resize(kBufferCells);
            }
        } else {
            if (cursor_ > maximum_) {
                Beep();
                return;
            }
            // An empty cell at the cursor can only be the one right after the last, so appending
            // fills exactly that cell.
            if (CellEmpty(cursor_)) {
                cells_.push_back(character);
            } else {
                cells_[static_cast<std::size_t>(cursor_ - 1)] = character;
            }
        }
        ++cursor_;
        eventsChanged_ = true;
        // With width 20, view 1 and cursor 21, the cursor becomes 22 and the view 2. The window
        // then shows cells 2 to 21 with the new one last, and the cursor is on the marker column
        // again.
        if (onMarker) {
            ++view_;
            RedrawWindow();
        } else {
            // The cursor has already advanced, so the typed cell is the one before it. The cells
            // to its right are drawn too, because an insert shifts them.
            RedrawFrom(cursor_ - 1);
        }
        PlaceCursor();
    }

    // --- Editing keys.

    void Backspace() {
        eventsChanged_ = true;
        if (cursor_ == 1) {
            Beep();
            return;
        }
        const bool onFirstColumn = cursor_ == view_;
        // The cell left of the cursor has index cursor_ - 2: from cursor 5 this removes cell 4, at
        // index 3.
        cells_.erase(static_cast<std::size_t>(cursor_ - 2), 1);
        --cursor_;
        // The first case needs no redraw: text and view both shift by one, so the window shows the
        // same characters as before.
        if (onFirstColumn) {
            // The deleted character lay left of the window: the view follows the text.
            --view_;
        } else {
            RedrawFrom(cursor_);
        }
        PlaceCursor();
    }

    void Delete() {
        eventsChanged_ = true;
        if (CellEmpty(cursor_)) {
            Beep();
            return;
        }
        cells_.erase(static_cast<std::size_t>(cursor_ - 1), 1);
        RedrawFrom(cursor_);
    }

    // Needs a cursor beyond cell 1; HandleExtended turns the key into a move to the previous field
    // there.
    void Left() {
        const bool onFirstColumn = cursor_ == view_;
        --cursor_;
        if (onFirstColumn) {
            --view_;
            RedrawWindow();
        }
        PlaceCursor();
    }

    // Needs a filled cell at the cursor, which HandleExtended provides. From the marker column the
    // view moves along, so the cursor stays on that column.
    void Right() {
        const bool onMarker = CursorOnMarker();
        ++cursor_;
        if (onMarker) {
            ++view_;
            RedrawWindow();
        }
        PlaceCursor();
    }

    // Puts the cursor behind the last non-blank cell within the maximum, which moves it left if it
    // stood among trailing blanks.
    void End() {
        const int firstEmpty = std::min(static_cast<int>(cells_.size()) + 1, maximum_ + 1);
        const int from = std::max(cursor_, 1);
        if (from > firstEmpty) {
            return;
        }
        int last = firstEmpty - 1;
        while (last >= 1 && CellAt(last) == ' ') {
            --last;
        }
        if (last < 1) {
            return;
        }
        cursor_ = last + 1;
        // With width 20, text ending in cell 30 gives view 11: cells 11 to 30 show and the cursor,
        // at 31, is on the marker column. Text ending in cell 19 keeps view 1, with the cursor in
        // the last window column.
        view_ = last < width_ ? 1 : last - width_ + 1;
        RedrawWindow();
    }

    // Looks from the cursor for a blank followed by a non-blank and goes to the latter: in "AB
    // CD" from cell 1 to cell 5. With no later word it goes to the end of the text.
    void NextWord() {
        const int limit = std::min(maximum_, static_cast<int>(cells_.size()));
        for (int cell = cursor_; cell <= limit; ++cell) {
            if (CellAt(cell) != ' ') {
                continue;
            }
            if (CellEmpty(cell + 1)) {
                break;
            }
            if (CellAt(cell + 1) != ' ') {
                MoveTowardsEnd(cell + 1);
                return;
            }
        }
        End();
    }

    // Scrolls just far enough to show the target in the last window column: with width 20, cell 30
    // gives view 11. The caller places the screen cursor.
    void MoveTowardsEnd(int cell) {
        cursor_ = cell;
        if (cursor_ > view_ + width_ - 1) {
            view_ = cursor_ - width_ + 1;
            RedrawWindow();
        }
    }

    void PreviousWord() {
        if (cursor_ == 1) {
            Beep();
            return;
        }
        int target = 1;
        // Starting two cells to the left skips the blank right before a word, so from its first
        // letter the search reaches the word before. In "AB CD" cell 5 leads to cell 4, and cell 4
        // to cell 1.
        for (int cell = cursor_ - 2; cell >= 1; --cell) {
            if (CellAt(cell) == ' ' && CellAt(cell + 1) != ' ') {
                target = cell + 1;
                break;
            }
        }
        cursor_ = target;
        if (cursor_ < view_) {
            view_ = cursor_;
            RedrawWindow();
        }
    }

    void DeleteToEnd() {
        eventsChanged_ = true;
        if (!CellEmpty(cursor_)) {
            cells_.resize(static_cast<std::size_t>(cursor_ - 1));
        }
        RedrawFrom(cursor_);
    }

    // Enter does not set the cursor shape, so mode and shape have to change together here to agree
    // in the next field.
    void SetInsertMode(bool on) {
        state_.insertMode = on;
        ctx_.platform->Screen().SetCursorShape(on ? CursorShape::Block : CursorShape::Underline);
    }

    // --- Cells and the window.

    bool CellEmpty(int cell) const { return cell < 1 || cell > static_cast<int>(cells_.size()); }
    // Reading a cell outside the buffer as a blank lets the drawing clear the window columns
    // behind the text.
    char CellAt(int cell) const {
        return CellEmpty(cell) ? ' ' : cells_[static_cast<std::size_t>(cell - 1)];
    }
    // The moves keep view_ <= cursor_ <= view_ + width_. This is the upper end, one column right
    // of the last visible cell, where a step to the right must scroll.
    bool CursorOnMarker() const { return cursor_ - view_ == width_; }

    std::string Padded(std::string text) const {
        text.resize(static_cast<std::size_t>(width_), ' ');
        return text;
    }

    // Window columns from the one showing `cell` to the last, in the edit colours.
    void RedrawFrom(int cell) {
        // A cell left of the view starts the drawing at the window's edge; one right of the window
        // draws nothing.
        const int first = std::max(cell, view_);
        const int last = view_ + width_ - 1;
        if (first > last) {
            return;
        }
        std::string shown;
        for (int c = first; c <= last; ++c) {
            shown.push_back(CellAt(c));
        }
        calendar::SetColour(ctx_, layout_.editFg, layout_.editBg);
        calendar::Locate(ctx_, layout_.row, windowColumn_ + first - view_);
        calendar::Print(ctx_, shown);
    }

    void RedrawWindow() { RedrawFrom(view_); }

    void PlaceCursor() { calendar::Locate(ctx_, layout_.row, windowColumn_ + cursor_ - view_); }

    void Beep() { calendar::Beep(ctx_); }

    FieldEditorState& state_;
    const FieldLayout& layout_;
    bool& eventsChanged_;
    ScreenContext& ctx_;
    // At least width_, because NEWKEY stops on a layout where it would be smaller.
    const int maximum_;
    const int width_;
    const int windowColumn_;
    // Cell n is at index n - 1.
    std::string cells_;
    // Between 1 and maximum_ + 1, and at most one past the last cell of cells_, which the insert
    // and erase positions rely on.
    int cursor_ = 1;
    // The cell shown in the first window column.
    int view_ = 1;
};

// The first number printed is the maximum and not ActualLength itself: ActualLength 19 with Lgth
// 20 is reported as 18 and 20.
[[noreturn]] void StopForLayout(ScreenContext& ctx, int maximum, int width) {
    const std::string message = "NEWKEY.BAS - ActualLength (" + NumberWithBlanks(maximum) +
                                ") is less than Lgth(" + NumberWithBlanks(width) + ")";
    calendar::ClearScreen(ctx);
    calendar::PrintLine(ctx, message);
    ctx.platform->Bell();
    throw ProgramExit{1, message};
}

}  // namespace

// ActualLength is one more than the cells that can be filled, unless it is 0 or equals Lgth. With
// Lgth 20, a value of 61 gives 60, while 0, 20 and 21 all give 20.
int MaximumLength(const FieldLayout& layout) {
    if (layout.ActualLength == 0 || layout.ActualLength == layout.Lgth) {
        return layout.Lgth;
    }
    return layout.ActualLength - 1;
}

// Waiting for the release first keeps a button still held from an earlier click from ending the
// next visit at once.
void WaitForKey(calendar::ScreenContext& ctx, std::string& keyString) {
    calendar::WaitButtonRelease(ctx);
    // GetKey waits a tick itself when it finds nothing.
    do {
        calendar::GetKey(ctx, keyString);
    } while (ctx.scan == 0);
}

void NEWKEY(FieldEditorState& state, const std::vector<FieldLayout>& layout,
            const std::vector<std::string>& labels, std::vector<std::string>& values,
            int fieldIndex, std::int16_t& moveCode, std::int16_t& exitCode, bool& eventsChanged,
            calendar::ScreenContext& ctx) {
    moveCode = 0;
    exitCode = 0;
    // fieldIndex counts from 1. An index of 0 wraps to a huge value, for which at() throws
    // std::out_of_range before anything is drawn.
    const auto index = static_cast<std::size_t>(fieldIndex - 1);
    const FieldLayout& field = layout.at(index);
    const std::string& label = labels.at(index);
    std::string& value = values.at(index);

    const int maximum = MaximumLength(field);
    // Catches a non-zero ActualLength below Lgth: 19 against 20 gives a maximum of 18, and 18 + 1
    // is less than 20.
    if (maximum + 1 < field.Lgth) {
        StopForLayout(ctx, maximum, field.Lgth);
    }

    FieldSession session(state, field, label, eventsChanged, ctx);
    session.Enter(label, value);
    calendar::ShowPointer(ctx);

    std::string keyString;
    do {
        WaitForKey(ctx, keyString);
    } while (!session.Handle(keyString, moveCode, exitCode));

    // Every other exit stores the edited text, Esc and the mouse buttons included, so a caller
    // that wants to undo those must keep the old value itself.
    if (exitCode == exit_code::kCtrlD) {
        session.Abandon();
    } else {
        value = session.Finish();
    }
    session.ShowDone(label);
}

}  // namespace tallimo::editing
