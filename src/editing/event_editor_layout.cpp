/*
 * Serves the panel's constant data: one table is unpacked into two parallel vectors, field layouts
 * and labels, beside the two picker lists. Both unpacking loops walk the table from the top and
 * stop at the same end record, so an index means the same field in either vector. Each vector is
 * built on the first call and handed out by reference to the same object afterwards.
 */
#include "editing/event_editor_layout.h"

namespace tallimo::editing {
namespace {

// Layout and label sit in one record so that a row added or moved keeps the two vectors in step.
struct LayoutRecord {
    FieldLayout layout;
    const char* label;
};

constexpr std::int16_t kEnd = -9;
// These two characters come before the value, so a title laid out at column 2 has its text in
// columns 4 to 44.
constexpr const char* kDiamond = "\x04 ";

// Title (41 wide, 69 characters), type, notice days and notify word on rows 20 to 23.
constexpr LayoutRecord kLayoutTable[] = {
    {{20, 2, 41, 5, 0, 3, 14, 3, 70}, kDiamond},
    {{20, 47, 11, 5, 0, 3, 14, 3, 11}, kDiamond},
    {{20, 62, 3, 4, 0, 3, 14, 3, 3}, kDiamond},
    {{20, 69, 8, 5, 0, 3, 14, 3, 8}, kDiamond},
    {{21, 2, 41, 5, 0, 3, 14, 3, 70}, kDiamond},
    {{21, 47, 11, 5, 0, 3, 14, 3, 11}, kDiamond},
    {{21, 62, 3, 4, 0, 3, 14, 3, 3}, kDiamond},
    {{21, 69, 8, 5, 0, 3, 14, 3, 8}, kDiamond},
    {{22, 2, 41, 5, 0, 3, 14, 3, 70}, kDiamond},
    {{22, 47, 11, 5, 0, 3, 14, 3, 11}, kDiamond},
    {{22, 62, 3, 4, 0, 3, 14, 3, 3}, kDiamond},
    {{22, 69, 8, 5, 0, 3, 14, 3, 8}, kDiamond},
    {{23, 2, 41, 5, 0, 3, 14, 3, 70}, kDiamond},
    {{23, 47, 11, 5, 0, 3, 14, 3, 11}, kDiamond},
    {{23, 62, 3, 4, 0, 3, 14, 3, 3}, kDiamond},
    {{23, 69, 8, 5, 0, 3, 14, 3, 8}, kDiamond},
    {{kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd}, ""},
};

// All five tested members must hold the end mark; a single -9 in a real row would not cut the
// table short.
bool IsEndRecord(const FieldLayout& layout) {
    return layout.row == kEnd && layout.col == kEnd && layout.Lgth == kEnd &&
           layout.VARTYP == kEnd && layout.ActualLength == kEnd;
}

}  // namespace

const std::vector<FieldLayout>& EventFieldLayout() {
    static const std::vector<FieldLayout> layout = [] {
        std::vector<FieldLayout> fields;
        for (const LayoutRecord& record : kLayoutTable) {
            if (IsEndRecord(record.layout)) {
                break;
            }
            fields.push_back(record.layout);
        }
        return fields;
    }();
    return layout;
}

const std::vector<std::string>& EventFieldLabels() {
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> texts;
        for (const LayoutRecord& record : kLayoutTable) {
            if (IsEndRecord(record.layout)) {
                break;
            }
            texts.emplace_back(record.label);
        }
        return texts;
    }();
    return labels;
}

const std::vector<std::string>& TypeList() {
    static const std::vector<std::string> list{
        " TYPE ", "Birthday", "Anniversary", "Holiday", "Vacation", "Occasion", "Personal",
        "Work",   "Soiree",   "Maintenance", "Misc.",   "",         ""};
    return list;
}

// The choices are padded to 8 characters, the width of the notify field.
const std::vector<std::string>& NotifyList() {
    static const std::vector<std::string> list{
        " NOTIFY ", "Once    ", "Yearly  ", "Monthly ", "Weekly  ", "", "", "", "", "", "", "", ""};
    return list;
}

}  // namespace tallimo::editing
