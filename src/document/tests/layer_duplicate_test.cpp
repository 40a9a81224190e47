// Deep copies of layer-tree items: pixels and auxiliary rasters, attributes, children in order,
// moved copies, cancelling, the target-layer form and reference layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/items.h"
#include "document/layer_duplicate.h"
#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "document_fixture.h"

namespace layer_duplicate_test {

// Progress reports before the meter answers "cancel" (negative: never).
int gCancelAfter = -1;
int gReports = 0;

class LayerDuplicate : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = make_picture(60, 60, "d", 0xFFFFFFFFu, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        gCancelAfter = -1;
        gReports = 0;
        LayerHost h;
        h.wk_fraction = [](int32_t) { return gCancelAfter >= 0 && ++gReports > gCancelAfter; };
        SetLayerHost(h);
    }
    void TearDown() override {
        for (cruiser* c : made) c->Dispose();
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        SetLayerHost(LayerHost{});
        DocumentTest::TearDown();
    }
    // A raster layer of patterned pixels over `b`, its raster starting at the bounds' corner.
    layer* Raster(const char* name, Rect b, uint32_t seed) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        layer* l = make_picture_scrap(static_cast<int16_t>(h), static_cast<int16_t>(w), 0, false);
        EXPECT_NE(l, nullptr);
        l->name = name;
        l->bounds = b;
        l->origin_h = b.left, l->origin_v = b.top;
        Write(l->pd.get(), w, h, Pattern(w, h, seed));
        return l;
    }
    // The pixels of an item's bounds as the item places them.
    static std::vector<uint32_t> Pixels(picture* p) {
        const Rect& b = p->bounds;
        std::vector<uint32_t> out;
        std::vector<uint32_t> row(static_cast<size_t>(b.right - b.left));
        for (int y = b.top; y < b.bottom; ++y) {
            p->pd->pb_get(static_cast<short>(y - p->origin_v), static_cast<short>(b.left - p->origin_h),
                          static_cast<short>(row.size()), row.data());
            out.insert(out.end(), row.begin(), row.end());
        }
        return out;
    }
    cruiser* Keep(cruiser* c) {
        if (c) made.push_back(c);
        return c;
    }
    static std::vector<std::string> Names(cruiser_group* g) {
        std::vector<std::string> names;
        for (queue* q = g->children.next; q != &g->children; q = q->next)
            names.push_back(static_cast<cruiser*>(base_cruiser::FromQueue(q))->name);
        return names;
    }

    canvas* doc = nullptr;
    std::vector<cruiser*> made;
};

TEST_F(LayerDuplicate, ARasterCopyHasItsOwnPixelsAndAttributesButNotItsFlags) {
    layer* a = static_cast<layer*>(Keep(Raster("Sky", Rect{10, 5, 30, 35}, 7)));
    a->flags |= CRUISER_HIDDEN | CRUISER_LOCKED;
    a->opacity = 0x8000;
    a->composite_method = 5;
    a->depth_method = 2;
    a->item_protect = a->item_inverted = 1;
    a->selected = 1;
    a->note = "dawn";
    a->marquee_rect = Rect{12, 8, 20, 16};
    auto* c = dynamic_cast<layer*>(Keep(duplicate_cruiser(a)));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->pd.get(), a->pd.get());
    EXPECT_EQ(Pixels(c), Pixels(a));
    EXPECT_EQ(c->flags & (CRUISER_HIDDEN | CRUISER_LOCKED), 0u);
    EXPECT_EQ(c->selected, 0);
    EXPECT_EQ(c->name, "Sky");
    EXPECT_EQ(c->note, "dawn");
    EXPECT_EQ((std::vector<int>{c->opacity, c->composite_method, c->depth_method, c->item_protect, c->item_inverted}),
              (std::vector<int>{0x8000, 5, 2, 1, 1}));
    EXPECT_EQ(c->bounds.left, 5);
    EXPECT_EQ(c->bounds.bottom, 30);
    EXPECT_EQ(c->next, nullptr);  // not linked
    // Only the colour raster: the original has no second raster.
    EXPECT_FALSE(c->wd.valid());
    // Writing the copy leaves the original alone.
    const std::vector<uint32_t> before = Pixels(a);
    uint32_t black = 0;
    c->pd->pb_put(0, 0, 1, &black);
    EXPECT_EQ(Pixels(a), before);
}

TEST_F(LayerDuplicate, AuxiliaryRastersAreCopiedAndACancelLeavesNothing) {
    layer* a = static_cast<layer*>(Keep(Raster("A", Rect{0, 0, 20, 20}, 3)));
    ASSERT_TRUE(picture_database::new_database(a->wd, a, a->width, a->height, a->pd));
    ASSERT_TRUE(picture_database::new_database(a->td, a, a->width, a->height, a->pd));
    Write(a->wd.get(), 20, 20, Pattern(20, 20, 11));
    Write(a->td.get(), 20, 20, Pattern(20, 20, 12));
    auto* c = dynamic_cast<layer*>(Keep(duplicate_cruiser(a)));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->wd.valid());
    ASSERT_TRUE(c->td.valid());
    EXPECT_EQ(Read(c->wd.get(), 20, 20), Pattern(20, 20, 11));
    EXPECT_EQ(Read(c->td.get(), 20, 20), Pattern(20, 20, 12));
    EXPECT_FALSE(c->fd.valid());
    // Rows: 20 colour, 20 second, then the fifth raster's rows; cancel inside them.
    gCancelAfter = 45;
    EXPECT_EQ(duplicate_cruiser(a), nullptr);
    EXPECT_EQ(gReports, 46);
}

TEST_F(LayerDuplicate, GroupsCopyTheirChildrenInOrderAndMovedCopiesFollowTheRectangle) {
    cruiser_group* g = make_empty_cruiser_group();
    Keep(g);
    g->name = "Trees";
    g->open = 1;
    insqueue(g->children.prev, Raster("one", Rect{10, 10, 20, 20}, 1));
    insqueue(g->children.prev, Raster("two", Rect{15, 20, 25, 30}, 2));
    insqueue(g->children.prev, Raster("three", Rect{30, 30, 40, 40}, 3));
    auto* c = dynamic_cast<cruiser_group*>(Keep(duplicate_cruiser(g)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(c->name, "Trees");
    EXPECT_EQ(c->open, 1);
    EXPECT_EQ(c->kind, kItemGroup);
    EXPECT_EQ(c->bounds.top, 10);
    EXPECT_EQ(c->bounds.right, 40);
    auto* second = static_cast<picture*>(base_cruiser::FromQueue(c->children.next->next));
    EXPECT_EQ(Pixels(second), Pixels(static_cast<picture*>(base_cruiser::FromQueue(g->children.next->next))));

    // Over a rectangle 5 right and 7 down of the group's corner, each child's raster is made
    // over its own bounds moved by that offset; the copies keep their bounds.
    const Rect to{17, 15, 47, 45};
    auto* m = dynamic_cast<cruiser_group*>(Keep(duplicate_cruiser(g, &to)));
    ASSERT_NE(m, nullptr);
    auto* first = static_cast<picture*>(base_cruiser::FromQueue(m->children.next));
    EXPECT_EQ(first->bounds.left, 10);
    EXPECT_EQ(first->content_h, 50 + 10 + 5);
    EXPECT_EQ(first->content_v, 50 + 10 + 7);
    EXPECT_EQ(Pixels(first), Pixels(static_cast<picture*>(base_cruiser::FromQueue(g->children.next))));
}

TEST_F(LayerDuplicate, TargetFormAndKindsWithoutACopierGiveNothing) {
    layer* target = static_cast<layer*>(Keep(new layer()));
    auto* s = new shape();
    Keep(s);
    EXPECT_EQ(duplicate_cruiser(target, s), nullptr);
    layer* a = static_cast<layer*>(Keep(Raster("A", Rect{0, 0, 10, 10}, 4)));
    const Rect r{0, 0, 10, 10};
    EXPECT_EQ(duplicate_cruiser(target, a, &r), nullptr);
    EXPECT_EQ(duplicate_cruiser(nullptr), nullptr);
    // A shape with no shape copier installed has no copy.
    EXPECT_EQ(duplicate_cruiser(s), nullptr);
    // The target form makes the raster for the given layer.
    EXPECT_EQ(duplicate_cruiser(target, a), target);
    EXPECT_EQ(Pixels(target), Pixels(a));
}

TEST_F(LayerDuplicate, AReferenceCopyHoldsAUseOfItsSource) {
    layer* source = static_cast<layer*>(Keep(Raster("src", Rect{0, 0, 10, 10}, 5)));
    layer* ref = static_cast<layer*>(Keep(Raster("ref", Rect{0, 0, 10, 10}, 6)));
    ref->reference_kind = 1;
    ref->reference_source = source;
    ref->reference_transform[0] = 0x10000;
    const int16_t uses = source->use_count;
    auto* c = dynamic_cast<layer*>(Keep(duplicate_cruiser(ref)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->reference_kind, 1);
    EXPECT_EQ(c->reference_source, source);
    EXPECT_EQ(c->reference_transform[0], 0x10000);
    EXPECT_EQ(source->use_count, uses + 1);
    --source->use_count;
}

}  // namespace layer_duplicate_test
