#pragma once
// The update dispatchers: a changed piece of application state is pushed to every control of its
// update category, and most kinds of value are remembered in the dispatch cache so that controls
// made later start from the current value. Besides the pushes: operations on all controls of a
// category, five groups of categories enabled together, and the info read-outs of a rectangle.
// Main thread only.
#include <map>

#include "binding/classic_controls.h"
#include "core/rect.h"
#include "platform/kv_string.h"

struct popup_record;

namespace Vimbo::Tessary {

// The last value pushed to each category, one map per kind of value. Negative categories are
// never stored; entries are overwritten, never removed.
class DispatchCache {
public:
    static DispatchCache* instance();

    void cache(short category, short value);
    void cache(short category, int value);
    void cache(short category, bool value);
    void cache(short category, const TKVStringUTF8& text);
    void cache_enable(short category, bool enable);

    bool hasShortValue(short category) const { return mShortValues.count(category) != 0; }
    bool hasFixedValue(short category) const { return mFixedValues.count(category) != 0; }
    bool hasBoolValue(short category) const { return mBoolValues.count(category) != 0; }
    bool hasStringValue(short category) const { return mStringValues.count(category) != 0; }
    bool hasEnableValue(short category) const { return mEnableValues.count(category) != 0; }

    short getShortValue(short category) const;
    int getFixedValue(short category) const;
    bool getBoolValue(short category) const;
    TKVStringUTF8 getStringValue(short category) const;
    bool getEnableValue(short category) const;

private:
    DispatchCache() = default;
    std::map<short, short> mShortValues;
    std::map<short, bool> mBoolValues;
    std::map<short, int> mFixedValues;
    std::map<short, TKVStringUTF8> mStringValues;
    std::map<short, bool> mEnableValues;
};

namespace UI {

class palette_obj;

// Value pushes: one control operation per registered control, in slot order; `flag` is handed
// on unchanged. A short push to a suppressed category touches neither the cache nor a control.
void update_short_dispatcher(short category, short value, bool flag);
void update_fixed_dispatcher(short category, int value, bool flag);
void update_pixel_dispatcher(short category, unsigned int pixel, bool flag);
void update_text_dispatcher(short category, const TKVStringUTF8& text, bool flag);
void update_bool_dispatcher(short category, bool value, bool flag);
void update_void_dispatcher(short category, bool flag);

// Holds back short pushes to a category until resumed (a set, not a counter); nothing is pushed
// again on resume.
void suppress_updates(short category);
void resume_updates(short category);

void enable_disable_objects_in_updt_cat(bool enable, short category, bool flag);
void enable_disable_palette_object(bool enable, IPaletteObject* control, bool flag);
// Moves the category's legacy palette objects out of view (10,000 pixels right) or back.
void show_hide_objects_in_updt_cat(bool show, short category, bool flag);
// Length-prefixed texts.
void set_slider_tt_in_updt_cat(short category, const unsigned char* text);
void set_slider_title_in_updt_cat(short category, const unsigned char* title);
void rebuild_updt_cat_popups(short category, void (*rebuild)(popup_record*));

// The first legacy palette object of a type in the category, or null.
palette_obj* get_checkbox_object(short category);
palette_obj* get_m24_object_using_hit_proc(short category, const unsigned char* hitProc);
palette_obj* get_popup_object(short category);
palette_obj* get_qdraw_rect_object(short category);
palette_obj* get_slider_object(short category);

void enable_disable_rake_controls(bool enable, bool flag);
void enable_disable_wet_controls(bool enable, bool flag);
void enable_disable_clone_controls(bool enable, bool flag);
void enable_disable_bristle_controls(bool enable, bool flag);
void enable_disable_floater_controls(bool enable, bool flag);

// Hand a rectangle to the info palette and the navigator and refresh the info read-outs, when the
// current tool is one that shows that kind of rectangle.
void update_floater_rect_info(Rect rect, bool flag);
void update_path_rect_info(Rect rect, bool flag);
void update_selection_rect_info(Rect rect, bool flag);

// What the dispatchers reach in parts of the program above them. Each slot left empty does
// nothing: the rectangle is simply not shown there.
struct UpdateDispatchHost {
    // The info palette's selection rectangle.
    void (*info_selection_rect)(Rect rect) = nullptr;
    // The navigator's info rectangle, with its width and height read-outs recomputed.
    void (*navigator_rect)(Rect rect) = nullptr;
    // The current colour's clone-source colour mode.
    void (*clone_source_colour_mode)(bool on) = nullptr;
};
void SetUpdateDispatchHost(const UpdateDispatchHost& host);
const UpdateDispatchHost& GetUpdateDispatchHost();

// The classic controls as the data binding reaches them: category names, the update table and
// the dispatch cache. The application adds what lies above this module (the legacy function
// dispatcher, tool double-clicks, the key state).
class UpdateTableControls : public DataBinding::IClassicControls {
public:
    short NameToCategory(const char* name) override;
    void update_table_manager(bool add, short category, IPaletteObject* object) override;
    bool hasEnableValue(short category) override;
    bool getEnableValue(short category) override;
    bool getBoolValue(short category) override;
    short getShortValue(short category) override;
    int getFixedValue(short category) override;
    TKVStringUTF8 getStringValue(short category) override;
};

}  // namespace UI
}  // namespace Vimbo::Tessary
