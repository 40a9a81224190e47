// Resizing the document and layers by margins, deleting what falls outside after a cut, and
// Trim; each with undo through the records of the caller's entry.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document/channels.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "edit/canvas_resize.h"
#include "edit/canvas_size.h"
#include "edit/crop_tool.h"
#include "binding/data_source_registry.h"
#include "document/undo_entry.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/tokens.h"
#include "edit_test_support.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "edit_engine_reset.h"

namespace {

constexpr short kResizeTestKind = 21, kResizeTestCode = 134;

class CanvasResize : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }
    void SetUp() override {
        char templ[] = "/tmp/tessary-resize-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&CanvasResize::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        saved_undo = GetUndoHost();
        UndoHost u = saved_undo;
        u.has_edit_area = [](canvas*) { return true; };
        u.canvas_size_picture_translate = canvas_size_undo_translate;
        SetUndoHost(u);
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        SetUndoHost(saved_undo);
        deinitializeDisplayCode();
        RIP_terminate();
        ResetEngine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void ResetEngine() { reset_edit_test_engine(); }
    static uint32_t Cell(int y, int x) { return 0x00000000u | uint32_t(y) << 8 | uint32_t(x); }
    static uint32_t At(picture* p, int y, int x) { return p->pd->GetPixel(int16_t(y), int16_t(x)); }
    static void Set(picture* p, int y, int x, uint32_t v) { p->pd->pb_put(int16_t(y), int16_t(x), 1, &v); }
    void Open(int16_t h, int16_t w) {
        doc = make_picture(h, w, "d", 0, false, false);
        ASSERT_NE(doc, nullptr);
        doc->paper_colour = 0x00ABCDEF;
        canvas::main_buffer = doc;
        update_undo_levels(16);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Set(doc, y, x, Cell(y, x));
    }
    layer* Layer(Rect bounds, uint32_t fill) {
        layer* l = make_picture_scrap(int16_t(bounds.bottom - bounds.top), int16_t(bounds.right - bounds.left), fill, false);
        EXPECT_NE(l, nullptr);
        l->kind = kItemRaster;
        l->bounds = bounds;
        l->origin_h = bounds.left;
        l->origin_v = bounds.top;
        insert_new_layer(doc, l, true);
        return l;
    }
    void Resize(CanvasMargins m) {
        ASSERT_TRUE(init_other_undo(doc, kResizeTestKind, kResizeTestCode, false));
        do_canvas_size_on_background(doc, m);
        done_with_undo();
    }

    std::string folder;
    canvas* doc = nullptr;
    UndoHost saved_undo;
};

TEST_F(CanvasResize, GrowingTheDocumentMovesEverythingWithTheImage) {
    Open(6, 8);
    layer* l = Layer(Rect{1, 1, 3, 3}, 0x80FFFFFFu);
    user_mask* m = new_user_mask(doc, doc, "Alpha");
    ASSERT_NE(m, nullptr);
    uint32_t marked = 200u << 24;
    put_mask_span(m, 5, 7, 1, &marked, 3);
    Resize(CanvasMargins{2, 3, 0, 0});
    EXPECT_EQ(doc->width, 11);
    EXPECT_EQ(doc->height, 8);
    EXPECT_EQ(At(doc, 2, 3), Cell(0, 0));
    EXPECT_EQ(At(doc, 7, 10), Cell(5, 7));
    EXPECT_EQ(At(doc, 0, 0), 0xFFABCDEFu);  // paper colour, not selected
    EXPECT_EQ(At(doc, 5, 1), 0xFFABCDEFu);
    EXPECT_EQ(l->bounds.left, 4);
    EXPECT_EQ(l->bounds.top, 3);
    EXPECT_EQ(m->db->GetMaskPixel(7, 10) >> 24, 200u);
    EXPECT_TRUE(doc->changed);
    undo(true);
    EXPECT_EQ(doc->width, 8);
    EXPECT_EQ(doc->height, 6);
    EXPECT_EQ(At(doc, 0, 0), Cell(0, 0));
    EXPECT_EQ(l->bounds.left, 1);
    EXPECT_EQ(m->db->GetMaskPixel(5, 7) >> 24, 200u);
}

TEST_F(CanvasResize, GridsKeepTheirPlaceOnThePictureAndUndoPutsThemBack) {
    Open(10, 20);
    golden_grid_settings& g = doc->golden_grid;
    layout_grid_settings& l = doc->layout_grid;
    g.enabled = l.enabled = 1;
    l.size_sync = 1;
    l.centre_x = 0.25;  // 15 pixels from the left of 20
    // Equal margins: a centred golden grid stays centred and shrinks with the picture's share.
    Resize(CanvasMargins{5, 10, 5, 10});
    EXPECT_EQ(g.centre_x, 0.0);
    EXPECT_EQ(g.centre_y, 0.0);
    EXPECT_DOUBLE_EQ(g.size, 50.0);  // orientation 2: by the width, 20 of 40
    EXPECT_DOUBLE_EQ(l.size_h, 50.0);
    EXPECT_DOUBLE_EQ(l.size_v, 50.0);
    EXPECT_EQ(l.size_sync, 1);  // both halved: still equal
    EXPECT_DOUBLE_EQ((l.centre_x + 0.5) * 40, 10 + 15);  // the same picture pixel
    undo(true);
    EXPECT_EQ(g.size, 100.0);
    EXPECT_EQ(l.size_h, 100.0);
    EXPECT_EQ(l.centre_x, 0.25);
    EXPECT_EQ(l.size_sync, 1);

    // A pad on one side only makes the sizes differ: they are no longer kept equal.
    g.enabled = 0;
    Resize(CanvasMargins{0, 0, 0, 20});
    EXPECT_DOUBLE_EQ(l.size_h, 50.0);
    EXPECT_EQ(l.size_v, 100.0);
    EXPECT_EQ(l.size_sync, 0);
    EXPECT_EQ(g.size, 100.0);  // off: not moved
    undo(true);
    EXPECT_EQ(l.size_sync, 1);
    EXPECT_EQ(l.size_h, 100.0);
}

TEST_F(CanvasResize, ACutDeletesLayersLeftOutsideInAnEntryOfItsOwn) {
    Open(6, 6);
    layer* corner = Layer(Rect{0, 0, 1, 1}, 0x80000000u);
    layer* middle = Layer(Rect{2, 2, 4, 4}, 0x80000000u);
    const int depth = countqueue(&doc->undo_queue);
    Resize(CanvasMargins{-1, -1, -1, -1});
    EXPECT_EQ(doc->width, 4);
    EXPECT_EQ(At(doc, 0, 0), Cell(1, 1));
    EXPECT_EQ(At(doc, 3, 3), Cell(4, 4));
    EXPECT_EQ(middle->bounds.left, 1);
    EXPECT_EQ(countqueue(&doc->children), 1);  // the corner only touched the new edge
    EXPECT_EQ(countqueue(&doc->undo_queue), depth + 2);
    undo(true);
    EXPECT_EQ(countqueue(&doc->children), 2);  // the deletion goes first
    EXPECT_EQ(doc->width, 4);
    undo(true);
    EXPECT_EQ(doc->width, 6);
    EXPECT_EQ(corner->bounds.left, 0);
    // A size below one pixel changes nothing.
    Resize(CanvasMargins{-3, 0, -3, 0});
    EXPECT_EQ(doc->height, 6);
}

TEST_F(CanvasResize, ALayerGrowsAroundItsPixels) {
    Open(10, 10);
    layer* l = Layer(Rect{4, 4, 6, 6}, 0x00445566u);
    Set(l, 0, 0, 0x00112233u);
    ASSERT_TRUE(init_other_undo(doc, kResizeTestKind, kResizeTestCode, false));
    do_canvas_size_on_floater(l, CanvasMargins{1, 1, 1, 1});
    done_with_undo();
    EXPECT_EQ(l->width, 4);
    EXPECT_EQ(l->height, 4);
    EXPECT_EQ(l->bounds.top, 3);
    EXPECT_EQ(l->bounds.right, 7);
    EXPECT_EQ(At(l, 1, 1), 0x00112233u);  // the same place in the document
    EXPECT_EQ(At(l, 0, 0), 0x00445566u);  // the database's fill value
    undo(true);
    EXPECT_EQ(l->width, 2);
    EXPECT_EQ(l->bounds.left, 4);
    EXPECT_EQ(l->origin_h, 4);
    EXPECT_EQ(At(l, 0, 0), 0x00112233u);
}

TEST_F(CanvasResize, TrimCutsToTheVisiblePixels) {
    Open(20, 20);
    layer* l = Layer(Rect{0, 0, 10, 10}, 0xFF000000u);
    for (int y = 3; y <= 6; ++y)
        for (int x = 2; x <= 8; ++x) Set(l, y, x, 0x00000000u | uint32_t(y) << 8 | uint32_t(x));
    auto* text = new text_cruiser();
    text->bounds = Rect{0, 0, 5, 5};
    cruiser_group* group = make_empty_cruiser_group();
    ASSERT_NE(group, nullptr);
    remqueue(l);
    insqueue(&doc->children, group);
    insqueue(&group->children, l);
    insqueue(group->children.prev, text);
    ASSERT_TRUE(init_other_undo(doc, kResizeTestKind, kResizeTestCode, false));
    trim_proc(doc, group);
    done_with_undo();
    EXPECT_EQ(l->width, 7);
    EXPECT_EQ(l->height, 4);
    EXPECT_EQ(l->bounds.left, 2);
    EXPECT_EQ(l->bounds.top, 3);
    EXPECT_EQ(At(l, 0, 0), Cell(3, 2));
    EXPECT_EQ(text->bounds.right, 5);
    EXPECT_EQ(group->bounds.left, 0);  // the text still reaches the corner
    undo(true);
    EXPECT_EQ(l->width, 10);
    EXPECT_EQ(At(l, 3, 2), Cell(3, 2));
    // A fully transparent layer stays as it is.
    layer* empty = Layer(Rect{0, 0, 4, 4}, 0xFF000000u);
    trim_item(doc, empty);
    EXPECT_EQ(empty->width, 4);
}

// Canvas Size: the target, the code and token, the set-aside layer, the dialogs and playback.
std::vector<double> gCanvasDialogMargins;  // top, left, bottom, right in pixels; empty: Cancel
std::vector<int> gCanvasDialogOpenedWith;

class CanvasSize : public CanvasResize {
protected:
    void SetUp() override {
        CanvasResize::SetUp();
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(s);
        InstallCanvasSizeScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
        gCanvasDialogMargins.clear();
        gCanvasDialogOpenedWith.clear();
        CanvasSizeHost h;
        h.run_modal = [](const char*) {
            using namespace Vimbo::Tessary::DataBinding;
            const char* names[4] = {kCanvasTopSource, kCanvasLeftSource, kCanvasBottomSource, kCanvasRightSource};
            if (gCanvasDialogMargins.empty()) return 0;
            for (int i = 0; i < 4; ++i) {
                auto* src = dynamic_cast<DataSource<int>*>(DataSourceRegistry::instance()->find(ByteString(names[i]), false));
                EXPECT_NE(src, nullptr);
                if (!src) return 0;
                gCanvasDialogOpenedWith.push_back(src->getValue());
                src->setValue(static_cast<int>(gCanvasDialogMargins[size_t(i)] * 65536.0), nullptr);
            }
            return 1;
        };
        SetCanvasSizeHost(h);
    }
    void TearDown() override {
        kill_all_sessions();
        SetCanvasSizeHost(CanvasSizeHost{});
        SetScriptingHost(ScriptingHost{});
        CanvasResize::TearDown();
    }
    // The bytes recorded by an action.
    template <class Fn>
    static std::vector<unsigned char> Recorded(Fn action) {
        session_channel* rec = start_recording_session(false);
        EXPECT_NE(rec, nullptr);
        const int start = get_session_offset(rec);
        action();
        const int end = get_session_offset(rec);
        const auto* bytes = reinterpret_cast<const unsigned char*>(*rec->buffer);
        std::vector<unsigned char> out(bytes + start, bytes + end);
        token_end(rec);
        session_term(rec);
        session_free(rec);
        return out;
    }
    static std::vector<int> Values(const std::vector<unsigned char>& b) {
        std::vector<int> v;
        if (b.size() < 16) return v;
        v.push_back(b[0] << 8 | b[1]);
        for (size_t i = 8; i < 16; i += 2) v.push_back(int16_t(b[i] << 8 | b[i + 1]));
        return v;
    }
    int16_t NewestCode() const { return newest_undo_entry(doc) ? newest_undo_entry(doc)->op_code : -1; }
};

TEST_F(CanvasSize, CodesAndTokensByTheMargins) {
    Open(6, 6);
    struct Case {
        int16_t top, left, bottom, right;
        std::vector<int> token;  // number and four values
    } cases[] = {
        {2, 0, 2, 0, {kTokenCanvasSize, 2, 0, 2, 0}},
        {-1, -1, 0, 0, {kTokenCrop, 1, 1, 0, 0}},
        {-1, 2, 0, 0, {kTokenCanvasSize, -1, 2, 0, 0}},
        {0, 0, 0, 0, {kTokenCrop, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const int16_t w = doc->width, h = doc->height;
        const auto rec = Recorded([&] { canvas_size(MarginsFrom::Given, c.top, c.left, c.bottom, c.right, LayerRole::SetAside); });
        EXPECT_EQ(Values(rec), c.token);
        EXPECT_EQ(doc->width, w + c.left + c.right);
        EXPECT_EQ(doc->height, h + c.top + c.bottom);
        EXPECT_EQ(NewestCode(), c.token[0]);
        undo(true);
        EXPECT_EQ(doc->width, w);
    }
    const std::string text = "canvas_size add_top -1 add_left 2 add_bottom 0 add_right 0\ncrop cut_top 5 cut_left 5 cut_bottom 0 cut_right 0\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(text)), text);
    bool parsed = true;
    edit_test::Import("crop cut_top -5 cut_left 5 cut_bottom 0 cut_right 0\n", &parsed);
    EXPECT_TRUE(parsed);  // clamped into 0..32767
    EXPECT_EQ(edit_test::Export(edit_test::Import("crop cut_top -5 cut_left 5 cut_bottom 0 cut_right 0\n")),
              "crop cut_top 0 cut_left 5 cut_bottom 0 cut_right 0\n");
    edit_test::Import("canvas_size add_top 1 add_left 2\n", &parsed);
    EXPECT_FALSE(parsed);
}

TEST_F(CanvasSize, TheCurrentLayerIsSetAsideOrIsTheTarget) {
    Open(10, 10);
    layer* l = Layer(Rect{4, 4, 6, 6}, 0x00445566u);
    doc->set_selected_cruiser(l);
    canvas_size(MarginsFrom::Given, 1, 1, 1, 1, LayerRole::SetAside);
    EXPECT_EQ(doc->width, 12);
    EXPECT_EQ(l->width, 2);
    EXPECT_EQ(l->bounds.left, 5);  // moved with the image
    EXPECT_EQ(doc->selected_cruiser, l);
    canvas_size(MarginsFrom::Given, 1, 1, 1, 1, LayerRole::Target);
    EXPECT_EQ(doc->width, 12);
    EXPECT_EQ(l->width, 4);
    // A crop that leaves the current layer outside deletes it; nothing is current afterwards.
    layer* corner = Layer(Rect{0, 0, 1, 1}, 0x00445566u);
    doc->set_selected_cruiser(corner);
    canvas_size(MarginsFrom::Given, -1, -1, 0, 0, LayerRole::SetAside);
    EXPECT_EQ(doc->selected_cruiser, nullptr);
}

TEST_F(CanvasSize, DialogsAndPlayback) {
    Open(10, 10);
    gCanvasDialogMargins = {10.75, -3.5, 0, 0};
    canvas_size(MarginsFrom::Dialog, 0, 0, 0, 0, LayerRole::SetAside);
    EXPECT_EQ(gCanvasDialogOpenedWith, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(doc->height, 20);  // 10.75 gives 10
    EXPECT_EQ(doc->width, 7);    // -3.5 gives -3
    gCanvasDialogMargins.clear();
    canvas_size(MarginsFrom::Dialog, 0, 0, 0, 0, LayerRole::SetAside);  // cancelled
    EXPECT_EQ(doc->height, 20);
    // The simple form: half the change on each side, the odd pixel at the bottom and right.
    int16_t t = 0, lft = 0, b = 0, r = 0;
    margins_for_new_size(101, 101, 104 << 16, 98 << 16, t, lft, b, r);
    EXPECT_EQ((std::vector<int>{t, lft, b, r}), (std::vector<int>{-1, 1, -2, 2}));
    // A played crop cuts.
    const auto bytes = edit_test::Import("crop cut_top 1 cut_left 2 cut_bottom 3 cut_right 4\n");
    TKVStringUTF8 name("crop");
    EXPECT_TRUE(playback_session(bytes.data(), bytes.size(), name, false));
    EXPECT_EQ(doc->height, 16);
    EXPECT_EQ(doc->width, 1);
}

// The crop tool: hit test, drawing, reshaping, the ratio, the double click, Crop and Cancel.
std::map<int, int> gCropReports;
bool CropRectIs(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class CropTool : public CanvasSize {
protected:
    void SetUp() override {
        CanvasSize::SetUp();
        CropToolHost h;
        h.report = [](short category, int32_t value, bool) { gCropReports[category] = value; };
        SetCropToolHost(h);
        gCropReports.clear();
        reset_crop_ratio();
        ticks = 1000;
    }
    void TearDown() override {
        if (doc) destroy_crop_info(doc);
        reset_crop_ratio();
        SetCropToolHost(CropToolHost{});
        CanvasSize::TearDown();
    }
    CropEvent Ev(int h, int v, uint16_t modifiers = 0) {
        CropEvent e;
        e.doc = doc;
        e.window = Point{int16_t(v), int16_t(h)};
        e.modifiers = modifiers;
        e.ticks = ticks;
        return e;
    }
    // A press, one drag step and the release; the next press is well past a double click.
    void Drag(int h0, int v0, int h1, int v1, uint16_t modifiers = 0) {
        ticks += 100;
        if (!crop_tool_mouse_down(Ev(h0, v0), kCropToolTolerance)) {
            crop_tool_mouse_move(Ev(h1, v1, modifiers));
            crop_tool_mouse_up(Ev(h1, v1));
        }
    }
    Rect Crop() { return crop_info_of(doc)->crop; }
    static bool Active() {
        using namespace Vimbo::Tessary::DataBinding;
        auto* s = dynamic_cast<DataSource<bool>*>(DataSourceRegistry::instance()->find(ByteString(kCropRectangleActiveSource), false));
        return s && s->getValue();
    }
    uint32_t ticks = 0;
};

TEST(CropHitTest, ClassesAroundTheRectangle) {
    const Rect r{10, 10, 50, 50};
    const int32_t t = 2 << 16;
    struct Case {
        int x, y, want;
    } cases[] = {{30, 30, 9}, {10, 10, 1}, {30, 10, 2}, {49, 10, 3}, {49, 30, 4}, {49, 49, 5},
                 {30, 49, 6}, {10, 49, 7}, {10, 30, 8}, {60, 60, 0}, {7, 30, 0}};
    for (const Case& c : cases) EXPECT_EQ(crop_hit_test(r, c.x << 16, c.y << 16, t), c.want) << c.x << "," << c.y;
    EXPECT_EQ(crop_hit_test(Rect{10, 10, 10, 50}, 30 << 16, 10 << 16, t), 0);
}

TEST_F(CropTool, DrawingReshapingAndTheRatio) {
    Open(300, 300);
    Drag(10, 20, 49, 79);
    EXPECT_TRUE(CropRectIs(Crop(), Rect{20, 10, 80, 50}));  // both end pixels included
    EXPECT_TRUE(Active());
    EXPECT_EQ(gCropReports[kCategoryCropRectWidth], 40);
    EXPECT_EQ(gCropReports[kCategoryCropRectBottom], 80);

    // The top edge: only the top follows, the width stays.
    Drag(30, 20, 45, 5);
    EXPECT_TRUE(CropRectIs(Crop(), Rect{5, 10, 80, 50}));

    // A press away empties the rectangle at once; without a move it stays empty.
    ticks += 100;
    EXPECT_FALSE(crop_tool_mouse_down(Ev(200, 200), kCropToolTolerance));
    EXPECT_EQ(gCropReports[kCategoryCropRectWidth], 40);  // reported on release
    crop_tool_mouse_up(Ev(200, 200));
    EXPECT_TRUE(CropRectIs(Crop(), Rect{0, 0, 0, 0}));
    EXPECT_FALSE(Active());

    // 16 : 9 from (0, 0) to (199, 199): 200 wide and 112 high.
    set_crop_ratio_width(16 << 16);
    set_crop_ratio_height(9 << 16);
    toggle_crop_aspect_ratio(true);
    Drag(0, 0, 199, 199);
    EXPECT_TRUE(CropRectIs(Crop(), Rect{0, 0, 112, 200}));
    // Shift makes a square whatever the ratio.
    Drag(250, 250, 150, 200, kCropShiftModifier);
    EXPECT_EQ(Crop().right - Crop().left, Crop().bottom - Crop().top);
    // A height term of 0 gives the ratio 1.
    set_crop_ratio_height(0);
    EXPECT_EQ(crop_aspect_ratio, 1.0);
}

TEST_F(CropTool, MovingCroppingAndCancelling) {
    Open(100, 100);
    Drag(20, 20, 79, 79);
    EXPECT_TRUE(CropRectIs(Crop(), Rect{20, 20, 80, 80}));
    // Moved past the right edge: cut there, and not restored when moved back.
    Drag(50, 50, 80, 50);
    EXPECT_TRUE(CropRectIs(Crop(), Rect{20, 50, 80, 100}));
    Drag(75, 50, 45, 50);
    EXPECT_TRUE(CropRectIs(Crop(), Rect{20, 20, 80, 70}));

    // Cancel: the rectangle goes, nothing is recorded and no undo entry is made.
    const int depth = countqueue(&doc->undo_queue);
    EXPECT_TRUE(Recorded([&] { crop_tool_cancel(doc); }).empty());
    EXPECT_TRUE(CropRectIs(Crop(), Rect{0, 0, 0, 0}));
    EXPECT_EQ(countqueue(&doc->undo_queue), depth);

    // Crop: a Canvas Size with the cutting margins, the crop token, an empty rectangle after.
    Drag(20, 20, 79, 79);
    const auto rec = Recorded([&] { crop(doc); });
    EXPECT_EQ(Values(rec), (std::vector<int>{kTokenCrop, 20, 20, 20, 20}));
    EXPECT_EQ(doc->width, 60);
    EXPECT_EQ(At(doc, 0, 0), Cell(20, 20));
    EXPECT_TRUE(CropRectIs(Crop(), Rect{0, 0, 0, 0}));
    EXPECT_FALSE(Active());

    // Two presses inside within the double-click time crop as well.
    Drag(10, 10, 49, 49);
    ticks += 100;
    EXPECT_FALSE(crop_tool_mouse_down(Ev(30, 30), kCropToolTolerance));
    crop_tool_mouse_up(Ev(30, 30));
    ticks += 10;
    EXPECT_TRUE(crop_tool_mouse_down(Ev(30, 30), kCropToolTolerance));
    EXPECT_EQ(doc->width, 40);
    EXPECT_TRUE(CropRectIs(Crop(), Rect{0, 0, 0, 0}));
}

}  // namespace
