/*
 * Keeps a list of strings with one selection and a scroll position, and turns keys, mouse and
 * wheel into changes of these two. The selection is -1 or a valid index, and top_ is the item on
 * the first row inside the border. Selecting by key or mouse goes through SetListIndex, which
 * raises Click if the index changes; the bar and the wheel move top_ alone and may leave the
 * selection out of view. A press records what was hit, and the drag and repeat handlers act on
 * that until the release clears it.
 */
#include "forms/list_box.h"

#include <algorithm>
#include <cctype>

#include "forms/painter.h"

namespace tallimo::forms {

namespace {

constexpr int kLineUp = 1;
constexpr int kLineDown = 2;
constexpr int kPageUp = 3;
constexpr int kPageDown = 4;

// Alphabetical order without regard to letter case; ties keep byte order.
bool Before(const std::string& a, const std::string& b) {
    const std::size_t length = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) {
            return x < y;
        }
    }
    // A text that begins another goes first, "ten" before "tent". Texts that differ only in case
    // reach the byte comparison, which puts "Ten" before "ten".
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

}  // namespace

ListBox::ListBox(Container& parent, std::string name) : Control(parent, std::move(name)) {
    Width = 20;
    Height = 6;
}

int ListBox::Rows() const {
    return std::max(0, Height - 2);
}

bool ListBox::NeedsBar() const {
    return ListCount() > Rows();
}

int ListBox::AddItem(std::string item, int index) {
    int at = ListCount();
    if (Sorted) {
        // Puts an equal item behind those already there and ignores index. The search relies on
        // the items being in this order already, so Sorted has to be set before items are added
        // out of order.
        at = static_cast<int>(std::upper_bound(items_.begin(), items_.end(), item, Before) -
                              items_.begin());
    } else if (index >= 0 && index < ListCount()) {
        at = index;
    }
    items_.insert(items_.begin() + at, std::move(item));
    // Keeps the same item selected: with item 2 selected, an insertion at 1 makes it 3. No Click
    // is raised, since the choice is the same.
    if (selected_ >= at) {
        ++selected_;
    }
    return at;
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) {
        return;
    }
    items_.erase(items_.begin() + index);
    if (selected_ == index) {
        // Removing the selected item leaves no selection and raises no Click.
        selected_ = -1;
    } else if (selected_ > index) {
        --selected_;
    }
    // A shorter list may not fill the rows from the old position: 10 items on 4 rows allow a top_
    // of 6, 9 items only 5.
    top_ = std::clamp(top_, 0, std::max(0, ListCount() - Rows()));
}

void ListBox::Clear() {
    items_.clear();
    selected_ = -1;
    top_ = 0;
}

std::string ListBox::List(int index) const {
    if (index < 0 || index >= ListCount()) {
        return {};
    }
    return items_[static_cast<std::size_t>(index)];
}

void ListBox::SetListIndex(int index) {
    // In an empty list both limits are -1, so any index means no selection.
    const int clamped = std::clamp(index, -1, ListCount() - 1);
    if (clamped == selected_) {
        return;
    }
    selected_ = clamped;
    // Scrolled before Click is raised, so the handler finds the new selection already in view.
    ShowSelected();
    Raise(Click);
}

void ListBox::ShowSelected() {
    const int rows = std::max(1, Rows());
    if (selected_ >= 0) {
        if (selected_ < top_) {
            top_ = selected_;
        } else if (selected_ >= top_ + rows) {
            // Scrolls just far enough to put the selection on the last row: with 4 rows, item 6
            // gives top_ = 3 and rows 3 to 6.
            top_ = selected_ - rows + 1;
        }
    }
    top_ = std::clamp(top_, 0, std::max(0, ListCount() - rows));
}

void ListBox::SelectAndShow(int index) {
    if (ListCount() == 0) {
        return;
    }
    SetListIndex(std::clamp(index, 0, ListCount() - 1));
    // SetListIndex returns early for an unchanged index, so this is what brings a selection that
    // was scrolled away back into view.
    ShowSelected();
}

int ListBox::ItemAt(int row, int column) const {
    // Row and column count from the control's corner, so 1 is the first cell inside the border.
    // The border and the bar give -1.
    if (row < 1 || row > Rows() || column < 1 || column > Width - 2) {
        return -1;
    }
    const int index = top_ + row - 1;
    return index < ListCount() ? index : -1;
}

bool ListBox::HandleKey(const KeyEvent& key) {
    const int rows = std::max(1, Rows());
    if (key.ascii == 13) {
        // Raised even with nothing selected, so a handler has to expect a list index of -1.
        Raise(DblClick);
        return true;
    }
    if (key.ascii > ' ' && key.ascii != 127) {
        // The next item that starts with the typed letter, from the one after the selection.
        const int count = ListCount();
        const int typed = std::tolower(key.ascii);
        for (int i = 1; i <= count; ++i) {
            // With item 2 of 5 selected the order is 3, 4, 0, 1, 2. With no selection the search
            // starts at 0.
            const int index = (selected_ + i + count) % count;
            const std::string& item = items_[static_cast<std::size_t>(index)];
            if (!item.empty() && std::tolower(static_cast<unsigned char>(item[0])) == typed) {
                SelectAndShow(index);
                break;
            }
        }
        // Used up even when no item matches; otherwise DispatchKey would try the letter as an
        // access key.
        return true;
    }
    if (key.ascii != 0) {
        return false;
    }
    switch (key.scan) {
        case scan::kUp:
            SelectAndShow(selected_ < 0 ? 0 : selected_ - 1);
            return true;
        case scan::kDown:
            SelectAndShow(selected_ + 1);
            return true;
        case scan::kPageUp:
            // May fall below 0, as Page Down may pass the end; SelectAndShow brings both back to
            // the nearest item.
            SelectAndShow(selected_ - rows);
            return true;
        case scan::kPageDown:
            SelectAndShow(selected_ < 0 ? rows - 1 : selected_ + rows);
            return true;
        case scan::kHome:
            SelectAndShow(0);
            return true;
        case scan::kEnd:
            SelectAndShow(ListCount() - 1);
            return true;
        default:
            return false;
    }
}

void ListBox::HandleMousePress(int row, int column) {
    if (NeedsBar() && column == Width - 1 && row >= 1 && row <= Rows()) {
        const int maximum = std::max(0, ListCount() - Rows());
        switch (HitBar(row - 1, Rows(), 0, maximum, top_)) {
            case BarPart::DecreaseArrow:
                repeatPart_ = kLineUp;
                break;
            case BarPart::IncreaseArrow:
                repeatPart_ = kLineDown;
                break;
            case BarPart::DecreasePage:
                repeatPart_ = kPageUp;
                break;
            case BarPart::IncreasePage:
                repeatPart_ = kPageDown;
                break;
            case BarPart::Thumb:
                repeatPart_ = 0;
                thumbDrag_ = true;
                // The thumb moves by dragging only, so no first step is taken and nothing repeats.
                return;
        }
        // Takes the first step at once. Later repeats read the same repeatPart_.
        HandleMouseRepeat();
        return;
    }
    const int index = ItemAt(row, column);
    if (index >= 0) {
        SelectAndShow(index);
        dragging_ = true;
    }
}

void ListBox::HandleMouseDrag(int row, int column) {
    if (thumbDrag_) {
        const int maximum = std::max(0, ListCount() - Rows());
        // The column is not looked at, so the drag goes on when the pointer slips sideways off the
        // bar.
        top_ = ValueAtOffset(row - 1, Rows(), 0, maximum);
        return;
    }
    if (!dragging_) {
        return;
    }
    if (row < 1) {
        SelectAndShow(top_ - 1);
    } else if (row > Rows()) {
        // The first item below the view: with 4 rows and top_ at 0 this selects item 4, and top_
        // becomes 1. Each drag event beyond the edge scrolls by one item.
        SelectAndShow(top_ + Rows());
    } else {
        const int index = ItemAt(row, std::clamp(column, 1, std::max(1, Width - 2)));
        if (index >= 0) {
            SelectAndShow(index);
        }
    }
}

void ListBox::HandleMouseRelease(int, int, bool) {
    dragging_ = false;
    thumbDrag_ = false;
    repeatPart_ = 0;
}

void ListBox::HandleDoubleClick(int row, int column) {
    const int index = ItemAt(row, column);
    if (index < 0) {
        // A double click that hits no item counts as one more press, so quick clicks on a bar
        // arrow each scroll.
        HandleMousePress(row, column);
        return;
    }
    SelectAndShow(index);
    Raise(DblClick);
}

void ListBox::HandleMouseRepeat() {
    const int rows = std::max(1, Rows());
    switch (repeatPart_) {
        case kLineUp:
            top_ -= 1;
            break;
        case kLineDown:
            top_ += 1;
            break;
        case kPageUp:
            top_ -= rows;
            break;
        case kPageDown:
            top_ += rows;
            break;
        default:
            break;
    }
    // Steps above may pass either end; the limit here stops them at the first or the last full
    // page.
    top_ = std::clamp(top_, 0, std::max(0, ListCount() - rows));
}

bool ListBox::HandleWheel(int notch) {
    const int rows = std::max(1, Rows());
    top_ = std::clamp(top_ + notch, 0, std::max(0, ListCount() - rows));
    return true;
}

bool ListBox::CursorCell(int& row, int& column) const {
    // With no selection, -1 is below any top_, so this also reports that there is no cursor.
    if (selected_ < top_ || selected_ >= top_ + Rows()) {
        return false;
    }
    const CellRect rect = ScreenRect();
    row = rect.top + 1 + selected_ - top_;
    column = rect.left + 1;
    return true;
}

void ListBox::Draw(Painter& painter, bool focused) {
    const CellRect rect = ScreenRect();
    const unsigned char attribute = Usable() ? NormalAttribute() : DisabledAttribute();
    // The selection shows in swapped colours while the list has the focus, on cyan (or
    // white, on a cyan list) while it has not.
    const unsigned char chosen =
        focused ? HighlightAttribute()
                : Attribute(EffectiveForeColor(), (EffectiveBackColor() & 7) == 3 ? 7 : 3);
    painter.Fill(rect, ' ', attribute);
    painter.Box(rect, focused ? BorderStyle::Double : BorderStyle::Single, attribute);
    const int width = std::max(0, Width - 2);
    for (int row = 0; row < Rows(); ++row) {
        const int index = top_ + row;
        if (index >= ListCount()) {
            break;
        }
        std::string text = items_[static_cast<std::size_t>(index)];
        // Cuts long items and pads short ones, so the selection colour covers the whole row.
        text.resize(static_cast<std::size_t>(width), ' ');
        painter.Text(rect.top + 1 + row, rect.left + 1, text,
                     index == selected_ ? chosen : attribute);
    }
    if (NeedsBar()) {
        const int maximum = std::max(0, ListCount() - Rows());
        // Uses the same range and position as HitBar gets in HandleMousePress, so a click meets
        // the part that is drawn there.
        painter.VerticalBar(rect.top + 1, rect.Right(), Rows(), 0, maximum, top_, attribute,
                            attribute);
    }
}

}  // namespace tallimo::forms
