#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "composite_fixture.h"
#include "document/combine_setup.h"
#include "document/composite_methods.h"
#include "document/layer_mask_menu.h"
#include "binding/event.h"
#include "document/masks.h"
#include "document/undo_host.h"
#include "raster/combine.h"
#include "raster/rip.h"

namespace {

std::vector<int16_t> g_selected;

TEST(CompositeMethods, KeysAndCodesFollowTheTable) {
    const struct {
        int code;
        const char* key;
    } cases[] = {{0, "alg_opacity"},   {4, "alg_multiply_down"}, {7, nullptr},         {8, "alg_normal"},
                 {10, nullptr},        {16, nullptr},            {20, nullptr},        {24, "alg_luminosity"},
                 {25, "alg_gelcover"}, {26, nullptr},            {-1, nullptr}};
    for (const auto& c : cases) {
        const char* key = layer_combine_key(c.code);
        if (!c.key) {
            EXPECT_EQ(key, nullptr) << c.code;
            continue;
        }
        ASSERT_NE(key, nullptr) << c.code;
        EXPECT_STREQ(key, c.key);
        EXPECT_EQ(layer_combine_code(c.key), c.code);
    }
    EXPECT_STREQ(depth_combine_key(3), "dalg_replace");
    EXPECT_EQ(depth_combine_key(4), nullptr);
    EXPECT_EQ(depth_combine_code("dalg_add"), 1);
    EXPECT_EQ(layer_combine_code("alg_nothing"), -1);
    EXPECT_EQ(layer_combine_code(nullptr), -1);
}

TEST(CompositeMethods, SettersRefuseCodesPastTheirTables) {
    g_selected.clear();
    CompositeHost host;
    host.select_merge_mode = [](int16_t code) { g_selected.push_back(code); };
    host.select_depth_mode = [](int16_t code) { g_selected.push_back(static_cast<int16_t>(100 + code)); };
    SetCompositeHost(host);

    EXPECT_EQ(SetAlgorithm(25), 1);
    EXPECT_EQ(GetAlgorithm(), 25);
    EXPECT_STREQ(layer_combine_key(GetAlgorithm()), "alg_gelcover");
    EXPECT_EQ(SetAlgorithm(26), 0);
    EXPECT_EQ(SetAlgorithm(-1), 0);
    EXPECT_EQ(GetAlgorithm(), 25);
    EXPECT_EQ(SetDepthAlgorithm(3), 1);
    EXPECT_EQ(SetDepthAlgorithm(4), 0);
    EXPECT_EQ(GetDepthAlgorithm(), 3);
    EXPECT_EQ(g_selected, (std::vector<int16_t>{25, 103}));  // refused codes select nothing

    EXPECT_EQ(SetCompositeMethod(-300), 1);
    EXPECT_EQ(GetCompositeMethod(), -300);
    // Undo writes the methods back through the same setters by default.
    const UndoHost undo;
    EXPECT_TRUE(undo.SetAlgorithm(11));
    EXPECT_FALSE(undo.SetDepthAlgorithm(9));
    EXPECT_EQ(GetAlgorithm(), 11);
    SetAlgorithm(0);
    SetDepthAlgorithm(0);
    SetCompositeMethod(0);
    SetCompositeHost(CompositeHost{});
}

uint32_t Combine1(CombineProc proc, uint32_t d, uint32_t s) {
    proc(&d, &s, 1);
    return d;
}

class CombineSetupTest : public CompositeTest {};

TEST_F(CombineSetupTest, SpanProceduresGiveThePinnedValues) {
    IRIP* rip = RIP_instance();
    rip->SetFloatCombineOpacity(0x8000);
    EXPECT_EQ(Combine1(fc_opacity_mask_flat, 0x00FFFFFF, 0x00000000) & 0xFFFFFF, 0x7F7F7Fu);
    // Weight 65,025 (not 65,535) for an opaque source over a destination whose top byte is 255.
    EXPECT_EQ(Combine1(fc_max_mask_norm, 0xFF000000, 0x00FFFFFF), 0xFF000000u | 0xFDFDFDu);
    EXPECT_EQ(Combine1(fc_max_mask_norm, 0x00123456, 0x00FFFFFF), 0x00123456u);  // weight 0
    EXPECT_EQ(Combine1(fc_max_mask_flat, 0x44102030, 0x00AABBCC), 0x44AABBCCu);
    EXPECT_EQ(Combine1(fc_max_mask_flat, 0x44102030, 0xFFAABBCC), 0x44102030u);
    uint32_t d = 0x11223344, s = 0x00000000;
    for (short n : {0, -5}) {
        fc_max_mask_flat(&d, &s, n);
        fc_opacity_mask_inv(&d, &s, n);
    }
    EXPECT_EQ(d, 0x11223344u);
}

TEST_F(CombineSetupTest, SetupReadsTheItemsAttributes) {
    layer* l = make_picture_scrap(4, 4, 0, false);
    IRIP* rip = RIP_instance();
    l->opacity = 0xFFFF;
    l->item_protect = 1;
    float_combine_setup(l, false, false);
    EXPECT_EQ(rip->GetFloatCombineProc(), &RIP_fc_max_mask_flat);
    l->image_protect = 1;
    l->image_inverted = 1;
    float_combine_setup(l, false, false);
    EXPECT_EQ(rip->GetFloatCombineProc(), &RIP_fc_max_mask_inv);
    l->image_protect = l->image_inverted = 0;
    // A mask shown in the item's place is ignored when the caller says so.
    l->mask_display = 1;
    float_combine_setup(l, false, true);
    EXPECT_EQ(rip->GetFloatCombineProc(), &RIP_fc_max_mask_flat);
    float_combine_setup(l, false, false);
    EXPECT_NE(rip->GetFloatCombineProc(), &RIP_fc_max_mask_flat);
    dispose_picture(l);

    shape s;
    s.fill_opacity = 0;
    s.flags = 12u << kCruiserFillMethodShift;
    float_combine_setup_shapes(&s, ShapePart::Fill);
    uint32_t dst = 0x00123456, src = 0x00FFFFFF;
    rip->GetFloatCombineProc()(&dst, &src, 1);
    EXPECT_EQ(dst, 0x00123456u);  // a fill at opacity 0 combines nothing
}

TEST(LayerMaskScale, FullMaskChangesNothingAndHalfHalves) {
    for (uint32_t t = 0; t < 256; ++t) EXPECT_EQ(mask_scaled_transparency(t, 255), t);
    EXPECT_EQ(mask_scaled_transparency(0, 0), 255u);
    EXPECT_EQ(mask_scaled_transparency(0, 128), 127u);
    uint32_t px[3] = {0x00102030, 0xFF102030, 0x80102030};
    const uint8_t m[3] = {0, 0, 255};
    apply_layer_mask_row(px, m, 3);
    EXPECT_EQ(px[0], 0xFF102030u);
    EXPECT_EQ(px[1], 0xFF102030u);
    EXPECT_EQ(px[2], 0x80102030u);
}

class FindLayerTest : public CompositeTest {};

TEST_F(FindLayerTest, FindsTheTopMostItemOfAKindInOpenGroups) {
    MakeDoc(20, 20, 0xFFFFFFFF);
    layer* low = AddLayer(Rect{0, 0, 5, 5}, 0);
    layer* high = AddLayer(Rect{0, 0, 5, 5}, 0);
    cruiser_group* closed = AddGroup();
    layer* wet = AddLayer(Rect{0, 0, 5, 5}, 0, closed);
    wet->kind = kItemWatercolor;
    EXPECT_EQ(find_layer(doc, kItemRaster, nullptr), high);
    EXPECT_NE(find_layer(doc, kItemRaster, nullptr), low);
    EXPECT_EQ(find_layer(doc, kItemWatercolor, nullptr), nullptr);  // inside a closed group
    closed->open = 1;
    EXPECT_EQ(find_layer(doc, kItemWatercolor, nullptr), wet);
    EXPECT_EQ(find_layer_result, wet);
    EXPECT_EQ(find_layer(doc, 3, nullptr), nullptr);
    EXPECT_EQ(find_layer_result, nullptr);
    EXPECT_EQ(find_layer(nullptr, kItemRaster, nullptr), nullptr);
}

TEST_F(FindLayerTest, AShapeNearThePointOrItsNearSubPath) {
    MakeDoc(20, 20, 0xFFFFFFFF);
    auto* compound = new shape();
    insqueue(doc->children.prev, compound);
    auto* a = new shape();
    auto* b = new shape();
    insqueue(compound->members.prev, a);
    insqueue(compound->members.prev, b);
    static shape* near_one;
    near_one = b;
    CompositeHost host;
    host.shape_in_distance = [](shape* s, const int*) { return s == near_one; };
    SetCompositeHost(host);
    int point[2] = {3, 4};
    EXPECT_EQ(find_layer(doc, kItemShape, point), b);
    EXPECT_EQ(find_layer(doc, kItemShape, nullptr), compound);
    near_one = nullptr;
    EXPECT_EQ(find_layer(doc, kItemShape, point), nullptr);
}

TEST_F(FindLayerTest, LayerMaskEntryOfTheMaskList) {
    MakeDoc(10, 10, 0xFFFFFFFF);
    EXPECT_EQ(get_floater_layer_mask(doc), nullptr);
    mask_entry channel, mask;
    channel.type = kMaskEntryChannel;
    mask.type = kMaskEntryLayerMask;
    insqueue(doc->mask_list.prev, &channel);
    EXPECT_EQ(get_floater_layer_mask(doc), nullptr);
    insqueue(doc->mask_list.prev, &mask);
    EXPECT_EQ(get_floater_layer_mask(doc), &mask);
    remqueue(&mask);
    remqueue(&channel);
}

std::string g_menu;

TEST(LayerMaskMenu, TheEventOpensTheContextMenu) {
    namespace DB = Vimbo::Tessary::DataBinding;
    CompositeHost host;
    host.show_context_menu = [](const char* name) { g_menu = name; };
    SetCompositeHost(host);
    ASSERT_TRUE(install_layer_mask_menu_event());
    DB::IEventResponder* found = DB::EventResponderRegistry::instance()->find(DB::ByteString("onLayerMaskMenu"));
    ASSERT_EQ(found, gNewLayerOperationDispatcher);
    found->onEvent(nullptr, nullptr, nullptr);
    EXPECT_EQ(g_menu, "LayersPanelLayerMaskContextMenu");
    remove_layer_mask_menu_event();
    EXPECT_EQ(DB::EventResponderRegistry::instance()->find(DB::ByteString("onLayerMaskMenu")), nullptr);
    SetCompositeHost(CompositeHost{});
}

}  // namespace
