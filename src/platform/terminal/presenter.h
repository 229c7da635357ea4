#pragma once
// Sends the TextScreen to the terminal: only the runs of cells that changed since the last
// frame, each frame as one block of bytes handed to the terminal in one write, every byte
// through the CP437 glyph table, so no data byte can reach the terminal as a control code.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/terminal/code_set.h"
#include "platform/terminal/terminfo.h"
#include "platform/text_screen.h"

namespace tallimo {

enum class ColourMode { Sixteen, Eight, Monochrome };

// What a cell's style asks of the terminal besides its colours.
enum StyleAttribute : unsigned int {
    kStyleBold = 1,
    kStyleDim = 2,
    kStyleBlink = 4,
    kStyleReverse = 8,
};

// How one attribute byte is drawn: StyleAttribute bits and colour pair number (1 + background x 16
// + foreground in sixteen colours, background x 8 + foreground in eight).
struct CellStyle {
    unsigned int attributes = 0;
    int pair = 0;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};
// With blinkOff (a screen with blinking off), bit 7 never blinks but selects backgrounds
// 8-15, shown bright in sixteen colours when the terminal has them (brightPairs) and as
// backgrounds 0-7 otherwise.
CellStyle StyleForAttribute(unsigned char attribute, ColourMode mode, bool blinkOff = false,
                            bool brightPairs = true);

// The terminal's colour number (ANSI order red, green, yellow, blue ...) for a PC colour 0-15
// (PC order blue, green, cyan, red ...).
int AnsiColour(int pcColour);

// How the sixteen colours get their values: the terminal's own palette for colours 0-15
// (a stock xterm's grey is a near-white #e5e5e5), or the VGA palette's values (#aaaaaa
// grey, #aa5500 brown ...) as the nearest of 256 colours or as direct colour.
enum class ColourValues { TerminalPalette, Vga256, VgaDirect };

// The VGA palette's value of a PC colour 0-15, as 0xRRGGBB.
std::uint32_t VgaColour(int pcColour);
// The colour of the 256-colour palette (cube or grey ramp) nearest to it.
int Vga256Colour(int pcColour);

// The lines shown instead of the screen while the terminal, `rows` x `columns`, is too small
// for it: the request with the size it has, and the keys that quit, wrapped to its width.
std::vector<std::string> EnlargeRequest(int rows, int columns);

// A control string without the padding marks ($<5>) of old terminal types: no terminal
// these programs run on needs the delay.
std::string WithoutPadding(std::string_view text);

// Whether an 8-bit code set may draw lines from the terminal's line-drawing set: the
// description has one (smacs, rmacs, acsc) and no UTF-8 flag (U8), which says the terminal
// ignores the shift to it while it takes UTF-8, as the Linux console does. A console left in
// UTF-8 under LANG=C would show the set's letters; plain stand-ins are readable anywhere.
bool LineDrawingSetUsable(const TerminalDescription& description);

// The terminal's control strings that frames are made of (terminfo names in comments).
// Parameterised ones are formatted with FormatCapability.
struct TerminalStrings {
    std::string cursorAddress;        // cup
    std::string clearScreen;          // clear
    std::string resetAttributes;      // sgr0
    std::string bold;                 // bold
    std::string dim;                  // dim (half-bright)
    std::string blink;                // blink
    std::string reverse;              // rev
    std::string setForeground;        // setaf
    std::string setBackground;        // setab
    std::string hideCursor;           // civis
    std::string showCursor;           // cnorm
    std::string setCursorShape;       // Ss (DECSCUSR)
    std::string resetCursorShape;     // Se
    std::string startAlternate;       // smacs: the line-drawing character set
    std::string endAlternate;         // rmacs
    std::string alternateCharacters;  // acsc

    static TerminalStrings FromDescription(const TerminalDescription& description);
};

// While the screen is hidden behind the enlarge request, input would act on what the user
// cannot see: only the way out reaches the program, as Esc (which quits the calendar's
// month and the notice program's first window, and leaves any other window), given by Esc,
// Ctrl+C (Ctrl+Break) and Alt+Q alike. Nothing for any other input.
std::optional<InputEvent> ReachingHiddenScreen(const InputEvent& event);

class Presenter {
  public:
    // `write` gets each frame's bytes, one call per frame.
    Presenter(ColourMode mode, TerminalStrings strings,
              std::function<void(std::string_view)> write);

    void Present(const TextScreen& screen);
    // The next Present clears the terminal and redraws every cell (after a resize or a
    // child program).
    void Invalidate();
    // The code set the glyphs are sent in (before the first frame); UTF-8 unless told.
    void SetCodeSet(CodeSet codeSet);
    // Where the terminal takes 256 colours or direct colour, the sixteen drawn with the VGA
    // palette's values (before the first frame).
    void SetColourValues(ColourValues values) { values_ = values; }
    // Puts the cursor shape back to the terminal's own, if a frame changed it.
    void ResetCursorShape();
    // Bytes (terminal modes) to send at the start of the next frame, which then is sent even
    // when no cell changed.
    void SendWithNextFrame(std::string bytes);
    // The terminal's size, as last learnt; a smaller one than the screen
    // shows the enlarge request instead.
    void SetTerminalSize(int rowCount, int columnCount);
    // Whether the terminal, as last learnt, is too small for the screen, which is then hidden
    // behind the enlarge request.
    bool TerminalTooSmall() const {
        return terminalRows_ < TextScreen::kRows || terminalColumns_ < TextScreen::kColumns;
    }

  private:
    struct CursorState {
        bool visible = false;
        int row = 0;
        int column = 0;
        CursorShape shape = CursorShape::Underline;
        friend bool operator==(const CursorState&, const CursorState&) = default;
    };

    void ShowEnlargeRequest();
    void MoveTo(std::string& out, int row, int column);
    void SetStyle(std::string& out, unsigned char attribute, bool blinkOff);
    void PlaceCursor(std::string& out, const TextScreen& screen);

    std::string ColourBytes(const std::string& capability, bool foreground, int pcColour) const;

    void AppendGlyph(std::string& out, unsigned char character);
    void AfterReset() {
        alternateOn_ = sgr0EndsAlternate_ ? std::optional<bool>(false) : std::nullopt;
    }

    ColourMode mode_;
    ColourValues values_ = ColourValues::TerminalPalette;
    // In an 8-bit code set, how each CP437 byte is sent; and whether the terminal draws from
    // its alternate set now (nothing when unknown, after a reset that may not end it).
    std::unique_ptr<std::array<EightBitGlyph, 256>> eightBitGlyphs_;
    std::optional<bool> alternateOn_;
    bool sgr0EndsAlternate_ = false;
    TerminalStrings strings_;
    std::function<void(std::string_view)> write_;
    bool ansiCursorAddress_ = false;
    // What each attribute shows as and the bytes that set it (at `start` in styleBytes_:
    // the reset and flags, the foreground, the background), made at its first use for the
    // blinking state they were made in.
    struct KnownStyle {
        unsigned int attributes = 0;  // StyleAttribute bits
        int foreground = -1;          // colour numbers; -1 without colours
        int background = -1;
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        std::uint32_t prefixLength = 0;
        std::uint32_t foregroundLength = 0;
    };
    const KnownStyle& Style(unsigned char attribute, bool blinkOff);
    std::string styleBytes_;
    std::array<KnownStyle, 256> styles_{};
    std::bitset<256> styleKnown_;
    bool styleBlinkOff_ = false;
    std::array<Cell, TextScreen::kRows * TextScreen::kColumns> last_{};
    bool lastValid_ = false;
    bool lastBlinkOff_ = false;
    // The terminal's own cursor and drawing attribute, as far as the bytes sent so far set
    // them; nothing when unknown.
    std::optional<int> terminalRow_;
    int terminalColumn_ = 0;
    std::optional<unsigned char> terminalAttribute_;
    int terminalRows_ = TextScreen::kRows;
    int terminalColumns_ = TextScreen::kColumns;
    bool tooSmall_ = false;
    int requestRows_ = 0;  // the size the enlarge request was shown for
    int requestColumns_ = 0;
    int cursorVisibility_ = -1;
    std::optional<CursorShape> shapeSent_;  // forgotten by Invalidate, so sent again
    bool shapeChanged_ = false;  // the terminal's cursor shape is ours until ResetCursorShape
    std::optional<CursorState> lastCursor_;
    std::string pending_;
    std::string frame_;
};

}  // namespace tallimo
