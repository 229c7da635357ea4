#pragma once
// The base of every control and of the two kinds of container (forms and frames).
//
// A window is a struct that owns its Form and its controls as members; each control is
// constructed with its container (the form or a frame) and its name, and registers itself
// there. Declare a container before the controls it holds: members are built in order and
// a control must outlive nothing it points to. Controls can be neither copied nor moved.
//
// Properties are plain members where setting them has no side effect (they are read when
// the screen is drawn); Text and Value go through accessors because setting them raises
// Change or Click, as the window modules expect.
//
// Positions are cells inside the container's client area, counted from 0; Width and
// Height include the control's own border.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/text_screen.h"

namespace tallimo::forms {

class Application;
class Container;
class Control;
class Form;
class Painter;

enum class Alignment { Left, Right, Centre };
enum class BorderStyle { None, Single, Double };
enum class ScrollBars { None, Horizontal, Vertical, Both };
enum class WindowState { Normal, Minimized, Maximized };

// A colour member set to this takes the container's colour when drawn.
inline constexpr int kInheritColor = -1;

// A rectangle of screen cells.
struct CellRect {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;

    bool Contains(int row, int column) const {
        return row >= top && row < top + height && column >= left && column < left + width;
    }
    int Bottom() const { return top + height - 1; }
    int Right() const { return left + width - 1; }
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

// What a MouseUp handler is told: the button released (kButtonLeft ...), the shift flags,
// and the cell inside the control (x the column, y the row, from 0; inside the border
// where the control has one).
struct MouseArgs {
    int button = 0;
    int shift = 0;
    int x = 0;
    int y = 0;
};

// Forms and frames hold controls. Children are kept in creation order, which is also the
// drawing order: a later control lies on top of an earlier one.
class Container {
  public:
    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    virtual ~Container() = default;

    virtual Form& OwnerForm() = 0;
    // Screen rectangle of the client area; its top-left cell is the children's (0, 0).
    virtual CellRect ClientScreenRect() const = 0;
    // Whether the container and all around it are visible and enabled.
    virtual bool ContainerShown() const = 0;
    virtual bool ContainerUsable() const = 0;
    // Colours a child with kInheritColor takes.
    virtual int ContainerBackColor() const = 0;
    virtual int ContainerForeColor() const = 0;

    const std::vector<Control*>& Children() const { return children_; }

  private:
    friend class Control;
    std::vector<Control*> children_;
};

class Control {
  public:
    // Registers the control with its container; the name is the one the window's tables
    // give (`CmdNext`), used by Form::FindControl.
    Control(Container& parent, std::string name);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    const std::string& Name() const { return name_; }
    Container& Parent() const { return parent_; }
    Form& OwnerForm() const { return parent_.OwnerForm(); }

    int Top = 0;
    int Left = 0;
    int Width = 1;
    int Height = 1;
    bool Enabled = true;
    bool Visible = true;
    int BackColor = kInheritColor;
    int ForeColor = kInheritColor;
    std::string Tag;
    // Creation order unless set; Tab moves by rising TabIndex (ties by creation order).
    int TabIndex = 0;
    // Whether Tab stops here. Kinds that never take the focus (labels, frames) ignore it.
    bool TabStop = true;
    // For control arrays (`cmdButtonBar(3)`): the element's index, -1 when not in an array.
    int Index = -1;

    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void()> GotFocus;
    // Keys with a character code, before the control's own handling; setting
    // key.ascii to 0 swallows the key (the control then does nothing with it).
    std::function<void(KeyEvent& key)> KeyPress;
    // Every key that reaches the focused control, right after KeyPress and the control's
    // own handling (terminals report no key releases); not when a handler has hidden the
    // form meanwhile. Tab reaches it only on a form's only Tab stop.
    std::function<void(const KeyEvent& key)> KeyUp;
    // A mouse button released after it was pressed on this control.
    std::function<void(const MouseArgs& mouse)> MouseUp;
    // One notch of the mouse wheel over this control (-1 up, 1 down), in place of the
    // control's own scrolling. The wheel never presses, clicks or moves the focus.
    std::function<void(int notch)> MouseWheel;

    // Gives this control the focus and raises GotFocus. Does nothing when the control
    // cannot take the focus (disabled, hidden, or of a kind that never takes it).
    void SetFocus();
    bool HasFocus() const;

    // Visible, and every container around it too (the form's own visibility aside).
    bool Shown() const { return Visible && parent_.ContainerShown(); }
    // Enabled, and every container around it too.
    bool Usable() const { return Enabled && parent_.ContainerUsable(); }
    bool CanTakeFocus() const { return TakesFocus() && Shown() && Usable(); }
    int EffectiveBackColor() const;
    int EffectiveForeColor() const;
    // Where the control lies on the screen, from its Top, Left, Width and Height.
    virtual CellRect ScreenRect() const;

    // --- For the facility: how the kinds differ. Windows never call these.
    virtual bool TakesFocus() const { return true; }
    // Whether the control consumes typed letters (then plain letters are not access keys).
    virtual bool TakesText() const { return false; }
    // Whether Tab stops here now (option buttons: only the selected one of a group).
    virtual bool IsTabStopNow() const { return TabStop; }
    // The caption with its "&" marks, for access keys; empty when the kind has none.
    virtual std::string_view AccessCaption() const { return {}; }
    // The control's access key was pressed.
    virtual void OnAccessKey() {}
    virtual void Draw(Painter& painter, bool focused) = 0;
    // A key for the focused control after KeyPress; true when the control used it.
    virtual bool HandleKey(const KeyEvent& key) {
        (void)key;
        return false;
    }
    // Mouse press, drag and release, in cells relative to ScreenRect's top-left.
    virtual void HandleMousePress(int row, int column) {
        (void)row;
        (void)column;
    }
    virtual void HandleMouseDrag(int row, int column) {
        (void)row;
        (void)column;
    }
    virtual void HandleMouseRelease(int row, int column, bool inside) {
        (void)row;
        (void)column;
        (void)inside;
    }
    // The second press of a double-click (after its first press and release): a press
    // that also raises DblClick, unless the kind says otherwise.
    virtual void HandleDoubleClick(int row, int column) {
        HandleMousePress(row, column);
        Raise(DblClick);
    }
    // One notch of the wheel over the control (-1 up, 1 down); true when it scrolled.
    virtual bool HandleWheel(int notch) {
        (void)notch;
        return false;
    }
    // Called again while the button is held without moving (scroll arrows repeat).
    virtual bool RepeatsWhileHeld() const { return false; }
    virtual void HandleMouseRepeat() {}
    // Where the terminal cursor goes while this control has the focus; false: hidden.
    virtual bool CursorCell(int& row, int& column) const {
        (void)row;
        (void)column;
        return false;
    }
    // The cell of the MouseArgs origin, relative to ScreenRect (the interior's corner).
    virtual int MouseOriginRow() const { return 0; }
    virtual int MouseOriginColumn() const { return 0; }

    // Which creation this is, for stable ordering.
    long Sequence() const { return sequence_; }

  protected:
    Application& App() const;
    // Calls a handler through a copy, so a handler may replace itself safely.
    static void Raise(const std::function<void()>& handler) {
        if (handler) {
            auto copy = handler;
            copy();
        }
    }
    // Colour pairs the kinds draw with.
    unsigned char NormalAttribute() const;
    unsigned char HighlightAttribute() const;  // focused or selected: colours swapped
    unsigned char DisabledAttribute() const;
    // An access-key letter on `background`: in the application's access-key colour, or red
    // where that colour and the background are both light (bright white on light grey is
    // hard to read); on a monochrome screen bright white, which it shows as bold.
    unsigned char AccessKeyAttribute(int background) const;

  private:
    Container& parent_;
    std::string name_;
    long sequence_ = 0;
};

}  // namespace tallimo::forms
