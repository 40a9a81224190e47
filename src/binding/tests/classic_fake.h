#pragma once
// Classic controls for tests: a small update table with its dispatch cache and the
// pushes of the classic state setters, a function dispatcher that logs (and may run an
// action), and tool double-clicks that log.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "binding/classic_controls.h"

namespace Vimbo::Tessary::DataBinding::Testing {

class FakeClassicControls : public IClassicControls {
public:
    struct Dispatch {
        std::string function;
        IPaletteObject* object;
        int value;
        short modifiers;
    };

    std::map<std::string, short> categories{{"Grad Type", 12}, {"Text Composite Method", 185}, {"Brush Size", 40}};
    std::map<short, std::vector<IPaletteObject*>> table;
    int tableCalls = 0;
    std::map<short, bool> enables, bools;
    std::map<short, short> shorts;
    std::map<short, int> fixeds;
    std::map<short, TKVStringUTF8> strings;
    std::vector<Dispatch> dispatched;
    std::function<void(const Dispatch&)> action;
    std::vector<std::string> doubleClicks;
    uint32_t modifiers = 0;

    short NameToCategory(const char* name) override {
        auto it = categories.find(name ? name : "");
        return it == categories.end() ? short(-1) : it->second;
    }
    void update_table_manager(bool add, short category, IPaletteObject* object) override {
        ++tableCalls;
        if (category == -1) return;
        auto& slots = table[category];
        if (add) {
            for (auto& slot : slots)
                if (!slot) {
                    slot = object;
                    return;
                }
            slots.push_back(object);
        } else {
            for (auto& slot : slots)
                if (slot == object) {
                    slot = nullptr;
                    return;
                }
        }
    }
    void function_dispatcher(const unsigned char* function, IPaletteObject* object, int value,
                             short mods) override {
        Dispatch d{std::string(reinterpret_cast<const char*>(function + 1), function[0]), object, value, mods};
        dispatched.push_back(d);
        if (action) action(d);
    }
    void tool_double_click(short tool) override { doubleClicks.push_back("tool " + std::to_string(tool)); }
    void tool_double_click(const TKVStringUTF8& tool) override {
        doubleClicks.push_back("tool " + static_cast<std::string>(tool));
    }
    bool hasEnableValue(short c) override { return enables.count(c) != 0; }
    bool getEnableValue(short c) override { return enables.count(c) ? enables[c] : false; }
    bool getBoolValue(short c) override { return bools.count(c) ? bools[c] : false; }
    short getShortValue(short c) override { return shorts.count(c) ? shorts[c] : short(0); }
    int getFixedValue(short c) override { return fixeds.count(c) ? fixeds[c] : 0; }
    TKVStringUTF8 getStringValue(short c) override { return strings.count(c) ? strings[c] : TKVStringUTF8(); }
    uint32_t currentKeyModifiers() override { return modifiers; }

    // The classic state setters' pushes: cache the value, then tell every object of the
    // category (over a copy, as objects may leave while being told).
    void pushShort(short c, short v) {
        if (c >= 0) shorts[c] = v;
        forEach(c, [&](IPaletteObject* o) { o->SetShort(v, false); });
    }
    void pushFixed(short c, int v) {
        if (c >= 0) fixeds[c] = v;
        forEach(c, [&](IPaletteObject* o) { o->SetFixed(v, false); });
    }
    void pushBool(short c, bool v) {
        if (c >= 0) bools[c] = v;
        forEach(c, [&](IPaletteObject* o) { o->SetBool(v, false); });
    }
    void pushEnable(short c, bool v) {
        if (c >= 0) enables[c] = v;
        forEach(c, [&](IPaletteObject* o) { o->Enable(v, false); });
    }
    void pushString(short c, const TKVStringUTF8& v) {
        if (c >= 0) strings[c] = v;
        forEach(c, [&](IPaletteObject* o) { o->SetString(v, false); });
    }
    std::size_t registeredIn(short c, const IPaletteObject* object) const {
        auto it = table.find(c);
        std::size_t n = 0;
        if (it != table.end())
            for (auto* o : it->second) n += (o == object);
        return n;
    }

private:
    void forEach(short c, const std::function<void(IPaletteObject*)>& f) {
        const auto copy = table[c];
        for (auto* o : copy)
            if (o) f(o);
    }
};

}  // namespace Vimbo::Tessary::DataBinding::Testing
