#include "platform/terminal/presenter.h"

#include <curses.h>

#include <cstdio>
#include <string>

#include "platform/cp437.h"

namespace tallimo {
namespace {

constexpr int kBlinkBit = 0x80;

// DECSCUSR numbers: the PC cursor blinks, as an underline or a block.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

std::string CapabilityText(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

}  // namespace

int LibraryColour(int pcColour) {
    static constexpr int kLow[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return kLow[pcColour & 7] + (pcColour & 8);
}

CellStyle StyleForAttribute(unsigned char attribute, ColourMode mode, bool blinkOff,
                            bool brightPairs) {
    const int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    CellStyle style;
    if (blinkOff) {
        if (mode == ColourMode::Sixteen && brightPairs) {
            background = (attribute >> 4) & 0x0F;
        }
    } else if (attribute & kBlinkBit) {
        style.attributes |= A_BLINK;
    }
    switch (mode) {
        case ColourMode::Sixteen:
            style.pair = 1 + background * 16 + foreground;
            break;
        case ColourMode::Eight:
            // Pair 0 is black on black here (set with assume_default_colors).
            style.pair = background * 8 + (foreground & 7);
            if (foreground & 8) {
                style.attributes |= A_BOLD;
            }
            break;
        case ColourMode::Monochrome:
            if (foreground & 8) {
                style.attributes |= A_BOLD;
            }
            if (background != 0) {
                style.attributes |= A_REVERSE;
            }
            break;
    }
    return style;
}

std::string_view EnlargeRequest() {
    return "Please enlarge the terminal to at least 80 x 25.";
}

Presenter::Presenter(ColourMode mode, std::function<void(std::string_view)> writeRaw)
    : mode_(mode), writeRaw_(std::move(writeRaw)) {}

void Presenter::SetUpColours() {
    switch (mode_) {
        case ColourMode::Sixteen:
            // Every cell names its pair; pair 0 as the terminal's own colours saves the
            // library re-sending white on black after each update.
            use_default_colors();
            // Backgrounds 8-15 (for screens with blinking off) need pairs up to 256.
            brightPairs_ = COLOR_PAIRS > 256;
            for (int background = 0; background < (brightPairs_ ? 16 : 8); ++background) {
                for (int foreground = 0; foreground < 16; ++foreground) {
                    init_pair(static_cast<short>(1 + background * 16 + foreground),
                              static_cast<short>(LibraryColour(foreground)),
                              static_cast<short>(LibraryColour(background)));
                }
            }
            break;
        case ColourMode::Eight:
            assume_default_colors(COLOR_BLACK, COLOR_BLACK);
            for (int background = 0; background < 8; ++background) {
                for (int foreground = 0; foreground < 8; ++foreground) {
                    if (background + foreground > 0) {
                        init_pair(static_cast<short>(background * 8 + foreground),
                                  static_cast<short>(LibraryColour(foreground)),
                                  static_cast<short>(LibraryColour(background)));
                    }
                }
            }
            break;
        case ColourMode::Monochrome:
            break;
    }
}

void Presenter::Invalidate() {
    lastValid_ = false;
    lastCursor_.reset();
    cursorVisibility_ = -1;
    shapeSent_.reset();
    clearok(curscr, TRUE);
}

void Presenter::DrawCell(int row, int column, Cell cell, bool blinkOff) {
    const CellStyle style = StyleForAttribute(cell.attribute, mode_, blinkOff, brightPairs_);
    const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.character)), L'\0'};
    cchar_t drawn;
    setcchar(&drawn, glyph, static_cast<attr_t>(style.attributes), static_cast<short>(style.pair),
             nullptr);
    if (row == TextScreen::kRows - 1 && column == TextScreen::kColumns - 1) {
        // Adding at the last cell would try to move the cursor past it; insert instead.
        mvwins_wch(stdscr, row, column, &drawn);
    } else {
        mvwadd_wch(stdscr, row, column, &drawn);
    }
}

void Presenter::ShowEnlargeRequest(int rows, int columns) {
    if (tooSmall_ && rows == tooSmallRows_ && columns == tooSmallColumns_) {
        return;
    }
    tooSmall_ = true;
    tooSmallRows_ = rows;
    tooSmallColumns_ = columns;
    lastValid_ = false;
    lastCursor_.reset();
    werase(stdscr);
    wattrset(stdscr, A_NORMAL);
    const std::string_view text = EnlargeRequest();
    mvwaddnstr(stdscr, 0, 0, text.data(), std::min<int>(static_cast<int>(text.size()), columns));
    curs_set(0);
    cursorVisibility_ = 0;
    wnoutrefresh(stdscr);
    doupdate();
}

void Presenter::Present(const TextScreen& screen) {
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (rows < TextScreen::kRows || columns < TextScreen::kColumns) {
        ShowEnlargeRequest(rows, columns);
        return;
    }
    if (tooSmall_) {
        tooSmall_ = false;
        werase(stdscr);
        Invalidate();
    }
    const bool blinkOff = !screen.BlinkEnabled();
    if (blinkOff != lastBlinkOff_) {
        lastValid_ = false;
        lastBlinkOff_ = blinkOff;
    }
    const auto& cells = screen.Cells();
    bool changed = !lastValid_;
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row * TextScreen::kColumns + column);
            if (!lastValid_ || cells[index] != last_[index]) {
                DrawCell(row, column, cells[index], blinkOff);
                changed = true;
            }
        }
    }
    last_ = cells;
    lastValid_ = true;
    const CursorState cursor{screen.CursorVisible(), screen.CursorRow(), screen.CursorColumn(),
                             screen.Shape()};
    // An update with nothing to do still sends attribute resets: skip it.
    if (changed || cursor != lastCursor_) {
        PlaceCursor(screen);
        lastCursor_ = cursor;
    }
}

void Presenter::PlaceCursor(const TextScreen& screen) {
    const bool visible = screen.CursorVisible();
    if (visible) {
        leaveok(stdscr, FALSE);
        wmove(stdscr, screen.CursorRow(), screen.CursorColumn());
    } else {
        leaveok(stdscr, TRUE);
    }
    const int visibility = visible ? 1 : 0;
    if (visibility != cursorVisibility_) {
        curs_set(visibility);
        cursorVisibility_ = visibility;
    }
    wnoutrefresh(stdscr);
    doupdate();
    if (visible && shapeSent_ != screen.Shape()) {
        const std::string setShape = CapabilityText("Ss");
        if (!setShape.empty()) {
            const int style =
                screen.Shape() == CursorShape::Block ? kBlinkingBlock : kBlinkingUnderline;
            writeRaw_(tiparm(setShape.c_str(), style));
        }
        shapeSent_ = screen.Shape();
    }
}

void Presenter::ResetCursorShape() {
    if (shapeSent_) {
        const std::string reset = CapabilityText("Se");
        if (!reset.empty()) {
            writeRaw_(reset);
        }
        shapeSent_.reset();
    }
}

}  // namespace tallimo
