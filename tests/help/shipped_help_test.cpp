// The help file that ships with the system: well formed, every link leads somewhere, every
// topic can be reached from Contents, and the topics on the month view and the event editor
// name every key those take.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "calendar/month_view.h"
#include "calendar/screen/screen.h"
#include "calendar/tables/occurrences.h"
#include "editing/field_editor.h"
#include "help/file/help_file.h"
#include "help/file/help_links.h"
#include "platform/headless/headless_platform.h"
#include "support/keys.h"

namespace tallimo::help {
namespace {

using test::Key;

std::string ShippedBytes() {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    std::ifstream in(std::string(source == nullptr ? "." : source) + "/data/Tal_Help.DOS",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ShippedHelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bytes = ShippedBytes();
        ASSERT_FALSE(bytes.empty());
        index = IndexHelpFile(bytes);
        ASSERT_FALSE(index.empty());
    }
    std::vector<std::string> LinesOf(const TopicEntry& entry) const {
        return ReadTopicLines(
            std::string_view(bytes).substr(static_cast<std::size_t>(entry.start - 1),
                                           static_cast<std::size_t>(entry.length)),
            entry.lineCount);
    }
    // The links of a topic, as Tab visits them from the first.
    std::vector<std::string> LinksOf(const TopicEntry& entry) const {
        const std::vector<std::string> lines = LinesOf(entry);
        std::vector<std::string> links;
        std::optional<TextPosition> selected;
        std::optional<TextPosition> first;
        while (const std::optional<TextPosition> start = NextLinkStart(lines, selected)) {
            if (first && *start == *first) {
                break;
            }
            first = first ? first : start;
            const std::optional<std::string> text = LinkTextAt(lines, *start);
            EXPECT_TRUE(text.has_value())
                << entry.name << ": a link without its end, line " << start->line;
            if (!text) {
                break;
            }
            links.push_back(*text);
            selected = TextPosition{start->line, start->column + 1};
        }
        return links;
    }
    // The text of a topic as one string.
    std::string TextOf(const std::string& name) const {
        const int found = FindTopic(index, name);
        EXPECT_GE(found, 0) << name;
        std::string text;
        if (found >= 0) {
            for (const std::string& line : LinesOf(index[static_cast<std::size_t>(found)])) {
                text += line + "\n";
            }
        }
        return text;
    }

    std::string bytes;
    std::vector<TopicEntry> index;
};

TEST_F(ShippedHelpTest, IsCrLfTextThatFitsTheWindow) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line end without CR at byte " << i;
        }
        if (bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a lone CR at byte " << i;
        }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    for (const TopicEntry& entry : index) {
        EXPECT_FALSE(entry.name.empty());
        for (const std::string& line : LinesOf(entry)) {
            // Links show their markers, so the line as shown is its whole length.
            EXPECT_LE(line.size(), 58u) << entry.name << ": " << line;
            for (const char c : line) {
                const auto byte = static_cast<unsigned char>(c);
                EXPECT_TRUE(byte >= 32 || byte == 16 || byte == 17)
                    << entry.name << ": control byte " << int{byte};
            }
        }
    }
}

TEST_F(ShippedHelpTest, EveryLinkLeadsToATopicAndEveryTopicCanBeReached) {
    std::set<std::string> names;
    for (const TopicEntry& entry : index) {
        EXPECT_TRUE(names.insert(entry.name).second) << "twice: " << entry.name;
    }
    ASSERT_GE(FindTopic(index, "Contents"), 0);
    for (const TopicEntry& entry : index) {
        for (const std::string& link : LinksOf(entry)) {
            EXPECT_GE(FindTopic(index, link), 0) << entry.name << " links to " << link;
        }
    }
    std::set<int> reached;
    std::vector<int> todo{FindTopic(index, "Contents")};
    while (!todo.empty()) {
        const int topic = todo.back();
        todo.pop_back();
        if (topic < 0 || !reached.insert(topic).second) {
            continue;
        }
        for (const std::string& link : LinksOf(index[static_cast<std::size_t>(topic)])) {
            todo.push_back(FindTopic(index, link));
        }
    }
    for (std::size_t i = 0; i < index.size(); ++i) {
        EXPECT_TRUE(reached.count(static_cast<int>(i)) != 0)
            << index[i].name << " is not reached from Contents";
    }
}

// Whether the key's name stands in the text on its own: "Page Down" is not counted inside
// "Ctrl+Page Down".
bool Mentions(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool startsAlone = at == 0 || (text[at - 1] != '+' && !std::isalnum(text[at - 1]));
        const std::size_t end = at + name.size();
        const bool endsAlone = end == text.size() || (text[end] != '+' && !std::isalnum(text[end]));
        if (startsAlone && endsAlone) {
            return true;
        }
    }
    return false;
}

struct NamedKey {
    KeyEvent key;
    std::string name;
};

// Every key with a name that the programs could be given, letters and digits typed as text
// aside (the topics speak of those as a class).
std::vector<NamedKey> NamedKeys() {
    std::vector<NamedKey> keys = {
        {Key::Right(), "Right"},
        {Key::Left(), "Left"},
        {Key::Up(), "Up"},
        {Key::Down(), "Down"},
        {Key::Home(), "Home"},
        {Key::End(), "End"},
        {Key::PageUp(), "Page Up"},
        {Key::PageDown(), "Page Down"},
        {Key::CtrlPageUp(), "Ctrl+Page Up"},
        {Key::CtrlPageDown(), "Ctrl+Page Down"},
        {Key::CtrlLeft(), "Ctrl+Left"},
        {Key::CtrlRight(), "Ctrl+Right"},
        {Key::CtrlEnd(), "Ctrl+End"},
        {{119, 0, kShiftCtrl}, "Ctrl+Home"},
        {Key::Insert(), "Ins"},
        {Key::Delete(), "Del"},
        {Key::Enter(), "Enter"},
        {Key::Esc(), "Esc"},
        {Key::Tab(), "Tab"},
        {Key::ShiftTab(), "Shift+Tab"},
        {Key::Backspace(), "Backspace"},
        {Key::Space(), "Space"},
        {Key::CtrlBreak(), "Ctrl+C"},
    };
    for (int f = 1; f <= 10; ++f) {
        keys.push_back({Key::F(f), "F" + std::to_string(f)});
    }
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string upper(1, static_cast<char>(std::toupper(letter)));
        keys.push_back({Key::Alt(letter), "Alt+" + upper});
        // Ctrl+H, Ctrl+I and Ctrl+M are the characters of Backspace, Tab and Enter.
        if (letter != 'h' && letter != 'i' && letter != 'm') {
            keys.push_back({Key::Ctrl(letter), "Ctrl+" + upper});
        }
    }
    return keys;
}

// Whether the month view does anything with the key: moves the selection or hands on a
// command.
bool MonthViewTakes(const KeyEvent& key) {
    HeadlessPlatform platform;
    calendar::ScreenContext ctx;
    ctx.platform = &platform;
    calendar::InitScreen(ctx, platform);
    ctx.top = 3;
    ctx.left = 28;
    ctx.shadowDirection = 1;
    ctx.baseYear = 2000;
    ctx.month = 6;
    ctx.day = 15;
    ctx.year = 2000;
    calendar::OccurrenceTables tables;
    calendar::ClearTables(tables, 2000);
    calendar::DrawDesktop(ctx, false);
    editing::EventPanelState panel;
    calendar::MonthViewState view;
    bool command = false;
    platform.PushKey(key);
    try {
        calendar::MonthView(ctx, tables, panel, view, [&](calendar::MenuCommand) {
            command = true;
            return calendar::CommandOutcome::Refresh;
        });
    } catch (const ScriptExhausted&) {
    }
    return command || ctx.month != 6 || ctx.day != 15 || ctx.year != 2000;
}

TEST_F(ShippedHelpTest, TheMonthViewTopicNamesEveryKeyTheMonthViewTakes) {
    const std::string text = TextOf("The month view");
    int taken = 0;
    for (const NamedKey& named : NamedKeys()) {
        if (MonthViewTakes(named.key)) {
            ++taken;
            EXPECT_TRUE(Mentions(text, named.name)) << named.name;
        }
    }
    EXPECT_GT(taken, 0);  // the probe itself works
}

// What one visit of a text field does with the key, from the start and from the end of
// "abc def": whether it leaves the field (and why), changes the text, moves the cursor or
// switches insert mode.
struct FieldProbe {
    bool left = false;
    std::int16_t exitCode = -1;
    bool changed = false;
};

FieldProbe ProbeField(const KeyEvent& key, bool fromStart) {
    HeadlessPlatform platform;
    calendar::ScreenContext ctx;
    ctx.platform = &platform;
    calendar::InitScreen(ctx, platform);
    editing::FieldEditorState state;
    const std::vector<editing::FieldLayout> layout = {{5, 2, 20, 0, 14, 1, 0, 7, 0}};
    const std::vector<std::string> labels = {"Title:"};
    auto visit = [&](bool withKey, int& cursorColumn, std::string& value, bool& insert) {
        std::vector<std::string> values = {"abc def"};
        std::int16_t moveCode = -1;
        std::int16_t exitCode = -1;
        bool changed = false;
        HeadlessPlatform& p = platform;
        if (fromStart) {
            p.PushKey(Key::Home());
        }
        if (withKey) {
            p.PushKey(key);
        }
        FieldProbe probe;
        try {
            editing::NEWKEY(state, layout, labels, values, 1, moveCode, exitCode, changed, ctx);
            probe.left = true;
            probe.exitCode = exitCode;
        } catch (const ScriptExhausted&) {
        }
        cursorColumn = p.Screen().CursorColumn();
        value = values[0];
        insert = state.insertMode;
        return probe;
    };
    int baseColumn = 0;
    std::string baseValue;
    bool baseInsert = false;
    visit(false, baseColumn, baseValue, baseInsert);
    state = {};
    int column = 0;
    std::string value;
    bool insert = false;
    FieldProbe probe = visit(true, column, value, insert);
    probe.changed = column != baseColumn || value != baseValue || insert != baseInsert;
    return probe;
}

TEST_F(ShippedHelpTest, TheEventEditorTopicNamesEveryKeyTheEditorTakes) {
    const std::string text = TextOf("The event editor");
    // Exits the editor re-enters the same field on, doing nothing.
    const std::set<std::int16_t> unused = {editing::exit_code::kCtrlPageDown,
                                           editing::exit_code::kF7};
    int taken = 0;
    for (const NamedKey& named : NamedKeys()) {
        // Other characters are typed into the field; the topic speaks of typing as such.
        const std::uint8_t ascii = named.key.ascii;
        if (ascii != 0 && ascii != 27 && ascii != 13 && ascii != 9 && ascii != 8 && ascii != 4) {
            continue;
        }
        bool takes = false;
        for (const bool fromStart : {true, false}) {
            const FieldProbe probe = ProbeField(named.key, fromStart);
            takes = takes || (probe.left && unused.count(probe.exitCode) == 0) ||
                    (!probe.left && probe.changed);
        }
        if (takes) {
            ++taken;
            EXPECT_TRUE(Mentions(text, named.name)) << named.name;
        }
    }
    EXPECT_GT(taken, 10);  // the probe itself works
    // The save question and the list of types and kinds, which the probe does not reach.
    for (const char* name : {"Y", "N", "F2", "Up", "Down", "Home", "End", "Enter", "Esc"}) {
        EXPECT_TRUE(Mentions(text, name)) << name;
    }
}

// What the programs do, where a topic once said otherwise. Topic texts are joined with
// line ends, so a phrase across lines is matched with "\n" in it.
TEST_F(ShippedHelpTest, TheTopicsSayWhatTheProgramsDo) {
    struct Case {
        const char* topic;
        std::vector<const char*> says;
        std::vector<const char*> never;
    };
    const std::vector<Case> cases = {
        {"The today's events window",
         {"Esc, Enter or Space on the Ok button closes it too,",
          "Any other key\n  on the Ok button only counts the day as seen"},
         {"Any key on the Ok button"}},
        {"Display Each Day",
         {"only that window opens, never\n  the today's events window."},
         {"It comes back the\n  next day, or when the calendar asks"}},
        {"Display Text", {"the\ntypes are always shown as you typed them"}, {"titles and types"}},
        {"The Options window", {"the letter case of the titles."}, {"titles and types"}},
        {"Today's Date Format",
         {"\"Friday, December  25, 2026\"", "\"Fri, Dec. 25, 2026\""},
         {"\"Friday, December 25, 2026\""}},
        {"The event editor",
         {"just O, Y, M or W; empty is Once. Anything else is\n  refused",
          "- F6: move the event of the cursor's row",
          "- F8: delete this date only, of a repeating event"},
         {"shows F8", "Delete Line, Move"}},
        // The keys the screens do not list: the month view's topic names all three.
        {"The month view",
         {"- F5 in the month: go to a date",
          "- F6 in the event editor: move the event of the cursor's\n  row to another date",
          "- F8 in the event editor: delete this date only, of a\n  repeating event"},
         {"The bottom line lists the main keys"}},
        // The month-end rule, times of day and the year window that follows the view.
        {"Notify kinds and notice days",
         {"a\nmonthly event falls on the month's last day"},
         {"the\ncalendar marks no day for a monthly event"}},
        {"Month ends",
         {"31st falls on 30 April and on 28 February (29 in a leap\nyear)",
          "on 29 February falls on 28 February in a common year"},
         {}},
        {"Times of day", {"\"10:30 Dentist\"", "\"This\nevent happens TODAY at 19:00!\""}, {}},
        {"Years far from today", {"an event\nshows on every day it happens, whatever year"}, {}},
    };
    for (const Case& c : cases) {
        const std::string text = TextOf(c.topic);
        for (const char* phrase : c.says) {
            EXPECT_NE(text.find(phrase), std::string::npos) << c.topic << ": " << phrase;
        }
        for (const char* phrase : c.never) {
            EXPECT_EQ(text.find(phrase), std::string::npos) << c.topic << ": " << phrase;
        }
    }
}

}  // namespace
}  // namespace tallimo::help
