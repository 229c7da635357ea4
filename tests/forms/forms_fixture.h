#pragma once
// A headless platform with a forms runtime on it, and a way to run the loop until the
// script of keys and clicks has been used up.

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "platform/headless/headless_platform.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace tallimo::forms {

using test::Key;
using test::Mouse;

class FormsTest : public ::testing::Test {
  protected:
    // Runs the event loop until it needs input the script no longer has, or until no form
    // is visible.
    void RunScript() {
        try {
            app.Run();
        } catch (const ScriptExhausted&) {
        }
    }
    void Push(KeyEvent key) { platform.PushKey(key); }
    void Click(int row, int column) { platform.PushClick(row, column); }
    std::string Row(int row) { return test::RowText(platform.Screen(), row); }
    std::string Row(int row, int first, int last) {
        return test::RowText(platform.Screen(), row, first, last);
    }
    std::string Dump() { return test::ScreenDump(platform.Screen()); }

    HeadlessPlatform platform;
    Application app{platform};
};

}  // namespace tallimo::forms
