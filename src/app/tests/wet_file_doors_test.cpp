// Wet layers through the native file with the program's own doors: a watercolour layer comes
// back as a watercolour layer with the same paper dye and suspended dye, a liquid-ink layer with
// the same ink colour and heights, and installing the doors twice keeps them working.
#include <gtest/gtest.h>

#include <vector>

#include "../../document/tests/document_fixture.h"
#include "app/wet_file_doors.h"
#include "document/layer_duplicate.h"
#include "document/picture_factory.h"
#include "engine/liquid_ink.h"
#include "formats/native_document.h"
#include "formats/native_host.h"
#include "quillet/riff_header.h"
#include "wet/water_color_layer.h"

namespace wet_file_test {

class WetFileDoors : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(native_file_startup());
        SetNativeFileHost(NativeFileHost{});
        LayerCopyHost makers;
        makers.create_watercolor_layer = [](canvas* d, Rect area) -> layer* { return water_color_layer::Create(d, &area); };
        makers.create_liquid_ink_layer = [](canvas*, Rect area) -> layer* {
            auto* l = new liquid_ink_layer();
            if (!make_picture_scrap(l, int16_t(area.bottom - area.top), int16_t(area.right - area.left), 0xFF000000u, true) ||
                !l->CreateInkDatabases()) {
                l->Dispose();
                return nullptr;
            }
            return l;
        };
        SetLayerCopyHost(makers);
        // Twice, as a second start-up does.
        install_wet_file_doors();
        install_wet_file_doors();
        doc = make_picture(120, 160, "", 0xFFFFFFFFu, false, false);
    }
    void TearDown() override {
        if (back) dispose_read_document(back);
        dispose_picture(doc);
        SetLayerCopyHost(LayerCopyHost{});
        SetNativeFileHost(NativeFileHost{});
        DocumentTest::TearDown();
    }
    canvas* Reopen() {
        CMemoryDataStream file;
        EXPECT_EQ(write_RIFF(&file, doc, true, false), 0);
        CMemoryDataStream in(file.bytes().data(), file.bytes().size());
        back = open_RIFF(&in, "", OpenRiffOptions{});
        return back;
    }
    static cruiser* First(cruiser_group* g) { return static_cast<cruiser*>(base_cruiser::FromQueue(g->children.next)); }
    static void Fill(IPictureDatabase* db, int w, int h, uint32_t seed) {
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t((i + seed) * 2654435761u) & 0x3FFFFFFFu;
        Write(db, w, h, px);
    }
    canvas* doc = nullptr;
    canvas* back = nullptr;
};

TEST_F(WetFileDoors, AWatercolourLayerComesBackWithItsDye) {
    Rect area{10, 20, 90, 140};
    water_color_layer* w = water_color_layer::Create(doc, &area);
    ASSERT_NE(w, nullptr);
    insqueue(doc->children.prev, w);
    const int cols = area.right - area.left, rows = area.bottom - area.top;
    Fill(w->paper_dye().get(), cols, rows, 1);
    Fill(w->sus_dye().get(), cols, rows, 2);
    Fill(w->pd.get(), cols, rows, 3);
    ASSERT_NE(Reopen(), nullptr);
    auto* got = dynamic_cast<water_color_layer*>(First(back));
    ASSERT_NE(got, nullptr) << "not a watercolour layer";
    EXPECT_EQ(got->kind, kItemWatercolor);
    EXPECT_EQ(got->bounds.top, 10);
    EXPECT_EQ(got->bounds.right, 140);
    EXPECT_EQ(Read(got->paper_dye().get(), cols, rows), Read(w->paper_dye().get(), cols, rows));
    EXPECT_EQ(Read(got->sus_dye().get(), cols, rows), Read(w->sus_dye().get(), cols, rows));
    EXPECT_EQ(Read(got->pd.get(), cols, rows), Read(w->pd.get(), cols, rows));
}

TEST_F(WetFileDoors, ALiquidInkLayerComesBackWithItsInk) {
    auto* l = static_cast<liquid_ink_layer*>(GetLayerCopyHost().create_liquid_ink_layer(doc, Rect{0, 0, 30, 40}));
    ASSERT_NE(l, nullptr);
    l->bounds = Rect{5, 6, 35, 46};
    l->origin_v = 5;
    l->origin_h = 6;
    insqueue(doc->children.prev, l);
    Fill(l->ink_colour().get(), 40, 30, 4);
    Fill(l->ink_height().get(), 40, 30, 5);  // float heights travel as their bits
    // A plain layer beside it goes through the doors that were there before.
    layer* plain = make_floating_picture(doc, Rect{0, 0, 8, 8}, 0xFF000000u, true, 0, 0, false);
    insqueue(doc->children.prev, plain);
    ASSERT_NE(Reopen(), nullptr);
    auto* got = dynamic_cast<liquid_ink_layer*>(First(back));
    ASSERT_NE(got, nullptr) << "not a liquid-ink layer";
    EXPECT_EQ(Read(got->ink_colour().get(), 40, 30), Read(l->ink_colour().get(), 40, 30));
    EXPECT_EQ(Read(got->ink_height().get(), 40, 30), Read(l->ink_height().get(), 40, 30));
    EXPECT_EQ(countqueue(&back->children), 2);
}

}  // namespace wet_file_test
