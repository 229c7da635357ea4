#pragma once
// The frame character sets of the calendar's boxes and windows, shared by DrawBox and
// FrameWindow.

namespace tallimo::calendar {

struct FrameCharacters {
    unsigned char topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal;
};

// 1 single line, 2 double line, 3 and 4 the same with a joint at the bottom corners, 5
// blanks, 6 or more that character everywhere; anything below 1 is the single line.
constexpr FrameCharacters FrameCharactersFor(int lineType) {
    switch (lineType) {
        case 2:
            return {201, 187, 200, 188, 186, 205};
        case 3:
            return {218, 191, 193, 193, 179, 196};
        case 4:
            return {201, 187, 202, 202, 186, 205};
        case 5:
            return {' ', ' ', ' ', ' ', ' ', ' '};
        default:
            if (lineType >= 6) {
                const auto c = static_cast<unsigned char>(lineType);
                return {c, c, c, c, c, c};
            }
            return {218, 191, 192, 217, 179, 196};
    }
}

}  // namespace tallimo::calendar
