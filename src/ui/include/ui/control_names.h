#pragma once
// The fixed tables that turn a classic control's plain name into a number: its update category,
// its command id and the double-click action of a radio-button group. Names compare whole and
// with case; -1 means the name is not in the table. Pure functions over constant data, safe on
// any thread, allocating nothing.
namespace Vimbo::Tessary::UI {

// Update category numbers run from 0 to this, with gaps.
inline constexpr int kHighestNamedCategory = 485;
// Longer names are never in a table (the longest category name has 36 characters).
inline constexpr int kMaxControlNameLength = 63;

int NameToCategory(const char* name);
// The command ids of function names are not tabled yet: every name answers -1, which makes the
// legacy dispatcher run the command of that very name.
int NameToCommand(const char* name);
// 0 for "Tool" (the toolbox's double-click), 1 for "Mixer Tool", -1 for anything else.
int NameToRadioButtonDoubleClick(const char* name);

// The category table itself, for checks over all of it.
struct ControlCategoryName {
    const char* name;
    short category;
};
const ControlCategoryName* ControlCategoryNames(int& count);

}  // namespace Vimbo::Tessary::UI
