/*
 * Draws a TextScreen on a terminal by sending what differs from the last frame. Present compares
 * the cells with last_, and MoveTo, SetStyle and AppendGlyph append to one string, skipping what
 * the remembered terminal state already has; a single write then sends it. That state (position,
 * attribute, character set, cursor) must match the real terminal, so Invalidate has to be called
 * after anything else has drawn there. The size given to SetTerminalSize decides whether Present
 * draws the screen or a request to enlarge the terminal.
 */
#include "platform/terminal/presenter.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/cp437.h"

namespace tallimo {
namespace {

constexpr int kBlinkBit = 0x80;
// Room for a whole first frame (the desktop's shaded glyphs take three bytes each), so that
// it is not copied over and over as it grows; later frames reuse it.
constexpr std::size_t kWholeFrameBytes = 8192;

// DECSCUSR numbers: the PC cursor blinks, as an underline or a block.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

}  // namespace

// Terminfo writes a delay into a string as $<5>; it is an instruction to the sender, not text for
// the terminal. So "a$<5>b" becomes "ab", while a "$<" with no ">" after it is kept as it stands.
std::string WithoutPadding(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            const auto end = text.find('>', i + 2);
            if (end != std::string_view::npos) {
                i = end;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

namespace {

// An empty capability gives an empty string, so a feature the terminal lacks sends nothing. The
// padding goes last, since cursorAddress still holds its own.
std::string Format(const std::string& capability, int first, int second = 0) {
    if (capability.empty()) {
        return {};
    }
    return WithoutPadding(FormatCapability(capability, {first, second}));
}

// The cursor address of nearly every terminal in use; a frame places the cursor often
// enough that formatting it without the evaluator shows in the start-up time.
constexpr std::string_view kAnsiCursorAddress = "\033[%i%p1%d;%p2%dH";

void AppendNumber(std::string& out, int value) {
    // The longest 32-bit int, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

int AnsiColour(int pcColour) {
    // PC black, blue, green, cyan, red, magenta, brown, white.
    static constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The PC has blue in bit 0 and red in bit 2, ANSI the other way round; the bright bit stays.
    // Bright blue, 9, gives 4 + 8 = 12.
    return kLow[pcColour & 7] + (pcColour & 8);
}

std::uint32_t VgaColour(int pcColour) {
    static constexpr std::uint32_t kVga[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return kVga[pcColour & 15];
}

int Vga256Colour(int pcColour) {
    // The cube's levels are 0, 95, 135, 175, 215, 255; the grey ramp's 8, 18 ... 238. The
    // VGA greys are nearest to the ramp, the other colours to the cube.
    static constexpr int kNearest[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                         240, 63, 83, 87, 203, 207, 227, 231};
    // A cube colour is 16 + 36 x red level + 6 x green level + blue level. Brown, 0xAA5500, lies
    // nearest to 175, 95, 0, which are levels 3, 1 and 0: 16 + 108 + 6 = 130.
    return kNearest[pcColour & 15];
}

CellStyle StyleForAttribute(unsigned char attribute, ColourMode mode, bool blinkOff,
                            bool brightPairs) {
    const int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    CellStyle style;
    if (blinkOff) {
        // With blink off, bit 7 makes the background bright where there are pairs for it: 0x9F
        // then has background 9. In the other modes the bit is dropped and the background is 1.
        if (mode == ColourMode::Sixteen && brightPairs) {
            background = (attribute >> 4) & 0x0F;
        }
    } else if (attribute & kBlinkBit) {
        style.attributes |= kStyleBlink;
    }
    switch (mode) {
        case ColourMode::Sixteen:
            // The 1 leaves pair 0 unused in this mode: 0x1F gives 1 + 16 + 15 = 32. Style takes
            // the pair apart again, 31 / 16 = 1 and 31 % 16 = 15, so both must change together.
            style.pair = 1 + background * 16 + foreground;
            break;
        case ColourMode::Eight:
            // Pair 0 is black on black here, like every other pair.
            style.pair = background * 8 + (foreground & 7);
            if (foreground & 8) {
                style.attributes |= kStyleBold;
            }
            break;
        case ColourMode::Monochrome:
            // Dark grey is the one bright colour darker than the normal text: it is what
            // disabled controls use, so it must look weaker, not stronger. Dim alone, not in
            // reverse video: dim in reverse shows as an enabled control in many terminals.
            if (foreground == 8) {
                style.attributes |= kStyleDim;
                break;
            }
            if (foreground & 8) {
                style.attributes |= kStyleBold;
            }
            if (background != 0) {
                style.attributes |= kStyleReverse;
            }
            break;
    }
    return style;
}

std::vector<std::string> EnlargeRequest(int rows, int columns) {
    const std::string paragraphs[] = {
        "Please enlarge the terminal to at least 80 x 25 (it is " + std::to_string(columns) +
            " x " + std::to_string(rows) + " now).",
        "Esc, Ctrl+C or Alt+Q quits.",
    };
    const std::size_t width = static_cast<std::size_t>(std::max(1, columns));
    std::vector<std::string> lines;
    for (const std::string& paragraph : paragraphs) {
        std::string line;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            const std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
            std::string word = paragraph.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            while (line.size() > width) {
                lines.push_back(line.substr(0, width));
                line.erase(0, width);
            }
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    // Lines beyond the last row are dropped, as they would scroll the first ones away. A size of
    // zero or less counts as 1 here and above.
    lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(1, rows))));
    return lines;
}

TerminalStrings TerminalStrings::FromDescription(const TerminalDescription& description) {
    const auto Plain = [&](const char* name) {
        return WithoutPadding(description.StringOrEmpty(name));
    };
    TerminalStrings strings;
    // Kept with its padding: Format strips it after filling in the numbers, and the constructor
    // strips its copy for the comparison.
    strings.cursorAddress = description.StringOrEmpty("cup");
    strings.clearScreen = Plain("clear");
    strings.resetAttributes = Plain("sgr0");
    strings.bold = Plain("bold");
    strings.dim = Plain("dim");
    strings.blink = Plain("blink");
    strings.reverse = Plain("rev");
    strings.setForeground = Plain("setaf");
    strings.setBackground = Plain("setab");
    strings.hideCursor = Plain("civis");
    strings.showCursor = Plain("cnorm");
    strings.setCursorShape = Plain("Ss");
    strings.resetCursorShape = Plain("Se");
    if (LineDrawingSetUsable(description)) {
        strings.startAlternate = Plain("smacs");
        strings.endAlternate = Plain("rmacs");
        strings.alternateCharacters = description.StringOrEmpty("acsc");
    }
    return strings;
}

// A U8 of 1 or more rules the set out even when all three strings are there; without U8 the value
// is 0 and the strings decide.
bool LineDrawingSetUsable(const TerminalDescription& description) {
    return description.String("smacs") && description.String("rmacs") &&
           description.String("acsc") && description.Number("U8").value_or(0) < 1;
}

// ansiCursorAddress_ is worked out from the member, as the parameter has been moved from by then;
// strings_ must therefore be declared before it.
Presenter::Presenter(ColourMode mode, TerminalStrings strings,
                     std::function<void(std::string_view)> write)
    : mode_(mode),
      strings_(std::move(strings)),
      write_(std::move(write)),
      ansiCursorAddress_(WithoutPadding(strings_.cursorAddress) == kAnsiCursorAddress) {}

// No glyph table means UTF-8, and AppendGlyph tests for that. The alternate set counts only when
// there are strings both to enter and to leave it.
void Presenter::SetCodeSet(CodeSet codeSet) {
    if (codeSet == CodeSet::Utf8) {
        eightBitGlyphs_.reset();
        return;
    }
    const bool alternate = !strings_.startAlternate.empty() && !strings_.endAlternate.empty();
    eightBitGlyphs_ = std::make_unique<std::array<EightBitGlyph, 256>>(
        EightBitGlyphs(codeSet, alternate ? strings_.alternateCharacters : ""));
    // The test of alternate must come first: searching for an empty string succeeds at position 0.
    sgr0EndsAlternate_ =
        alternate && strings_.resetAttributes.find(strings_.endAlternate) != std::string::npos;
    // Unknown is neither on nor off, so the next glyph sends its switch.
    alternateOn_.reset();
}

void Presenter::AppendGlyph(std::string& out, unsigned char character) {
    if (!eightBitGlyphs_) {
        AppendUtf8(out, Cp437ToUnicode(character));
        return;
    }
    const EightBitGlyph glyph = (*eightBitGlyphs_)[character];
    if (alternateOn_ != glyph.alternate) {
        out += glyph.alternate ? strings_.startAlternate : strings_.endAlternate;
        alternateOn_ = glyph.alternate;
    }
    out += glyph.byte;
}

// Forgets what the terminal shows, so that the next frame is drawn whole and the cursor's state is
// sent again; -1 matches neither hidden nor shown. The bytes made by Style are kept, since they do
// not depend on what is on the screen.
void Presenter::Invalidate() {
    lastValid_ = false;
    lastCursor_.reset();
    cursorVisibility_ = -1;
    shapeSent_.reset();
    terminalRow_.reset();
    terminalAttribute_.reset();
}

void Presenter::SetTerminalSize(int rowCount, int columnCount) {
    terminalRows_ = rowCount;
    terminalColumns_ = columnCount;
}

void Presenter::MoveTo(std::string& out, int row, int column) {
    if (terminalRow_ == row && terminalColumn_ == column) {
        return;
    }
    if (ansiCursorAddress_) {
        out += "\033[";
        // The terminal counts from 1: row 0, column 0 is sent as 1;1. The other branch passes the
        // numbers 0-based, since adding the 1 is left to the capability's own %i.
        AppendNumber(out, row + 1);
        out += ';';
        AppendNumber(out, column + 1);
        out += 'H';
    } else {
        out += Format(strings_.cursorAddress, row, column);
    }
    terminalRow_ = row;
    terminalColumn_ = column;
}

void Presenter::SetStyle(std::string& out, unsigned char attribute, bool blinkOff) {
    if (terminalAttribute_ == attribute) {
        return;
    }
    // Each attribute's bytes are made once: a frame changes style hundreds of times, and
    // the colour strings go through the evaluator.
    if (styleBlinkOff_ != blinkOff) {
        // With blink switched, bit 7 means something else, so the bytes made so far no longer fit.
        // Present starts a whole frame on that change and forgets terminalAttribute_, so the early
        // return above does not keep an old style.
        styleKnown_.reset();
        styleBytes_.clear();
        styleBlinkOff_ = blinkOff;
    }
    const KnownStyle& next = Style(attribute, blinkOff);
    // From a style with the same bold, dim, blink and reverse, only the colour that
    // changes is sent: the rest of the terminal's drawing state stays as it is.
    if (terminalAttribute_ && styleKnown_[*terminalAttribute_] &&
        styles_[*terminalAttribute_].attributes == next.attributes) {
        const KnownStyle& now = styles_[*terminalAttribute_];
        // The bytes lie as prefix, foreground, background. From 0x1F to 0x1E in sixteen colours
        // only the foreground is sent.
        const std::size_t colours = next.start + next.prefixLength;
        if (now.foreground != next.foreground) {
            out.append(styleBytes_, colours, next.foregroundLength);
        }
        if (now.background != next.background) {
            out.append(styleBytes_, colours + next.foregroundLength,
                       next.length - next.prefixLength - next.foregroundLength);
        }
    } else {
        out.append(styleBytes_, next.start, next.length);
        AfterReset();
    }
    terminalAttribute_ = attribute;
}

const Presenter::KnownStyle& Presenter::Style(unsigned char attribute, bool blinkOff) {
    KnownStyle& known = styles_[attribute];
    if (styleKnown_[attribute]) {
        return known;
    }
    const CellStyle style =
        StyleForAttribute(attribute, mode_, blinkOff, mode_ == ColourMode::Sixteen);
    known.attributes = style.attributes;
    // Stays -1 without colours, so that SetStyle finds no colour difference between two such
    // styles and sends nothing.
    known.foreground = -1;
    known.background = -1;
    if (mode_ == ColourMode::Sixteen) {
        known.foreground = (style.pair - 1) % 16;
        known.background = (style.pair - 1) / 16;
    } else if (mode_ == ColourMode::Eight) {
        known.foreground = style.pair % 8;
        known.background = style.pair / 8;
    }
    // The reset and the flags, then the foreground, then the background.
    std::string& bytes = styleBytes_;
    // An offset rather than a pointer, as the shared string may move when later styles are added.
    known.start = static_cast<std::uint32_t>(bytes.size());
    bytes += strings_.resetAttributes;
    if (style.attributes & kStyleBold) {
        bytes += strings_.bold;
    }
    if (style.attributes & kStyleDim) {
        bytes += strings_.dim;
    }
    if (style.attributes & kStyleBlink) {
        bytes += strings_.blink;
    }
    if (style.attributes & kStyleReverse) {
        bytes += strings_.reverse;
    }
    known.prefixLength = static_cast<std::uint32_t>(bytes.size() - known.start);
    if (known.foreground >= 0) {
        bytes += ColourBytes(strings_.setForeground, true, known.foreground);
        known.foregroundLength =
            static_cast<std::uint32_t>(bytes.size() - known.start - known.prefixLength);
        bytes += ColourBytes(strings_.setBackground, false, known.background);
    } else {
        known.foregroundLength = 0;
    }
    known.length = static_cast<std::uint32_t>(bytes.size() - known.start);
    styleKnown_.set(attribute);
    return known;
}

std::string Presenter::ColourBytes(const std::string& capability, bool foreground,
                                   int pcColour) const {
    // Only the sixteen-colour path has the bright colours 8-15 to remap.
    const ColourValues values =
        mode_ == ColourMode::Sixteen ? values_ : ColourValues::TerminalPalette;
    switch (values) {
        case ColourValues::TerminalPalette:
            break;
        case ColourValues::Vga256:
            return Format(capability, Vga256Colour(pcColour));
        case ColourValues::VgaDirect: {
            const std::uint32_t rgb = VgaColour(pcColour);
            std::string out = foreground ? "\033[38;2;" : "\033[48;2;";
            AppendNumber(out, static_cast<int>(rgb >> 16));
            out += ';';
            AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
            out += ';';
            AppendNumber(out, static_cast<int>(rgb & 0xFF));
            out += 'm';
            return out;
        }
    }
    return Format(capability, AnsiColour(pcColour));
}

// While the request to enlarge hides the screen, a key must not act on what the user cannot see:
// only the keys that the request names get through, all turned into a plain Esc. Scan code 16 is
// Q; Alt+Q may have other shift flags, Esc may not.
std::optional<InputEvent> ReachingHiddenScreen(const InputEvent& event) {
    const auto* key = std::get_if<KeyEvent>(&event);
    if (key == nullptr) {
        return std::nullopt;
    }
    const bool altQ = key->scan == 16 && key->ascii == 0 && (key->shift & kShiftAlt) != 0;
    const bool esc = key->scan == 1 && key->ascii == 27 && key->shift == 0;
    const bool ctrlBreak = key->scan == 70;
    if (altQ || esc || ctrlBreak) {
        return InputEvent{KeyEvent{1, 27, 0}};
    }
    return std::nullopt;
}

void Presenter::ShowEnlargeRequest() {
    std::string out = std::move(pending_);
    pending_.clear();
    out += strings_.resetAttributes + strings_.clearScreen;
    AfterReset();
    // In the alternate set the letters of the request could show as line-drawing characters, so it
    // is left first, also when its state is unknown.
    if (eightBitGlyphs_ && alternateOn_ != false) {
        out += strings_.endAlternate;
        alternateOn_ = false;
    }
    const auto lines = EnlargeRequest(terminalRows_, terminalColumns_);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        if (row > 0) {
            out += Format(strings_.cursorAddress, static_cast<int>(row), 0);
        }
        out += lines[row];
    }
    out += strings_.hideCursor;
    write_(out);
    Invalidate();
    cursorVisibility_ = 0;
}

void Presenter::Present(const TextScreen& screen) {
    if (terminalRows_ < TextScreen::kRows || terminalColumns_ < TextScreen::kColumns) {
        // Drawn again only when the size has changed, not at each call. Bytes in pending_ wait
        // while nothing is drawn.
        if (!tooSmall_ || requestRows_ != terminalRows_ || requestColumns_ != terminalColumns_) {
            ShowEnlargeRequest();
            requestRows_ = terminalRows_;
            requestColumns_ = terminalColumns_;
        }
        tooSmall_ = true;
        return;
    }
    if (tooSmall_) {
        tooSmall_ = false;
        // The request is on the terminal now, so last_ no longer says what it shows.
        Invalidate();
    }
    const bool blinkOff = !screen.BlinkEnabled();
    // Taken before pending_ is emptied: if the frame is longer than this after the cells,
    // something was drawn and the cursor has moved.
    const std::size_t pendingSize = pending_.size();
    if (blinkOff != lastBlinkOff_) {
        lastValid_ = false;
        lastBlinkOff_ = blinkOff;
    }
    std::string& out = frame_;
    out.assign(pending_);
    pending_.clear();
    if (!lastValid_) {
        out.reserve(kWholeFrameBytes);
        // Beyond the 80 x 25 cells a larger terminal keeps whatever it showed before.
        out += strings_.resetAttributes;
        out += strings_.clearScreen;
        AfterReset();
        // Clearing puts the cursor at the top left, so the first cell needs no move.
        terminalRow_ = 0;
        terminalColumn_ = 0;
        terminalAttribute_.reset();
    }
    const auto& cells = screen.Cells();
    for (int row = 0; row < TextScreen::kRows; ++row) {
        const int rowStart = row * TextScreen::kColumns;
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const Cell cell = cells[static_cast<std::size_t>(rowStart + column)];
            if (lastValid_ && cell == last_[static_cast<std::size_t>(rowStart + column)]) {
                continue;
            }
            MoveTo(out, row, column);
            SetStyle(out, cell.attribute, blinkOff);
            AppendGlyph(out, cell.character);
            if (column + 1 < TextScreen::kColumns) {
                // The terminal moves on by itself after a glyph, so MoveTo sends nothing between
                // neighbouring changed cells.
                terminalColumn_ = column + 1;
            } else {
                // Where the cursor waits after the last column differs between terminals.
                terminalRow_.reset();
            }
        }
    }
    const bool changed = out.size() > pendingSize;
    last_ = cells;
    lastValid_ = true;
    const CursorState cursor{screen.CursorVisible(), screen.CursorRow(), screen.CursorColumn(),
                             screen.Shape()};
    // Drawing leaves the cursor after the last changed cell, so it is placed again even if the
    // screen's own cursor has not moved.
    if (changed || cursor != lastCursor_) {
        PlaceCursor(out, screen);
        lastCursor_ = cursor;
    }
    if (!out.empty()) {
        write_(out);
    }
}

void Presenter::PlaceCursor(std::string& out, const TextScreen& screen) {
    // The cursor may rest one row below the screen; the terminal has no cell there.
    const bool visible = screen.CursorVisible() && screen.CursorRow() >= 0 &&
                         screen.CursorRow() < TextScreen::kRows && screen.CursorColumn() >= 0 &&
                         screen.CursorColumn() < TextScreen::kColumns;
    if (visible) {
        MoveTo(out, screen.CursorRow(), screen.CursorColumn());
    }
    const int visibility = visible ? 1 : 0;
    if (visibility != cursorVisibility_) {
        out += visible ? strings_.showCursor : strings_.hideCursor;
        cursorVisibility_ = visibility;
    }
    // A hidden cursor's shape is not sent until it shows. shapeSent_ is set even where the
    // terminal has no shape string, but shapeChanged_ only when there is one to send, as
    // ResetCursorShape relies on that.
    if (visible && shapeSent_ != screen.Shape()) {
        if (!strings_.setCursorShape.empty()) {
            out +=
                Format(strings_.setCursorShape,
                       screen.Shape() == CursorShape::Block ? kBlinkingBlock : kBlinkingUnderline);
            shapeChanged_ = true;
        }
        shapeSent_ = screen.Shape();
    }
}

// The bytes go out ahead of the next frame's own, even if no cell has changed. They must not move
// the cursor or change the style, since the remembered terminal state would not follow.
void Presenter::SendWithNextFrame(std::string bytes) {
    pending_ += bytes;
}

void Presenter::ResetCursorShape() {
    // Not shapeSent_: a resize or a child program's return forgets it, the terminal does not.
    if (shapeChanged_) {
        if (!strings_.resetCursorShape.empty()) {
            write_(strings_.resetCursorShape);
        }
        shapeChanged_ = false;
    }
    shapeSent_.reset();
}

}  // namespace tallimo
