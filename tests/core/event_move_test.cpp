// An event moved as a whole: its start, each kind's series with it, and the dates its items
// name, every other item kept byte for byte.

#include "core/event_move.h"

#include <gtest/gtest.h>

#include <string>

#include "common/dates.h"

namespace tallimo::core {
namespace {

// Items as a line holds them, each ended by the separator.
std::string Items(std::initializer_list<const char*> items) {
    std::string extras;
    for (const char* item : items) {
        extras += item;
        extras += kDetailSeparator;
    }
    return extras;
}

// Builds an event with a consistent start: the day number is worked out from the given date. The
// title, type, notice days and number are fixed so that the tests can check that a move leaves
// them alone.
EventRecord Event(int year, int month, int day, NotifyKind kind, std::string extras) {
    EventRecord event;
    event.year = static_cast<std::int16_t>(year);
    event.month = static_cast<std::int16_t>(month);
    event.day = static_cast<std::int16_t>(day);
    // A two-digit year stays as typed in the year field but counts as 19xx for the day number, so
    // 95 gives the day number of a date in 1995.
    event.startDayNumber = JulianDayNumber(year < 100 ? 1900 + year : year, month, day);
    event.number = 3;
    event.title = "10:30 Dentist";
    event.eventType = "Personal";
    event.noticeDaysText = "7";
    event.noticeDays = 7;
    event.notifyKind = kind;
    event.notifyWord = NotifyWordOf(kind);
    event.extras = std::move(extras);
    return event;
}

TEST(MovedEventTest, EachKindMovesItsStartAndTheDatesOfItsItems) {
    // One move: the event before it, the days to move by (negative for earlier), and the first
    // date and items expected afterwards.
    struct Case {
        const char* name;
        EventRecord event;
        int days;
        CivilDate start;
        std::string extras;
    };
    // An item without a date, which must come through a move unchanged.
    const std::string id = Items({"id=0123456789abcdef0123456789abcdef@tallimo"});
    // Dates in items shift by the same number of days as the start, and weekdays by that number
    // modulo 7. Moving back 3 days turns TU,TH into SA,MO and UNTIL 20270601 into 20270529. With
    // INTERVAL=2 the start of the week decides which weeks count, so the default Monday must move
    // too and is written out as WKST=FR. Moving on 8 days shifts weekdays by one, SU to MO. An
    // entry that is no full date, such as 2027010, is kept as it stands while the one beside it
    // moves.
    const Case cases[] = {
        {"once", Event(2027, 1, 4, NotifyKind::Once, id), 3, {2027, 1, 7}, id},
        {"once, back over a year's end",
         Event(2027, 1, 4, NotifyKind::Once, id),
         -5,
         {2026, 12, 30},
         id},
        {"weekly, with its skipped dates",
         Event(2027, 1, 4, NotifyKind::Weekly, Items({"id=a@b", "skip=20270111,20270118"})),
         -2,
         {2027, 1, 2},
         Items({"id=a@b", "skip=20270109,20270116"})},
        {"monthly on the 31st, to the 1st",
         Event(2027, 1, 31, NotifyKind::Monthly, id),
         1,
         {2027, 2, 1},
         id},
        {"monthly on the 31st, to the 30th",
         Event(2027, 1, 31, NotifyKind::Monthly, id),
         -1,
         {2027, 1, 30},
         id},
        {"yearly on 29 February", Event(2028, 2, 29, NotifyKind::Yearly, id), 1, {2028, 3, 1}, id},
        {"yearly to 29 February", Event(2028, 3, 1, NotifyKind::Yearly, id), -1, {2028, 2, 29}, id},
        {"a two-digit year is 19xx",
         Event(95, 3, 10, NotifyKind::Yearly, id),
         1,
         {1995, 3, 11},
         id},
        {"every item kept, in its order; the dates moved",
         Event(2027, 1, 4, NotifyKind::Weekly,
               Items({"id=x@tallimo", "x-note=a%22b%AD", "end=20270105",
                      "rule=FREQ=WEEKLY;INTERVAL=2;UNTIL=20270301T000000Z", "not an item",
                      "skip=2027010,20270111", "status=cancelled"})),
         7,
         {2027, 1, 11},
         Items({"id=x@tallimo", "x-note=a%22b%AD", "end=20270112",
                "rule=FREQ=WEEKLY;INTERVAL=2;UNTIL=20270308T000000Z", "not an item",
                "skip=2027010,20270118", "status=cancelled"})},
        {"a weekly rule's weekdays move along",
         Event(2027, 1, 5, NotifyKind::Weekly, Items({"rule=FREQ=WEEKLY;BYDAY=TU,TH"})),
         1,
         {2027, 1, 6},
         Items({"rule=FREQ=WEEKLY;BYDAY=WE,FR"})},
        {"and so does the start of its weeks when it steps over weeks",
         Event(2027, 1, 5, NotifyKind::Weekly,
               Items({"rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;UNTIL=20270601"})),
         -3,
         {2027, 1, 2},
         Items({"rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=SA,MO;UNTIL=20270529;WKST=FR"})},
        {"a week start given moves too",
         Event(2027, 1, 5, NotifyKind::Weekly,
               Items({"rule=FREQ=WEEKLY;WKST=SU;INTERVAL=3;BYDAY=TU"})),
         8,
         {2027, 1, 13},
         Items({"rule=FREQ=WEEKLY;WKST=MO;INTERVAL=3;BYDAY=WE"})},
        {"whole weeks leave the weekdays as they are",
         Event(2027, 1, 5, NotifyKind::Weekly, Items({"rule=FREQ=WEEKLY;BYDAY=TU,TH"})),
         14,
         {2027, 1, 19},
         Items({"rule=FREQ=WEEKLY;BYDAY=TU,TH"})},
        {"what a monthly rule picks by the calendar stays",
         Event(2027, 1, 10, NotifyKind::Monthly, Items({"rule=FREQ=MONTHLY;BYDAY=2SU"})),
         1,
         {2027, 1, 11},
         Items({"rule=FREQ=MONTHLY;BYDAY=2SU"})},
        {"a rule's UNTIL as a date alone",
         Event(2027, 1, 4, NotifyKind::Monthly, Items({"rule=FREQ=MONTHLY;UNTIL=20271231"})),
         30,
         {2027, 2, 3},
         Items({"rule=FREQ=MONTHLY;UNTIL=20280130"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The move returns a new event and leaves the given one as it was, so the checks below can
        // compare against the case's own event.
        const Result<EventRecord> moved = MovedEvent(c.event, c.days);
        ASSERT_TRUE(moved) << moved.Error();
        // The year comes back in full even when it was typed with two digits: 95 becomes 1995.
        EXPECT_EQ((CivilDate{moved->year, moved->month, moved->day}), c.start);
        // The day number repeats the start date in another form, so a move has to change both
        // together.
        EXPECT_EQ(moved->startDayNumber, JulianDayNumber(c.start.year, c.start.month, c.start.day));
        EXPECT_EQ(moved->extras, c.extras);
        // What the user typed stays; the number is the save's to give.
        EXPECT_EQ(moved->title, "10:30 Dentist");
        EXPECT_EQ(moved->eventType, "Personal");
        EXPECT_EQ(moved->noticeDaysText, "7");
        EXPECT_EQ(moved->notifyKind, c.event.notifyKind);
        EXPECT_EQ(moved->notifyWord, c.event.notifyWord);
        EXPECT_EQ(moved->number, 3);
    }
}

TEST(MovedEventTest, AStartOutsideTheYearsOfEventsIsRefusedWithTheReason) {
    // Five days before 2 January 1753 is 28 December 1752, just outside the range.
    const Result<EventRecord> early = MovedEvent(Event(1753, 1, 2, NotifyKind::Yearly, ""), -5);
    ASSERT_FALSE(early);
    EXPECT_EQ(early.Error(), "Its first date would fall in 1752; events are dated 1753 to 2078");
    // Two days after 30 December 2078 is 1 January 2079, the first day past the range.
    const Result<EventRecord> late = MovedEvent(Event(2078, 12, 30, NotifyKind::Once, ""), 2);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.Error(), "Its first date would fall in 2079; events are dated 1753 to 2078");
    // Month 13 gives no start date to move from, so the move fails even though the year is within
    // range.
    EXPECT_FALSE(MovedEvent(Event(2027, 13, 1, NotifyKind::Once, ""), 1));
}

TEST(MovedEventTest, AnEventOverSeveralDaysShowsOnEachOfThem) {
    // Serial numbers count days, so adding 1 gives the next day.
    const std::int32_t monday = *DateSerial(2027, 1, 4);
    const EventRecord once = Event(2027, 1, 4, NotifyKind::Once, Items({"end=20270106"}));
    // The end date is itself a day of the event: the 4th to the 6th makes three days, which are
    // Monday plus 0, 1 and 2.
    EXPECT_EQ(OccurrenceDays(once), 3);
    EXPECT_FALSE(ShowsOn(once, monday - 1));
    EXPECT_TRUE(ShowsOn(once, monday));
    EXPECT_TRUE(ShowsOn(once, monday + 2));
    EXPECT_FALSE(ShowsOn(once, monday + 3));
    // The length applies to each repetition. The second one starts at Monday plus 7 and lasts two
    // days, so plus 8 still shows it and plus 9 does not.
    const EventRecord weekly = Event(2027, 1, 4, NotifyKind::Weekly, Items({"end=20270105"}));
    EXPECT_TRUE(ShowsOn(weekly, monday + 8));
    EXPECT_FALSE(ShowsOn(weekly, monday + 9));
    // An end before the start, or no date, is one day.
    EXPECT_EQ(OccurrenceDays(Event(2027, 1, 4, NotifyKind::Once, Items({"end=20270103"}))), 1);
    // Without the dashes this same end date gives three days above, so the spelling alone makes it
    // one.
    EXPECT_EQ(OccurrenceDays(Event(2027, 1, 4, NotifyKind::Once, Items({"end=2027-01-06"}))), 1);
}

}  // namespace
}  // namespace tallimo::core
