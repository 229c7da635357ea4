#pragma once
// The help window: a bar of six buttons over the topic's text area, with scroll bars on the
// right and bottom borders. The viewer (help_viewer.h) sets its handlers and drives it.

#include <array>

#include "forms/command_button.h"
#include "forms/form.h"
#include "forms/picture_box.h"
#include "forms/scroll_bar.h"

namespace tallimo::help {

// The buttons of cmdButtonBar by index.
enum ButtonIndex { kContents = 0, kSearch, kBack, kHistory, kCopy, kQuit, kButtonCount };

struct FrmHelpMain {
    explicit FrmHelpMain(forms::Application& app);

    // Puts every control back to its design values (the window is fresh after an unload).
    void ApplyDesign();

    forms::Form form;
    std::array<forms::CommandButton, kButtonCount> cmdButtonBar;
    forms::PictureBox pctBackground;
    forms::HScrollBar hscHelp;
    forms::VScrollBar vscHelp;
};

}  // namespace tallimo::help
