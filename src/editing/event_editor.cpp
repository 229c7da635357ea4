#include "editing/event_editor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "calendar/screen/screen.h"
#include "core/event_reader.h"
#include "editing/date_field.h"
#include "editing/day_events.h"
#include "editing/event_editor_layout.h"
#include "editing/list_picker.h"
#include "editing/panel_changes.h"
#include "platform/message_text.h"
#include "platform/program_exit.h"

namespace tallimo::editing {
namespace {

using calendar::ScreenContext;

constexpr int kKeyLineRow = 25;

// The texts the editor shows on the key line (row 25).
constexpr const char* kSaveQuestion = "   Do you wish to save changes?  <Yes> <No>   ";
constexpr const char* kPlaceCursorRefusal =
    "  Please place the cursor on the event you wish to delete. ";
constexpr const char* kSaveFirstRefusal = "  Events must be saved first, before they are deleted ";
// F6 on a row without an event, or on one typed and not yet saved.
constexpr const char* kPlaceCursorToMove =
    "  Please place the cursor on the event you wish to move. ";
constexpr const char* kSaveFirstToMove = "  Events must be saved first, before they are moved ";
// F8 on a row whose event happens once: there is no other date to keep.
constexpr const char* kOneTimeRefusal = "  A one-time event has no other dates: F4 deletes it. ";
// Told instead of saving a row whose Notify field holds no notify word.
constexpr const char* kNotifyWordRefusal =
    "  Notify takes Once, Yearly, Monthly or Weekly (F2 lists them). ";
// Told instead of overwriting an event file that another calendar changed meanwhile.
constexpr const char* kFileChangedNotice =
    "  Events were changed elsewhere and are read again; check, then save. ";
// Told after that when a row typed here changed an event that is gone or changed elsewhere:
// the change is not applied to any other event.
constexpr const char* kChangeDroppedNotice =
    "  An event changed here was changed or deleted elsewhere: not saved. ";
// Under the reason a save or delete failed.
constexpr const char* kRowsKeptText =
    "Nothing was changed; your rows stay here. Mend the cause, then try again.";
// The value does not fit a signed char, hence the cast.
constexpr char kDesktopPattern = static_cast<char>(177);

// Rows and columns count from 1.
void PrintAt(ScreenContext& ctx, int row, int column, std::string_view text, int foreground,
             int background) {
    calendar::SetColour(ctx, foreground, background);
    calendar::Locate(ctx, row, column);
    calendar::Print(ctx, text);
}

// Plain ASCII ranges, independent of the locale; the int parameter lets any key value be tested.
bool IsLetterOrDigit(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// These are the type and notify columns, the same two for which List has a list to offer.
bool IsListField(int field) {
    const int column = FieldColumn(field);
    return column == 2 || column == 4;
}

// The length must not be negative, as the cast would turn it into a huge count.
std::string Line(char character, int length) {
    return std::string(static_cast<std::size_t>(length), character);
}

constexpr std::size_t kRows = 4;
// Text starts at column 3, so 76 characters end at column 78, inside the box drawn from column 1
// to 80.
constexpr std::size_t kFailureWidth = 76;

// Words over lines of at most `width` characters, a word longer than a line cut at its
// width; at most `maxLines` lines, the last one cut.
std::vector<std::string> WrapText(std::string_view text, std::size_t width, std::size_t maxLines) {
    // Text left over after maxLines lines is dropped.
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < maxLines) {
        std::size_t length = std::min(width, text.size());
        if (length < text.size()) {
            // One character more than the width is searched, so a word that just fits is not
            // pushed down: at width 5, "hello world" has its blank at index 5 and gives "hello". A
            // blank at index 0 is passed over, since breaking there would give an empty line.
            const std::size_t blank = text.substr(0, width + 1).find_last_of(' ');
            if (blank != std::string_view::npos && blank > 0) {
                length = blank;
            }
        }
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
        // The blanks at a break belong to neither line.
        while (text.starts_with(' ')) {
            text.remove_prefix(1);
        }
    }
    return lines;
}
using RowTexts = std::array<std::string, 4>;  // title, type, notice days, notify word

// What happens after an action: the editor goes on with a field, or it is left.
enum class Next { Continue, Leave };

class Editor {
  public:
    // The context, panel and field editor are held by reference and must outlive the editor.
    Editor(ScreenContext& ctx, EventPanelState& panel, FieldEditorState& fieldEditor,
           EventEditorFiles files)
        : ctx_(ctx), panel_(panel), fieldEditor_(fieldEditor), files_(std::move(files)) {}

    void Run(const std::string& lastKey) {
        calendar::DrawMenu(ctx_, false);
        DrawPanel(ctx_, panel_, EditingColours());
        DrawKeyLine(ctx_);
        RememberRowsAsRead();
        field_ = StartingField(lastKey);
        ShowHint();
        panel_.eventsChanged = false;

        for (;;) {
            std::int16_t moveCode = 0;
            std::int16_t exitCode = 0;
            calendar::ShowPointer(ctx_);
            NEWKEY(fieldEditor_, EventFieldLayout(), EventFieldLabels(), panel_.values, field_,
                   moveCode, exitCode, panel_.eventsChanged, ctx_);
            calendar::HidePointer(ctx_);
            panel_.exitCode = exitCode;
            if (exitCode == exit_code::kMove && FieldColumn(field_) == 4) {
                TellOfReplacedRule(FieldRow(field_));
            }
            if (Act(exitCode, moveCode) == Next::Leave) {
                return;
            }
        }
    }

  private:
    // Picks the first field. A letter or digit that opened the editor becomes the start of the
    // first empty title; with all four titles filled it is dropped and the cursor goes to field 1.
    // The buttons are tested first because during a click ascii and scan hold the pointer's row
    // and column.
    int StartingField(const std::string& lastKey) {
        if (ctx_.leftButton == 0 && ctx_.rightButton == 0 && IsLetterOrDigit(ctx_.ascii)) {
            for (int row = 1; row <= 4; ++row) {
                // For row 2 this is values[4], which is field 5 as returned below.
                std::string& title = panel_.values[static_cast<std::size_t>(4 * row - 4)];
                if (title.empty()) {
                    title = lastKey;
                    return 4 * row - 3;
                }
            }
            return 1;
        }
        if (ctx_.leftButton != 0) {
            const int clicked = PanelFieldAt(ctx_.ascii, ctx_.scan);
            if (clicked != 0) {
                return clicked;
            }
        }
        return 1;
    }

    Next Act(std::int16_t exitCode, std::int16_t moveCode) {
        switch (exitCode) {
            case exit_code::kMove:
                Move(moveCode);
                return Next::Continue;
            case exit_code::kEsc:
            case exit_code::kRightButton:
                return AskToSave();
            case exit_code::kF10:
                return Save();
            case exit_code::kF1:
                Help();
                return Next::Continue;
            case exit_code::kF4:
                return Delete();
            case exit_code::kF6:
                return Move();
            case exit_code::kF8:
                return SkipDate();
            case exit_code::kF2:
                List();
                return Next::Continue;
            case exit_code::kPageDown:
            case exit_code::kPageUp:
                // The month view moves the selection; the key line is no use to it.
                ClearKeyLine(ctx_);
                return Next::Leave;
            case exit_code::kLeftButton:
                return Click(ctx_.ascii, ctx_.scan);
            default:
                return Next::Continue;
        }
    }

    // Moves through the grid, wrapping at its edges.
    void Move(std::int16_t moveCode) {
        switch (moveCode) {
            case move::kRowDown:
                // Down from field 14 gives 18, which wraps to 2: the same column in the first row.
                field_ += 4;
                if (field_ > kPanelFields) {
                    field_ -= kPanelFields;
                }
                break;
            case move::kRowUp:
                // Up from field 3 gives -1, which wraps to 15, again in the same column.
                field_ -= 4;
                if (field_ < 1) {
                    field_ += kPanelFields;
                }
                break;
            case move::kNextField:
                field_ = field_ == kPanelFields ? 1 : field_ + 1;
                break;
            case move::kPreviousField:
                field_ = field_ == 1 ? kPanelFields : field_ - 1;
                break;
            default:
                break;
        }
        // The new field may be in a column with or without a list, which changes the hint's
        // brightness.
        ShowHint();
    }

    // Handles a click by its screen position. Save, AskToSave and Delete decide for themselves
    // whether the editor is left; every other click keeps it open.
    Next Click(int row, int column) {
        if (row >= 19 && row <= 24) {
            const int clicked = PanelFieldAt(row, column);
            // The box's border rows 19 and 24 give 0, and the cursor then stays where it was.
            if (clicked != 0) {
                field_ = clicked;
            }
            ShowHint();
            return Next::Continue;
        }
        // A click here is accepted without the beep that ends this method.
        if (row == 4 && column >= 66 && column <= 76) {
            return Next::Continue;
        }
        if (row == kKeyLineRow) {
            // F6 and F8 are keys only: the key line has no item for them.
            if (column >= 4 && column <= 13) {
                return Save();
            }
            if (column >= 18 && column <= 31) {
                return AskToSave();
            }
            if (column >= 36 && column <= 51) {
                return Delete();
            }
            if (column >= 56 && column <= 64) {
                List();
            } else if (column >= 69 && column <= 77) {
                Help();
            }
            return Next::Continue;
        }
        calendar::Beep(ctx_);
        return Next::Continue;
    }

    // Repaints the list entry of the key line, bright where F2 has a list and dim elsewhere. It
    // overwrites part of what DrawKeyLine prints, so it has to be called after it.
    void ShowHint() {
        PrintAt(ctx_, kKeyLineRow, 56, "<F2=List>", IsListField(field_) ? 15 : 7, 9);
    }

    // --- The save question.

    Next AskToSave() {
        // Leaves at once if nothing was changed; otherwise it waits for yes or no and beeps at
        // anything else. No key cancels the question.
        ClearKeyLine(ctx_);
        if (!panel_.eventsChanged) {
            return Next::Leave;
        }
        calendar::Beep(ctx_);
        calendar::ShowPointer(ctx_);
        PrintAt(ctx_, kKeyLineRow, 20, kSaveQuestion, 14, 4);
        PrintAt(ctx_, kKeyLineRow, 54, "Y", 15, 4);
        PrintAt(ctx_, kKeyLineRow, 60, "N", 15, 4);
        std::string keyString;
        for (;;) {
            WaitForKey(ctx_, keyString);
            // While a button is down the scan field holds the pointer's column, not a key.
            const bool click = ctx_.leftButton != 0 || ctx_.rightButton != 0;
            // Yes is a click around the "Y" printed at column 54, or scan code 21, the Y key.
            // Testing the scan code instead of the character accepts upper and lower case alike.
            if (click ? ctx_.ascii == kKeyLineRow && ctx_.scan >= 53 && ctx_.scan <= 57
                      : ctx_.scan == 21) {
                ClearKeyLine(ctx_);
                // Save keeps the editor open if it fails or finds the file changed, so yes does
                // not always leave.
                return Save();
            }
            // Likewise for the "N" at column 60, with scan code 49 for the N key.
            if (click ? ctx_.ascii == kKeyLineRow && ctx_.scan >= 59 && ctx_.scan <= 62
                      : ctx_.scan == 49) {
                ClearKeyLine(ctx_);
                return Next::Leave;
            }
            calendar::Beep(ctx_);
        }
    }

    // --- What the rows show.

    // The panel was just loaded from the tables: each row shows its slot's stored event.
    void RememberRowsAsRead() {
        // The tables must be the ones the panel was loaded from, or a row would be tied to the
        // wrong event.
        stored_ = StoredEventsOfDay(files_.tables, ctx_.month, ctx_.day, ctx_.year);
        for (std::size_t row = 0; row < kRows; ++row) {
            asRead_[row] = RowOf(panel_.values, row);
        }
    }

    // Rows count from 0 here: row 1 takes values[4] to values[7].
    static RowTexts RowOf(const std::vector<std::string>& values, std::size_t row) {
        RowTexts texts;
        for (std::size_t column = 0; column < 4; ++column) {
            texts[column] = values[4 * row + column];
        }
        return texts;
    }

    // True for an empty text as well as for one of spaces.
    static bool IsBlank(const std::string& text) {
        return text.find_first_not_of(' ') == std::string::npos;
    }

    // The file was read again: the rows become the day as it is now, with this calendar's
    // typed changes laid over the events they were typed on, found again by what the user
    // saw (start date, title, kind), and its new rows after them. A change to an event that
    // is gone or was changed elsewhere is dropped; returns how many were.
    int ReapplyTypedRows() {
        struct Row {
            StoredEvent stored;
            RowTexts texts;
            RowTexts asRead;
            bool typed = false;
            std::optional<std::size_t> rowBefore;  // the row it stood in before the re-read
        };
        const DayEvents day = EventsOfDay(files_.tables, ctx_.month, ctx_.day, ctx_.year);
        EventPanelState onDisk;
        LoadPanelValues(onDisk, day.lists);
        panel_.more = day.lists.more;
        const auto& storedNow = day.stored;

        std::vector<Row> rows;
        for (std::size_t slot = 0; slot < kRows; ++slot) {
            if (storedNow[slot].Exists()) {
                const RowTexts texts = RowOf(onDisk.values, slot);
                rows.push_back({storedNow[slot], texts, texts, false, std::nullopt});
            }
        }
        std::vector<Row> added;
        int dropped = 0;
        for (std::size_t row = 0; row < kRows; ++row) {
            const RowTexts typed = RowOf(panel_.values, row);
            const bool changed = typed != asRead_[row];
            if (!stored_[row].Exists()) {
                if (changed && !IsBlank(typed[0])) {
                    added.push_back({StoredEvent{}, typed, RowTexts{}, true, row});
                }
                continue;
            }
            auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& candidate) {
                return !candidate.rowBefore && SameEvent(candidate.stored, stored_[row]);
            });
            if (same == rows.end()) {
                dropped += changed ? 1 : 0;
                continue;
            }
            same->rowBefore = row;
            if (changed) {
                same->texts = typed;
                same->typed = true;
            }
        }
        // Only four rows fit: events not changed here make room; they stay in the file.
        for (auto it = rows.end(); rows.size() + added.size() > kRows && it != rows.begin();) {
            --it;
            if (!it->typed) {
                it = rows.erase(it);
            }
        }
        rows.insert(rows.end(), added.begin(), added.end());

        const auto cursorRow = static_cast<std::size_t>(FieldRow(field_) - 1);
        panel_.values.assign(kPanelFields, std::string());
        for (std::size_t row = 0; row < kRows; ++row) {
            stored_[row] = row < rows.size() ? rows[row].stored : StoredEvent{};
            asRead_[row] = row < rows.size() ? rows[row].asRead : RowTexts{};
            if (row >= rows.size()) {
                continue;
            }
            for (std::size_t column = 0; column < 4; ++column) {
                panel_.values[4 * row + column] = rows[row].texts[column];
            }
            // The cursor stays with the event it was on.
            if (rows[row].rowBefore == cursorRow) {
                field_ = static_cast<int>(4 * row) + FieldColumn(field_);
            }
        }
        panel_.eventsChanged =
            std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.typed; });
        toldRule_ = {};
        return dropped;
    }

    // The texts of notice days and notify word play no part, so an event differing only in those
    // is still found.
    static bool SameEvent(const StoredEvent& a, const StoredEvent& b) {
        return a.start == b.start && a.title == b.title && a.kind == b.kind;
    }

    // --- A kind changed on an event with a repeat rule of its own.

    // Says once per row and word that the save replaces the event's rule by the plain kind;
    // true when it said so now.
    bool TellOfReplacedRule(int row) {
        const auto index = static_cast<std::size_t>(row - 1);
        const std::string& word = panel_.values[index * 4 + 3];
        if (!ReplacesItsRule(stored_[index], word)) {
            toldRule_[index].clear();
            return false;
        }
        const std::string plain = NotifyWordOf(word).value_or(word);
        if (toldRule_[index] == plain) {
            return false;
        }
        toldRule_[index] = plain;
        const std::string text = "  " + plain + " replaces its repeat rule at the save; " +
                                 tallimo::NotifyWordOf(stored_[index].kind) + " keeps it. ";
        Refuse(std::max(1, (80 - static_cast<int>(text.size()) - 7) / 2 + 1), text);
        return true;
    }

    // --- Saving and deleting.

    // What stops any save of the rows (F10, F6, F8) until the user has seen it: a rule the
    // save would replace is told of first (the next save goes ahead), and a row without a
    // notify word, which saved would act as Once without saying so, takes the cursor.
    bool SaveHeldBack() {
        for (int row = 1; row <= static_cast<int>(kRows); ++row) {
            if (TellOfReplacedRule(row)) {
                field_ = 4 * row;
                return true;
            }
        }
        if (const int row = RowWithoutANotifyWord(panel_.values); row != 0) {
            field_ = 4 * row;
            Refuse(6, kNotifyWordRefusal);
            return true;
        }
        return false;
    }

    Next Save() {
        if (SaveHeldBack()) {
            return Next::Continue;
        }
        ClearKeyLine(ctx_);
        PrintAt(ctx_, kKeyLineRow, 25,
                "   " + Line('\xC4', 5) + " Saving Events " + Line('\xC4', 5) + "   ", 14, 4);
        return Store(BuildPendingEntries(panel_.values, stored_, ctx_.month, ctx_.day, ctx_.year));
    }

    // Writes the rows' entries through the save; leaves once the file is replaced.
    Next Store(const std::vector<PendingEntry>& entries) {
        const auto outcome = SaveEventFile(files_.dataDirectory, files_.tables.source, entries);
        if (!outcome) {
            ShowFailure(" Not Saved ", "The events could not be saved: " + outcome.Error());
            return Next::Continue;
        }
        if (*outcome != StoreOutcome::Written) {
            ReadAgainAndTell();
            return Next::Continue;
        }
        Expand();
        ClearKeyLine(ctx_);
        calendar::WaitButtonRelease(ctx_);
        return Next::Leave;
    }

    // F8: the date the row shows left out of its repeating event (added to its skip=
    // dates), saved with the other rows as F10 saves them; the event stays on its other
    // dates. A row without a saved event or with a one-time event is refused.
    Next SkipDate() {
        const auto index = static_cast<std::size_t>(FieldRow(field_) - 1);
        if (IsBlank(panel_.values[4 * index])) {
            Refuse(8, kPlaceCursorRefusal);
            return Next::Continue;
        }
        const StoredEvent stored = stored_[index];
        if (!stored.Exists()) {
            Refuse(12, kSaveFirstRefusal);
            return Next::Continue;
        }
        if (!Repeats(stored)) {
            Refuse(12, kOneTimeRefusal);
            return Next::Continue;
        }
        if (SaveHeldBack()) {
            return Next::Continue;
        }
        ClearKeyLine(ctx_);
        PrintAt(ctx_, kKeyLineRow, 25,
                "   " + Line('\xC4', 5) + " Skipping Date " + Line('\xC4', 5) + "   ", 14, 4);
        // The line's own skip= dates, from the file the tables were read from.
        const Result<core::EventFile> list =
            core::ReadEventFile(files_.dataDirectory, {.snapshot = true, .records = true});
        if (!list) {
            ShowFailure(" Not Saved ", "The date could not be left out: " + list.Error());
            return Next::Continue;
        }
        const auto record =
            std::find_if(list->records.begin(), list->records.end(), [&](const EventRecord& r) {
                return r.number == stored.number && r.title == stored.title &&
                       r.notifyKind == stored.kind &&
                       CivilDate{r.year, r.month, r.day} == stored.start;
            });
        if (list->source != files_.tables.source || record == list->records.end()) {
            ReadAgainAndTell();
            return Next::Continue;
        }
        auto entries = BuildPendingEntries(panel_.values, stored_, ctx_.month, ctx_.day, ctx_.year);
        for (PendingEntry& entry : entries) {
            if (!entry.isNew && entry.stored.entry == stored.entry) {
                const CivilDate date =
                    OccurrenceStartOn(*record, CivilDate{ctx_.year, ctx_.month, ctx_.day});
                SetDetailItem(
                    entry.items, "skip",
                    SkipListWith(DetailItemValue(record->extras, "skip").value_or(""), date));
            }
        }
        return Store(entries);
    }

    // Deletes the stored event of the cursor's row. An empty field under the cursor is refused,
    // and so is a row that has not been saved, because the file holds nothing to delete for it.
    Next Delete() {
        const int row = FieldRow(field_);
        if (panel_.values[static_cast<std::size_t>(field_ - 1)].empty()) {
            Refuse(8, kPlaceCursorRefusal);
            return Next::Continue;
        }
        const StoredEvent& stored = stored_[static_cast<std::size_t>(row - 1)];
        if (!stored.Exists()) {
            Refuse(12, kSaveFirstRefusal);
            return Next::Continue;
        }
        ClearKeyLine(ctx_);
        PrintAt(ctx_, kKeyLineRow, 26,
                "   " + Line('\xC4', 5) + " Deleting Event " + Line('\xC4', 5) + "   ", 14, 4);
        // The event is passed as it was read, not with the texts now typed in its row.
        const auto outcome =
            DeleteFromEventFile(files_.dataDirectory, files_.tables.source, stored);
        if (!outcome) {
            ShowFailure(" Not Deleted ", "The event could not be deleted: " + outcome.Error());
            return Next::Continue;
        }
        if (*outcome != StoreOutcome::Written) {
            ReadAgainAndTell();
            return Next::Continue;
        }
        Expand();
        ClearKeyLine(ctx_);
        return Next::Leave;
    }

    // F6: the row's event, its whole series, to a typed date, saved with the other rows
    // as F10 saves them; the month view then shows the day it went to.
    Next Move() {
        const int row = FieldRow(field_);
        const auto index = static_cast<std::size_t>(row - 1);
        if (IsBlank(panel_.values[4 * index])) {
            Refuse(8, kPlaceCursorToMove);
            return Next::Continue;
        }
        if (!stored_[index].Exists()) {
            Refuse(12, kSaveFirstToMove);
            return Next::Continue;
        }
        if (SaveHeldBack()) {
            return Next::Continue;
        }
        const CivilDate shown{ctx_.year, ctx_.month, ctx_.day};
        const std::optional<CivilDate> target =
            AskForDate(ctx_, fieldEditor_, " Move to date: ", DateFormatIn(files_.dataDirectory),
                       [&shown](const CivilDate& date) -> std::string {
                           if (date.year < kFirstSerialYear || date.year > kLastSerialYear) {
                               return "Events are dated 1753 to 2078 only";
                           }
                           return date == shown ? "The event is on that day already" : "";
                       });
        if (!target) {
            DrawKeyLine(ctx_);
            ShowHint();
            return Next::Continue;
        }
        ClearKeyLine(ctx_);
        PrintAt(ctx_, kKeyLineRow, 26,
                "   " + Line('\xC4', 5) + " Moving Event " + Line('\xC4', 5) + "   ", 14, 4);
        const auto entries =
            BuildPendingEntries(panel_.values, stored_, ctx_.month, ctx_.day, ctx_.year);
        std::size_t moved = 0;
        while (entries[moved].isNew || entries[moved].stored.entry != stored_[index].entry) {
            ++moved;
        }
        const Result<core::EventFile> list =
            core::ReadEventFile(files_.dataDirectory, {.snapshot = true, .records = true});
        if (!list) {
            ShowFailure(" Not Moved ", "The event could not be moved: " + list.Error());
            return Next::Continue;
        }
        if (list->source != files_.tables.source) {
            ReadAgainAndTell();
            return Next::Continue;
        }
        const MovePlan plan = PlanMove(list->records, entries, moved, shown, *target);
        if (plan.eventGone) {
            ReadAgainAndTell();
            return Next::Continue;
        }
        if (!plan.refusal.empty()) {
            Refuse(1, "  " + plan.refusal + ". ");
            return Next::Continue;
        }
        const auto outcome = core::SaveEvents(files_.dataDirectory, files_.tables.source,
                                              plan.removals, plan.changes);
        if (!outcome) {
            ShowFailure(" Not Moved ", "The event could not be moved: " + outcome.Error());
            return Next::Continue;
        }
        if (*outcome != StoreOutcome::Written) {
            ReadAgainAndTell();
            return Next::Continue;
        }
        Expand();
        ctx_.year = static_cast<std::int16_t>(target->year);
        ctx_.month = static_cast<std::int16_t>(target->month);
        ctx_.day = static_cast<std::int16_t>(target->day);
        ClearKeyLine(ctx_);
        calendar::WaitButtonRelease(ctx_);
        return Next::Leave;
    }

    void Expand() {
        // The day stays selected: its events are kept whole on the way.
        const auto report =
            calendar::ExpandOccurrences(files_.tables, files_.dataDirectory, files_.tables.baseYear,
                                        nullptr, CivilDate{ctx_.year, ctx_.month, ctx_.day});
        if (!report.error.empty()) {
            Stop(report.error);
        }
    }

    // Another calendar saved since the tables were read: read the file again and say so;
    // the rows typed here stay on the screen for the user to check and save again.
    void ReadAgainAndTell() {
        // The order matters: the tables must be new before the rows are reapplied, and the rows
        // settled before the panel is drawn. Each notice then waits for its own key or click.
        Expand();
        const int dropped = ReapplyTypedRows();
        DrawPanel(ctx_, panel_, EditingColours());
        Refuse(2, kFileChangedNotice);
        if (dropped > 0) {
            Refuse(2, kChangeDroppedNotice);
        }
    }

    // A save or delete that failed: the file is as it was, so the rows stay for another try
    // once the user has mended the cause. The panel's box shows why, the key line <Ok>.
    void ShowFailure(std::string_view title, std::string message) {
        // The files are the data directory's: their names alone leave room for the reason,
        // which a long directory would push out of the three lines.
        const std::string directory = MessageText(files_.dataDirectory);
        // The search resumes where the text was cut, removing every occurrence. An empty directory
        // is excluded because it would be found at every step without shortening the message, and
        // the loop would not end.
        for (auto at = message.find(directory); !directory.empty() && at != std::string::npos;
             at = message.find(directory, at)) {
            message.erase(at, directory.size());
        }
        // Otherwise the click that asked for the action could also dismiss the message.
        calendar::WaitButtonRelease(ctx_);
        int back = 4;
        calendar::DrawBox(ctx_, 19, 1, 24, 80, 2, 1, 0, 14, back);
        // Centred on column 40: " Not Saved " has 11 characters and starts at column 35.
        PrintAt(ctx_, 19, 40 - static_cast<int>(title.size()) / 2, title, 15, 4);
        // Three lines fill rows 20 to 22 and leave row 23 for the note that the rows were kept.
        const std::vector<std::string> lines = WrapText(message, kFailureWidth, 3);
        for (std::size_t line = 0; line < lines.size(); ++line) {
            PrintAt(ctx_, 20 + static_cast<int>(line), 3, lines[line], 15, 4);
        }
        PrintAt(ctx_, 23, 3, kRowsKeptText, 14, 4);
        ClearKeyLine(ctx_);
        PrintAt(ctx_, kKeyLineRow, 36, "  <Ok>  ", 14, 4);
        PrintAt(ctx_, kKeyLineRow, 39, "O", 15, 4);
        ctx_.platform->Bell();
        calendar::ShowPointer(ctx_);
        std::string keyString;
        WaitForKey(ctx_, keyString);
        ClearKeyLine(ctx_);
        // The box was drawn over the panel, so the rows have to be drawn again.
        DrawPanel(ctx_, panel_, EditingColours());
        DrawKeyLine(ctx_);
        ShowHint();
    }

    // Ends the program by an exception that neither Run nor EditEvents catches, so the editor's
    // objects are still destroyed on the way out.
    [[noreturn]] void Stop(const std::string& message) {
        ctx_.platform->Bell();
        throw ProgramExit{1, message};
    }

    // A message with <Ok> on the key line, kept until any key or click.
    void Refuse(int column, std::string_view message) {
        calendar::WaitButtonRelease(ctx_);
        ClearKeyLine(ctx_);
        PrintAt(ctx_, kKeyLineRow, column, message, 14, 4);
        // Printed without a new position, so that <Ok> follows the message whatever its length.
        calendar::SetColour(ctx_, 15, 4);
        calendar::Print(ctx_, " <Ok>  ");
        calendar::Beep(ctx_);
        calendar::ShowPointer(ctx_);
        std::string keyString;
        WaitForKey(ctx_, keyString);
        DrawKeyLine(ctx_);
        ShowHint();
    }

    // --- The lists and the help screen.

    void List() {
        calendar::WaitButtonRelease(ctx_);
        const FieldLayout& layout = EventFieldLayout()[static_cast<std::size_t>(field_ - 1)];
        const int column = FieldColumn(field_);
        if (column == 2 || column == 4) {
            std::string choice;
            if (column == 2) {
                ListPicker(TypeList(), 6, 59, choice, ctx_, layout.row, layout.col);
            } else {
                ListPicker(NotifyList(), 8, 59, choice, ctx_, layout.row, layout.col);
            }
            calendar::DrawMenu(ctx_, false);
            if (!choice.empty()) {
                panel_.values[static_cast<std::size_t>(field_ - 1)] = choice;
                panel_.eventsChanged = true;
                DrawPanelField(ctx_, panel_, field_, 14, 3);
                if (column == 4) {
                    TellOfReplacedRule(FieldRow(field_));
                }
            }
        } else {
            calendar::Beep(ctx_);
        }
        DrawKeyLine(ctx_);
        ShowHint();
    }

    // Covers the panel with the key summary until a key or click, then draws the panel from its
    // values; nothing typed is lost.
    void Help() {
        int back = 7;
        calendar::DrawBox(ctx_, 19, 1, 24, 80, 2, 1, 0, 4, back);
        // These bytes are drawn as a line and arrowheads in the PC character set.
        const std::string arrowRight = std::string("\xC4\x10");
        const std::string arrowLeft = std::string("\x11\xC4");
        PrintAt(ctx_, 20, 3,
                "[Esc]=Exit                [Tab]=Next Column     [Shft]+[Tab]=Previous Column", 0,
                7);
        PrintAt(ctx_, 21, 3,
                "[Ins]=Insert On/Off       [Ctrl] " + arrowRight + "=Next Word   [Ctrl] " +
                    arrowLeft + " =Previous Word",
                0, 7);
        PrintAt(ctx_, 22, 3,
                "[Home]=First Character    [End]=Last Character  [Crtl]+[End]=Delete to End", 0, 7);
        PrintAt(ctx_, 23, 3,
                std::string("\x11- -\x10") + "=Move one character  [F10]=Save            " +
                    "\x18 \x19" + " =Cursor Up/Down one line",
                0, 7);
        PrintAt(ctx_, 19, 35, " Event Editor Help ", 0, 7);

        ClearKeyLine(ctx_);
        calendar::ShowPointer(ctx_);
        PrintAt(ctx_, kKeyLineRow, 36, "  <Ok>  ", 14, 4);
        PrintAt(ctx_, kKeyLineRow, 39, "O", 15, 4);
        std::string keyString;
        WaitForKey(ctx_, keyString);

        ClearKeyLine(ctx_);
        DrawPanel(ctx_, panel_, EditingColours());
        DrawKeyLine(ctx_);
        ShowHint();
    }

    ScreenContext& ctx_;
    EventPanelState& panel_;
    FieldEditorState& fieldEditor_;
    EventEditorFiles files_;
    int field_ = 1;
    // Per row: the stored event it shows and its four texts as read, to tell typed changes.
    std::array<StoredEvent, kRows> stored_{};
    std::array<RowTexts, kRows> asRead_{};
    // Per row: the notify word whose replacing of the event's rule the user was told of.
    std::array<std::string, kRows> toldRule_{};
};

}  // namespace

// Turns a screen position into a field number, or 0 outside the four text rows. Each column's
// range includes the separator beside it, so there is no dead spot between fields.
int PanelFieldAt(int row, int column) {
    if (row < 20 || row > 23 || column < 2 || column > 80) {
        return 0;
    }
    int fieldColumn = 4;
    if (column <= 46) {
        fieldColumn = 1;
    } else if (column <= 61) {
        fieldColumn = 2;
    } else if (column <= 68) {
        fieldColumn = 3;
    }
    // Row 21, column 50 gives 4 * 1 + 2 = 6, the type field of the second row.
    return 4 * (row - 20) + fieldColumn;
}

// Prints the list entry bright like the rest; ShowHint then sets it to suit the current field.
void DrawKeyLine(calendar::ScreenContext& ctx) {
    PrintAt(ctx, kKeyLineRow, 1,
            "   <F10=Save>    <Esc=Calender>    <F4=Delete Line>    <F2=List>    <F1=Help>   ", 15,
            9);
}

// Covers the full 80 columns, so no part of a longer earlier message remains.
void ClearKeyLine(calendar::ScreenContext& ctx) {
    PrintAt(ctx, kKeyLineRow, 1, Line(kDesktopPattern, 80), 0, 7);
}

// Returns once the editor is left. If the tables cannot be rebuilt, ProgramExit passes through
// here and the cursor is not hidden.
void EditEvents(calendar::ScreenContext& ctx, EventPanelState& panel, FieldEditorState& fieldEditor,
                EventEditorFiles files, const std::string& lastKey) {
    Editor editor(ctx, panel, fieldEditor, std::move(files));
    editor.Run(lastKey);
    // The month view has no field to type into: no cursor over it.
    ctx.platform->Screen().SetCursorVisible(false);
}

}  // namespace tallimo::editing
