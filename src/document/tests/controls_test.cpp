#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_controls.h"
#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "document/script_tokens.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document_fixture.h"

namespace {

// What the script doors were handed: each block with its type.
struct Recorded {
    std::vector<std::pair<short, std::vector<unsigned char>>> blocks;
    std::vector<short> alerts;
    std::vector<std::pair<short, int>> pushed;
    std::vector<std::string> lines;
    int32_t next_long = 0;
};
Recorded g_rec;

class ControlsTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        g_rec = {};
        LayerHost h;
        h.token_put = [](const void* data, short length, short type) {
            auto* p = static_cast<const unsigned char*>(data);
            g_rec.blocks.emplace_back(type, std::vector<unsigned char>(p, p + length));
        };
        h.token_put_inner = [](session_channel*, const void* data, short length, short type) {
            auto* p = static_cast<const unsigned char*>(data);
            g_rec.blocks.emplace_back(type, std::vector<unsigned char>(p, p + length));
        };
        h.update_fixed_dispatcher = [](short category, int value, bool) { g_rec.pushed.emplace_back(category, value); };
        h.session_get_bytes = [](session_channel*, void* out, short length, short) {
            std::memcpy(out, &g_rec.next_long, static_cast<size_t>(length));
            return static_cast<short>(0);
        };
        SetLayerHost(h);
        DocumentHost d;
        d.stop_alert = [](short id) { g_rec.alerts.push_back(id); };
        SetDocumentHost(d);
        UndoHost u;
        u.script_output = [](const char* line) { g_rec.lines.emplace_back(line); };
        SetUndoHost(u);
        doc = make_picture(100, 100, "d", 0xFFFFFFFF, false, false);
        canvas::main_buffer = doc;
        floater_opacity = 0xFFFF;
        floater_feather = old_feather = 0;
        local_lineWidth = 0;
        update_undo_levels(32);
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        SetLayerHost(LayerHost{});
        SetDocumentHost(DocumentHost{});
        SetUndoHost(UndoHost{});
        DocumentTest::TearDown();
    }
    layer* AddLayer(cruiser_group* parent = nullptr) {
        layer* l = make_picture_scrap(10, 10, 0, false);
        insqueue((parent ? &parent->children : &doc->children)->prev, l);
        return l;
    }
    shape* AddShape(cruiser_group* parent = nullptr) {
        auto* s = new shape();
        insqueue((parent ? &parent->children : &doc->children)->prev, s);
        return s;
    }
    std::vector<int> EntryKinds() {
        std::vector<int> kinds;
        for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next)
            kinds.push_back(static_cast<undo_stack_entry*>(base_undo_stack_entry::FromQueue(q))->kind);
        return kinds;
    }
    // Tokens recorded: the header's token number of each header block.
    std::vector<short> Tokens() {
        std::vector<short> t;
        for (auto& [type, bytes] : g_rec.blocks)
            if (type == kTokenHeader) {
                token_header_fields h;
                std::memcpy(&h, bytes.data(), sizeof h);
                t.push_back(h.token);
            }
        return t;
    }
    canvas* doc = nullptr;
};

TEST_F(ControlsTest, OpacityIsStoredClampedWithOneEntryPerLayer) {
    struct Case {
        int value;
        uint16_t stored;
    } cases[] = {{0x10000, 0xFFFF}, {0x8000, 0x8000}, {0x20000, 0xFFFF}, {0, 0}};
    layer* a = AddLayer();
    for (const Case& c : cases) {
        new_opacity_value(a, c.value);
        EXPECT_EQ(a->opacity, c.stored) << c.value;
    }
    layer* b = AddLayer();
    a->selected = b->selected = 1;
    a->opacity = b->opacity = 0xFFFF;
    while (!emptyqueue(&doc->undo_queue)) {
        auto* e = base_undo_stack_entry::FromQueue(doc->undo_queue.next);
        remqueue(e);
        dispose_undo_stack_entry(e);
    }
    floater_opacity = 0x4000;
    opacity_floating_respond_proc();
    EXPECT_EQ(a->opacity, 0x4000);
    EXPECT_EQ(b->opacity, 0x4000);
    EXPECT_EQ(EntryKinds(), (std::vector<int>{18, 18}));
    EXPECT_EQ(Tokens(), (std::vector<short>{98}));
    // Undo gives the opacity back and pushes it to the control.
    undo(false);
    EXPECT_EQ(b->opacity, 0xFFFF);
    EXPECT_EQ(static_cast<int>(floater_opacity), 0xFFFF);
}

TEST_F(ControlsTest, AClosedGroupsMembersGetOpacityNotStrokeWidth) {
    cruiser_group* g = make_empty_cruiser_group();
    insqueue(doc->children.prev, g);
    layer* inside = AddLayer(g);
    shape* s = AddShape(g);
    g->selected = 1;
    floater_opacity = 0x2000;
    opacity_floating_respond_proc();
    EXPECT_EQ(inside->opacity, 0x2000);
    EXPECT_EQ(s->fill_opacity, 0x2000);
    // The document holds a shape: one shape-attribute entry first.
    EXPECT_EQ(EntryKinds().back(), 32);
    local_lineWidth = 3 << 16;
    linewidth_shape_respond_proc();
    EXPECT_EQ(s->stroke_width(), 0);
    EXPECT_EQ(s->flags & CRUISER_SHAPE_STROKE, 0u);
    // A selected shape gets the width; a width of 0 clears the stroke again.
    s->selected = 1;
    g->selected = 0;
    g->open = 1;
    linewidth_shape_respond_proc();
    EXPECT_EQ(s->stroke_width(), 3 << 16);
    EXPECT_NE(s->flags & CRUISER_SHAPE_STROKE, 0u);
    local_lineWidth = 0;
    linewidth_shape_respond_proc();
    EXPECT_EQ(s->flags & CRUISER_SHAPE_STROKE, 0u);
    EXPECT_EQ(Tokens(), (std::vector<short>{98, 213, 213, 213}));
    // Fill: needs a current layer.
    shape_fill_changeproc(0, true);
    EXPECT_EQ(s->flags & CRUISER_SHAPE_FILL, 0u);
    doc->set_selected_cruiser(s);
    shape_fill_changeproc(0, true);
    EXPECT_NE(s->flags & CRUISER_SHAPE_FILL, 0u);
    EXPECT_EQ(Tokens().back(), 210);
}

TEST_F(ControlsTest, FeatherWithoutPathsIsRefusedAndTheSliderReturns) {
    layer* l = AddLayer();
    doc->set_selected_cruiser(l);
    set_floater_feather(5 << 16);
    feather_floating_respond_proc();
    EXPECT_EQ(g_rec.alerts, (std::vector<short>{348}));
    EXPECT_EQ(floater_feather, 0);
    EXPECT_EQ(l->feather, 0);
    EXPECT_EQ(g_rec.pushed.back(), (std::pair<short, int>{kFeatherCategory, 0}));
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    // With a path (any node stands for one here) the feather is applied with undo.
    static int rendered;
    rendered = 0;
    UndoHost u = GetUndoHost();
    u.render_frisket_queue = [](picture*, queue*, Rect*) { ++rendered; };
    SetUndoHost(u);
    LayerHost lh = GetLayerHost();
    lh.set_queue_feather = [](queue*, int32_t) {};  // the stand-in node is no real path
    SetLayerHost(lh);
    queue path{nullptr, nullptr};
    insqueue(&l->friskets, &path);
    set_floater_feather(5 << 16);
    feather_floating_respond_proc();
    EXPECT_EQ(l->feather, 5 << 16);
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(EntryKinds(), (std::vector<int>{19}));
    // The command records its token after the refused change too, as it always has.
    EXPECT_EQ(Tokens(), (std::vector<short>{97, 97}));
    // A mask of its own is refused too.
    l->mask_present = 1;
    new_feather_value(l, 1 << 16, true);
    EXPECT_EQ(g_rec.alerts.size(), 2u);
    EXPECT_EQ(l->feather, 5 << 16);
    remqueue(&path);
}

TEST_F(ControlsTest, TokensPlayPrintAndRead) {
    layer* l = AddLayer();
    l->selected = 1;
    // Playing the value the control already holds changes and records nothing.
    floater_opacity = 0x8000;
    g_rec.next_long = 0x8000;
    EXPECT_TRUE(proc_floatwin_opacity(3, nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(g_rec.blocks.empty());
    EXPECT_EQ(l->opacity, 0xFFFF);
    g_rec.next_long = 0x1000;
    EXPECT_TRUE(proc_floatwin_opacity(3, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(l->opacity, 0x1000);
    EXPECT_EQ(Tokens(), (std::vector<short>{98}));
    // Text: clamped to the token's range, then the line end.
    struct Case {
        ScriptTokenProc proc;
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {proc_floatwin_feather, " 80", true, 50 << 16},
        {proc_floatwin_feather, " 2.5  ", true, 0x28000},
        {proc_floatwin_opacity, " 0.5\n", true, 0x8000},
        {proc_floatwin_opacity, " -3", true, 0},
        {proc_floatwin_linewidth, " 250", true, 100 << 16},
        {proc_floatwin_opacity, " abc", false, 0},
        {proc_floatwin_opacity, " 0.5 junk", false, 0},
        {proc_floatwin_opacity, "", false, 0},
    };
    for (const Case& c : cases) {
        g_rec.blocks.clear();
        std::string line = c.text;
        char* at = line.data();
        EXPECT_EQ(c.proc(1, nullptr, nullptr, &at, false), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_TRUE(g_rec.blocks.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(g_rec.blocks.size(), 2u);
        int32_t v;
        std::memcpy(&v, g_rec.blocks[1].second.data(), 4);
        EXPECT_EQ(v, c.value) << c.text;
    }
    g_rec.next_long = 50 << 16;
    EXPECT_TRUE(proc_floatwin_feather(2, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(g_rec.lines.back(), "floating_feather   50.00000");
}

}  // namespace
