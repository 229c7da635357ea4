#pragma once
// A small model of an xterm-like terminal for checking what the presenter sends: it applies
// cursor addressing, clearing, SGR colours and attributes, cursor visibility and UTF-8 text
// to an 80 x 25 grid, and records which cells each batch of bytes wrote. Sequences it does
// not know are skipped.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text_screen.h"

namespace tallimo::test {

// The control strings of xterm-256color, the terminal type the model understands.
struct XtermControls {
    static constexpr const char* kCursorAddress = "\033[%i%p1%d;%p2%dH";
    static constexpr const char* kClear = "\033[H\033[2J";
    static constexpr const char* kReset = "\033(B\033[m";
    static constexpr const char* kSetForeground =
        "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    static constexpr const char* kSetBackground =
        "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
};

class TerminalModel {
  public:
    struct ModelCell {
        char32_t glyph = U' ';
        int foreground = -1;  // terminal colour number; -1 for the terminal's own, -2 other
        int background = -1;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
    };

    // What the terminal takes bytes 0x80-0xFF as: UTF-8, Latin-1 (0xA0-0xFF a character each,
    // 0x80-0x9F control codes) or ASCII alone (every one of them a fault).
    enum class Encoding { Utf8, Latin1, Ascii };
    void SetEncoding(Encoding encoding) { encoding_ = encoding; }
    // Bytes the terminal would have taken as control codes or could not show: 0x80-0x9F in
    // Latin-1, any byte above 0x7F in ASCII, a broken UTF-8 sequence.
    int StrayBytes() const { return strayBytes_; }

    void Feed(std::string_view bytes);

    const ModelCell& At(int row, int column) const {
        return cells_[static_cast<std::size_t>(row * TextScreen::kColumns + column)];
    }
    // The CP437 byte and PC attribute (background x 16 + foreground, bit 7 blink) a cell
    // shows in sixteen colours (or in the VGA palette's values as 256 or direct colours);
    // attribute -1 when its colours are the terminal's own, -2 for any other colour.
    std::pair<int, int> PcCell(int row, int column) const;

    // Cells written since the last ClearWritten, as row x 80 + column.
    const std::set<int>& Written() const { return written_; }
    void ClearWritten() { written_.clear(); }

    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_; }
    bool CursorVisible() const { return cursorVisible_; }
    int CursorStyle() const { return cursorStyle_; }  // the last DECSCUSR number, 0 if none

  private:
    void Csi(std::string_view parameters, char final);
    void Sgr(std::string_view parameters);
    void Put(char32_t glyph);

    std::array<ModelCell, TextScreen::kRows * TextScreen::kColumns> cells_{};
    ModelCell pen_;
    int row_ = 0;
    int column_ = 0;
    bool cursorVisible_ = true;
    int cursorStyle_ = 0;
    std::set<int> written_;
    std::string pending_;  // an escape sequence or UTF-8 character cut by the end of a batch
    Encoding encoding_ = Encoding::Utf8;
    int strayBytes_ = 0;
    // The VT100's character sets: G0 and G1 each ASCII or line drawing, G1 in use after SO.
    bool g0LineDrawing_ = false;
    bool g1LineDrawing_ = false;
    bool shiftedOut_ = false;
};

}  // namespace tallimo::test
