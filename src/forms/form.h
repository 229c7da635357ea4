#pragma once
// A window: a bordered rectangle with its caption in the top border, its controls, its
// focus and its events. Construct it with the Application first in a window's struct,
// then the controls with the form (or a frame of it) as their container.
//
// Life cycle, as the window modules use it: Load(form) raises Load once; Show() loads if
// needed and shows; Hide() hides and keeps everything; Unload(form) raises Unload (which
// may cancel), hides and marks the form not loaded. The facility cannot put the controls
// back to their design values: a module that wants a fresh window after an unload
// destroys its struct and builds it again, never from inside that window's own handlers.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/control.h"

namespace tallimo::forms {

class CommandButton;
class HScrollBar;
class ScrollBarBase;
class VScrollBar;

class Form : public Container {
  public:
    Form(Application& app, std::string name);
    ~Form() override;

    const std::string& Name() const { return name_; }
    Application& App() const { return app_; }

    std::string Caption;
    BorderStyle Border = BorderStyle::Single;
    // Outer size and place when the window state is Normal (screen cells from 0).
    int Top = 0;
    int Left = 0;
    int Width = 40;
    int Height = 12;
    int BackColor = 7;
    int ForeColor = 0;
    // The close box at the left of the top border (click it, or Alt+F4, to unload).
    bool ControlBox = true;
    // Minimize and maximize boxes at the right of the top border; Alt+F9 minimizes and
    // Alt+F10 maximizes or restores the active form (Ctrl+F9 and Ctrl+F10 too).
    bool MinButton = false;
    bool MaxButton = false;
    std::string Tag;

    std::function<void()> Load;
    // The client area changed size: first showing, maximize, minimize, restore, or a new
    // Width or Height (noticed before the next input is read).
    std::function<void()> Resize;
    // Set cancel to true to keep the form loaded (and as visible as it was).
    std::function<void(bool& cancel)> Unload;

    // Loads if needed, makes the form visible, puts it in front and makes it the active
    // form; the focus goes to the first Tab stop unless a control already has it.
    void Show();
    // Shows the form and handles input until it is hidden or unloaded; only this form
    // (and forms shown above it) answers meanwhile. Returns then.
    void ShowModal();
    void Hide();
    bool IsVisible() const { return visible_; }
    bool Loaded() const { return loaded_; }
    bool IsModal() const { return modalDepth_ > 0; }

    WindowState State() const { return state_; }
    // Raises Resize when the client size changes.
    void SetWindowState(WindowState state);
    // Places a Normal form in the middle of the screen (fractions dropped).
    void Centre();

    // The rectangle the form takes on the screen now (maximized: the whole screen).
    CellRect OuterRect() const;
    // Client area size: the outer size less the border; 0 x 0 when minimized.
    int ClientWidth() const;
    int ClientHeight() const;

    // The control with the focus, or nullptr.
    Control* ActiveControl() const { return focused_; }
    // A control of this form by name (and array index), or nullptr.
    Control* FindControl(std::string_view name, int index = -1) const;
    template <typename T>
    T* Find(std::string_view name, int index = -1) const {
        return dynamic_cast<T*>(FindControl(name, index));
    }
    // Every control of the form, frames' contents included, in creation order.
    std::vector<Control*> AllControls() const;
    // The controls in Tab order (TabIndex, then creation order).
    std::vector<Control*> TabOrder() const;

    // Scroll bars created on this form with AttachedToBorder set lie on its right (vertical)
    // or bottom (horizontal) border.
    CellRect AttachedBarRect(const ScrollBarBase& bar) const;

    // --- Container.
    Form& OwnerForm() override { return *this; }
    CellRect ClientScreenRect() const override;
    bool ContainerShown() const override { return true; }
    bool ContainerUsable() const override { return true; }
    int ContainerBackColor() const override { return BackColor; }
    int ContainerForeColor() const override { return ForeColor; }

    // --- For the facility.
    void LoadNow();
    bool UnloadNow();
    void FocusControl(Control* control);  // raises GotFocus
    void ClearFocusIf(Control* control);
    // Gives the focus to the next Tab stop when the focused control can no longer hold it.
    void RepairFocus();
    // Moves the focus along the Tab order (Tab, Shift+Tab).
    void MoveFocus(bool forward);
    // The number of Tab stops that can take the focus now.
    int UsableTabStops() const;
    CommandButton* DefaultButton() const;
    CommandButton* CancelButton() const;
    // Raises Resize when the client size differs from the last one reported.
    void CheckResize();
    void EnterModal() { ++modalDepth_; }
    void LeaveModal() { --modalDepth_; }
    long NextSequence() { return ++sequence_; }
    int NextTabIndex() { return nextTabIndex_++; }
    void ForgetControl(Control* control);

  private:
    Application& app_;
    std::string name_;
    bool loaded_ = false;
    bool visible_ = false;
    WindowState state_ = WindowState::Normal;
    Control* focused_ = nullptr;
    int modalDepth_ = 0;
    long sequence_ = 0;
    int nextTabIndex_ = 0;
    int reportedWidth_ = -1;
    int reportedHeight_ = -1;
};

// Loads the form (raises Load) unless it is loaded already.
void Load(Form& form);
// Raises Unload; unless a handler cancels, hides the form and marks it not loaded.
// Returns whether the form was unloaded. Unloading a form that is not loaded does nothing
// and returns true.
bool Unload(Form& form);

}  // namespace tallimo::forms
