#pragma once
// A text field. Single-line boxes scroll sideways to the cursor; multi-line boxes break
// lines at character 13 and, without a horizontal scroll bar, wrap long lines at blanks.
// Scroll bars (always shown when asked for) lie inside the border. The user types,
// deletes, moves the cursor (arrows, Home, End, PgUp, PgDn, Ctrl+Home, Ctrl+End), selects
// with Shift and the movement keys or by dragging the mouse, selects all with Ctrl+A,
// copies with Ctrl+C or Ctrl+Ins, cuts with Ctrl+X or Shift+Del and pastes with Ctrl+V
// or Shift+Ins, all through the facility's clipboard. Locked boxes take no edits.

#include <string>
#include <string_view>
#include <vector>

#include "forms/control.h"

namespace tallimo::forms {

class TextBox : public Control {
  public:
    TextBox(Container& parent, std::string name);

    bool MultiLine = false;
    ScrollBars Bars = ScrollBars::None;
    BorderStyle Border = BorderStyle::Single;
    bool Locked = false;
    std::function<void()> Change;

    const std::string& Text() const { return text_; }
    // Replaces the text, puts the cursor at its start and raises Change if it differs.
    void SetText(std::string text);

    // The selection: its start (0-based byte position) and length; SelText its text.
    int SelStart() const;
    int SelLength() const;
    std::string SelText() const;
    void SetSelStart(int start);  // collapses the selection there
    void SetSelLength(int length);
    // Where the cursor stands: the end of the selection that Shift with a motion moves.
    int CursorPosition() const { return cursor_; }
    void SelectAll();

    // The lines as shown: each a run of the text (wrapping applied, breaks left out).
    struct Line {
        int start = 0;
        int length = 0;
    };
    std::vector<Line> Lines() const;
    // The first line and column shown.
    int TopLine() const { return topLine_; }
    int LeftColumn() const { return leftColumn_; }
    // The text area inside border and scroll bars.
    int TextWidth() const;
    int TextHeight() const;

    bool TakesText() const override { return true; }
    void Draw(Painter& painter, bool focused) override;
    bool HandleKey(const KeyEvent& key) override;
    void HandleMousePress(int row, int column) override;
    void HandleMouseDrag(int row, int column) override;
    void HandleMouseRelease(int row, int column, bool inside) override;
    bool RepeatsWhileHeld() const override { return repeatPart_ != 0; }
    void HandleMouseRepeat() override;
    // Multi-line boxes scroll a line a notch; a one-line box does nothing.
    bool HandleWheel(int notch) override;
    bool CursorCell(int& row, int& column) const override;
    int MouseOriginRow() const override { return Border == BorderStyle::None ? 0 : 1; }
    int MouseOriginColumn() const override { return Border == BorderStyle::None ? 0 : 1; }

  private:
    bool Wraps() const;
    bool HasVerticalBar() const;
    bool HasHorizontalBar() const;
    int InnerTop() const;
    int InnerLeft() const;
    int InnerWidth() const;
    int InnerHeight() const;
    int LineOf(int position, const std::vector<Line>& lines) const;
    int LongestLine(const std::vector<Line>& lines) const;
    // Typed characters and the control codes (Ctrl+A, C, X, V, Backspace, Enter).
    bool HandleCharacter(std::uint8_t ascii);
    // Delete, Insert and the copy keys; the motions are a table in text_box.cpp.
    bool HandleEditKey(const KeyEvent& key);
    void MoveCursor(int position, bool extend);
    void ShowCursor();
    void ReplaceSelection(std::string_view with);
    void Copy();
    void Edited();
    // Mouse on the scroll bars: 1 up, 2 down, 3 page up, 4 page down, 5 left, 6 right,
    // 7 page left, 8 page right.
    int BarPartAt(int row, int column) const;
    void ScrollBy(int part);

    std::string text_;
    int anchor_ = 0;
    int cursor_ = 0;
    int topLine_ = 0;
    int leftColumn_ = 0;
    bool selecting_ = false;
    int repeatPart_ = 0;
    int barDrag_ = 0;
};

}  // namespace tallimo::forms
