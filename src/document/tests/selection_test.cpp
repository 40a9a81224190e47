#include <gtest/gtest.h>

#include "document/draw_mode.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/selection_tokens.h"
#include "document/undo_host.h"
#include "selection_fixture.h"

namespace {

class SelectionCommandsTest : public SelectionTest {
protected:
    // A traced mask selection of one rectangle with the value `m`.
    void SelectRect(const Rect& r, unsigned m) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) SetSel(y, x, m);
        dirty_selection(nullptr);
        external_set_pencil(2);
    }
    std::vector<int> Tokens() {
        std::vector<int> v;
        for (auto& t : g_selection_log.tokens) v.push_back(t.first);
        return v;
    }
};

TEST_F(SelectionCommandsTest, QueriesAsATable) {
    EXPECT_FALSE(is_selection(nullptr));
    EXPECT_FALSE(is_selection(doc));
    SetSel(5, 7, 0);
    dirty_selection(nullptr);
    EXPECT_EQ(selection_bounds(doc).top, 5);
    EXPECT_EQ(selection_bounds(doc).left, 7);
    EXPECT_EQ(selection_bounds(doc).bottom, 6);
    EXPECT_EQ(selection_bounds(doc).right, 8);
    EXPECT_FALSE(is_selection(doc));  // not active yet
    external_set_pencil(2);
    EXPECT_TRUE(is_selection(doc));
    // Only rendered paths count, at any depth.
    clear_selection(doc);
    EXPECT_EQ(Sel(5, 7), 255u);
    EXPECT_FALSE(is_selection(doc));
    auto* group = new frisket();
    group->is_group = 1;
    auto* member = new frisket();
    insqueue(&group->sub_paths, member);
    insqueue(doc->friskets.prev, group);
    EXPECT_FALSE(is_selection(doc));
    member->flags |= kFrisketRendered;
    EXPECT_TRUE(is_selection(doc));
    bool rectangle = true;
    is_selection(doc, &rectangle);
    EXPECT_FALSE(rectangle);
    delete_all_friskets(doc);
    EXPECT_FALSE(is_selection(doc));
}

TEST_F(SelectionCommandsTest, InvertTwiceAndUndo) {
    SetSel(1, 1, 100);
    SetSel(2, 2, 0);
    const auto before = Read(doc->pd.get(), 400, 300);
    invert_selection(true);
    EXPECT_EQ(Sel(1, 1), 155u);
    EXPECT_EQ(Sel(2, 2), 255u);
    EXPECT_EQ(Sel(3, 3), 0u);
    EXPECT_EQ(Tokens(), std::vector<int>{kTokenInvertSelection});
    undo(false);
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), before);
    invert_selection(false);
    invert_selection(false);
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), before);
}

TEST_F(SelectionCommandsTest, SelectNoneKeepsTheMaskRemoveAndReselectRestoreIt) {
    SelectRect(Rect{10, 20, 30, 40}, 60);
    const auto selected = Read(doc->pd.get(), 400, 300);
    const Rect bounds = selection_bounds(doc);
    do_selection_none(doc);
    EXPECT_FALSE(is_selection(doc));
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), selected);
    EXPECT_EQ(selection_bounds(doc).right, bounds.right);
    external_set_pencil(2);
    auto* path = new frisket();
    path->flags = kFrisketRendered;
    insqueue(doc->friskets.prev, path);
    g_selection_log.tokens.clear();
    do_selection_remove(doc);
    EXPECT_FALSE(is_selection(doc));
    EXPECT_EQ(Sel(15, 25), 255u);
    EXPECT_TRUE(emptyqueue(&doc->friskets));
    do_selection_reselect(doc);
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), selected);
    EXPECT_EQ(selection_bounds(doc).left, bounds.left);
    EXPECT_EQ(countqueue(&doc->friskets), 1);
    EXPECT_TRUE(is_selection(doc));
    EXPECT_EQ(Tokens().front(), kTokenRemoveSelection);
    EXPECT_EQ(Tokens().back(), kTokenReselect);
    // Undo of the reselect gives the removed state back, and undo of the removal the selection.
    undo(false);
    EXPECT_EQ(Sel(15, 25), 255u);
    EXPECT_FALSE(is_selection(doc));
    undo(false);
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), selected);
    EXPECT_EQ(selection_bounds(doc).left, bounds.left);
    EXPECT_EQ(countqueue(&doc->friskets), 1);
    EXPECT_TRUE(is_selection(doc));
    // Redo walks the same states forward.
    redo();
    EXPECT_FALSE(is_selection(doc));
    EXPECT_EQ(Sel(15, 25), 255u);
    EXPECT_TRUE(emptyqueue(&doc->friskets));
    redo();
    EXPECT_TRUE(is_selection(doc));
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), selected);
}

TEST_F(SelectionCommandsTest, UndoOfRemoveGivesBackEveryMaskByte) {
    SelectRect(Rect{10, 20, 30, 40}, 60);
    const auto selected = Read(doc->pd.get(), 400, 300);
    do_selection_remove(doc);
    EXPECT_EQ(Sel(15, 25), 255u);
    undo(false);
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), selected);
    EXPECT_TRUE(is_selection(doc));
    EXPECT_EQ(selection_bounds(doc).right, 40);
}

TEST_F(SelectionCommandsTest, TranslateShiftsOnlyTheMask) {
    Close();
    Open(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            unsigned v = (static_cast<unsigned>(x * 10 + y) << 24) | static_cast<unsigned>(x * 16 + y);
            doc->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v);
        }
    translate_selection(doc, 3, -2);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const unsigned v = doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x));
            EXPECT_EQ(v & 0xFFFFFFu, static_cast<unsigned>(x * 16 + y));
            const unsigned want = (x < 3 || y >= 8) ? 255u : static_cast<unsigned>((x - 3) * 10 + (y + 2));
            EXPECT_EQ(v >> 24, want) << x << "," << y;
        }
}

TEST_F(SelectionCommandsTest, EffectAreaFollowsTheSelectionForm) {
    bool rect_only = false, on_item = false, on_mask = false, whole = false;
    is_selection_effect(doc, &rect_only, &on_item, &on_mask, &whole, false);
    EXPECT_TRUE(rect_only && whole);
    EXPECT_EQ(doc->selection_rect.bottom, 300);
    SelectRect(Rect{10, 20, 30, 40}, 0);
    is_selection_effect(doc, &rect_only, &on_item, &on_mask, &whole, false);
    EXPECT_FALSE(rect_only);
    EXPECT_FALSE(whole);
    EXPECT_EQ(doc->selection_rect.left, 20);
    // A document channel current: on the mask, whatever item is current.
    mask_entry* e = NewChannel();
    select_mask(doc, e, true);
    is_selection_effect(doc, &rect_only, &on_item, &on_mask, &whole, false);
    EXPECT_TRUE(on_mask);
    EXPECT_FALSE(on_item);
}

TEST_F(SelectionCommandsTest, ClearingThroughTheSelection) {
    layer* l = make_floating_picture(doc, Rect{0, 0, 10, 10}, 0x00102030u, true, 0, 0, false);
    ASSERT_NE(l, nullptr);
    insqueue(doc->children.prev, l);
    l->origin_h = 5;
    SetSel(0, 5, 100);
    SetSel(0, 6, 0);
    Rect r{0, 0, 1, 10};
    clear_floater_mask_frisket(l, &r, false);
    EXPECT_EQ(l->pd->GetPixel(0, 0) >> 24, 155u);
    EXPECT_EQ(l->pd->GetPixel(0, 1) >> 24, 255u);
    EXPECT_EQ(l->pd->GetPixel(0, 2), 0x00102030u);
    mask_entry* e = NewChannel();
    auto* m = static_cast<user_mask*>(e->mask);
    SetValue(m, 0, 5, 10);
    SetValue(m, 0, 6, 10);
    clear_mask_frisket(e, &r, false);
    EXPECT_EQ(Value(m, 0, 5), 155u);
    EXPECT_EQ(Value(m, 0, 6), 255u);
    EXPECT_EQ(Value(m, 0, 7), 0u);
}

TEST_F(SelectionCommandsTest, DrawModeAndItsToken) {
    frisket_draw_select(1);
    EXPECT_EQ(doc->frisket_obey, 1);
    EXPECT_EQ(doc->frisket_outside, 0);
    EXPECT_TRUE(selection_active(doc));
    EXPECT_EQ(get_pencil_value(), 1);
    EXPECT_EQ(g_selection_log.tokens.back(), (std::pair<int, std::vector<int16_t>>{kTokenFrisketDrawMode, {1}}));
    frisket_draw_select(2);
    frisket_draw_select(0);
    EXPECT_EQ(doc->frisket_outside, 1);  // mode 0 leaves the inside flag
    EXPECT_EQ(get_pencil_value(), 0);
    EXPECT_EQ(Frisket(7), 3);
    EXPECT_EQ(Frisket(-4), 0);
    const size_t recorded = g_selection_log.tokens.size();
    set_mask_mode_control(9);  // clamped to 3: no flag changes, nothing recorded
    EXPECT_EQ(get_pencil_value(), 0);
    set_mask_mode_control(1);
    EXPECT_EQ(get_pencil_value(), 1);
    EXPECT_EQ(g_selection_log.tokens.size(), recorded);
    set_mask_mode_control(0);
    // A stored block without the path tag leaves the paths; the mask becomes the document's own.
    char bytes[8] = {'X', 'X', 'X', 'X'};
    char* block = bytes;
    install_frisket_from_file(doc, &block);
    EXPECT_TRUE(mask_selection(doc));
    EXPECT_EQ(selection_bounds(doc).right, 400);
}

std::string g_printed;
short g_argument = 0;
int g_version = 6;
short g_tool = 0;

TEST_F(SelectionCommandsTest, TokenHandlersPrintAndPlayBack) {
    UndoHost u = GetUndoHost();
    u.script_output = [](const char* line) { g_printed += line; };
    SetUndoHost(u);
    LayerHost l = GetLayerHost();
    l.token_argument = [](token_header*) { return g_argument; };
    SetLayerHost(l);
    SelectionHost s = GetSelectionHost();
    s.script_version = [] { return g_version; };
    SetSelectionHost(s);
    g_printed.clear();
    for (auto proc : {proc_deselect, proc_invert_selection, proc_transform_selection, proc_remove_selection, proc_reselect})
        EXPECT_TRUE(proc(2, nullptr, nullptr, nullptr, false));
    g_argument = 1;
    proc_deselect(2, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(g_printed, "deselect\ninvert_selection\ntransform_selection\nremove_selection\nreselect\nsel_none\n");

    SelectRect(Rect{10, 20, 30, 40}, 0);
    const auto selected = Read(doc->pd.get(), 400, 300);
    g_selection_log.tokens.clear();
    proc_remove_selection(3, nullptr, nullptr, nullptr, false);
    EXPECT_FALSE(is_selection(doc));
    proc_reselect(3, nullptr, nullptr, nullptr, false);
    EXPECT_TRUE(is_selection(doc));
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), selected);
    proc_invert_selection(3, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(Sel(0, 0), 0u);
    EXPECT_EQ(Tokens(), (std::vector<int>{kTokenRemoveSelection, kTokenReselect, kTokenInvertSelection}));
    // Deselect: argument 0 goes to the floater code from version 6 on; older scripts deselect.
    g_argument = 0;
    proc_deselect(3, nullptr, nullptr, nullptr, false);
    EXPECT_TRUE(is_selection(doc));
    g_version = 5;
    proc_deselect(3, nullptr, nullptr, nullptr, false);
    EXPECT_FALSE(is_selection(doc));
    g_version = 6;
    g_argument = 0;
    SetUndoHost(UndoHost{});
}

TEST_F(SelectionCommandsTest, ConvertToPathTakesTheTracedPathAndUndoGivesTheMaskBack) {
    SelectRect(Rect{10, 20, 30, 40}, 90);
    const auto traced = Read(doc->pd.get(), 400, 300);
    SelectionHost s = GetSelectionHost();
    s.generate_frisket_from_mask = [](canvas*, const Rect& r) {
        auto* f = new frisket();
        const int32_t x0 = r.left << 16, y0 = r.top << 16, x1 = r.right << 16, y1 = r.bottom << 16;
        f->points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        f->point_count = 4;
        frisket_bounds(f);
        return f;
    };
    s.set_tool = [](short tool) { g_tool = tool; };
    SetSelectionHost(s);
    g_selection_log.tokens.clear();
    do_selection_to_path(doc);
    ASSERT_EQ(countqueue(&doc->friskets), 1);
    frisket* f = frisket::FromQueue(doc->friskets.next);
    EXPECT_EQ(f->flags & (kFrisketRendered | kFrisketSelected), kFrisketRendered | kFrisketSelected);
    EXPECT_EQ(f->opacity, 0xFFFF);
    EXPECT_EQ(Sel(15, 25), 0u);  // the path's rendering replaced the partly selected mask
    EXPECT_TRUE(paths_rendered(doc));
    EXPECT_FALSE(mask_selection(doc));
    EXPECT_EQ(g_tool, 10);
    EXPECT_EQ(Tokens(), std::vector<int>{kTokenTransformSelection});
    do_selection_to_path(doc);  // paths exist now: nothing
    EXPECT_EQ(Tokens().size(), 1u);
    undo(false);
    EXPECT_TRUE(emptyqueue(&doc->friskets));
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), traced);
    EXPECT_TRUE(is_selection(doc));
}

}  // namespace

namespace {

TEST_F(SelectionCommandsTest, UnderMaskGivesUnselectedPixelsTheirSavedValues) {
    layer* l = make_picture_scrap(300, 400, 0x00102030u, false);
    ASSERT_NE(l, nullptr);
    l->bounds = Rect{0, 0, 300, 400};
    insqueue(doc->children.prev, l);
    SelectRect(Rect{0, 0, 300, 200}, 0);  // the left half
    Rect r{0, 0, 300, 400};
    ASSERT_TRUE(save_floating_for_undo(doc, l, &r, 1));
    Write(l->pd.get(), 400, 300, std::vector<uint32_t>(400 * 300, 0x00AABBCCu));  // an outside filter's output
    under_mask(l, &r);
    EXPECT_EQ(l->pd->GetPixel(10, 10), 0x00AABBCCu);
    EXPECT_EQ(l->pd->GetPixel(10, 300), 0x00102030u);
    under_mask(nullptr, &r);
    under_mask(l, nullptr);
}

TEST_F(SelectionCommandsTest, ConvertToShapeOnlyWithPathsOrATracedMask) {
    static int conversions;
    conversions = 0;
    SelectionHost s = GetSelectionHost();
    s.convert_friskets_to_shapes = [] { ++conversions; };
    SetSelectionHost(s);
    do_selection_to_shape(doc);
    do_selection_to_shape(nullptr);
    EXPECT_EQ(conversions, 0);
    SelectRect(Rect{10, 10, 20, 20}, 0);
    do_selection_to_shape(doc);
    EXPECT_EQ(conversions, 1);
}

}  // namespace
