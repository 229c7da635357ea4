/*
 * Turns held records and clock values into the strings and box sizes the events window shows,
 * touching no control itself. Widths and indents are counted in bytes, one byte to a cell.
 * NumberText brings its own leading blank, and the joins here rely on it for the gap before a
 * number.
 */
#include "notice/event_texts.h"

#include <charconv>

#include "common/dates.h"
#include "common/number_text.h"
#include "forms/text_layout.h"

namespace tallimo::notice {
namespace {

constexpr int kInteriorWidth = 78;

const std::string kVertical = "\xB3";          // │
const std::string kHorizontal = "\xC4";        // ─
const std::string kCross = "\xC5";             // ┼
const std::string kDoubleHorizontal = "\xCD";  // ═
const std::string kDoubleUp = "\xCF";          // ╧

std::string Repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

std::string Blanks(int count) {
    return std::string(static_cast<std::size_t>(std::max(0, count)), ' ');
}

// The joints fall under the column bars: 3, 38, 11 and 13 cells with three joints make 68. A
// changed column needs the same change in the header and rows of EventListText.
std::string Rule(const std::string& line, const std::string& joint) {
    return Repeat(line, 3) + joint + Repeat(line, 38) + joint + Repeat(line, 11) + joint +
           Repeat(line, 13);
}

// NumberText(5) is " 5", padded here to three cells; 12 gives " 12", which already fills them.
std::string RowNumberText(int row) {
    std::string n = NumberText(row);
    if (n.size() == 2) {
        n = " " + n;
    }
    return n;
}

std::string DueText(int daysUntil) {
    if (daysUntil == 0) {
        return " Today";
    }
    return NumberText(daysUntil) + (daysUntil == 1 ? " Day" : " Days");
}

std::int32_t SerialOr(const std::string& dateText) {
    return SerialOfDateText(dateText).value_or(0);
}

}  // namespace

// from_chars takes no leading blank, so the text is trimmed first. The number has to reach the end
// of the text: " 34705" gives 34705, while "12a", a blank text and a value too large for 32 bits
// give nothing.
std::optional<std::int32_t> SerialOfDateText(const std::string& dateText) {
    const std::string trimmed = TrimBlanks(dateText);
    std::int32_t serial = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, serial);
    if (trimmed.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return serial;
}

std::string ListDateText(std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    return WeekdayName(WeekdayOfSerial(serial)).substr(0, 3) + ", " +
           MonthName(date.month).substr(0, 3) + NumberText(date.day);
}

std::string LongDateLine(const LocalDateTime& now) {
    return LongDateText({now.year, now.month, now.day});
}

std::string ShortDateLine(const LocalDateTime& now) {
    return ShortDateText({now.year, now.month, now.day});
}

std::string TimeText(const LocalDateTime& now) {
    return TimeOfDayText(now.hour, now.minute);
}

// A 24-character date gives left (89 - 24) / 2 - 2 = 30 and width 28.
BoxText DateLineBox(const std::string& dateText) {
    const int length = static_cast<int>(dateText.size());
    return BoxText{(89 - length) / 2 - 2, length + 4, " " + dateText};
}

// A 10-character title gives w 14, left 31 and width 16. At 72 characters the box just fills the
// interior, with left 0 and width 78; at 73 left becomes -1 and the full-width branch takes over.
BoxText TitleBox(const std::string& title, LetterCase letterCase) {
    const std::string trimmed = TrimBlanks(title);
    const int w = static_cast<int>(trimmed.size()) + 4;
    BoxText box{(80 - w) / 2 - 2, w + 2, ApplyLetterCase("  " + trimmed, letterCase)};
    if (box.left < 0 || box.left + box.width > kInteriorWidth) {
        box.left = 0;
        box.width = kInteriorWidth;
        const int textWidth = box.width - 2;
        if (forms::LayoutLines(box.text, textWidth, true).size() > 2) {
            const auto cut = static_cast<std::size_t>(textWidth);
            box.text = box.text.substr(0, cut) + kLineBreak + box.text.substr(cut);
        }
        box.height = forms::LayoutLines(box.text, textWidth, true).size() > 1 ? 4 : 3;
    }
    return box;
}

// The width ignores trailing blanks though the text keeps them: an 8-character type gives 18, a
// blank one 10. ShowSingleEvent uses the width and text but not the left of 0.
BoxText TypeBox(const std::string& eventType) {
    const std::size_t last = eventType.find_last_not_of(' ');
    const int length = last == std::string::npos ? 0 : static_cast<int>(last + 1);
    return BoxText{0, length + 10, " Type: " + eventType};
}

std::string CountText(int current, int total) {
    return " Event:" + NumberText(current) + " of" + NumberText(total);
}

std::string EventBoxText(int daysUntil, std::int32_t serial, std::string_view title) {
    const std::string breaks(4, kLineBreak);
    const std::optional<TitleTime> time = TimeOfTitle(title);
    if (daysUntil == 0) {
        return breaks + Blanks(24) + DueSentence(0, serial, time);
    }
    const std::string m = DueSentence(daysUntil, serial, time);
    // A 40-character sentence is indented by 10; one of 84 or more makes the count negative, which
    // Blanks turns into no indent.
    return breaks + Blanks((80 - static_cast<int>(m.size())) / 4) + m + kLineBreak;
}

std::string EventListText(const std::vector<HeldEvent>& records, LetterCase letterCase) {
    std::string text = "  #" + kVertical + " Events" + Blanks(31) + kVertical + " Due In" +
                       Blanks(4) + kVertical + " Event Date" + kLineBreak;
    text += Rule(kHorizontal, kCross);
    int row = 0;
    for (const HeldEvent& record : records) {
        ++row;
        // Cut, then padded, so each title takes 37 cells and the bars line up.
        std::string title = record.title.substr(0, 37);
        title.resize(37, ' ');
        const std::string due = DueText(record.daysUntil);
        text += RowNumberText(row) + kVertical + " " + title + kVertical + " " + due +
                Blanks(10 - static_cast<int>(due.size())) + kVertical + " " +
                ListDateText(SerialOr(record.dateText)) + kLineBreak;
    }
    text = ApplyLetterCase(text, letterCase);
    text += Rule(kDoubleHorizontal, kDoubleUp) + kLineBreak;
    return text;
}

}  // namespace tallimo::notice
