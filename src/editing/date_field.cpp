/*
 * Reads a date typed by the user and runs the one-line field that asks for it. The typed text is
 * tried as an ISO date first, then split into words and matched against month and weekday names in
 * the chosen format; both ways end in the same range check. The field loops over draw, edit and
 * parse until a date is accepted or the user cancels, showing the parser's or the caller's reason
 * after each refusal. The text being edited lives outside that loop, so a refusal does not lose
 * it.
 */
#include "editing/date_field.h"

#include <vector>

#include "calendar/screen/screen.h"
#include "common/due_texts.h"

namespace tallimo::editing {
namespace {

using calendar::ScreenContext;

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;
constexpr int kRow = 25;
constexpr int kWindowWidth = 20;
constexpr CivilDate kExampleDate{2027, 3, 5};
constexpr const char* kCancelText = "<Esc=Cancel>";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    // An empty part is no number, so "2027--5" is not taken for an ISO date with a missing month.
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

// Digits as a number; a run too long for any year reads as one past the last.
int NumberOf(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        // Stopping here keeps the int from overflowing on a long run of digits. "20275" passes the
        // limit at its fifth digit and comes back as 10000, which CheckedDate refuses.
        if (value > kLastYear) {
            return kLastYear + 1;
        }
    }
    return value;
}

// Only the ASCII letters are folded, whatever the locale; other bytes must match exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The name as the format writes it: whole in the long form, its first three letters in
// the short one, where a full stop may follow.
bool NameMatches(std::string_view word, const std::string& name, DateFormat format) {
    // In the short form "Mar" and "mar." both match March, but "March" does not, since the lengths
    // differ. In the long form only the whole name matches, without a full stop.
    if (format == DateFormat::Short) {
        if (word.ends_with('.')) {
            word.remove_suffix(1);
        }
        return SameLetters(word, std::string_view(name).substr(0, 3));
    }
    return SameLetters(word, name);
}

int WeekdayOf(const CivilDate& date) {
    return WeekdayOfJulianDayNumber(JulianDayNumber(date.year, date.month, date.day));
}

Failure NotADate(DateFormat format) {
    return Failure{"Not a date: type it as " + DateText(kExampleDate, format) + " or 2027-03-05"};
}

// The order of the checks matters: the month must be known to be 1 to 12 before its days are
// counted or its name is fetched. April 31, 2027 passes the first two and fails with "April 2027
// has 30 days".
Result<CivilDate> CheckedDate(int year, int month, int day) {
    if (year < kFirstYear || year > kLastYear) {
        return Failure{"The calendar holds the years 1 to 9999 only"};
    }
    if (month < 1 || month > 12) {
        return Failure{"There is no month " + std::to_string(month)};
    }
    const int days = DaysInMonth(year, Month{month});
    if (day < 1 || day > days) {
        return Failure{MonthName(month) + " " + std::to_string(year) + " has " +
                       std::to_string(days) + " days"};
    }
    return CivilDate{year, month, day};
}

// 2027-03-05, the month and day also in one digit.
std::optional<Result<CivilDate>> IsoDate(std::string_view text) {
    // Nothing is returned when the text does not have the ISO shape, and the caller then tries the
    // worded form. A failure inside the result means the shape was right but the date does not
    // exist, and that reason is final.
    const std::size_t first = text.find('-');
    const std::size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view year = text.substr(0, first);
    const std::string_view month = text.substr(first + 1, second - first - 1);
    const std::string_view day = text.substr(second + 1);
    // A further hyphen ends up in the day part and fails the digit test. The year needs four
    // digits at least, so 27-3-5 is not read as the year 27; that year is typed 0027.
    if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day) || month.size() > 2 ||
        day.size() > 2 || year.size() < 4) {
        return std::nullopt;
    }
    return CheckedDate(NumberOf(year), NumberOf(month), NumberOf(day));
}

// Splits at blanks and commas, runs of them counting as one, so "March 5,2027" and "March  5,
// 2027" both give three words. The words are views into `text`, which must outlive them.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == ',') {
            ++at;
            continue;
        }
        const std::size_t end = text.find_first_of(" ,", at);
        const std::size_t length = (end == std::string_view::npos ? text.size() : end) - at;
        words.push_back(text.substr(at, length));
        at += length;
    }
    return words;
}

}  // namespace

DateFormat DateFormatOf(const OptionSettings& settings) {
    return settings.OptShortFormat != 0 ? DateFormat::Short : DateFormat::Long;
}

DateFormat DateFormatIn(const std::string& dataDirectory) {
    const Result<OptionsFile> options = LoadOptions(dataDirectory);
    return options ? DateFormatOf(options->settings) : DateFormat::Long;
}

std::string DateText(const CivilDate& date, DateFormat format) {
    std::string month = MonthName(date.month);
    if (format == DateFormat::Short) {
        month = month.substr(0, 3) + ".";
    }
    // Four digits, as the field reads a year back: 56 is written 0056.
    std::string year = std::to_string(date.year);
    // The count is worked out first because the size is unsigned and would wrap for a year longer
    // than four digits. For 56 it is 4 - 2 = 2 zeros.
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return month + " " + std::to_string(date.day) + ", " + year;
}

Result<CivilDate> ParseTypedDate(std::string_view text, DateFormat format) {
    // ISO is tried first in either format. A text such as 2027-13-01 ends here with "There is no
    // month 13" instead of the general hint. The trimmed copy is gone after this line, but the
    // result holds no view of it.
    if (std::optional<Result<CivilDate>> iso = IsoDate(TrimBlanks(std::string(text)))) {
        return std::move(*iso);
    }
    std::vector<std::string_view> words = Words(text);
    std::optional<int> weekday;
    // Only a fourth word makes the first one a weekday. It is matched in the same format as the
    // month, then removed so that month, day and year stand at 0, 1 and 2 either way.
    if (words.size() == 4) {
        for (int candidate = 1; candidate <= 7 && !weekday; ++candidate) {
            if (NameMatches(words[0], WeekdayName(candidate), format)) {
                weekday = candidate;
            }
        }
        if (!weekday) {
            return NotADate(format);
        }
        words.erase(words.begin());
    }
    if (words.size() != 3 || !AllDigits(words[1]) || words[1].size() > 2 || !AllDigits(words[2]) ||
        words[2].size() < 4) {
        return NotADate(format);
    }
    int month = 0;
    for (int candidate = 1; candidate <= 12 && month == 0; ++candidate) {
        if (NameMatches(words[0], MonthName(candidate), format)) {
            month = candidate;
        }
    }
    if (month == 0) {
        return NotADate(format);
    }
    Result<CivilDate> date = CheckedDate(NumberOf(words[2]), month, NumberOf(words[1]));
    // Checked last, since only a real date has a weekday. "Monday, March 5, 2027" is refused with
    // "March 5, 2027 is a Friday".
    if (date && weekday && WeekdayOf(*date) != *weekday) {
        return Failure{DateText(*date, format) + " is a " + WeekdayName(WeekdayOf(*date))};
    }
    return date;
}

namespace {

void PrintAt(ScreenContext& ctx, int row, int column, std::string_view text, int foreground,
             int background) {
    calendar::SetColour(ctx, foreground, background);
    calendar::Locate(ctx, row, column);
    calendar::Print(ctx, text);
}

// One use of the field, from drawing to answer. It holds references to the screen context and the
// editor state, so both must outlive it.
class DateField {
  public:
    DateField(ScreenContext& ctx, FieldEditorState& fieldEditor, std::string_view prompt,
              DateFormat format)
        : ctx_(ctx), fieldEditor_(fieldEditor), format_(format), labels_{std::string(prompt)} {
        FieldLayout layout;
        layout.row = kRow;
        layout.col = 1;
        layout.Lgth = kWindowWidth;
        layout.VARTYP = 0;  // commas too: "March 5, 2027"
        layout.editFg = 0;
        layout.editBg = 3;
        layout.doneFg = 14;
        layout.doneBg = 3;
        layout.ActualLength = 41;
        layout_ = {layout};
        // After the input window and its end marker.
        hintColumn_ = 1 + static_cast<int>(prompt.size()) + kWindowWidth + 1;
    }

    std::optional<CivilDate> Run(const std::function<std::string(const CivilDate&)>& refusal) {
        // Declared before the loop so that the typed text is still there when the field returns
        // after a refusal.
        std::vector<std::string> values{std::string()};
        for (;;) {
            DrawLine();
            std::int16_t moveCode = 0;
            std::int16_t exitCode = 0;
            bool changed = false;
            calendar::ShowPointer(ctx_);
            NEWKEY(fieldEditor_, layout_, labels_, values, 1, moveCode, exitCode, changed, ctx_);
            calendar::HidePointer(ctx_);
            if (exitCode == exit_code::kEsc || exitCode == exit_code::kRightButton) {
                break;
            }
            if (exitCode == exit_code::kLeftButton) {
                // After a click `ascii` holds the row and `scan` the column. The cancel text is 12
                // characters wide, so columns 68 to 79 cancel; a click elsewhere goes back to
                // editing.
                if (ctx_.ascii == kRow && ctx_.scan >= CancelColumn() &&
                    ctx_.scan <
                        CancelColumn() + static_cast<int>(std::string_view(kCancelText).size())) {
                    break;
                }
                continue;
            }
            if (exitCode != exit_code::kMove || ctx_.ascii != 13) {
                continue;  // only Enter takes the text
            }
            Result<CivilDate> date = ParseTypedDate(values[0], format_);
            // The caller's check is asked only about a real date, and only if one was given. An
            // empty reason means accepted; an empty text has already failed in the parser and is
            // refused like any other.
            std::string reason = date ? (refusal ? refusal(*date) : std::string()) : date.Error();
            if (reason.empty()) {
                ctx_.platform->Screen().SetCursorVisible(false);
                return *date;
            }
            Refuse(reason);
        }
        ctx_.platform->Screen().SetCursorVisible(false);
        return std::nullopt;
    }

  private:
    int CancelColumn() const { return 80 - static_cast<int>(std::string_view(kCancelText).size()); }

    // Repaints the whole row on each turn of the loop, which also wipes the refusal that may stand
    // there.
    void DrawLine() {
        PrintAt(ctx_, kRow, 1, std::string(80, ' '), 15, 9);
        PrintAt(ctx_, kRow, hintColumn_ + 1, DateText(kExampleDate, format_) + " or 2027-03-05", 15,
                9);
        PrintAt(ctx_, kRow, CancelColumn(), kCancelText, 15, 9);
    }

    // The reason with <Ok>, in the colours of the panel's refusals, until a key or click.
    void Refuse(const std::string& reason) {
        // Waits for the button first, so that a press still held down is not taken as the answer
        // to the message.
        calendar::WaitButtonRelease(ctx_);
        ctx_.platform->Screen().SetCursorVisible(false);
        std::string line = "  " + reason + ". ";
        PrintAt(ctx_, kRow, 1, std::string(80, ' '), 14, 4);
        // Cut to 72 characters so that the 7 of " <Ok>  " still fit on the 80-column row, however
        // long the reason is.
        PrintAt(ctx_, kRow, 1, line.substr(0, 72), 14, 4);
        calendar::SetColour(ctx_, 15, 4);
        calendar::Print(ctx_, " <Ok>  ");
        calendar::Beep(ctx_);
        calendar::ShowPointer(ctx_);
        std::string keyString;
        WaitForKey(ctx_, keyString);
    }

    ScreenContext& ctx_;
    FieldEditorState& fieldEditor_;
    DateFormat format_;
    std::vector<FieldLayout> layout_;
    std::vector<std::string> labels_;
    int hintColumn_ = 0;
};

}  // namespace

std::optional<CivilDate> AskForDate(ScreenContext& ctx, FieldEditorState& fieldEditor,
                                    std::string_view prompt, DateFormat format,
                                    const std::function<std::string(const CivilDate&)>& refusal) {
    return DateField(ctx, fieldEditor, prompt, format).Run(refusal);
}

}  // namespace tallimo::editing
