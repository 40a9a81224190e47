#include "ui/update_dispatch.h"

#include <initializer_list>
#include <set>

#include "brushes/clone_points.h"
#include "host/door_ledger.h"
#include "tools/tool_selector.h"
#include "ui/control_names.h"
#include "ui/palette_object.h"
#include "ui/update_table.h"

namespace Vimbo::Tessary {

DispatchCache* DispatchCache::instance() {
    static DispatchCache theCache;
    return &theCache;
}

// insert_or_assign on an existing entry allocates nothing: a push to a category that already has
// a value costs one map walk.
void DispatchCache::cache(short category, short value) {
    if (category >= 0) mShortValues.insert_or_assign(category, value);
}
void DispatchCache::cache(short category, int value) {
    if (category >= 0) mFixedValues.insert_or_assign(category, value);
}
void DispatchCache::cache(short category, bool value) {
    if (category >= 0) mBoolValues.insert_or_assign(category, value);
}
void DispatchCache::cache(short category, const TKVStringUTF8& text) {
    if (category >= 0) mStringValues.insert_or_assign(category, text);
}
void DispatchCache::cache_enable(short category, bool enable) {
    if (category >= 0) mEnableValues.insert_or_assign(category, enable);
}

namespace {
template <class Map>
typename Map::mapped_type valueOr(const Map& map, short category) {
    const auto it = map.find(category);
    return it != map.end() ? it->second : typename Map::mapped_type();
}
}  // namespace

short DispatchCache::getShortValue(short category) const { return valueOr(mShortValues, category); }
int DispatchCache::getFixedValue(short category) const { return valueOr(mFixedValues, category); }
bool DispatchCache::getBoolValue(short category) const { return valueOr(mBoolValues, category); }
TKVStringUTF8 DispatchCache::getStringValue(short category) const { return valueOr(mStringValues, category); }
bool DispatchCache::getEnableValue(short category) const { return valueOr(mEnableValues, category); }

namespace UI {

namespace {

std::set<short> gSuppressionSet;
UpdateDispatchHost gHost;

// Legacy objects parked this far to the right are out of view.
constexpr short kHiddenOffset = 10000;

// Tool numbers whose rectangles the info read-outs show.
constexpr short kLayerAdjusterTool = 2;
constexpr short kRectSelectionTool = 4;
constexpr short kOvalSelectionTool = 5;
constexpr short kCropTool = 9;
constexpr short kPathAdjusterTool = 10;
constexpr short kShapeToolA = 13;
constexpr short kShapeToolB = 14;

// Categories named in the groups and pushers below.
constexpr short k4PointTiling = 0;
constexpr short kInfoXY = 360, kInfoWH = 361, kInfoTL = 362, kInfoBR = 363;

void enableCategory(short category, bool enable, bool flag) {
    DispatchCache::instance()->cache_enable(category, enable);
    for_each_control(category, [&](IPaletteObject* c) { c->Enable(enable, flag); });
}

void enableGroup(std::initializer_list<short> categories, bool enable, bool flag) {
    for (short category : categories) enableCategory(category, enable, flag);
}

palette_obj* firstOfType(short category, short type) {
    palette_obj* found = nullptr;
    for_each_control(category, [&](IPaletteObject* c) {
        if (found || c->GetType() != type) return;
        found = dynamic_cast<palette_obj*>(c);
    });
    return found;
}

void pushRectInfo(std::initializer_list<short> tools, Rect rect, bool flag) {
    const short current = Tools::CToolSelector::g_Tool.currentId();
    bool shown = false;
    for (short tool : tools) shown = shown || tool == current;
    if (!shown) return;
    if (gHost.info_selection_rect) gHost.info_selection_rect(rect);
    if (gHost.navigator_rect) gHost.navigator_rect(rect);
    for (short category : {kInfoXY, kInfoWH, kInfoTL, kInfoBR}) update_void_dispatcher(category, flag);
}

std::string pascalText(const unsigned char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

}  // namespace

void update_short_dispatcher(short category, short value, bool flag) {
    if (!gSuppressionSet.empty() && gSuppressionSet.count(category)) return;
    DispatchCache::instance()->cache(category, value);
    for_each_control(category, [&](IPaletteObject* c) { c->SetShort(value, flag); });
}

void update_fixed_dispatcher(short category, int value, bool flag) {
    DispatchCache::instance()->cache(category, value);
    for_each_control(category, [&](IPaletteObject* c) { c->SetFixed(value, flag); });
}

void update_pixel_dispatcher(short category, unsigned int pixel, bool flag) {
    for_each_control(category, [&](IPaletteObject* c) { c->SetPixel(pixel, flag); });
}

void update_text_dispatcher(short category, const TKVStringUTF8& text, bool flag) {
    DispatchCache::instance()->cache(category, text);
    for_each_control(category, [&](IPaletteObject* c) { c->SetString(text, flag); });
}

void update_bool_dispatcher(short category, bool value, bool flag) {
    DispatchCache::instance()->cache(category, value);
    for_each_control(category, [&](IPaletteObject* c) { c->SetBool(value, flag); });
}

void update_void_dispatcher(short category, bool flag) {
    for_each_control(category, [&](IPaletteObject* c) { c->Update(flag); });
}

void suppress_updates(short category) { gSuppressionSet.insert(category); }
void resume_updates(short category) { gSuppressionSet.erase(category); }

void enable_disable_objects_in_updt_cat(bool enable, short category, bool flag) {
    enableCategory(category, enable, flag);
}

void enable_disable_palette_object(bool enable, IPaletteObject* control, bool flag) {
    if (control) control->Enable(enable, flag);
}

void show_hide_objects_in_updt_cat(bool show, short category, bool flag) {
    for_each_control(category, [&](IPaletteObject* c) {
        auto* object = dynamic_cast<palette_obj*>(c);
        if (!object) return;
        if (!show && object->rect.left < kHiddenOffset) {
            object->Update(false);
            object->translate(kHiddenOffset, 0);
            object->Update(flag);
        } else if (show && object->rect.left > kHiddenOffset) {
            object->translate(static_cast<short>(-kHiddenOffset), 0);
            object->Update(flag);
        }
    });
}

void set_slider_tt_in_updt_cat(short category, const unsigned char* text) {
    const std::string tip = pascalText(text);
    for_each_control(category, [&](IPaletteObject* c) {
        if (c->GetType() != kSliderType) return;
        if (auto* slider = dynamic_cast<palette_obj*>(c)) slider->tool_tip = tip;
    });
}

// Slider titles are not shown anywhere: the controls are asked their type and nothing changes.
void set_slider_title_in_updt_cat(short category, const unsigned char*) {
    for_each_control(category, [](IPaletteObject* c) { (void)c->GetType(); });
}

void rebuild_updt_cat_popups(short category, void (*rebuild)(popup_record*)) {
    if (!rebuild) return;
    for_each_control(category, [&](IPaletteObject* c) {
        if (c->GetType() != kPopupMenuType) return;
        if (auto* popup = dynamic_cast<palette_obj*>(c)) rebuild(popup->popup);
    });
}

palette_obj* get_checkbox_object(short category) { return firstOfType(category, kCheckBoxType); }
// The hit procedure's name does not narrow the search.
palette_obj* get_m24_object_using_hit_proc(short category, const unsigned char*) {
    return firstOfType(category, kMasked24PictureType);
}
palette_obj* get_popup_object(short category) { return firstOfType(category, kPopupMenuType); }
palette_obj* get_qdraw_rect_object(short category) { return firstOfType(category, kQDrawRectType); }
palette_obj* get_slider_object(short category) { return firstOfType(category, kSliderType); }

void enable_disable_rake_controls(bool enable, bool flag) { enableGroup({282, 283, 284, 285, 286}, enable, flag); }

void enable_disable_wet_controls(bool enable, bool flag) {
    enableGroup({89, 76, 42, 43, 25, 18, 49, 349, 24, 22, 23}, enable, flag);
}

void enable_disable_clone_controls(bool enable, bool flag) {
    enableGroup({98, 97, 100, 99, 101, 243, 113}, enable, flag);
    // Tiling needs all four control points of the clone type.
    enableCategory(k4PointTiling, enable && clone_max == 4, flag);
    if (gHost.clone_source_colour_mode) gHost.clone_source_colour_mode(enable);
}

void enable_disable_bristle_controls(bool enable, bool flag) { enableGroup({5, 6, 7, 8}, enable, flag); }

void enable_disable_floater_controls(bool enable, bool flag) {
    enableGroup({3, 182, 184, 185, 192, 196, 194, 188, 280, 275}, enable, flag);
}

void update_floater_rect_info(Rect rect, bool flag) {
    pushRectInfo({kLayerAdjusterTool, kShapeToolA, kShapeToolB}, rect, flag);
}
void update_path_rect_info(Rect rect, bool flag) { pushRectInfo({kPathAdjusterTool}, rect, flag); }
void update_selection_rect_info(Rect rect, bool flag) {
    pushRectInfo({kRectSelectionTool, kOvalSelectionTool, kCropTool, kPathAdjusterTool}, rect, flag);
}

void SetUpdateDispatchHost(const UpdateDispatchHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetUpdateDispatchHost");
    gHost = host;
}
const UpdateDispatchHost& GetUpdateDispatchHost() { return gHost; }

short UpdateTableControls::NameToCategory(const char* name) {
    return static_cast<short>(UI::NameToCategory(name));
}
void UpdateTableControls::update_table_manager(bool add, short category, IPaletteObject* object) {
    UI::update_table_manager(add, category, object);
}
bool UpdateTableControls::hasEnableValue(short category) {
    return DispatchCache::instance()->hasEnableValue(category);
}
bool UpdateTableControls::getEnableValue(short category) {
    return DispatchCache::instance()->getEnableValue(category);
}
bool UpdateTableControls::getBoolValue(short category) { return DispatchCache::instance()->getBoolValue(category); }
short UpdateTableControls::getShortValue(short category) {
    return DispatchCache::instance()->getShortValue(category);
}
int UpdateTableControls::getFixedValue(short category) { return DispatchCache::instance()->getFixedValue(category); }
TKVStringUTF8 UpdateTableControls::getStringValue(short category) {
    return DispatchCache::instance()->getStringValue(category);
}

}  // namespace UI
}  // namespace Vimbo::Tessary
