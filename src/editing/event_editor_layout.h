#pragma once
// The event panel's constant tables: the 16 fields of its four rows and the two lists the
// list picker offers.

#include <string>
#include <vector>

#include "editing/field_editor.h"

namespace tallimo::editing {

inline constexpr int kPanelFields = 16;

// The 16 field layouts in field order (field f = 4 x (slot - 1) + column), read from a table
// that ends with a record of -9s.
const std::vector<FieldLayout>& EventFieldLayout();
// The label of every field: a diamond and a blank.
const std::vector<std::string>& EventFieldLabels();

// The picker's lists, 13 entries each: the title, the choices, then empty entries.
const std::vector<std::string>& TypeList();
const std::vector<std::string>& NotifyList();

// The field's column in its row: 1 title, 2 type, 3 days, 4 notify word.
inline int FieldColumn(int field) {
    return (field - 1) % 4 + 1;
}
// The field's row (slot), 1 to 4.
inline int FieldRow(int field) {
    return (field - 1) / 4 + 1;
}

}  // namespace tallimo::editing
