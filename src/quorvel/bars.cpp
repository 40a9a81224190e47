#include "bars.h"

#include <fstream>
#include <set>
#include <sstream>

namespace quorvel {
namespace {

constexpr size_t kMaxBarsBytes = 1 << 20;
constexpr char kSubmenu[] = " > ";
constexpr char kList[] = " = list ";

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

} // namespace

bool Bars::Parse(const std::string& text, std::string& error) {
    std::vector<Bar> bars;
    std::map<std::string, size_t> byName;
    std::istringstream in(text);
    std::string raw;
    size_t number = 0;
    auto fail = [&](const std::string& why) {
        error = "Bars.txt line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("bar ", 0) == 0) {
            Bar bar;
            std::string rest = trim(line.substr(4));
            const size_t quote = rest.find('"');
            if (quote != std::string::npos) {
                const size_t end = rest.rfind('"');
                if (end == quote) return fail("unclosed title");
                bar.title = rest.substr(quote + 1, end - quote - 1);
                rest = trim(rest.substr(0, quote));
            }
            if (rest.empty() || rest.find(' ') != std::string::npos) return fail("bad bar name");
            if (byName.count(rest)) return fail("bar " + rest + " twice");
            bar.name = bar.data.name = rest;
            bar.menuId = static_cast<int16_t>(kFirstBarMenuId + bars.size());
            byName[rest] = bars.size();
            bars.push_back(std::move(bar));
            continue;
        }
        if (bars.empty()) return fail("item outside a bar");
        Bar& bar = bars.back();
        const std::string word = line.substr(0, line.find(' '));
        if (word == "hidden" || word == "indented" || word == "readonly") {
            const std::string key = trim(line.substr(word.size()));
            auto& marks = word == "hidden"     ? bar.data.hidden
                          : word == "indented" ? bar.data.indented
                                               : bar.data.readOnly;
            marks.insert(key);
            continue;
        }
        BarItem item;
        if (size_t at = line.find(kSubmenu); at != std::string::npos) {
            item.key = line.substr(0, at);
            item.submenu = trim(line.substr(at + sizeof kSubmenu - 1));
        } else if (size_t at = line.find(kList); at != std::string::npos) {
            item.key = line.substr(0, at);
            item.listSource = trim(line.substr(at + sizeof kList - 1));
        } else {
            item.key = line;
            item.separator = line.size() > 3 && line.compare(line.size() - 3, 3, "|(-") == 0;
        }
        if (item.key.find('|') == std::string::npos) return fail("key without a group: " + item.key);
        if (!item.separator)
            for (const BarItem& other : bar.items)
                if (other.key == item.key) return fail(item.key + " twice in bar " + bar.name);
        bar.data.items.push_back(item.key);
        bar.items.push_back(std::move(item));
    }
    for (const Bar& bar : bars)
        for (const BarItem& item : bar.items)
            if (!item.submenu.empty() && !byName.count(item.submenu))
                return fail("no bar named " + item.submenu);
    mOrder = std::move(bars);
    mByName = std::move(byName);
    error.clear();
    return true;
}

bool Bars::Load(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::string text(kMaxBarsBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxBarsBytes) {
        error = path + " is too large";
        return false;
    }
    return Parse(text, error);
}

const Bar* Bars::Find(const std::string& name) const {
    auto it = mByName.find(name);
    return it == mByName.end() ? nullptr : &mOrder[it->second];
}

const BarItem* Bars::FindItem(const std::string& key, const Bar** where) const {
    for (const Bar& bar : mOrder)
        for (const BarItem& item : bar.items)
            if (item.key == key && !item.separator) {
                if (where) *where = &bar;
                return &item;
            }
    return nullptr;
}

const Bar* Bars::MenuOf(const std::string& key) const {
    if (const Bar* bar = Find(key)) return bar;
    const Bar* owner = nullptr;
    const BarItem* item = FindItem(key, &owner);
    if (!item) return nullptr;
    if (!item->submenu.empty()) return Find(item->submenu);
    if (!item->listSource.empty()) return owner;
    return nullptr;
}

const Bar* Bars::ByMenuId(int16_t id) const {
    const int index = id - kFirstBarMenuId;
    return index >= 0 && index < static_cast<int>(mOrder.size()) ? &mOrder[static_cast<size_t>(index)]
                                                                 : nullptr;
}

} // namespace quorvel
