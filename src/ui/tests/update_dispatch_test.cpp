#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "binding/data_source.h"
#include "binding/proxy_data_sources.h"
#include "brushes/clone_points.h"
#include "recording_control.h"
#include "tools/tool_selector.h"
#include "ui/update_dispatch.h"
#include "ui/update_table.h"

namespace Vimbo::Tessary::UI {
namespace {

using Testing::CallLog;
using Testing::RecordingControl;

// Registers controls for the length of a test and takes them out again, since the table is the
// program's own and lives for the whole run.
class Registered {
public:
    ~Registered() {
        for (auto& [category, control] : entries) update_table_manager(false, category, control);
    }
    void add(short category, IPaletteObject* control) {
        update_table_manager(true, category, control);
        entries.emplace_back(category, control);
    }

private:
    std::vector<std::pair<short, IPaletteObject*>> entries;
};

TEST(UpdateDispatch, EachKindReachesEveryControlAndTheCacheOfItsKind) {
    constexpr short kCategory = 500;
    CallLog log;
    RecordingControl a("A", log), b("B", log);
    Registered reg;
    reg.add(kCategory, &a);
    reg.add(kCategory, &b);
    DispatchCache* cache = DispatchCache::instance();

    update_fixed_dispatcher(kCategory, 0x18000, false);
    update_short_dispatcher(kCategory, 7, false);
    update_bool_dispatcher(kCategory, true, false);
    update_text_dispatcher(kCategory, TKVStringUTF8("Ink"), false);
    update_pixel_dispatcher(kCategory, 0xFF00FF00u, false);
    update_void_dispatcher(kCategory, true);
    enable_disable_objects_in_updt_cat(false, kCategory, false);
    EXPECT_EQ(log, (CallLog{"A: Fixed 98304", "B: Fixed 98304", "A: Short 7", "B: Short 7", "A: Bool 1", "B: Bool 1",
                            "A: String Ink", "B: String Ink", "A: Pixel 4278255360", "B: Pixel 4278255360",
                            "A: Update", "B: Update", "A: Disable", "B: Disable"}));
    EXPECT_EQ(cache->getFixedValue(kCategory), 0x18000);
    EXPECT_EQ(cache->getShortValue(kCategory), 7);
    EXPECT_TRUE(cache->getBoolValue(kCategory));
    EXPECT_STREQ(cache->getStringValue(kCategory).GetUTF8(), "Ink");
    EXPECT_TRUE(cache->hasEnableValue(kCategory));
    EXPECT_FALSE(cache->getEnableValue(kCategory));

    // No comparison with the last value: the same push reaches each control again.
    log.clear();
    update_fixed_dispatcher(kCategory, 0x18000, false);
    EXPECT_EQ(log, (CallLog{"A: Fixed 98304", "B: Fixed 98304"}));
}

TEST(UpdateDispatch, CacheKeepsNothingForNegativeOrUntouchedCategories) {
    DispatchCache* cache = DispatchCache::instance();
    update_fixed_dispatcher(-5, 9, false);
    update_short_dispatcher(-5, 9, false);
    update_bool_dispatcher(-5, true, false);
    enable_disable_objects_in_updt_cat(true, -5, false);
    cache->cache(short(-5), TKVStringUTF8("x"));
    EXPECT_FALSE(cache->hasFixedValue(-5));
    EXPECT_FALSE(cache->hasShortValue(-5));
    EXPECT_FALSE(cache->hasBoolValue(-5));
    EXPECT_FALSE(cache->hasEnableValue(-5));
    EXPECT_FALSE(cache->hasStringValue(-5));
    // A category no push ever reached answers the empty values.
    EXPECT_EQ(cache->getShortValue(501), 0);
    EXPECT_EQ(cache->getFixedValue(501), 0);
    EXPECT_FALSE(cache->getBoolValue(501));
    EXPECT_STREQ(cache->getStringValue(501).GetUTF8(), "");
    EXPECT_FALSE(cache->hasEnableValue(501));
    // Categories beyond the table are cached though they reach no control.
    update_fixed_dispatcher(600, 3, false);
    EXPECT_EQ(cache->getFixedValue(600), 3);
}

TEST(UpdateDispatch, SuppressionHoldsBackShortPushesOnly) {
    constexpr short kCategory = 502;
    CallLog log;
    RecordingControl a("A", log);
    Registered reg;
    reg.add(kCategory, &a);
    DispatchCache* cache = DispatchCache::instance();

    update_short_dispatcher(kCategory, 1, false);
    suppress_updates(kCategory);
    suppress_updates(kCategory);
    log.clear();
    update_short_dispatcher(kCategory, 2, false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(cache->getShortValue(kCategory), 1);
    // Other kinds go through while the category is held back.
    update_fixed_dispatcher(kCategory, 5, false);
    update_bool_dispatcher(kCategory, true, false);
    update_text_dispatcher(kCategory, TKVStringUTF8("t"), false);
    EXPECT_EQ(log, (CallLog{"A: Fixed 5", "A: Bool 1", "A: String t"}));

    // A set, not a counter: one resume ends it, and nothing is pushed again.
    log.clear();
    resume_updates(kCategory);
    EXPECT_TRUE(log.empty());
    update_short_dispatcher(kCategory, 3, false);
    EXPECT_EQ(log, (CallLog{"A: Short 3"}));
    EXPECT_EQ(cache->getShortValue(kCategory), 3);
    // Resuming a category never suppressed does nothing.
    resume_updates(503);
    update_short_dispatcher(503, 4, false);
    EXPECT_EQ(cache->getShortValue(503), 4);
}

TEST(UpdateDispatch, WalkSeesChangesControlsMakeToTheirOwnCategory) {
    CallLog log;
    // An earlier control unregisters a later one: it is skipped.
    {
        constexpr short kCategory = 504;
        RecordingControl a("A", log), b("B", log), c("C", log);
        Registered reg;
        for (auto* control : {&a, &b, &c}) reg.add(kCategory, control);
        a.onCall = [&] { update_table_manager(false, kCategory, &b); };
        log.clear();
        update_void_dispatcher(kCategory, false);
        EXPECT_EQ(log, (CallLog{"A: Update", "C: Update"}));
    }
    // A control registered into a free slot not reached yet is called.
    {
        constexpr short kCategory = 505;
        RecordingControl a("A", log), b("B", log), c("C", log), late("L", log);
        Registered reg;
        for (auto* control : {&a, &b, &c}) reg.add(kCategory, control);
        update_table_manager(false, kCategory, &b);  // slot 1 free, slot 3 free
        a.onCall = [&] { reg.add(kCategory, &late); };
        log.clear();
        update_short_dispatcher(kCategory, 9, false);
        EXPECT_EQ(log, (CallLog{"A: Short 9", "L: Short 9", "C: Short 9"}));
    }
    // Growth during the walk moves the block: slots added are not visited, the old ones still are.
    {
        constexpr short kCategory = 506;
        RecordingControl a("A", log), b("B", log);
        std::vector<std::unique_ptr<RecordingControl>> added;
        Registered reg;
        reg.add(kCategory, &a);
        reg.add(kCategory, &b);
        a.onCall = [&] {
            for (int i = 0; i < 40; ++i) {
                added.push_back(std::make_unique<RecordingControl>("N", log));
                reg.add(kCategory, added.back().get());
            }
        };
        log.clear();
        update_fixed_dispatcher(kCategory, 1, false);
        EXPECT_EQ(log, (CallLog{"A: Fixed 1", "B: Fixed 1"}));
        EXPECT_EQ(update_table_entry(kCategory).slot_count, 64);
    }
}

TEST(UpdateDispatch, ProxyMadeAfterAPushStartsFromTheCacheAndFollowsPushes) {
    UpdateTableControls controls;
    DataBinding::SetClassicControls(&controls);
    constexpr short kBrushSize = 80;
    // No control yet: the push only sets the cache.
    update_fixed_dispatcher(kBrushSize, 0x50000, false);
    update_bool_dispatcher(290, true, false);

    auto* proxies = DataBinding::ProxyDataSources::instance();
    auto* size = dynamic_cast<DataBinding::TypedDataSource<int>*>(
        proxies->create("proxy<Fixed>: update-category='Brush Size';"));
    auto* playing = dynamic_cast<DataBinding::TypedDataSource<bool>*>(
        proxies->create("proxy<bool>: update-category='Script Playing';"));
    // A "void" proxy of a category whose enable state was never pushed starts enabled.
    auto* enabled = dynamic_cast<DataBinding::TypedDataSource<bool>*>(
        proxies->create("proxy<void>: update-category='Hard Media VMin Squeeze';"));
    ASSERT_TRUE(size && playing && enabled);
    EXPECT_EQ(size->getValue(), 0x50000);
    EXPECT_TRUE(playing->getValue());
    EXPECT_TRUE(enabled->getValue());

    // The proxies are in the table now.
    update_fixed_dispatcher(kBrushSize, 0x20000, false);
    enable_disable_objects_in_updt_cat(false, 474, false);
    EXPECT_EQ(size->getValue(), 0x20000);
    EXPECT_FALSE(enabled->getValue());
    // A lookup of a slider finds nothing among proxies (their type is 0).
    EXPECT_EQ(get_slider_object(kBrushSize), nullptr);

    DataBinding::ProxyDataSources::finalize();
    DataBinding::SetClassicControls(nullptr);
    // The proxies left the table when they went.
    for_each_control(kBrushSize, [](IPaletteObject*) { ADD_FAILURE() << "a proxy stayed registered"; });
}

TEST(UpdateDispatch, CloneGroupEnablesTilingOnlyForFourControlPoints) {
    CallLog log;
    RecordingControl tiling("Tiling", log), type("Type", log);
    Registered reg;
    reg.add(0, &tiling);
    reg.add(101, &type);
    bool colourMode = false;
    UpdateDispatchHost host = GetUpdateDispatchHost();
    UpdateDispatchHost saved = host;
    static bool* modeSeen;
    modeSeen = &colourMode;
    host.clone_source_colour_mode = [](bool on) { *modeSeen = on; };
    SetUpdateDispatchHost(host);
    const int16_t savedMax = clone_max;

    struct Case {
        int16_t cloneMax;
        bool enable;
        const char* tilingCall;
        bool tilingCached;
    };
    const Case cases[] = {
        {4, true, "Tiling: Enable", true},
        {2, true, "Tiling: Disable", false},
        {4, false, "Tiling: Disable", false},
        {1, false, "Tiling: Disable", false},
    };
    for (const Case& c : cases) {
        clone_max = c.cloneMax;
        log.clear();
        enable_disable_clone_controls(c.enable, false);
        EXPECT_EQ(log, (CallLog{c.enable ? "Type: Enable" : "Type: Disable", c.tilingCall})) << c.cloneMax;
        EXPECT_EQ(DispatchCache::instance()->getEnableValue(0), c.tilingCached) << c.cloneMax;
        EXPECT_EQ(DispatchCache::instance()->getEnableValue(101), c.enable);
        EXPECT_EQ(colourMode, c.enable);
    }
    clone_max = savedMax;
    SetUpdateDispatchHost(saved);
}

TEST(UpdateDispatch, EnableGroupsWalkTheirCategoriesInOrder) {
    CallLog log;
    struct Group {
        void (*enable)(bool, bool);
        std::vector<short> categories;
    };
    const Group groups[] = {
        {enable_disable_rake_controls, {282, 283, 284, 285, 286}},
        {enable_disable_wet_controls, {89, 76, 42, 43, 25, 18, 49, 349, 24, 22, 23}},
        {enable_disable_bristle_controls, {5, 6, 7, 8}},
        {enable_disable_floater_controls, {3, 182, 184, 185, 192, 196, 194, 188, 280, 275}},
    };
    for (const Group& g : groups) {
        std::vector<std::unique_ptr<RecordingControl>> controls;
        Registered reg;
        CallLog expected;
        for (short category : g.categories) {
            controls.push_back(std::make_unique<RecordingControl>(std::to_string(category), log));
            reg.add(category, controls.back().get());
            expected.push_back(std::to_string(category) + ": Disable");
        }
        log.clear();
        g.enable(false, false);
        EXPECT_EQ(log, expected);
        for (short category : g.categories) EXPECT_FALSE(DispatchCache::instance()->getEnableValue(category));
        g.enable(true, false);
        for (short category : g.categories) EXPECT_TRUE(DispatchCache::instance()->getEnableValue(category));
    }
}

TEST(UpdateDispatch, InfoPushersActOnlyForTheToolsThatShowTheirRectangle) {
    CallLog log;
    RecordingControl xy("XY", log), wh("WH", log), tl("TL", log), br("BR", log);
    Registered reg;
    reg.add(360, &xy);
    reg.add(361, &wh);
    reg.add(362, &tl);
    reg.add(363, &br);
    static std::vector<Rect> shown;
    shown.clear();
    UpdateDispatchHost saved = GetUpdateDispatchHost();
    UpdateDispatchHost host;
    host.info_selection_rect = [](Rect r) { shown.push_back(r); };
    SetUpdateDispatchHost(host);

    struct Case {
        short tool;
        void (*push)(Rect, bool);
        bool acts;
    };
    const Case cases[] = {
        {10, update_path_rect_info, true},       {4, update_path_rect_info, false},
        {2, update_selection_rect_info, false},  {9, update_selection_rect_info, true},
        {10, update_selection_rect_info, true},  {2, update_floater_rect_info, true},
        {14, update_floater_rect_info, true},    {4, update_floater_rect_info, false},
    };
    const Rect rect{1, 2, 30, 40};
    for (const Case& c : cases) {
        Tools::CToolSelector::g_Tool.SetNewTool(c.tool);
        ASSERT_EQ(Tools::CToolSelector::g_Tool.currentId(), c.tool);
        log.clear();
        shown.clear();
        c.push(rect, false);
        if (c.acts) {
            EXPECT_EQ(log, (CallLog{"XY: Update", "WH: Update", "TL: Update", "BR: Update"})) << c.tool;
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].right, 40);
        } else {
            EXPECT_TRUE(log.empty()) << c.tool;
            EXPECT_TRUE(shown.empty()) << c.tool;
        }
    }
    SetUpdateDispatchHost(saved);
}

TEST(UpdateDispatch, ShowHideMovesOnlyLegacyObjectsThatAreNotThereYet) {
    constexpr short kCategory = 507;
    CallLog log;
    RecordingControl shownObject("S", log), hiddenObject("H", log), edge("E", log);
    shownObject.rect = Rect{0, 20, 10, 60};
    hiddenObject.rect = Rect{0, 10020, 10, 10060};
    edge.rect = Rect{0, 10000, 10, 10040};
    Registered reg;
    for (auto* c : {&shownObject, &hiddenObject, &edge}) reg.add(kCategory, c);

    log.clear();
    show_hide_objects_in_updt_cat(false, kCategory, true);
    EXPECT_EQ(shownObject.rect.left, 10020);
    EXPECT_EQ(shownObject.rect.right, 10060);
    EXPECT_EQ(hiddenObject.rect.left, 10020);
    EXPECT_EQ(edge.rect.left, 10000);
    EXPECT_EQ(log, (CallLog{"S: Update", "S: Update"}));

    log.clear();
    show_hide_objects_in_updt_cat(true, kCategory, true);
    EXPECT_EQ(shownObject.rect.left, 20);
    EXPECT_EQ(hiddenObject.rect.left, 20);
    EXPECT_EQ(edge.rect.left, 10000);
    EXPECT_EQ(log, (CallLog{"S: Update", "H: Update"}));
}

TEST(UpdateDispatch, LookupsAndCategoryWideSettingsByType) {
    constexpr short kCategory = 508;
    CallLog log;
    RecordingControl proxyLike("P", log), slider("S1", log, kSliderType), slider2("S2", log, kSliderType),
        popup("M", log, kPopupMenuType), check("C", log, kCheckBoxType);
    Registered reg;
    for (auto* c : {&proxyLike, &slider, &slider2, &popup, &check}) reg.add(kCategory, c);
    EXPECT_EQ(get_slider_object(kCategory), &slider);
    EXPECT_EQ(get_popup_object(kCategory), &popup);
    EXPECT_EQ(get_checkbox_object(kCategory), &check);
    EXPECT_EQ(get_qdraw_rect_object(kCategory), nullptr);
    EXPECT_EQ(get_m24_object_using_hit_proc(kCategory, reinterpret_cast<const unsigned char*>("\x03" "abc")), nullptr);
    EXPECT_EQ(get_slider_object(509), nullptr);

    const unsigned char tip[] = "\x04" "Size";
    set_slider_tt_in_updt_cat(kCategory, tip);
    EXPECT_EQ(slider.tool_tip, "Size");
    EXPECT_EQ(slider2.tool_tip, "Size");
    EXPECT_EQ(popup.tool_tip, "");

    static std::vector<popup_record*> rebuilt;
    popup.popup = reinterpret_cast<popup_record*>(&popup);
    rebuild_updt_cat_popups(kCategory, [](popup_record* r) { rebuilt.push_back(r); });
    EXPECT_EQ(rebuilt, (std::vector<popup_record*>{popup.popup}));

    log.clear();
    enable_disable_palette_object(false, &check, false);
    enable_disable_palette_object(true, nullptr, false);
    EXPECT_EQ(log, (CallLog{"C: Disable"}));
}

}  // namespace
}  // namespace Vimbo::Tessary::UI
