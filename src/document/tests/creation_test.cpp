#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_duplicate.h"
#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "document/script_tokens.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_records.h"
#include "document_fixture.h"

namespace {

struct Log {
    std::vector<std::pair<short, std::vector<unsigned char>>> blocks;
    std::vector<short> alerts;
    std::vector<std::string> converted;
};
Log g_log;

class CreationTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        g_log = {};
        LayerHost h;
        h.index_string = [](short list, short index, std::string& out) {
            if (list != 1) return false;
            if (index == kRasterNameTemplate) out = "Layer %d";
            else if (index == kWatercolorNameTemplate) out = "Wet %d layer";
            else return false;
            return true;
        };
        h.token_put = [](const void* data, short length, short type) {
            auto* p = static_cast<const unsigned char*>(data);
            g_log.blocks.emplace_back(type, std::vector<unsigned char>(p, p + length));
        };
        h.token_put_inner = [](session_channel*, const void* data, short length, short type) {
            auto* p = static_cast<const unsigned char*>(data);
            g_log.blocks.emplace_back(type, std::vector<unsigned char>(p, p + length));
        };
        SetLayerHost(h);
        // The wet module's maker: a picture over the area whose wet raster stands for its own.
        LayerCopyHost copies;
        copies.create_watercolor_layer = [](canvas* d, Rect area) -> layer* {
            layer* l = make_floating_picture(d, area, 0xFFFFFFFFu, false, 0, 0, false);
            if (l) picture_database::new_database(l->wd, l, l->width, l->height, 0, tile_data_float, true, 0.0, 0.0);
            return l;
        };
        SetLayerCopyHost(copies);
        DocumentHost d;
        d.stop_alert = [](short id) { g_log.alerts.push_back(id); };
        SetDocumentHost(d);
        doc = make_picture(1100, 1100, "d", 0xFFFFFFFF, false, false);
        canvas::main_buffer = doc;
        update_undo_levels(32);
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        SetLayerHost(LayerHost{});
        SetLayerCopyHost(LayerCopyHost{});
        SetDocumentHost(DocumentHost{});
        DocumentTest::TearDown();
    }
    cruiser* Named(const std::string& name, cruiser_group* parent = nullptr) {
        auto* c = new layer();
        c->name = name;
        insqueue((parent ? &parent->children : &doc->children)->prev, c);
        return c;
    }
    std::vector<cruiser*> TopLevel() {
        std::vector<cruiser*> v;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next)
            v.push_back(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
        return v;
    }
    void ClearTree() {
        while (!emptyqueue(&doc->children)) {
            queue* q = doc->children.next;
            remqueue(q);
            dispose_cruiser(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
        }
        doc->set_selected_cruiser(nullptr);
    }
    canvas* doc = nullptr;
};

TEST_F(CreationTest, DefaultNamesAsATable) {
    struct Case {
        std::vector<std::string> existing;
        const char* next;
    } cases[] = {
        {{"Layer 1", "Layer 7", "Background"}, "Layer 8"},
        {{}, "Layer 1"},
        {{"Other 4"}, "Layer 1"},
        {{"Layer abc"}, "Layer 1"},
        {{"Layer -1"}, "Layer 1"},
        {{"Layer -5", "Layer 2"}, "Layer 3"},
        {{"Layer 2147483647"}, "Layer 2147483648"},
        {{"Layer 99999999999"}, "Layer 100000000000"},
        {{"Layer 9999999999999999999999"}, "Layer 1"},
        {{"Layer 12abc"}, "Layer 13"},
    };
    for (const Case& c : cases) {
        ClearTree();
        for (const std::string& n : c.existing) Named(n);
        layer fresh;
        name_this_layer(&fresh, doc);
        EXPECT_EQ(fresh.name, c.next) << (c.existing.empty() ? "" : c.existing[0]);
    }
    // Names inside closed groups, and groups' own names, count.
    ClearTree();
    cruiser_group* g = make_empty_cruiser_group();
    g->name = "Layer 20";
    insqueue(&doc->children, g);
    Named("Layer 30", g);
    layer fresh;
    name_this_layer(&fresh, doc);
    EXPECT_EQ(fresh.name, "Layer 31");
    // A template after the number.
    fresh.kind = kItemWatercolor;
    Named("Wet 4 layer");
    name_this_layer(&fresh, doc);
    EXPECT_EQ(fresh.name, "Wet 5 layer");
    // Without "%d": nothing is named; the output is left as it is.
    std::string out = "kept";
    set_cruiser_name_to_highest_number(doc, "No number", out);
    EXPECT_EQ(out, "kept");
    set_cruiser_name_to_highest_number(nullptr, "L %d", out);
    EXPECT_EQ(out, "L 1");
    shape s;
    s.name = "unchanged";
    name_this_layer(&s, doc);
    EXPECT_EQ(s.name, "unchanged");
}

TEST_F(CreationTest, CreatedLayerUndoesAndRedoesWithEveryPixel) {
    Named("Layer 1");
    NewLayerOptions o;
    layer* l = create_floater(doc, 10, 20, 1000, 1000, o);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->name, "Layer 2");
    EXPECT_EQ(l->bounds.left, 10);
    EXPECT_EQ(l->bounds.bottom, 1020);
    EXPECT_EQ(l->opacity, 0xFFFF);
    EXPECT_EQ(l->item_protect, 1);
    EXPECT_EQ(l->floater_flag, 1);
    EXPECT_EQ(TopLevel().back(), l);
    EXPECT_EQ(doc->selected_cruiser, l);
    const int w = l->width, h = l->height;
    const auto pixels = Pattern(w, h, 7);
    Write(l->pd.get(), w, h, pixels);
    // Header and four values: token 288, argument 0, length 16, then x, y, width, height.
    ASSERT_EQ(g_log.blocks.size(), 5u);
    token_header_fields header;
    std::memcpy(&header, g_log.blocks[0].second.data(), 8);
    EXPECT_EQ(header.token, 288);
    EXPECT_EQ(header.length, 16);
    int16_t v[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&v[i], g_log.blocks[1 + i].second.data(), 2);
    EXPECT_EQ((std::vector<int>{v[0], v[1], v[2], v[3]}), (std::vector<int>{10, 20, 1000, 1000}));

    undo(false);
    EXPECT_EQ(TopLevel().size(), 1u);
    redo();
    ASSERT_EQ(TopLevel().size(), 2u);
    EXPECT_EQ(TopLevel().back(), l);
    EXPECT_EQ(Read(l->pd.get(), w, h), pixels);
    undo(false);
    redo();
    EXPECT_EQ(Read(l->pd.get(), w, h), pixels);
}

TEST_F(CreationTest, NewLayerCoversTheSelectionOrTheCanvas) {
    cruiser* l = do_new_floater(false, false, 0xFF000000u);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->bounds.right, 1100);
    EXPECT_EQ(l->bounds.bottom, 1100);
    LayerHost h = GetLayerHost();
    h.selection_bounds = [](canvas*, Rect* out) {
        *out = Rect{5, 6, 50, 60};
        return true;
    };
    SetLayerHost(h);
    cruiser* w = do_new_floater(true, true, 0xFF000000u);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, kItemWatercolor);
    EXPECT_EQ(w->name, "Wet 1 layer");
    EXPECT_EQ(w->bounds.top, 5);
    EXPECT_EQ(w->bounds.right, 60);
    EXPECT_EQ(static_cast<layer*>(w)->composite_method, 1);
    EXPECT_TRUE(static_cast<layer*>(w)->wd.valid());
    // Above the current layer, which was the first new one.
    EXPECT_EQ(TopLevel(), (std::vector<cruiser*>{l, w}));
    // Without the wet module there is no watercolour layer to make: the alert, and nothing added.
    SetLayerCopyHost(LayerCopyHost{});
    EXPECT_EQ(do_new_floater(true, false, 0xFF000000u), nullptr);
    EXPECT_EQ(g_log.alerts, std::vector<short>{590});
    EXPECT_EQ(TopLevel().size(), 2u);
}

// The keyword read decides the token's argument: "create_water_color" records a watercolour layer.
TEST_F(CreationTest, TheAlternateKeywordRecordsAWatercolourLayer) {
    for (bool alternate : {false, true}) {
        g_log.blocks.clear();
        std::string line = " x 1 y 2 width 3 height 4";
        char* at = line.data();
        ASSERT_TRUE(proc_create_floater(1, nullptr, nullptr, &at, alternate));
        ASSERT_FALSE(g_log.blocks.empty());
        token_header_fields header{};
        ASSERT_EQ(g_log.blocks[0].second.size(), sizeof header);
        std::memcpy(&header, g_log.blocks[0].second.data(), sizeof header);
        EXPECT_EQ(header.argument, alternate ? 1 : 0);
    }
}

TEST_F(CreationTest, ConvertToLayerTakesTheFirstItemsCode) {
    static std::vector<int> order;
    order.clear();
    LayerHost h = GetLayerHost();
    h.convert_text_to_layers = [](text_cruiser*, bool) {
        order.push_back(6);
        return true;
    };
    h.shape_to_floater = [](shape*) {
        order.push_back(2);
        return false;
    };
    SetLayerHost(h);
    auto* t = new text_cruiser();
    insqueue(doc->children.prev, t);
    auto* s = new shape();
    s->point_count = 1;
    s->flags = CRUISER_SHAPE_FILL;
    insqueue(doc->children.prev, s);
    t->selected = s->selected = 1;
    doc->set_selected_cruiser(t);
    // A one-point shape alone changes nothing and opens nothing.
    t->selected = 0;
    convert_to_floater();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    // Text first, shape second: the whole command is code 312; a failed shape shows 568.
    t->selected = 1;
    s->point_count = 4;
    convert_to_floater();
    EXPECT_EQ(order, (std::vector<int>{6, 2}));
    ASSERT_EQ(countqueue(&doc->undo_queue), 1);
    EXPECT_EQ(newest_undo_entry(doc)->op_code, 312);
    EXPECT_EQ(g_log.alerts, (std::vector<short>{568}));
}

// Convert to Layer on a group: the collapse (a fake here) records its changes in the entry the
// command opened, so undo and redo restore the tree and the pixels.
TEST_F(CreationTest, ConvertedGroupUndoesAndRedoes) {
    static layer* made;
    made = nullptr;
    LayerHost h = GetLayerHost();
    h.collapse_group = [](canvas* d, cruiser_group* g) {
        layer* l = make_floating_picture(d, Rect{0, 0, 1000, 1000}, 0xFF000000u, false, 50, 50, false);
        l->bounds = Rect{0, 0, 1000, 1000};
        l->name = g->name;
        std::vector<uint32_t> row(static_cast<size_t>(l->width));
        for (int y = 0; y < l->height; ++y) {
            for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint32_t>(x * 31 + y * 7);
            l->pd->pb_put(static_cast<short>(y), 0, static_cast<short>(row.size()), row.data());
        }
        insqueue(g, l);
        add_undo_insert(l, nullptr, d);
        add_undo_delete(g, nullptr);
        made = l;
        return true;
    };
    SetLayerHost(h);
    cruiser_group* g = make_empty_cruiser_group();
    g->name = "Group";
    insqueue(&doc->children, g);
    Named("inside", g);
    g->selected = 1;
    doc->set_selected_cruiser(g);
    convert_to_floater();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(TopLevel(), (std::vector<cruiser*>{made}));
    EXPECT_EQ(newest_undo_entry(doc)->op_code, 136);
    const int w = made->width, hgt = made->height;
    const auto pixels = Read(made->pd.get(), w, hgt);
    undo(false);
    EXPECT_EQ(TopLevel(), (std::vector<cruiser*>{g}));
    redo();
    EXPECT_EQ(TopLevel(), (std::vector<cruiser*>{made}));
    EXPECT_EQ(Read(made->pd.get(), w, hgt), pixels);
}

TEST_F(CreationTest, LayerFromTheDocumentCopiesItsPixels) {
    const auto pixels = Pattern(1100, 1100, 3);
    Write(doc->pd.get(), 1100, 1100, pixels);
    doc->note = "note";
    picture* p = create_layer_from_canvas(doc);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->composite_method, 8);
    EXPECT_EQ(p->note, "note");
    std::vector<uint32_t> row(1100);
    p->pd->pb_get(static_cast<short>(500 - p->origin_v), static_cast<short>(-p->origin_h), 1100, row.data());
    EXPECT_TRUE(std::equal(row.begin(), row.end(), pixels.begin() + 500 * 1100));
    dispose_picture(p);
    // A cancel releases everything.
    LayerHost h = GetLayerHost();
    h.wk_fraction = [](int32_t f) { return f > 0x8000; };
    SetLayerHost(h);
    EXPECT_EQ(create_layer_from_canvas(doc), nullptr);
    EXPECT_EQ(create_layer_from_canvas(nullptr), nullptr);
}

TEST_F(CreationTest, CreateTokenTextIsCheckedBeforeAnythingIsMade) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {" x 10 y 20 width 30 height 40", true},
        {" x -32767 y 32767 width 1 height 32767\n", true},
        {" y 20 width 30 height 40", false},
        {" x 10 y 20 width 0 height 40", false},
        {" x 10 y 20 width 40000 height 40", false},
        {" x -40000 y 20 width 30 height 40", false},
        {" x 10 y 20 width 30 height 40 junk", false},
        {" x 10 y 20 width 30 height", false},
        {" x 1.5 y 20 width 30 height 40", false},
    };
    for (const Case& c : cases) {
        g_log.blocks.clear();
        std::string line = c.text;
        char* at = line.data();
        EXPECT_EQ(proc_create_floater(1, nullptr, nullptr, &at, false), c.ok) << c.text;
        EXPECT_EQ(g_log.blocks.empty(), !c.ok) << c.text;
    }
    EXPECT_TRUE(emptyqueue(&doc->children));
}

}  // namespace
