// Keyboard and mouse polling, pointer visibility, hit testing and the error tone.

#include <string>

#include "calendar/screen/screen.h"

namespace tallimo::calendar {

void GetKey(ScreenContext& ctx, std::string& keyString) {
    Platform& platform = *ctx.platform;
    // A held button reports on every poll; one tick between those polls keeps a held
    // arrow field stepping at a steady pace instead of as fast as the machine can draw.
    if (ctx.leftButton != 0 || ctx.rightButton != 0) {
        platform.WaitForInput();
    }

    ctx.shift = 0;
    ctx.scan = 0;
    ctx.ascii = 0;
    ctx.leftButton = 0;
    ctx.rightButton = 0;
    ctx.wheel = 0;
    keyString.clear();

    if (std::optional<KeyEvent> key = platform.PeekKey()) {
        ctx.scan = key->scan;
        ctx.ascii = key->ascii == 224 ? 0 : key->ascii;
        if (key->scan == 0 && key->ascii == 0) {
            ctx.scan = scan::kCtrlBreak;
        }
        ctx.shift = key->shift;
        platform.TakeKey();
        if (ctx.ascii != 0) {
            keyString = std::string(1, static_cast<char>(ctx.ascii));
        } else {
            keyString = std::string(1, '\0') + static_cast<char>(ctx.scan);
        }
    } else if (ctx.mousePresent) {
        const MouseState mouse = platform.ReadMouse();
        ctx.wheel = static_cast<std::int16_t>(mouse.wheel);
        // The middle button had no meaning for the calendar's two-button mouse.
        if (mouse.wheel == 0 && (mouse.buttons & (kButtonLeft | kButtonRight)) != 0) {
            ctx.leftButton = (mouse.buttons & kButtonLeft) != 0 ? 1 : 0;
            ctx.rightButton = (mouse.buttons & kButtonRight) != 0 ? 1 : 0;
            ctx.scan = static_cast<std::int16_t>(mouse.column + 1);
            ctx.ascii = static_cast<std::int16_t>(mouse.row + 1);
        }
    }

    ctx.shift &= 0x0F;
    if (ctx.scan == 224 && ctx.ascii == 13) {
        ctx.scan = scan::kEnter;
    }
    if (ctx.ascii == 0 && ctx.scan >= scan::kAlt1 && ctx.scan <= scan::kAlt1 + 9) {
        ctx.scan = static_cast<std::int16_t>(ctx.scan - 118);
        keyString = std::string(1, '\0') + static_cast<char>(ctx.scan);
    }

    // Callers poll in a loop; with nothing to report, wait for input rather than spin.
    if (ctx.scan == 0 && ctx.leftButton == 0 && ctx.rightButton == 0 && ctx.wheel == 0) {
        platform.WaitForInput();
    }
}

void ShowPointer(ScreenContext& ctx) {
    if (ctx.mousePresent) {
        ctx.platform->ShowPointer(true);
    }
}

void HidePointer(ScreenContext& ctx) {
    if (ctx.mousePresent) {
        ctx.platform->ShowPointer(false);
    }
}

void WaitButtonRelease(ScreenContext& ctx) {
    if (!ctx.mousePresent) {
        return;
    }
    Platform& platform = *ctx.platform;
    while ((platform.ReadMouse().buttons & (kButtonLeft | kButtonRight)) != 0) {
        // A key typed meanwhile stands before the release in the queue; the mouse cannot
        // be read past it, so the wait ends and the key is left for the caller.
        if (platform.PeekKey()) {
            return;
        }
        platform.WaitForInput();
    }
}

int HitTest(const ScreenContext& ctx, const std::vector<HitRectangle>& rectangles) {
    if (!ctx.mousePresent) {
        return -1;
    }
    const int row = ctx.ascii;
    const int column = ctx.scan;
    for (std::size_t index = 0; index < rectangles.size(); ++index) {
        const HitRectangle& r = rectangles[index];
        if (r.row1 == 0) {
            return 0;
        }
        if (row >= r.row1 && row <= r.row2 && column >= r.column1 && column <= r.column2) {
            return static_cast<int>(index) + 1;
        }
    }
    return 0;
}

void Beep(ScreenContext& ctx) {
    ctx.platform->Tone(1200, 1);
}

}  // namespace tallimo::calendar
