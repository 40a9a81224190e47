#pragma once
// The framework's bars, read from Bars.txt in the framework folder (written from BarsOrder.txt
// by scripts/make_bars.py): menu bars, menus and palette menus, their items by command key, the
// items of the framework's own (submenus, separators, lists shown in place) and the marks.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "binding/framework/framework.h"

namespace quorvel {

struct BarItem {
    std::string key;
    std::string submenu;    // the bar this item opens, or empty
    std::string listSource; // the list data source shown in place, or empty
    bool separator = false;
};

struct Bar {
    std::string name;
    std::string title;
    std::vector<BarItem> items;
    Vimbo::Tessary::Framework::BarData data;
    int16_t menuId = 0;
};

class Bars {
public:
    // Reads the definitions; false (and nothing kept) when the text is faulty.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);
    bool Empty() const { return mOrder.empty(); }

    const Bar* Find(const std::string& name) const;
    const std::vector<Bar>& All() const { return mOrder; }
    // The first item of that key in any bar, with its bar.
    const BarItem* FindItem(const std::string& key, const Bar** bar = nullptr) const;
    // The menu a key names: a bar by name, or the bar an item opens, or the bar an in-place
    // list sits in; null when none.
    const Bar* MenuOf(const std::string& key) const;
    // The bar whose in-place list has that menu id, for a pick of a list entry.
    const Bar* ByMenuId(int16_t id) const;

private:
    std::vector<Bar> mOrder;
    std::map<std::string, size_t> mByName;
};

// Menu ids of the bars, counted from here in file order, beyond the legacy menus' own.
inline constexpr int16_t kFirstBarMenuId = 1000;

} // namespace quorvel
