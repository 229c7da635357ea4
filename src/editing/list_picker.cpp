/*
 * Shows a boxed list of choices, lets the keyboard or mouse pick one, and paints over the box
 * afterwards. ListPicker builds a Picker, which counts the choices on construction, then calls
 * Open, Run and Close in that order and reads Selected only if Run reports a choice. Keys, pointer
 * motion and clicks share one highlighted number. The caller has to redraw whatever the box
 * covered, because the area is filled with a pattern rather than restored.
 */
#include "editing/list_picker.h"

#include <algorithm>
#include <cstdint>

#include "calendar/screen/screen.h"

namespace tallimo::editing {
namespace {

using calendar::ScreenContext;

constexpr char kDesktopPattern = static_cast<char>(177);

std::string KeyLine() {
    std::string line = "      ";
    line += static_cast<char>(17);
    line += static_cast<char>(217);
    line += "=Select    Esc=Quit     ";
    line += static_cast<char>(24);
    line += ' ';
    line += static_cast<char>(25);
    line += "=Move Cursor   Home=Top    End=Bottom     ";
    return line;
}

class Picker {
  public:
    Picker(const std::vector<std::string>& items, int top, int left, ScreenContext& ctx)
        : items_(items), top_(top), left_(left), ctx_(ctx) {
        // Item 0 is the title; choices run from item 1 up to the first item shorter than two
        // characters, or the end. {"Kind", "Once", "Daily", ""} gives two choices and a width of
        // 5.
        while (count_ + 1 < static_cast<int>(items_.size()) &&
               items_[static_cast<std::size_t>(count_ + 1)].size() > 1) {
            ++count_;
            widest_ = std::max(widest_, static_cast<int>(Choice(count_).size()));
        }
    }

    void Open(int pointerColumn) {
        pointerColumn_ = pointerColumn;
        calendar::SetColour(ctx_, 15, 9);
        calendar::Locate(ctx_, 25, 1);
        calendar::Print(ctx_, KeyLine());
        calendar::HidePointer(ctx_);

        int back = 9;
        calendar::DrawBox(ctx_, top_, left_, Bottom(), Right(), 1, 1, 1, 15, back);
        const std::string& title = items_.empty() ? std::string() : items_[0];
        calendar::SetColour(ctx_, 15, 9);
        // Centres the title over the box: with left 20, widest 10 and a title of 4 characters, it
        // starts at 6 + 20 - 2 = 24.
        calendar::Locate(ctx_, top_,
                         ((widest_ + 3) / 2 + left_) - static_cast<int>(title.size()) / 2);
        calendar::Print(ctx_, title);
        for (int k = 1; k <= count_; ++k) {
            PrintChoice(k, false);
        }
        selected_ = 1;
        if (count_ > 0) {
            PrintChoice(selected_, true);
        }
        MovePointerToRow(1);
    }

    // Runs until the user chooses (true) or quits (false).
    bool Run() {
        std::string keyString;
        for (;;) {
            calendar::GetKey(ctx_, keyString);
            const bool buttonDown = ctx_.leftButton != 0 || ctx_.rightButton != 0;
            // While a button is down, scan holds a column. Read as a key, a click in column 1
            // would quit and one in column 28 would choose.
            if (!buttonDown) {
                switch (ctx_.scan) {
                    case 1:
                        return false;
                    case 28:
                        return true;
                    case 72:
                        MoveHighlight(selected_ - 1);
                        break;
                    case 80:
                        MoveHighlight(selected_ + 1);
                        break;
                    case 71:
                        MoveHighlight(1);
                        break;
                    case 79:
                        MoveHighlight(count_);
                        break;
                    default:
                        break;
                }
            }
            // A click in a terminal also jumps the pointer: it chooses, it is not motion.
            std::uint8_t buttons = 0;
            if (ctx_.leftButton != 0) {
                buttons |= kButtonLeft;
            }
            if (ctx_.rightButton != 0) {
                buttons |= kButtonRight;
            }
            int row = ctx_.ascii;
            int column = ctx_.scan;
            // Without a button from GetKey the mouse is read directly, in 0-based positions. This
            // finds motion, and also a press that shows only there.
            if (buttons == 0 && ctx_.mousePresent) {
                const MouseState pointer = ctx_.platform->ReadMouse();
                buttons = pointer.buttons;
                row = pointer.row + 1;
                column = pointer.column + 1;
                if (buttons == 0) {
                    pointerColumn_ = pointer.column;
                    FollowPointer(pointer.row + 1);
                }
            }
            if (buttons != 0) {
                // The box closes on the press; its release must not reach the editor.
                calendar::WaitButtonRelease(ctx_);
                // A left press chooses, even with the right button down; right alone quits.
                if ((buttons & kButtonLeft) == 0) {
                    return false;
                }
                // A click on a choice takes that choice, not the highlighted one.
                if (row > top_ && row <= top_ + count_ && column >= left_ && column <= Right()) {
                    // With top 5, row 7 is choice 2. A left click elsewhere keeps the highlighted
                    // choice and still returns true.
                    selected_ = row - top_;
                }
                return true;
            }
        }
    }

    void Close(int returnRow, int returnColumn) {
        // The box spans widest_ + 4 columns, so this wipes one column more, and the loop one row
        // more, than the border covers.
        const std::string pattern(static_cast<std::size_t>(widest_ + 5), kDesktopPattern);
        calendar::SetColour(ctx_, 0, 7);
        for (int row = top_; row <= Bottom() + 1; ++row) {
            calendar::Locate(ctx_, row, left_);
            calendar::Print(ctx_, pattern);
        }
        calendar::Locate(ctx_, 25, 1);
        calendar::Print(ctx_, std::string(80, ' '));
        if (ctx_.mousePresent) {
            // The pointer goes back in 0-based terms, one column left of the return column: 40
            // becomes 38.
            ctx_.platform->MovePointer(returnRow - 1, returnColumn - 2);
        }
    }

    // Empty only when the list has no choices, since a choice has at least two characters.
    std::string Selected() const { return count_ > 0 ? Choice(selected_) : std::string(); }

  private:
    const std::string& Choice(int k) const { return items_[static_cast<std::size_t>(k)]; }
    int Bottom() const { return top_ + count_ + 1; }
    int Right() const { return left_ + widest_ + 3; }

    void PrintChoice(int k, bool highlighted) {
        if (highlighted) {
            calendar::SetColour(ctx_, 0, 15);
        } else {
            calendar::SetColour(ctx_, 7, 9);
        }
        calendar::Locate(ctx_, top_ + k, left_ + 2);
        calendar::Print(ctx_, Choice(k));
    }

    void MoveHighlight(int choice) {
        // std::clamp needs an upper bound not below the lower one, hence the 1 for an empty list.
        // The highlight stops at both ends instead of wrapping.
        choice = std::clamp(choice, 1, std::max(count_, 1));
        if (count_ == 0 || choice == selected_) {
            return;
        }
        PrintChoice(selected_, false);
        selected_ = choice;
        PrintChoice(selected_, true);
    }

    // Vertical motion moves the highlight one choice per poll; the pointer is put back from
    // the screen's top and bottom rows so it never stops at an edge.
    void FollowPointer(int row) {
        if (row > lastRow_) {
            MoveHighlight(selected_ + 1);
            lastRow_ = row;
        } else if (row < lastRow_) {
            MoveHighlight(selected_ - 1);
            lastRow_ = row;
        }
        // A pointer on row 25 goes to row 2 and one on row 1 to row 24, leaving room to keep
        // moving. MovePointerToRow also records the new row, so the jump is not taken for motion.
        if (row == 25) {
            MovePointerToRow(2);
        } else if (row == 1) {
            MovePointerToRow(24);
        }
    }

    void MovePointerToRow(int row) {
        lastRow_ = row;
        if (ctx_.mousePresent) {
            ctx_.platform->MovePointer(row - 1, pointerColumn_);
        }
    }

    const std::vector<std::string>& items_;
    const int top_;
    const int left_;
    ScreenContext& ctx_;
    int count_ = 0;
    int widest_ = 0;
    int selected_ = 1;
    int lastRow_ = 1;
    int pointerColumn_ = 0;  // 0-based
};

}  // namespace

void ListPicker(const std::vector<std::string>& items, int top, int left, std::string& result,
                calendar::ScreenContext& ctx, int returnRow, int returnColumn) {
    Picker picker(items, top, left, ctx);
    // Cleared first, so quitting returns an empty string. It must not be one of the items, which
    // the picker still reads.
    result.clear();
    picker.Open(std::max(returnColumn - 2, 0));
    const bool chosen = picker.Run();
    picker.Close(returnRow, returnColumn);
    if (chosen) {
        result = picker.Selected();
    }
}

}  // namespace tallimo::editing
