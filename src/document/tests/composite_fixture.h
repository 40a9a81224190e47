#pragma once
// A document with a stack of layers built in a few lines, for the compositor tests.
#include <vector>

#include "core/queue.h"
#include "document/composite_host.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document_fixture.h"

class CompositeTest : public DocumentTest {
protected:
    canvas* doc = nullptr;

    void TearDown() override {
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        doc = nullptr;
        SetCompositeHost(CompositeHost{});
        DocumentTest::TearDown();
    }

    canvas* MakeDoc(int h, int w, uint32_t fill) {
        doc = make_picture(static_cast<int16_t>(h), static_cast<int16_t>(w), "doc", fill, false, false);
        return doc;
    }
    static queue* ListOf(cruiser_group* parent, canvas* d) { return parent ? &parent->children : &d->children; }
    // A raster layer covering `r` in document pixels, every pixel `fill`, linked on top of its list.
    layer* AddLayer(Rect r, uint32_t fill, cruiser_group* parent = nullptr) {
        layer* l = make_picture_scrap(static_cast<int16_t>(r.bottom - r.top), static_cast<int16_t>(r.right - r.left),
                                      fill, false);
        l->bounds = r;
        l->origin_h = r.left;
        l->origin_v = r.top;
        insqueue(ListOf(parent, doc)->prev, l);
        return l;
    }
    cruiser_group* AddGroup(cruiser_group* parent = nullptr) {
        cruiser_group* g = make_empty_cruiser_group();
        insqueue(ListOf(parent, doc)->prev, g);
        return g;
    }
    // Writes one pixel of a picture in its own raster coordinates.
    static void Put(picture* p, int row, int col, uint32_t v) {
        p->pd->pb_put(static_cast<short>(row), static_cast<short>(col), 1, &v);
    }
    static void Fill(picture* p, int h, int w, const std::vector<uint32_t>& px) { Write(p->pd, w, h, px); }
};
