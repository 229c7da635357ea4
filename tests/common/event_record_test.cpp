// The items an event line keeps after the third separator of its detail field.

#include "common/event_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/event_file.h"

namespace tallimo {
namespace {

#define SEP "\xAD"

TEST(DetailItems, ValuesArePercentEncodedAndReadBack) {
    struct Case {
        std::string value;
        std::string written;
    } cases[] = {
        {"plain-text_1.2@host", "plain-text_1.2@host"},
        {"with blank", "with blank"},
        {"100%", "100%25"},
        {"say \"hi\"", "say %22hi%22"},
        {std::string("a") + '\xAD' + "b", "a%ADb"},
        {"caf\x82", "caf%82"},
        {"line\r\nend", "line%0D%0Aend"},
        {std::string("nul\0x", 5), "nul%00x"},
        {"tab\there", "tab%09here"},
        {"~!#$&'()*+,-./:;<=>?[\\]^_`{|}", "~!#$&'()*+,-./:;<=>?[\\]^_`{|}"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDetailValue(c.value), c.written) << c.written;
        EXPECT_EQ(DecodeDetailValue(c.written), c.value) << c.written;
    }
    // Read leniently: lower-case hex is the byte, a % without two hex digits is itself.
    EXPECT_EQ(DecodeDetailValue("%ad%2f"), "\xAD/");
    EXPECT_EQ(DecodeDetailValue("50% off %4"), "50% off %4");
    EXPECT_EQ(DecodeDetailValue("%G1%"), "%G1%");
}

TEST(DetailItems, KeysOfOneLowerCaseLetterThenLettersDigitsAndHyphens) {
    for (const char* key : {"id", "x", "repeat-rule", "a1-b2"}) {
        EXPECT_TRUE(IsDetailItemKey(key)) << key;
    }
    for (const char* key : {"", "Id", "1x", "-x", "a_b", "a b", "caf\x82"}) {
        EXPECT_FALSE(IsDetailItemKey(key)) << key;
    }
}

TEST(DetailItems, EveryPieceIsKeptInOrderAndMalformedOnesAreNoItems) {
    struct Item {
        std::string key;
        std::string value;
    };
    struct Case {
        std::string extras;
        std::vector<Item> items;
    } cases[] = {
        {"", {}},
        {"id=abc" SEP, {{"id", "abc"}}},
        {"zz-later=1" SEP "id=x%25" SEP, {{"zz-later", "1"}, {"id", "x%25"}}},
        // The last piece without its separator still counts.
        {"id=abc", {{"id", "abc"}}},
        {"a=1" SEP "b=2", {{"a", "1"}, {"b", "2"}}},
        // Pieces that are no items: kept, with no key.
        {"left over" SEP, {{"", "left over"}}},
        {SEP SEP, {{"", ""}, {"", ""}}},
        {"Key=1" SEP "=2" SEP "k=" SEP, {{"", "Key=1"}, {"", "=2"}, {"k", ""}}},
        {"id=a=b" SEP, {{"id", "a=b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeDetailValue(c.extras));
        const std::vector<DetailItem> items = DetailItems(c.extras);
        ASSERT_EQ(items.size(), c.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].key, c.items[i].key);
            EXPECT_EQ(items[i].value, c.items[i].value);
        }
    }
    EXPECT_EQ(DetailItemValue("a=1" SEP "id=x%20y" SEP "id=second" SEP, "id"), "x y");
    EXPECT_EQ(DetailItemValue("a=1" SEP, "id"), std::nullopt);
    EXPECT_EQ(DetailItemValue("identity=1" SEP "xid=2" SEP, "id"), std::nullopt);
}

TEST(DetailItems, SettingOrRemovingOneItemLeavesEveryOtherPieceAsItWas) {
    struct Case {
        std::string before;
        std::string afterSet;     // after SetDetailItem(.., "id", "new one")
        std::string afterRemove;  // after RemoveDetailItem(.., "id")
    } cases[] = {
        {"", "id=new one" SEP, ""},
        {"id=old" SEP, "id=new one" SEP, ""},
        {"a=1" SEP "id=old" SEP "zz=%41" SEP, "a=1" SEP "id=new one" SEP "zz=%41" SEP,
         "a=1" SEP "zz=%41" SEP},
        {"junk" SEP "b=2", "junk" SEP "b=2" SEP "id=new one" SEP, "junk" SEP "b=2"},
        {"id=old", "id=new one" SEP, ""},
        // A second item with the key (which no writer makes) goes with the first.
        {"id=1" SEP "a=1" SEP "id=2" SEP, "id=new one" SEP "a=1" SEP, "a=1" SEP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeDetailValue(c.before));
        std::string set = c.before;
        SetDetailItem(set, "id", "new one");
        EXPECT_EQ(set, c.afterSet);
        std::string removed = c.before;
        RemoveDetailItem(removed, "id");
        EXPECT_EQ(removed, c.afterRemove);
    }
    std::string encoded;
    SetDetailItem(encoded, "note", "50% \"off\"" SEP);
    EXPECT_EQ(encoded, "note=50%25 %22off%22%AD" SEP);
}

// The items of a few keys, taken out of one line's extras and given to another's.
TEST(DetailItems, ItemsOfSomeKeysAreWrittenInTheKeysOrderAndCopiedOver) {
    const std::string_view keys[] = {"rule", "skip"};
    const std::string from =
        "id=a" SEP "skip=20240116" SEP "x=1" SEP "rule=FREQ=WEEKLY;BYDAY=TU" SEP;
    EXPECT_EQ(DetailItemsText(from, keys), "rule=FREQ=WEEKLY;BYDAY=TU" SEP "skip=20240116" SEP);
    EXPECT_EQ(DetailItemsText("id=a" SEP, keys), "");
    EXPECT_EQ(DetailItemsText("skip=50%25" SEP, keys), "skip=50%25" SEP);

    // Set where `from` has the item, taken out where it has not; the rest stays in place.
    std::string extras = "rule=FREQ=DAILY" SEP "id=b" SEP "y=2" SEP;
    CopyDetailItems(extras, "skip=20240123" SEP, keys);
    EXPECT_EQ(extras, "id=b" SEP "y=2" SEP "skip=20240123" SEP);
    CopyDetailItems(extras, from, keys);
    EXPECT_EQ(extras, "id=b" SEP "y=2" SEP "skip=20240116" SEP "rule=FREQ=WEEKLY;BYDAY=TU" SEP);
}

// 32 lower-case hex digits and "@tallimo".
bool IsMadeUpId(const std::string& id) {
    if (id.size() != 40 || !id.ends_with("@tallimo")) {
        return false;
    }
    return std::all_of(id.begin(), id.begin() + 32,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST(EventIds, MadeUpIdsAreRandomHexAtTallimoAndGivenOnlyWhereMissing) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = NewEventId();
        EXPECT_TRUE(IsMadeUpId(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);

    EventRecord record;
    record.extras = "a=1" SEP;
    EXPECT_TRUE(EnsureEventId(record));
    const std::string id = EventId(record);
    EXPECT_TRUE(IsMadeUpId(id)) << id;
    EXPECT_EQ(record.extras, "a=1" SEP "id=" + id + SEP);
    EXPECT_FALSE(EnsureEventId(record));
    EXPECT_EQ(EventId(record), id);

    record.extras = "id=abc%40example.org" SEP;
    EXPECT_FALSE(EnsureEventId(record));
    EXPECT_EQ(EventId(record), "abc@example.org");
}

// The reader keeps the detail field's tail byte for byte and the writer puts it back; the
// pieces readers by the old rules use are the same with or without it.
TEST(EventLineExtras, ReadAndWrittenBackByteForByte) {
    const std::string head = "2461171,5,10,2026,3,\"Ann\",\"Birthday" SEP "7" SEP "Yearly" SEP;
    const std::string tails[] = {
        "",
        "id=0123456789abcdef0123456789abcdef@tallimo" SEP,
        "id=uid%40example.org" SEP "x-future=a b%25" SEP,
        "zz-unknown=1" SEP "id=x" SEP,
        "no item here" SEP,
        "id=unended",
        SEP SEP "odd" SEP,
        "id=%zz%4" SEP,
        "Weekly" SEP,  // a fourth piece that looks like a notify word changes nothing
        "caf\x82=1" SEP,
    };
    for (const std::string& tail : tails) {
        SCOPED_TRACE(EncodeDetailValue(tail));
        const std::string line = head + tail + "\"\r\n";
        const auto record = ParseEventLine(line.substr(0, line.size() - 2));
        ASSERT_TRUE(record) << record.Error();
        EXPECT_EQ(record->extras, tail);
        EXPECT_EQ(record->title, "Ann");
        EXPECT_EQ(record->eventType, "Birthday");
        EXPECT_EQ(record->noticeDaysText, "7");
        EXPECT_EQ(record->notifyWord, "Yearly");
        EXPECT_EQ(record->notifyKind, NotifyKind::Yearly);
        EXPECT_EQ(FormatEventLine(*record), line);
        // The in-place reading agrees with the line parser on it.
        const std::string unended = line.substr(0, line.size() - 2);
        const auto view = ViewEventLine(unended);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->extras, tail);
        EXPECT_EQ(view->ToRecord(), *record);
        // Written with blanks around the numbers, it is read by items, to the same tail.
        const std::string spaced =
            "2461171, 5,10,2026,3,\"Ann\",\"Birthday" SEP "7" SEP "Yearly" SEP + tail + "\"";
        const auto loose = ParseEventLine(spaced);
        ASSERT_TRUE(loose) << loose.Error();
        EXPECT_EQ(loose->extras, tail);
    }
}

}  // namespace
}  // namespace tallimo
