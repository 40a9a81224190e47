// Floating items: the drop blend, dropping into the holding layer with undo, the selection from a
// dropped item, deleting and finding items, the hit list, moves with token 32 and the bounds union.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/floater_drag.h"
#include "document/floating_items.h"
#include "document/layer_tree.h"
#include "document/selection_drag.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "selection_fixture.h"

namespace {

constexpr uint32_t kRed = 0x00FF0000u, kBlue = 0x000000FFu, kClear = 0xFF000000u;

TEST(DropBlend, PixelCases) {
    struct Case {
        const char* what;
        uint32_t s, d, opacity, expected;
    } cases[] = {
        {"half transparent item over opaque: midway", 0x7FFF0000u, kBlue, 0xFFFF, 0x007F007Fu},
        {"opaque item over an empty layer pixel: copied", kRed, kClear, 0xFFFF, kRed},
        {"half transparent item over an empty layer pixel: copied with its transparency", 0x7F123456u, 0xFF000000u, 0xFFFF,
         0x7F123456u},
        {"fully transparent item pixel: layer kept", 0xFF00FF00u, kBlue, 0xFFFF, kBlue},
        {"item opacity 0: layer kept", kRed, kBlue, 0, kBlue},
        {"opaque item over opaque: replaced", kRed, kBlue, 0xFFFF, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drop_blend_pixel(c.s, c.d, c.opacity, 0), c.expected);
    }
    // Over a half transparent layer pixel the result stays partly transparent and un-flattens.
    const uint32_t r = drop_blend_pixel(0x7FFF0000u, 0x80FF0000u, 0xFFFF, 0);
    EXPECT_GT(r >> 24, 0u);
    EXPECT_LT(r >> 24, 0x80u);
}

class FloatingItemsTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        l = make_picture_scrap(100, 200, kBlue, false);
        ASSERT_NE(l, nullptr);
        l->origin_h = 40, l->origin_v = 50;
        l->bounds = Rect{50, 40, 150, 240};
        l->name = "Layer 1";
        insqueue(doc->children.prev, l);
        const int32_t unrotated[4] = {0x10000, 0, 0, 0x10000};
        doc->transforms.Init(CFixedPoint2{0, 0}, CFixedPoint2{0, 0}, 0x10000, unrotated);  // window = picture
        doc->zoom = 0x10000;
    }
    // A floating selection of 20 x 20 pixels of `fill` held by the layer, at a document position.
    layer* Floater(int16_t h, int16_t v, uint32_t fill, const char* name = "Floater") {
        layer* f = make_picture_scrap(20, 20, fill, false);
        f->origin_h = h, f->origin_v = v;
        f->bounds = Rect{v, h, int16_t(v + 20), int16_t(h + 20)};
        f->name = name;
        insqueue(l->children.prev, f);
        return f;
    }
    uint32_t LayerAt(int row, int column) { return l->pd->GetPixel(short(row - l->origin_v), short(column - l->origin_h)); }
    layer* l = nullptr;
};

TEST_F(FloatingItemsTest, DropMergesTheOverlapAndUndoPutsTheItemBack) {
    layer* f = Floater(230, 60, kRed);  // its right half lies outside the layer
    doc->set_selected_cruiser(f);
    ASSERT_TRUE(drop_floater_on_layer(doc, nullptr, false));
    EXPECT_EQ(LayerAt(60, 230), kRed);
    EXPECT_EQ(LayerAt(79, 239), kRed);
    EXPECT_EQ(LayerAt(80, 230), kBlue);
    EXPECT_EQ(LayerAt(60, 229), kBlue);
    EXPECT_EQ(R(f->bounds), R(Rect{60, 230, 80, 250}));  // the stored bounds stay
    EXPECT_TRUE(emptyqueue(&l->children));
    EXPECT_EQ(doc->selected_cruiser, static_cast<cruiser*>(l));
    undo(false);
    EXPECT_EQ(LayerAt(60, 230), kBlue);
    ASSERT_FALSE(emptyqueue(&l->children));
    EXPECT_EQ(static_cast<cruiser*>(base_cruiser::FromQueue(l->children.next)), static_cast<cruiser*>(f));
    redo();
    EXPECT_EQ(LayerAt(60, 230), kRed);
    EXPECT_TRUE(emptyqueue(&l->children));
}

TEST_F(FloatingItemsTest, KeepStampsACopyAndRefusalsChangeNothing) {
    layer* f = Floater(60, 60, kRed);
    ASSERT_TRUE(drop_floater_on_layer(doc, f, true));
    EXPECT_EQ(LayerAt(70, 70), kRed);
    EXPECT_FALSE(emptyqueue(&l->children));  // kept as it was
    // Held by the document itself, no item, no document: refused.
    layer* top = make_picture_scrap(10, 10, kRed, false);
    top->bounds = Rect{0, 0, 10, 10};
    insqueue(doc->children.prev, top);
    const auto before = Read(l->pd.get(), 200, 100);
    EXPECT_FALSE(drop_floater_on_layer(doc, top, false));
    doc->set_selected_cruiser(nullptr);
    EXPECT_FALSE(drop_floater_on_layer(doc, nullptr, false));
    EXPECT_FALSE(drop_floater_on_layer(nullptr, f, false));
    EXPECT_EQ(Read(l->pd.get(), 200, 100), before);
}

TEST_F(FloatingItemsTest, DropWithMaskMakesTheItemsOpacityTheSelection) {
    layer* f = Floater(100, 100, kRed);
    unsigned half = 0x80FF0000u;
    for (short y = 0; y < 20; ++y) f->pd->pb_put(y, 10, 1, &half);  // one column half transparent
    drop_store_mask = true;
    const bool ok = drop_floater_on_layer(doc, f, false);
    drop_store_mask = false;
    ASSERT_TRUE(ok);
    EXPECT_EQ(Sel(105, 105), 0u);
    EXPECT_EQ(Sel(105, 110), 0x80u);
    EXPECT_EQ(Sel(99, 105), 255u);
    EXPECT_TRUE(mask_selection(doc));
    EXPECT_TRUE(is_selection(doc));
    EXPECT_EQ(R(selection_bounds(doc)), R(Rect{100, 100, 120, 120}));
    undo(false);  // one step gives back both the layer and the selection
    EXPECT_EQ(Sel(105, 105), 255u);
    EXPECT_EQ(LayerAt(105, 105), kBlue);
}

TEST_F(FloatingItemsTest, KillFindNextAndFindByName) {
    layer* a = Floater(60, 60, kRed, "A");
    layer* b = Floater(70, 70, kRed, "B");
    layer* hidden_b = Floater(80, 80, kRed, "B");
    hidden_b->flags |= CRUISER_HIDDEN;  // above the visible one
    EXPECT_EQ(find_floater_with_name("B"), static_cast<cruiser*>(b));
    b->flags |= CRUISER_LOCKED;
    EXPECT_EQ(find_floater_with_name("B"), nullptr);
    EXPECT_EQ(find_next_floater(b), static_cast<cruiser*>(a));
    EXPECT_EQ(find_next_floater(a), static_cast<cruiser*>(b));
    EXPECT_EQ(find_next_floater(l), nullptr);  // alone under the document
    EXPECT_EQ(find_next_floater(nullptr), nullptr);
    doc->set_selected_cruiser(a);
    kill_floater(a);
    EXPECT_EQ(doc->selected_cruiser, static_cast<cruiser*>(b));
    EXPECT_EQ(countqueue(&l->children), 2);
    dispose_cruiser(a);
    auto* g = new cruiser_group();
    g->kind = kItemGroup;
    g->open = 1;
    insqueue(doc->children.prev, g);
    kill_floater(g);  // an open group stays
    EXPECT_EQ(countqueue(&doc->children), 2);
}

TEST_F(FloatingItemsTest, HitListTopmostFirstWithTransparencyAndDrawMode) {
    layer* under = Floater(60, 60, kRed, "Under");
    layer* over = Floater(60, 60, kClear, "Over");
    over->item_protect = 1;  // transparent pixels do not count
    std::vector<std::wstring> names;
    get_floaters_under_location(doc, Point{65, 65}, names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Under", L"Layer 1", L""}));
    unsigned opaque = kRed;
    over->pd->pb_put(5, 5, 1, &opaque);
    names.clear();
    get_floaters_under_location(doc, Point{65, 65}, names);
    EXPECT_EQ(names.front(), L"Over");
    // Drawing inside the selection: an unselected point does not hit an item whose transparency
    // counts (an opaque item without it counts at once).
    under->item_protect = 1;
    draw_mode_masked(under) = 1;
    draw_mode_inside(under) = 1;
    names.clear();
    get_floaters_under_location(doc, Point{66, 66}, names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Layer 1", L""}));
}

TEST_F(FloatingItemsTest, MovesRecordToken32OnlyForTheCurrentItem) {
    layer* f = Floater(60, 60, kRed);
    layer* other = Floater(100, 100, kRed);
    g_selection_log.tokens.clear();
    tran_record = true;
    tran_xoff = 5, tran_yoff = -3;
    translate_floater(other);
    EXPECT_TRUE(g_selection_log.tokens.empty());
    doc->set_selected_cruiser(f);
    translate_floater(f);
    tran_record = false;
    tran_xoff = tran_yoff = 0;
    EXPECT_EQ(f->origin_h, 65);
    EXPECT_EQ(f->origin_v, 57);
    EXPECT_EQ(R(f->bounds), R(Rect{57, 65, 77, 85}));
    ASSERT_EQ(g_selection_log.tokens.size(), 1u);
    EXPECT_EQ(g_selection_log.tokens[0].first, kTokenFloatMoveDelta);
    EXPECT_EQ(g_selection_log.tokens[0].second, (std::vector<int16_t>{5, -3}));
    // An ordinary layer's transform values are not an offset: they stay.
    l->reference_transform[0] = 7 << 16;
    add_delta_group(l, 10, 0);  // no redraw, no token; members stay (they move on their own)
    EXPECT_EQ(l->origin_h, 50);
    EXPECT_EQ(f->origin_h, 65);
    EXPECT_EQ(l->reference_transform[0], 7 << 16);
    l->reference_kind = 1;
    add_delta_group(l, -10, 2);
    EXPECT_EQ(l->reference_transform[0], -3 << 16);
    EXPECT_EQ(l->reference_transform[1], 2 << 16);
}

TEST_F(FloatingItemsTest, BoundsUnionGrowsShapesByFourAndRasterItemsByTwo) {
    layer* f = Floater(60, 60, kRed);
    auto* s = new shape();
    s->bounds = f->bounds;
    insqueue(doc->children.prev, s);
    Rect raster{0, 0, 0, 0}, vector{0, 0, 0, 0};
    floating_selection_inval_rect(doc, f, &raster);
    floating_selection_inval_rect(doc, s, &vector);
    EXPECT_EQ(vector.left, raster.left - 2);
    EXPECT_EQ(vector.bottom, raster.bottom + 2);
    add_floater_rects_first = true;
    add_floater_rects(f);
    add_floater_rects(s);
    EXPECT_FALSE(add_floater_rects_first);
    EXPECT_EQ(R(afr_p_rect), R(f->bounds));
    EXPECT_EQ(R(afr_w_rect), R(vector));
}

TEST_F(FloatingItemsTest, FillAndClearTheCurrentItem) {
    layer* f = Floater(60, 60, 0x80102030u);
    doc->set_selected_cruiser(f);
    const Rect part{60, 60, 70, 80};
    fill_floating_selection(doc, &part, 0xAB00FF00u);
    EXPECT_EQ(f->pd->GetPixel(0, 0), 0x8000FF00u);  // transparency kept
    EXPECT_EQ(f->pd->GetPixel(10, 0), 0x80102030u);
    clear_floating_selection_mask(doc, nullptr);
    EXPECT_EQ(f->pd->GetPixel(0, 0), 0x0000FF00u);
    EXPECT_EQ(f->pd->GetPixel(19, 19), 0x00102030u);
}

// A whole adjuster drag from one window point to another (v, h).
void Drag(Point from, Point to, uint16_t flags = 0) {
    handle_drag(LayerDragEvent{from, flags}, 0);
    handle_drag(LayerDragEvent{to, flags}, 1);
    handle_drag(LayerDragEvent{to, flags}, 2);
}

TEST_F(FloatingItemsTest, AdjusterDragBreaksAwayAtFivePixelsAndMovesWithOneUndoStep) {
    layer* f = Floater(60, 60, kRed);
    g_selection_log.tokens.clear();
    Drag(Point{65, 65}, Point{65, 69});  // 4 window pixels: nothing
    EXPECT_EQ(doc->selected_cruiser, static_cast<cruiser*>(f));
    EXPECT_EQ(f->origin_h, 60);
    EXPECT_TRUE(g_selection_log.tokens.empty());
    f->selected = 1;
    // As a reference layer its transform offset (16.16) moves with it and comes back on undo.
    f->reference_kind = 1;
    f->reference_transform[0] = 60 << 16 | 0x8000, f->reference_transform[1] = 60 << 16;
    f->reference_transform[2] = 0x10000;
    Drag(Point{65, 65}, Point{62, 70});
    EXPECT_EQ(f->origin_h, 65);
    EXPECT_EQ(f->origin_v, 57);
    EXPECT_EQ(f->reference_transform[0], 65 << 16 | 0x8000);
    EXPECT_EQ(f->reference_transform[1], 57 << 16);
    EXPECT_EQ(f->reference_transform[2], 0x10000);
    ASSERT_EQ(g_selection_log.tokens.size(), 1u);
    EXPECT_EQ(g_selection_log.tokens[0].first, kTokenFloatMoveDelta);
    EXPECT_EQ(g_selection_log.tokens[0].second, (std::vector<int16_t>{5, -3}));
    undo(false);
    EXPECT_EQ(f->origin_h, 60);
    EXPECT_EQ(R(f->bounds), R(Rect{60, 60, 80, 80}));
    EXPECT_EQ(f->reference_transform[0], 60 << 16 | 0x8000);
    EXPECT_EQ(f->reference_transform[1], 60 << 16);
    redo();
    EXPECT_EQ(f->origin_h, 65);
    EXPECT_EQ(f->reference_transform[0], 65 << 16 | 0x8000);
}

TEST_F(FloatingItemsTest, OptionDragOfAFloatingSelectionStampsACopyAndMovesIt) {
    layer* f = Floater(60, 60, kRed);
    f->selected = 1;
    g_selection_log.tokens.clear();
    Drag(Point{65, 65}, Point{65, 95}, kModOption);
    EXPECT_EQ(LayerAt(65, 65), kRed);  // the copy merged where the floater was
    EXPECT_EQ(f->origin_h, 90);        // the floater itself moved on
    EXPECT_FALSE(emptyqueue(&l->children));
    ASSERT_FALSE(g_selection_log.tokens.empty());
    EXPECT_EQ(g_selection_log.tokens.back().first, kTokenFloatMoveDelta);
}

TEST_F(FloatingItemsTest, AdjusterDragRefusalsMoveNothing) {
    layer* f = Floater(60, 60, kRed);
    f->selected = 1;
    // Starting inside the selection floats it; the floating code is absent, so the drag ends.
    for (int y = 60; y < 70; ++y)
        for (int x = 60; x < 70; ++x) SetSel(y, x, 0);
    dirty_selection(nullptr);
    external_set_pencil(2);
    g_selection_log.tokens.clear();
    Drag(Point{65, 65}, Point{65, 90});
    EXPECT_FALSE(g_floater_drag.success);
    EXPECT_EQ(f->origin_h, 60);
    do_selection_remove(doc);
    // A locked item stays.
    f->flags |= CRUISER_LOCKED;
    Drag(Point{75, 75}, Point{75, 95});
    EXPECT_EQ(f->origin_h, 60);
    f->flags &= ~CRUISER_LOCKED;
    // Released over another document: copied there, nothing moves, no token 32.
    static int copies;
    copies = 0;
    SelectionHost s = GetSelectionHost();
    s.drag_target = [](canvas*, Point w) { return w.h > 80 ? DragTarget::OtherDocument : DragTarget::OwnWindow; };
    s.copy_selected_to_window = [](canvas*, Point) { ++copies; };
    SetSelectionHost(s);
    g_selection_log.tokens.clear();
    Drag(Point{75, 75}, Point{75, 95});
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(f->origin_h, 60);
    for (auto& t : g_selection_log.tokens) EXPECT_NE(t.first, kTokenFloatMoveDelta);
}

TEST_F(FloatingItemsTest, TokenHandlersOfMovesAndDuplicates) {
    static std::string printed;
    static int duplicates;
    printed.clear();
    duplicates = 0;
    UndoHost u;
    u.script_output = [](const char* line) { printed += line; };
    SetUndoHost(u);
    SelectionHost s = GetSelectionHost();
    s.run_layer_operation = [](LayerOperation op, canvas*, cruiser*, bool) {
        if (op == LayerOperation::DuplicateSelectedFloater) ++duplicates;
    };
    SetSelectionHost(s);
    g_selection_log.tokens.clear();
    proc_floating_duplicate(3, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(duplicates, 1);
    ASSERT_EQ(g_selection_log.tokens.size(), 1u);
    EXPECT_EQ(g_selection_log.tokens[0].first, kTokenFloatingDuplicate);
    proc_floating_duplicate(2, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(printed, "floating_duplicate_selection\n");
    // The delta form ("float_move_delta", the alternate keyword): text in, 12-byte token out; a
    // line with anything after it is refused. The rectangle form ("float_move"): 16 bytes.
    char line[] = " x 7 y -2\n";
    char* text = line;
    g_selection_log.tokens.clear();
    EXPECT_TRUE(proc_float_move_delta(1, nullptr, nullptr, &text, true));
    ASSERT_EQ(g_selection_log.tokens.size(), 1u);
    EXPECT_EQ(g_selection_log.tokens[0].second, (std::vector<int16_t>{7, -2}));
    char bad[] = " x 7 y -2 z\n";
    text = bad;
    EXPECT_FALSE(proc_float_move_delta(1, nullptr, nullptr, &text, true));
    char rect_line[] = " top 70 left 65 bottom 90 right 85\n";
    text = rect_line;
    EXPECT_TRUE(proc_float_move_delta(1, nullptr, nullptr, &text, false));
    ASSERT_EQ(g_selection_log.tokens.size(), 2u);
    EXPECT_EQ(g_selection_log.tokens[1].second, (std::vector<int16_t>{70, 65, 90, 85}));
    char delta_as_rect[] = " x 7 y -2\n";
    text = delta_as_rect;
    EXPECT_FALSE(proc_float_move_delta(1, nullptr, nullptr, &text, false));
    SetUndoHost(UndoHost{});
}

// Printing and playing token 32's two forms, told apart by the token's length.
TEST_F(FloatingItemsTest, MoveTokenFormsPrintAndPlay) {
    static std::string printed;
    static std::vector<int16_t> stream;
    static int32_t length;
    printed.clear();
    UndoHost u = GetUndoHost();
    u.script_output = [](const char* line) { printed += line; };
    SetUndoHost(u);
    LayerHost h = GetLayerHost();
    h.token_length = [](token_header*) { return length; };
    h.session_get_bytes = [](session_channel*, void* out, short, short) {
        if (stream.empty()) return static_cast<short>(-1);
        std::memcpy(out, &stream.front(), 2);
        stream.erase(stream.begin());
        return static_cast<short>(0);
    };
    SetLayerHost(h);
    layer* f = Floater(60, 60, kRed);
    doc->set_selected_cruiser(f);
    f->selected = 1;
    doc->selection_rect = Rect{60, 60, 80, 80};
    stream = {70, 65, 90, 85, 70, 65, 90, 85}, length = 16;
    EXPECT_TRUE(proc_float_move_delta(2, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(printed, "float_move top 70 left 65 bottom 90 right 85\n");
    g_selection_log.tokens.clear();
    // The rectangle plays as its offset from the document's rectangle and records the delta form.
    EXPECT_TRUE(proc_float_move_delta(3, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(f->origin_h, 65);
    EXPECT_EQ(f->origin_v, 70);
    ASSERT_EQ(g_selection_log.tokens.size(), 1u);
    EXPECT_EQ(g_selection_log.tokens[0].first, kTokenFloatMoveDelta);
    EXPECT_EQ(g_selection_log.tokens[0].second, (std::vector<int16_t>{5, 10}));
    undo(false);
    EXPECT_EQ(f->origin_h, 60);
    EXPECT_EQ(f->origin_v, 60);
    // The delta form, mapped by the playback door when mapping is on; a short stream fails.
    SelectionHost s = GetSelectionHost();
    s.map_playback_delta = [](int16_t* dx, int16_t* dy) { *dx = static_cast<int16_t>(*dx * 2), *dy = static_cast<int16_t>(*dy * 2); };
    SetSelectionHost(s);
    printed.clear();
    stream = {3, -4, 3, -4}, length = 12;
    EXPECT_TRUE(proc_float_move_delta(2, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(printed, "float_move_delta x 3 y -4\n");
    EXPECT_TRUE(proc_float_move_delta(3, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(f->origin_h, 66);
    EXPECT_EQ(f->origin_v, 52);
    stream = {3}, length = 12;
    EXPECT_FALSE(proc_float_move_delta(3, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(f->origin_h, 66);
    // The script editor's rows: x and y at 8 and 10, or the four sides.
    static std::vector<std::pair<short, int>> rows;
    h.add_sl_row = [](short, short label, int offset, int, int) { rows.push_back({label, offset}); };
    SetLayerHost(h);
    proc_float_move_delta(4, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(rows, (std::vector<std::pair<short, int>>{{301, 8}, {302, 10}}));
    rows.clear(), length = 16;
    proc_float_move_delta(4, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(rows, (std::vector<std::pair<short, int>>{{82, 8}, {83, 10}, {84, 12}, {85, 14}}));
    SetUndoHost(UndoHost{});
}

}  // namespace
