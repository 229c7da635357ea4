/*
 * Edits text held as one string, with the selection kept as two positions in it: anchor_ stays
 * where the selection began and cursor_ moves. Lines are laid out afresh by each method that needs
 * them. A key is a character, a motion that maps a Caret to a Target, or an editing key; typed
 * edits go through ReplaceSelection and motions through MoveCursor, and both end in ShowCursor,
 * which scrolls topLine_ and leftColumn_ to the cursor. The scroll bars and the wheel move only
 * the view, so the cursor may lie outside it.
 */
#include "forms/text_box.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>

#include "forms/application.h"
#include "forms/painter.h"
#include "forms/text_layout.h"

namespace tallimo::forms {

namespace {

constexpr std::uint8_t kCtrlHome = 119;
constexpr std::uint8_t kCtrlInsert = 146;
constexpr std::uint8_t kShiftEither = kShiftLeft | kShiftRight;

// Scroll-bar parts of the box, for mouse presses.
constexpr int kLineUp = 1;
constexpr int kLineDown = 2;
constexpr int kPageUp = 3;
constexpr int kPageDown = 4;
constexpr int kColumnLeft = 5;
constexpr int kColumnRight = 6;
constexpr int kPageLeft = 7;
constexpr int kPageRight = 8;
constexpr int kVerticalThumb = 9;
constexpr int kHorizontalThumb = 10;

// A break of CR LF counts as one character for the cursor.
int PreviousPosition(std::string_view text, int position) {
    if (position >= 2 && text[static_cast<std::size_t>(position) - 1] == '\n' &&
        text[static_cast<std::size_t>(position) - 2] == '\r') {
        // In "a\r\nb", stepping back from 3 gives 1 and not 2, so Backspace there removes the pair
        // whole.
        return position - 2;
    }
    return std::max(0, position - 1);
}

int NextPosition(std::string_view text, int position) {
    const int size = static_cast<int>(text.size());
    if (position + 1 < size && text[static_cast<std::size_t>(position)] == '\r' &&
        text[static_cast<std::size_t>(position) + 1] == '\n') {
        return position + 2;
    }
    return std::min(size, position + 1);
}

// position must be below the text's size. The cast keeps bytes above 127 from reaching isalnum as
// negative values, which it does not accept.
bool IsWordCharacter(std::string_view text, int position) {
    return std::isalnum(static_cast<unsigned char>(text[static_cast<std::size_t>(position)])) != 0;
}

// To the start of the word before the cursor, over the blanks and marks first.
int WordLeftOf(std::string_view text, int position) {
    while (position > 0 && !IsWordCharacter(text, position - 1)) {
        --position;
    }
    // In "one, two" from 5, the first loop goes back to 3 and this one to 0.
    while (position > 0 && IsWordCharacter(text, position - 1)) {
        --position;
    }
    return position;
}

// To the start of the next word: over the rest of this one, then the blanks and marks.
int WordRightOf(std::string_view text, int position) {
    const int size = static_cast<int>(text.size());
    while (position < size && IsWordCharacter(text, position)) {
        ++position;
    }
    // In "one, two" from 0, the first loop stops at 3 and this one at 5.
    while (position < size && !IsWordCharacter(text, position)) {
        ++position;
    }
    return position;
}

// What a motion key sees of the box: the text and its lines as shown, the cursor on them,
// the selection and the modifiers held.
struct Caret {
    // A view and a reference, valid only while the text and the line list stand unchanged;
    // HandleKey builds a Caret for one call of a motion.
    std::string_view text;
    const std::vector<TextBox::Line>& lines;
    int cursor;
    int selStart;
    int selLength;
    int line;
    // Counted from the start of the shown line, with leftColumn_ not taken off. It is worked out
    // from the cursor for each key, so passing over a short line with Up or Down shortens it for
    // the lines after.
    int column;
    int topLine;
    int page;
    bool multiLine;
    bool ctrl;
    bool extend;
};

// Where a motion puts the cursor, and the first line shown before the view follows it.
struct Target {
    int position;
    int topLine;
};

// A motion; no target when the box does not take the key (Up in a one-line box).
using Motion = std::optional<Target> (*)(const Caret&);

int PositionAt(const std::vector<TextBox::Line>& lines, int line, int column) {
    const int clamped = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    const TextBox::Line& run = lines[static_cast<std::size_t>(clamped)];
    return run.start + std::clamp(column, 0, run.length);
}

Target To(const Caret& caret, int position) {
    return Target{position, caret.topLine};
}

// With positions 3 to 7 selected, a plain Left ends the selection at 3 and a plain Right at 7,
// without a step beyond. With Shift held both step from the cursor instead.
std::optional<Target> Left(const Caret& caret) {
    if (caret.ctrl) {
        return To(caret, WordLeftOf(caret.text, caret.cursor));
    }
    if (!caret.extend && caret.selLength > 0) {
        return To(caret, caret.selStart);
    }
    return To(caret, PreviousPosition(caret.text, caret.cursor));
}

std::optional<Target> Right(const Caret& caret) {
    if (caret.ctrl) {
        return To(caret, WordRightOf(caret.text, caret.cursor));
    }
    if (!caret.extend && caret.selLength > 0) {
        return To(caret, caret.selStart + caret.selLength);
    }
    return To(caret, NextPosition(caret.text, caret.cursor));
}

std::optional<Target> WordLeft(const Caret& caret) {
    return To(caret, WordLeftOf(caret.text, caret.cursor));
}

std::optional<Target> WordRight(const Caret& caret) {
    return To(caret, WordRightOf(caret.text, caret.cursor));
}

std::optional<Target> LineUp(const Caret& caret) {
    if (!caret.multiLine) {
        return std::nullopt;
    }
    return To(caret, PositionAt(caret.lines, caret.line - 1, caret.column));
}

std::optional<Target> LineDown(const Caret& caret) {
    if (!caret.multiLine) {
        return std::nullopt;
    }
    return To(caret, PositionAt(caret.lines, caret.line + 1, caret.column));
}

// The view moves by a page too, so the cursor keeps its row where the text allows.
std::optional<Target> PageUp(const Caret& caret) {
    if (!caret.multiLine) {
        return std::nullopt;
    }
    return Target{PositionAt(caret.lines, caret.line - caret.page, caret.column),
                  std::max(0, caret.topLine - caret.page)};
}

std::optional<Target> PageDown(const Caret& caret) {
    if (!caret.multiLine) {
        return std::nullopt;
    }
    // With 30 lines and page 10 the last top is 20, so paging from 15 stops there. A text shorter
    // than a page makes it negative, and the outer max gives 0.
    const int lastTop = static_cast<int>(caret.lines.size()) - caret.page;
    return Target{PositionAt(caret.lines, caret.line + caret.page, caret.column),
                  std::max(0, std::min(caret.topLine + caret.page, lastTop))};
}

// A line here is a line as shown, so in wrapped text Home goes to the start of the wrapped piece.
std::optional<Target> LineStart(const Caret& caret) {
    return To(caret, caret.ctrl ? 0 : caret.lines[static_cast<std::size_t>(caret.line)].start);
}

std::optional<Target> LineEnd(const Caret& caret) {
    if (caret.ctrl) {
        return To(caret, static_cast<int>(caret.text.size()));
    }
    const TextBox::Line& run = caret.lines[static_cast<std::size_t>(caret.line)];
    return To(caret, run.start + run.length);
}

std::optional<Target> TextStart(const Caret& caret) {
    return To(caret, 0);
}

std::optional<Target> TextEnd(const Caret& caret) {
    return To(caret, static_cast<int>(caret.text.size()));
}

// nullptr means the key is no motion, and HandleKey goes on to the editing keys; a motion that
// returns no target ends the search, and the key is not taken.
Motion MotionFor(std::uint8_t scanCode) {
    static constexpr std::pair<std::uint8_t, Motion> kMotions[] = {
        {scan::kLeft, Left},           {scan::kRight, Right},       {scan::kCtrlLeft, WordLeft},
        {scan::kCtrlRight, WordRight}, {scan::kUp, LineUp},         {scan::kDown, LineDown},
        {scan::kPageUp, PageUp},       {scan::kPageDown, PageDown}, {scan::kHome, LineStart},
        {kCtrlHome, TextStart},        {scan::kEnd, LineEnd},       {scan::kCtrlEnd, TextEnd},
    };
    for (const auto& [code, motion] : kMotions) {
        if (code == scanCode) {
            return motion;
        }
    }
    return nullptr;
}

}  // namespace

TextBox::TextBox(Container& parent, std::string name) : Control(parent, std::move(name)) {
    Width = 20;
    Height = 3;
}

// Cursor, selection and view go back to the start even when the text is the same; only Change
// depends on a difference.
void TextBox::SetText(std::string text) {
    const bool changed = text != text_;
    text_ = std::move(text);
    anchor_ = 0;
    cursor_ = 0;
    topLine_ = 0;
    leftColumn_ = 0;
    if (changed) {
        Raise(Change);
    }
}

int TextBox::SelStart() const {
    return std::min(anchor_, cursor_);
}

int TextBox::SelLength() const {
    return std::abs(cursor_ - anchor_);
}

std::string TextBox::SelText() const {
    return text_.substr(static_cast<std::size_t>(SelStart()),
                        static_cast<std::size_t>(SelLength()));
}

// Drops any selection, so a caller sets the start before the length.
void TextBox::SetSelStart(int start) {
    const int position = std::clamp(start, 0, static_cast<int>(text_.size()));
    anchor_ = position;
    cursor_ = position;
    ShowCursor();
}

// Puts the anchor at the lower end, whichever way the selection was made, and the cursor at the
// other: start 2 with length 3 gives anchor 2 and cursor 5.
void TextBox::SetSelLength(int length) {
    anchor_ = SelStart();
    cursor_ = std::clamp(anchor_ + length, 0, static_cast<int>(text_.size()));
    ShowCursor();
}

void TextBox::SelectAll() {
    anchor_ = 0;
    cursor_ = static_cast<int>(text_.size());
    ShowCursor();
}

bool TextBox::HasVerticalBar() const {
    return MultiLine && (Bars == ScrollBars::Vertical || Bars == ScrollBars::Both);
}

bool TextBox::HasHorizontalBar() const {
    return MultiLine && (Bars == ScrollBars::Horizontal || Bars == ScrollBars::Both);
}

// A box with a horizontal bar scrolls to its long lines instead of wrapping them; a one-line box
// does not wrap either and scrolls sideways without a bar.
bool TextBox::Wraps() const {
    return MultiLine && !HasHorizontalBar();
}

int TextBox::InnerTop() const {
    return ScreenRect().top + (Border == BorderStyle::None ? 0 : 1);
}

int TextBox::InnerLeft() const {
    return ScreenRect().left + (Border == BorderStyle::None ? 0 : 1);
}

int TextBox::InnerWidth() const {
    return std::max(0, Border == BorderStyle::None ? Width : Width - 2);
}

int TextBox::InnerHeight() const {
    return std::max(0, Border == BorderStyle::None ? Height : Height - 2);
}

// A bordered box 20 wide with a vertical bar leaves 17 columns: two go to the border and one to
// the bar.
int TextBox::TextWidth() const {
    return std::max(0, InnerWidth() - (HasVerticalBar() ? 1 : 0));
}

int TextBox::TextHeight() const {
    return std::max(0, InnerHeight() - (HasHorizontalBar() ? 1 : 0));
}

// The lines are offsets into text_, good only until the text, the size, the border or the bars
// change. A one-line box has a single line with the whole text, even when that is empty.
std::vector<TextBox::Line> TextBox::Lines() const {
    std::vector<Line> lines;
    if (!MultiLine) {
        lines.push_back(Line{0, static_cast<int>(text_.size())});
        return lines;
    }
    for (const TextRun& run : LayoutLines(text_, TextWidth(), Wraps())) {
        lines.push_back(Line{run.start, run.length});
    }
    return lines;
}

// Takes the last line that starts at or before the position, so a position where one wrapped line
// ends and the next starts belongs to the later one.
int TextBox::LineOf(int position, const std::vector<Line>& lines) const {
    int line = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].start <= position) {
            line = static_cast<int>(i);
        }
    }
    return line;
}

int TextBox::LongestLine(const std::vector<Line>& lines) const {
    int longest = 0;
    for (const Line& line : lines) {
        longest = std::max(longest, line.length);
    }
    return longest;
}

void TextBox::ShowCursor() {
    const std::vector<Line> lines = Lines();
    const int line = LineOf(cursor_, lines);
    // At least 1, or in a box with no room the formula below would put topLine_ past the cursor's
    // line.
    const int height = std::max(1, TextHeight());
    const int width = std::max(1, TextWidth());
    if (line < topLine_) {
        topLine_ = line;
    } else if (line >= topLine_ + height) {
        topLine_ = line - height + 1;
    }
    if (!Wraps()) {
        const int column = cursor_ - lines[static_cast<std::size_t>(line)].start;
        if (column < leftColumn_) {
            leftColumn_ = column;
        } else if (column >= leftColumn_ + width) {
            leftColumn_ = column - width + 1;
        }
    } else {
        leftColumn_ = 0;
    }
}

// Without extend the anchor follows and the selection ends; with it the anchor stays, and the
// selection may grow in either direction.
void TextBox::MoveCursor(int position, bool extend) {
    cursor_ = std::clamp(position, 0, static_cast<int>(text_.size()));
    if (!extend) {
        anchor_ = cursor_;
    }
    ShowCursor();
}

// Change comes last, when text, selection and view already agree, since a handler may read them or
// set new text.
void TextBox::Edited() {
    ShowCursor();
    Raise(Change);
}

// With no selection it inserts, and with an empty string it deletes. Replacing "cd" in "abcdef" by
// "X" gives "abXef" with the cursor at 3. Locked is not tested here; the key handlers do that.
void TextBox::ReplaceSelection(std::string_view with) {
    const int start = SelStart();
    text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength()), with);
    cursor_ = start + static_cast<int>(with.size());
    anchor_ = cursor_;
    Edited();
}

void TextBox::Copy() {
    if (SelLength() > 0) {
        App().SetClipboardText(SelText());
    }
}

bool TextBox::HandleKey(const KeyEvent& key) {
    if (key.ascii != 0) {
        return HandleCharacter(key.ascii);
    }
    const Motion motion = MotionFor(key.scan);
    if (motion == nullptr) {
        return HandleEditKey(key);
    }
    const std::vector<Line> lines = Lines();
    const int line = LineOf(cursor_, lines);
    const Caret caret{text_,
                      lines,
                      cursor_,
                      SelStart(),
                      SelLength(),
                      line,
                      cursor_ - lines[static_cast<std::size_t>(line)].start,
                      topLine_,
                      std::max(1, TextHeight()),
                      MultiLine,
                      (key.shift & kShiftCtrl) != 0,
                      (key.shift & kShiftEither) != 0};
    const std::optional<Target> target = motion(caret);
    if (!target) {
        return false;
    }
    // Set before MoveCursor, whose ShowCursor may still correct it; the other way round, a page
    // motion could leave the cursor out of view.
    topLine_ = target->topLine;
    MoveCursor(target->position, caret.extend);
    return true;
}

// True means the key is taken, even when Locked keeps it from changing anything.
bool TextBox::HandleCharacter(std::uint8_t ascii) {
    switch (ascii) {
        case 1:  // Ctrl+A
            SelectAll();
            return true;
        case 3:  // Ctrl+C
            Copy();
            return true;
        case 24:  // Ctrl+X
            // Copied first, since the deletion ends the selection; a locked box still copies.
            Copy();
            if (!Locked && SelLength() > 0) {
                ReplaceSelection("");
            }
            return true;
        case 22:  // Ctrl+V
            if (!Locked) {
                ReplaceSelection(App().ClipboardText());
            }
            return true;
        case 8:  // Backspace
            if (!Locked) {
                if (SelLength() == 0) {
                    // Selects the character before the cursor so that ReplaceSelection deletes it.
                    anchor_ = PreviousPosition(text_, cursor_);
                }
                ReplaceSelection("");
            }
            return true;
        case 13:
            if (!MultiLine) {
                return false;
            }
            if (!Locked) {
                // A typed break is a lone CR, while pasted or set text may hold CR LF.
                ReplaceSelection("\r");
            }
            return true;
        default:
            break;
    }
    if (ascii < 32 || ascii == 127) {
        return false;
    }
    if (!Locked) {
        ReplaceSelection(std::string(1, static_cast<char>(ascii)));
    }
    return true;
}

bool TextBox::HandleEditKey(const KeyEvent& key) {
    const bool shift = (key.shift & kShiftEither) != 0;
    const bool ctrl = (key.shift & kShiftCtrl) != 0;
    switch (key.scan) {
        case scan::kDelete:
            if (shift) {
                Copy();
            }
            if (!Locked) {
                // Shift+Delete cuts, so with nothing selected it does not fall back to the next
                // character.
                if (SelLength() == 0 && !shift) {
                    anchor_ = NextPosition(text_, cursor_);
                }
                ReplaceSelection("");
            }
            return true;
        case scan::kInsert:
            if (ctrl) {
                Copy();
            } else if (shift && !Locked) {
                ReplaceSelection(App().ClipboardText());
            }
            return true;
        case kCtrlInsert:
        case scan::kCtrlBreak:
            Copy();
            return true;
        default:
            return false;
    }
}

// row and column count from the control's outer corner; taking off the border gives cells of the
// text area. The vertical bar lies just right of that area and the horizontal one just below, and
// the corner cell where both would meet belongs to neither.
int TextBox::BarPartAt(int row, int column) const {
    const CellRect rect = ScreenRect();
    const int innerRow = row - (InnerTop() - rect.top);
    const int innerColumn = column - (InnerLeft() - rect.left);
    const int width = TextWidth();
    const int height = TextHeight();
    const std::vector<Line> lines = Lines();
    if (HasVerticalBar() && innerColumn == width && innerRow >= 0 && innerRow < height) {
        const int maximum = std::max(0, static_cast<int>(lines.size()) - height);
        switch (HitBar(innerRow, height, 0, maximum, topLine_)) {
            case BarPart::DecreaseArrow:
                return kLineUp;
            case BarPart::IncreaseArrow:
                return kLineDown;
            case BarPart::DecreasePage:
                return kPageUp;
            case BarPart::IncreasePage:
                return kPageDown;
            case BarPart::Thumb:
                return kVerticalThumb;
        }
    }
    if (HasHorizontalBar() && innerRow == height && innerColumn >= 0 && innerColumn < width) {
        // One column more than the text needs, as room for the cursor after the last character: 30
        // characters in a width of 20 give 11, the same value that ShowCursor reaches for column
        // 30.
        const int maximum = std::max(0, LongestLine(lines) - width + 1);
        switch (HitBar(innerColumn, width, 0, maximum, leftColumn_)) {
            case BarPart::DecreaseArrow:
                return kColumnLeft;
            case BarPart::IncreaseArrow:
                return kColumnRight;
            case BarPart::DecreasePage:
                return kPageLeft;
            case BarPart::IncreasePage:
                return kPageRight;
            case BarPart::Thumb:
                return kHorizontalThumb;
        }
    }
    return 0;
}

bool TextBox::HandleWheel(int notch) {
    if (!MultiLine) {
        return false;
    }
    ScrollBy(notch < 0 ? kLineUp : kLineDown);
    return true;
}

// Moves the view and leaves the cursor alone. A step may overshoot, as when a page up from top 3
// with height 10 gives -7; the clamps at the end bring it back to 0.
void TextBox::ScrollBy(int part) {
    const std::vector<Line> lines = Lines();
    const int height = std::max(1, TextHeight());
    const int width = std::max(1, TextWidth());
    const int maximumTop = std::max(0, static_cast<int>(lines.size()) - height);
    const int maximumLeft = std::max(0, LongestLine(lines) - width + 1);
    switch (part) {
        case kLineUp:
            topLine_ -= 1;
            break;
        case kLineDown:
            topLine_ += 1;
            break;
        case kPageUp:
            topLine_ -= height;
            break;
        case kPageDown:
            topLine_ += height;
            break;
        case kColumnLeft:
            leftColumn_ -= 1;
            break;
        case kColumnRight:
            leftColumn_ += 1;
            break;
        case kPageLeft:
            leftColumn_ -= width;
            break;
        case kPageRight:
            leftColumn_ += width;
            break;
        default:
            break;
    }
    topLine_ = std::clamp(topLine_, 0, maximumTop);
    leftColumn_ = std::clamp(leftColumn_, 0, maximumLeft);
}

// Starts one of three things that last until the release: a thumb drag (barDrag_), a repeating
// step (repeatPart_) or a text selection (selecting_). A press on the border or in the corner
// between the bars starts none.
void TextBox::HandleMousePress(int row, int column) {
    const int part = BarPartAt(row, column);
    if (part == kVerticalThumb || part == kHorizontalThumb) {
        repeatPart_ = 0;
        selecting_ = false;
        barDrag_ = part;
        return;
    }
    if (part != 0) {
        repeatPart_ = part;
        ScrollBy(part);
        return;
    }
    const CellRect rect = ScreenRect();
    const int innerRow = row - (InnerTop() - rect.top);
    const int innerColumn = column - (InnerLeft() - rect.left);
    if (innerRow < 0 || innerRow >= TextHeight() || innerColumn < 0 || innerColumn >= TextWidth()) {
        return;
    }
    selecting_ = true;
    // Drops the old selection and sets the anchor at the pressed cell, from which a drag extends.
    MoveCursor(PositionAt(Lines(), topLine_ + innerRow, leftColumn_ + innerColumn), false);
}

void TextBox::HandleMouseDrag(int row, int column) {
    const CellRect rect = ScreenRect();
    const int innerRow = row - (InnerTop() - rect.top);
    const int innerColumn = column - (InnerLeft() - rect.left);
    const std::vector<Line> lines = Lines();
    if (barDrag_ == kVerticalThumb) {
        const int maximum = std::max(0, static_cast<int>(lines.size()) - TextHeight());
        topLine_ = ValueAtOffset(innerRow, TextHeight(), 0, maximum);
        return;
    }
    if (barDrag_ == kHorizontalThumb) {
        const int maximum = std::max(0, LongestLine(lines) - TextWidth() + 1);
        leftColumn_ = ValueAtOffset(innerColumn, TextWidth(), 0, maximum);
        return;
    }
    if (selecting_) {
        MoveCursor(PositionAt(lines, topLine_ + innerRow, leftColumn_ + innerColumn), true);
    }
}

void TextBox::HandleMouseRelease(int, int, bool) {
    selecting_ = false;
    repeatPart_ = 0;
    barDrag_ = 0;
}

void TextBox::HandleMouseRepeat() {
    ScrollBy(repeatPart_);
}

// Gives the cursor's place in screen cells. False means that it is scrolled out of view or has no
// room, and leaves row and column untouched.
bool TextBox::CursorCell(int& row, int& column) const {
    const std::vector<Line> lines = Lines();
    const int line = LineOf(cursor_, lines);
    const int shownRow = line - topLine_;
    int shownColumn = cursor_ - lines[static_cast<std::size_t>(line)].start - leftColumn_;
    // On the blank that a wrapped line drops, the cursor stays at that line's edge.
    if (Wraps() && shownColumn == TextWidth()) {
        shownColumn = TextWidth() - 1;
    }
    if (shownRow < 0 || shownRow >= TextHeight() || shownColumn < 0 || shownColumn >= TextWidth()) {
        return false;
    }
    row = InnerTop() + shownRow;
    column = InnerLeft() + shownColumn;
    return true;
}

void TextBox::Draw(Painter& painter, bool focused) {
    const CellRect rect = ScreenRect();
    const unsigned char attribute = Usable() ? NormalAttribute() : DisabledAttribute();
    const unsigned char selected = HighlightAttribute();
    // Blanks the whole box, as the loop below writes only cells that hold text. It comes before
    // the border, which it would otherwise wipe out.
    painter.Fill(rect, ' ', attribute);
    painter.Box(rect, Border, attribute);
    const std::vector<Line> lines = Lines();
    const int width = TextWidth();
    const int height = TextHeight();
    const int top = InnerTop();
    const int left = InnerLeft();
    const int selectionStart = SelStart();
    const int selectionEnd = SelStart() + SelLength();
    Painter area = painter.Inside(CellRect{top, left, height, width});
    for (int row = 0; row < height; ++row) {
        const int index = topLine_ + row;
        if (index >= static_cast<int>(lines.size())) {
            break;
        }
        const Line& run = lines[static_cast<std::size_t>(index)];
        for (int column = 0; column < width; ++column) {
            const int offset = leftColumn_ + column;
            if (offset >= run.length) {
                break;
            }
            const int position = run.start + offset;
            // The end is exclusive: a selection from 2 with length 3 colours 2, 3 and 4. Without
            // the focus it is kept but not shown.
            const bool inSelection =
                focused && position >= selectionStart && position < selectionEnd;
            area.Put(top + row, left + column,
                     static_cast<unsigned char>(text_[static_cast<std::size_t>(position)]),
                     inSelection ? selected : attribute);
        }
    }
    if (HasVerticalBar()) {
        const int maximum = std::max(0, static_cast<int>(lines.size()) - height);
        // Drawn with painter, since the bar lies outside the rectangle given to area.
        painter.VerticalBar(top, left + width, height, 0, maximum, topLine_, attribute, attribute);
    }
    if (HasHorizontalBar()) {
        const int maximum = std::max(0, LongestLine(lines) - width + 1);
        painter.HorizontalBar(top + height, left, width, 0, maximum, leftColumn_, attribute,
                              attribute);
    }
}

}  // namespace tallimo::forms
