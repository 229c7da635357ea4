/*
 * Replays the bytes a program sends to a terminal and keeps the screen they would produce. Feed
 * splits the stream into escape sequences, control bytes and characters: Csi moves the cursor,
 * clears or switches modes, Sgr changes the pen, and Put stamps the pen's look and a glyph on a
 * cell. Input may be cut anywhere, since an unfinished sequence waits in pending_ for the next
 * Feed. PcCell then translates a cell back to a CP437 byte and a PC attribute, for comparison with
 * what was drawn.
 */
#include "support/terminal_model.h"

#include <cstdlib>
#include <vector>

#include "platform/cp437.h"

namespace tallimo::test {
namespace {

// An empty parameter counts as 0 and the result is never empty: "" gives {0} and "5;" gives {5,
// 0}. Csi relies on this when it reads numbers[0] unchecked.
std::vector<int> Numbers(std::string_view parameters) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= parameters.size()) {
        const auto end = std::min(parameters.find(';', start), parameters.size());
        numbers.push_back(
            end == start ? 0
                         : std::atoi(std::string(parameters.substr(start, end - start)).c_str()));
        start = end + 1;
    }
    return numbers;
}

// PC colour order from the terminal's (0 black, 1 red, 2 green, 3 yellow, 4 blue ...).
int PcColour(int terminalColour) {
    // The two orders swap the red and blue bits; bit 3, the bright flag, is carried over, so
    // bright red 9 becomes 4 + 8 = 12.
    static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPc[terminalColour & 7] + (terminalColour & 8);
}

// The terminal colour number (ANSI order) a 256-colour index or a direct colour shows the
// VGA palette's colour with; -2 for any other colour.
int AnsiOfVga256(int index) {
    // The position in the table is the ANSI colour: index 124 is found at 1 (red) and 203 at 9
    // (bright red). Indices below 16 are already ANSI colours and are returned as they are.
    static constexpr int kIndex[16] = {16,  124, 34, 130, 19, 127, 37, 248,
                                       240, 203, 83, 227, 63, 207, 87, 231};
    for (int ansi = 0; ansi < 16; ++ansi) {
        if (kIndex[ansi] == index) {
            return ansi;
        }
    }
    return index < 16 ? index : -2;
}

int AnsiOfVgaRgb(int red, int green, int blue) {
    static constexpr int kRgb[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                     0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                     0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    // Only an exact match counts: 170, 85, 0 packs to 0xAA5500 and gives 3, while one step off in
    // any channel gives -2.
    const int rgb = red << 16 | green << 8 | blue;
    for (int ansi = 0; ansi < 16; ++ansi) {
        if (kRgb[ansi] == rgb) {
            return ansi;
        }
    }
    return -2;
}

// The line-drawing set as the terminal library's table draws it.
char32_t LineDrawing(char c) {
    switch (c) {
        case '`':
            return U'◆';
        case 'a':
            return U'▒';
        case 'f':
            return U'°';
        case 'g':
            return U'±';
        case 'h':
            return U'░';
        case 'j':
            return U'┘';
        case 'k':
            return U'┐';
        case 'l':
            return U'┌';
        case 'm':
            return U'└';
        case 'n':
            return U'┼';
        case 'q':
            return U'─';
        case 't':
            return U'├';
        case 'u':
            return U'┤';
        case 'v':
            return U'┴';
        case 'w':
            return U'┬';
        case 'x':
            return U'│';
        case 'y':
            return U'≤';
        case 'z':
            return U'≥';
        case '{':
            return U'π';
        case '}':
            return U'£';
        case '~':
            return U'·';
        case '+':
            return U'→';
        case ',':
            return U'←';
        case '-':
            return U'↑';
        case '.':
            return U'↓';
        case '0':
            return U'█';
        default:
            return static_cast<char32_t>(c);
    }
}

}  // namespace

void TerminalModel::Feed(std::string_view input) {
    std::string bytes = std::move(pending_);
    pending_.clear();
    bytes.append(input);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B) {
            // Each break in this loop leaves i at the start of the unfinished sequence, so the
            // whole of it is kept and parsed again once more bytes arrive.
            if (i + 1 >= bytes.size()) {
                break;
            }
            const char kind = bytes[i + 1];
            if (kind == '[') {
                // Everything up to the first byte from 0x40 to 0x7E is parameters: ESC [1;31m
                // reaches Csi as "1;31" and 'm'.
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
                    ++end;
                }
                if (end >= bytes.size()) {
                    break;
                }
                Csi(std::string_view(bytes).substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
            } else if (kind == '(' || kind == ')') {
                // Designates a character set for G0 or G1: '0' selects line drawing, any other
                // letter turns it off. Which of the two applies is decided by shiftedOut_.
                if (i + 2 >= bytes.size()) {
                    break;
                }
                (kind == '(' ? g0LineDrawing_ : g1LineDrawing_) = bytes[i + 2] == '0';
                i += 3;
            } else {
                // Other escapes are taken as two bytes long and have no effect on the model.
                i += 2;
            }
            continue;
        }
        if (c == '\r') {
            column_ = 0;
            ++i;
            continue;
        }
        if (c == 0x0E || c == 0x0F) {
            shiftedOut_ = c == 0x0E;
            ++i;
            continue;
        }
        // The remaining control bytes, line feed among them, are dropped without moving the
        // cursor; only CSI H changes the row.
        if (c < 0x20) {
            ++i;
            continue;
        }
        if (c < 0x80) {
            const bool lineDrawing = shiftedOut_ ? g1LineDrawing_ : g0LineDrawing_;
            Put(lineDrawing ? LineDrawing(static_cast<char>(c)) : c);
            ++i;
            continue;
        }
        // Latin-1 bytes from 0xA0 equal their Unicode code points. Any other high byte outside
        // UTF-8 is counted as stray and draws nothing.
        if (encoding_ != Encoding::Utf8) {
            if (encoding_ == Encoding::Latin1 && c >= 0xA0) {
                Put(c);
            } else {
                ++strayBytes_;
            }
            ++i;
            continue;
        }
        // No well-formed UTF-8 character starts with a byte outside 0xC2 to 0xF4, so a lone
        // continuation byte ends up here.
        if (c < 0xC2 || c > 0xF4) {
            ++strayBytes_;
            ++i;
            continue;
        }
        int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + static_cast<std::size_t>(length) > bytes.size()) {
            break;
        }
        char32_t glyph = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 7;
        // Each further byte adds six bits: E2 94 80 goes from 2 to 0x94 to 0x2500, the horizontal
        // line.
        for (int k = 1; k < length; ++k) {
            glyph = (glyph << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        Put(glyph);
        i += static_cast<std::size_t>(length);
    }
    pending_ = bytes.substr(i);
}

void TerminalModel::Put(char32_t glyph) {
    // Glyphs aimed outside the screen are dropped and the cursor stays where it is.
    if (row_ < 0 || row_ >= TextScreen::kRows || column_ >= TextScreen::kColumns) {
        return;
    }
    const int index = row_ * TextScreen::kColumns + column_;
    ModelCell cell = pen_;
    cell.glyph = glyph;
    cells_[static_cast<std::size_t>(index)] = cell;
    // Recorded even when the cell's content does not change, so written_ tells which cells were
    // sent, not which differ. Clearing the screen adds nothing to it.
    written_.insert(index);
    // There is no wrap: after the last column the cursor stays there, and a further glyph
    // overwrites that cell.
    if (column_ < TextScreen::kColumns - 1) {
        ++column_;
    }
}

void TerminalModel::Csi(std::string_view parameters, char final) {
    const bool isPrivate = !parameters.empty() && parameters.front() == '?';
    if (isPrivate) {
        parameters.remove_prefix(1);
    }
    const std::vector<int> numbers = Numbers(parameters);
    switch (final) {
        case 'H':
            // Positions arrive counted from 1, and a missing or zero one means 1: ESC [5;10H gives
            // row 4, column 9, and ESC [H the top left corner.
            row_ = std::max(1, numbers[0]) - 1;
            column_ = std::max(1, numbers.size() > 1 ? numbers[1] : 1) - 1;
            break;
        case 'J':
            // Only the full clear is modelled. The blanks take the pen's background, so the colour
            // set before the clear matters; the cursor does not move.
            if (numbers[0] == 2) {
                ModelCell blank;
                blank.background = pen_.background;
                cells_.fill(blank);
            }
            break;
        case 'm':
            Sgr(parameters);
            break;
        case 'h':
        case 'l':
            if (isPrivate && numbers[0] == 25) {
                cursorVisible_ = final == 'h';
            }
            break;
        case 'q':
            // The style sequence has a space before the q, which stays in the parameters; atoi
            // stops at it, so "2 " reads as 2.
            cursorStyle_ = numbers[0];
            break;
        default:
            break;
    }
}

void TerminalModel::Sgr(std::string_view parameters) {
    const std::vector<int> numbers = Numbers(parameters);
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const int n = numbers[k];
        if (n == 0) {
            // ESC [m also lands here, because its empty parameter list reads as 0.
            pen_ = ModelCell{};
        } else if (n == 1) {
            pen_.bold = true;
        } else if (n == 5) {
            pen_.blink = true;
        } else if (n == 7) {
            pen_.reverse = true;
        } else if (n >= 30 && n <= 37) {
            pen_.foreground = n - 30;
        } else if (n >= 40 && n <= 47) {
            pen_.background = n - 40;
        } else if (n >= 90 && n <= 97) {
            pen_.foreground = n - 90 + 8;
        } else if (n >= 100 && n <= 107) {
            pen_.background = n - 100 + 8;
        } else if ((n == 38 || n == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
            (n == 38 ? pen_.foreground : pen_.background) = AnsiOfVga256(numbers[k + 2]);
            // Steps over the 5 and the index; read as codes of their own, the 5 would turn on
            // blink.
            k += 2;
        } else if ((n == 38 || n == 48) && k + 4 < numbers.size() && numbers[k + 1] == 2) {
            (n == 38 ? pen_.foreground : pen_.background) =
                AnsiOfVgaRgb(numbers[k + 2], numbers[k + 3], numbers[k + 4]);
            // Steps over the 2 and the three channels: in 48;2;170;85;0 the final 0 would
            // otherwise reset the pen just set.
            k += 4;
        } else if (n == 39) {
            pen_.foreground = -1;
        } else if (n == 49) {
            pen_.background = -1;
        }
    }
}

// Returns the character and the attribute. A character of -1 means CP437 lacks the glyph; an
// attribute of -2 means a colour outside the VGA palette, and -1 a colour left at the terminal's
// default. Bold and reverse are not reflected in the result.
std::pair<int, int> TerminalModel::PcCell(int row, int column) const {
    const ModelCell& cell = At(row, column);
    const auto byte = UnicodeToCp437(cell.glyph);
    // Byte 0 shows as a blank too; the blank is the byte the screens use.
    const int character = cell.glyph == U' ' ? ' ' : byte ? *byte : -1;
    if (cell.foreground == -2 || cell.background == -2) {
        return {character, -2};
    }
    if (cell.foreground < 0 || cell.background < 0) {
        return {character, -1};
    }
    // A bright background is bit 7, as on a screen with blinking off.
    const int attribute = PcColour(cell.background) * 16 + PcColour(cell.foreground);
    // Background 4 and foreground 11 become PC colours 1 and 14, giving 0x1E, or 0x9E with blink.
    // Blink shares bit 7 with a bright background, so the two look the same here.
    return {character, (cell.blink ? 0x80 : 0) | attribute};
}

}  // namespace tallimo::test
