#pragma once
// The classic palette controls as the data binding sees them. The classic code pushes
// values into numbered update categories, every object registered under a category
// receives them, and a control the user changes runs a legacy function by name. The
// update table, the dispatch cache and the function dispatcher belong to the
// application above the data binding, which installs them through the door below;
// the default does the least: it knows no categories, caches nothing and runs nothing.
#include <cstdint>

#include "platform/kv_string.h"

// What the classic code addresses in a palette control. The order of the operations is
// fixed: classic controls and the proxies of the data binding implement it alike.
class IPaletteObject {
public:
    virtual ~IPaletteObject() = default;
    virtual short GetType() const = 0;
    virtual void Update(bool redraw) = 0;
    virtual void Enable(bool enable, bool flag) = 0;
    virtual bool HasFixed() = 0;
    virtual bool HasShort() = 0;
    virtual bool HasBool() = 0;
    virtual bool HasString() = 0;
    virtual int GetFixed() = 0;  // 16.16
    virtual short GetShort() = 0;
    virtual bool GetBool() = 0;
    virtual void GetString(TKVStringUTF8& text) = 0;
    virtual void SetBool(bool value, bool flag) = 0;
    virtual void SetShort(short value, bool flag) = 0;
    virtual void SetFixed(int value, bool flag) = 0;
    virtual void SetPixel(unsigned int value, bool flag) = 0;
    virtual void SetString(const TKVStringUTF8& text, bool flag) = 0;
};

namespace Vimbo::Tessary::DataBinding {

class IClassicControls {
public:
    virtual ~IClassicControls() = default;

    // Command services of the application-services facade.
    // The number of a named update category; -1 for a name the table does not know.
    virtual short NameToCategory(const char* name);
    // Adds an object to a category's list or removes it; the category -1 is ignored.
    virtual void update_table_manager(bool add, short category, IPaletteObject* object);
    // Runs the classic action of a length-prefixed legacy function name.
    virtual void function_dispatcher(const unsigned char* function, IPaletteObject* object, int value,
                                     short modifiers);
    // A tool's double-click action, by tool number or by tool name.
    virtual void tool_double_click(short tool);
    virtual void tool_double_click(const TKVStringUTF8& tool);

    // The dispatch cache: the last value pushed to each category; 0, false or an empty
    // text for a category without one.
    virtual bool hasEnableValue(short category);
    virtual bool getEnableValue(short category);
    virtual bool getBoolValue(short category);
    virtual short getShortValue(short category);
    virtual int getFixedValue(short category);
    virtual TKVStringUTF8 getStringValue(short category);

    // The keyboard modifier state in the classic bit layout; the default reports none.
    virtual uint32_t currentKeyModifiers();
};

// The installed classic controls (the default until SetClassicControls is called).
IClassicControls& ClassicControls();
// Installs the application's classic controls; null restores the default. The caller
// keeps ownership.
void SetClassicControls(IClassicControls* controls);

}  // namespace Vimbo::Tessary::DataBinding
