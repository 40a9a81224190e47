#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

#include "ui/control_names.h"

namespace Vimbo::Tessary::UI {
namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The table's own figures: how many names on how many numbers, which numbers no name has, which
// carry two names, and that every name answers its number.
TEST(ControlNameTable, FiguresOfTheCategoryTable) {
    int count = 0;
    const ControlCategoryName* table = ControlCategoryNames(count);
    ASSERT_EQ(count, 497);

    std::map<int, int> namesPerNumber;
    std::set<std::string> folded;
    std::set<char> firsts;
    for (int i = 0; i < count; ++i) {
        const std::string name = table[i].name;
        EXPECT_EQ(NameToCategory(table[i].name), table[i].category) << name;
        EXPECT_GE(name.size(), 3u) << name;
        EXPECT_LE(name.size(), 36u) << name;
        EXPECT_TRUE(folded.insert(lower(name)).second) << "equal but for case: " << name;
        firsts.insert(name[0]);
        ++namesPerNumber[table[i].category];
    }
    EXPECT_EQ(namesPerNumber.size(), 476u);
    EXPECT_EQ(namesPerNumber.begin()->first, 0);
    EXPECT_EQ(namesPerNumber.rbegin()->first, kHighestNamedCategory);

    std::set<int> unused;
    for (int n = 0; n <= kHighestNamedCategory; ++n)
        if (!namesPerNumber.count(n)) unused.insert(n);
    EXPECT_EQ(unused, (std::set<int>{136, 225, 236, 261, 348, 385, 392, 482, 483, 484}));

    std::set<int> shared;
    for (const auto& [number, names] : namesPerNumber) {
        EXPECT_LE(names, 2) << number;
        if (names == 2) shared.insert(number);
    }
    EXPECT_EQ(shared, (std::set<int>{102, 103, 106, 164, 195, 211, 249, 251, 265, 304, 317, 378, 398, 441, 445,
                                     447, 449, 453, 454, 458, 473}));

    std::set<char> expectedFirsts{'4'};
    for (char c : std::string("ABCDEFGHILMNOPRSTUVWZ")) expectedFirsts.insert(c);
    EXPECT_EQ(firsts, expectedFirsts);
}

TEST(ControlNameTable, LookupsCompareWholeNamesWithCase) {
    const std::string longName(64, 'A');
    const std::string longBrush = "Brush Size" + std::string(54, ' ');
    struct Case {
        const char* name;
        int category;
    };
    const Case cases[] = {
        {"4-Point Tiling", 0},
        {"Blue", 102},
        {"Color Blue", 102},
        {"Artists Oils Brush Tip", 398},
        {"Artists' Oils Brush Tip", 398},
        {"Current ReferenceImage Tool", 485},
        {"Active Floater", 182},
        {"Show vertical grid", 352},
        {"active floater", -1},
        {"Active Floater ", -1},
        {" Active Floater", -1},
        {"Active", -1},
        {"", -1},
        {"\xC3\x84rger", -1},
        {longName.c_str(), -1},
        {longBrush.c_str(), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(NameToCategory(c.name), c.category) << '"' << c.name << '"';
}

TEST(ControlNameTable, RadioButtonDoubleClickAndCommandTables) {
    struct Case {
        const char* name;
        int action;
    };
    const Case cases[] = {{"Tool", 0}, {"Mixer Tool", 1}, {"tool", -1}, {"Mixer", -1}, {"Tool ", -1}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(NameToRadioButtonDoubleClick(c.name), c.action) << c.name;
    // Until the command ids are tabled, every function name runs by its own name.
    for (const char* name : {"", "Copy", "New File", "Brush Size"}) EXPECT_EQ(NameToCommand(name), -1) << name;
}

}  // namespace
}  // namespace Vimbo::Tessary::UI
