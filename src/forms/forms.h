#pragma once
// The text-mode forms facility: everything a window module includes.
//
// A window is a struct that owns its form and its controls; the controls name their
// container, so frames come before what they hold:
//
//     struct FrmOptions {
//         explicit FrmOptions(forms::Application& app);  // sets the design values, handlers
//         forms::Form form;                               // built first: form{app, "FrmOptions"}
//         forms::Frame FrameSound{form, "FrameSound", "Sound"};
//         forms::OptionButton OptSoundOn{FrameSound, "OptSoundOn", "On"};
//         forms::CommandButton CmdSave{form, "CmdSave", "&Save and Exit"};
//     };
//
//     window.CmdSave.Click = [&] { ...; window.form.Hide(); };
//     window.form.Load = [&] { window.form.SetWindowState(forms::WindowState::Maximized); };
//     forms::Load(window.form);   // raises Load once
//     window.form.Show();
//     app.Run();                  // until no form is visible, or a handler throws ProgramExit
//
// Positions are 0-based cells inside the container (Width and Height include the control's
// border); colours 0 to 15; captions mark access keys with "&".

#include "forms/application.h"
#include "forms/check_box.h"
#include "forms/command_button.h"
#include "forms/control.h"
#include "forms/form.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/list_box.h"
#include "forms/option_button.h"
#include "forms/picture_box.h"
#include "forms/scroll_bar.h"
#include "forms/text_box.h"
