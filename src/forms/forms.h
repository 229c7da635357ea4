#pragma once
// The text-mode forms facility: everything a window module includes.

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
