#include "ui/control_names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Vimbo::Tessary::UI {

namespace {

struct Entry {
    std::string_view name;
    short category;
};

constexpr Entry kTableOrder[] = {
#define UI_CONTROL_CATEGORY(number, text) {text, number},
#include "ui/control_categories.def"
#undef UI_CONTROL_CATEGORY
};
constexpr std::size_t kNames = std::size(kTableOrder);

// The same pairs sorted by name at compile time, so a lookup is a binary search that allocates
// nothing; the plain C strings are kept beside them for the table's readers.
constexpr std::array<Entry, kNames> sortedByName() {
    std::array<Entry, kNames> sorted{};
    for (std::size_t i = 0; i < kNames; ++i) sorted[i] = kTableOrder[i];
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return sorted;
}
constexpr std::array<Entry, kNames> kSorted = sortedByName();

constexpr bool namesUnique() {
    for (std::size_t i = 1; i < kNames; ++i)
        if (kSorted[i - 1].name == kSorted[i].name) return false;
    return true;
}
static_assert(namesUnique(), "a control name occurs twice in the category table");

const ControlCategoryName* plainTable() {
    static const std::array<ControlCategoryName, kNames> table = [] {
        std::array<ControlCategoryName, kNames> t{};
        for (std::size_t i = 0; i < kNames; ++i) t[i] = {kTableOrder[i].name.data(), kTableOrder[i].category};
        return t;
    }();
    return table.data();
}

}  // namespace

int NameToCategory(const char* name) {
    if (!name) return -1;
    // Every name of the table starts with "4" or a capital letter: anything else (a lower-case
    // letter, a byte of 128 or more, an empty name) is answered without a comparison.
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (first < '4' || first > 'Z') return -1;
    const std::string_view key(name);
    if (key.size() > static_cast<std::size_t>(kMaxControlNameLength)) return -1;
    const auto it = std::lower_bound(kSorted.begin(), kSorted.end(), key,
                                     [](const Entry& e, std::string_view k) { return e.name < k; });
    return it != kSorted.end() && it->name == key ? it->category : -1;
}

int NameToCommand(const char*) { return -1; }

int NameToRadioButtonDoubleClick(const char* name) {
    if (!name) return -1;
    const std::string_view key(name);
    if (key == "Mixer Tool") return 1;
    if (key == "Tool") return 0;
    return -1;
}

const ControlCategoryName* ControlCategoryNames(int& count) {
    count = static_cast<int>(kNames);
    return plainTable();
}

}  // namespace Vimbo::Tessary::UI
