#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "document/document_host.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document_fixture.h"

namespace {

class ItemsTest : public DocumentTest {};

TEST_F(ItemsTest, BadDocumentSizesGiveNothing) {
    struct Case {
        int h, w;
        bool ok;
    } cases[] = {{16382, 16382, true}, {1, 1, true},     {16383, 10, false}, {10, 16383, false},
                 {0, 10, false},       {10, 0, false},   {-5, 10, false},    {10, -32768, false},
                 {32767, 32767, false}};
    for (const Case& c : cases) {
        canvas* doc = make_picture(static_cast<int16_t>(c.h), static_cast<int16_t>(c.w), "/x/y.tsy", 0, false, false);
        EXPECT_EQ(doc != nullptr, c.ok) << c.h << " x " << c.w;
        if (doc) {
            EXPECT_EQ(doc->height, c.h);
            EXPECT_EQ(doc->pd->tiles_across, (c.w + 239) / 240);
            EXPECT_EQ(doc->file_name, "y.tsy");
            EXPECT_EQ(doc->folder_path, "/x/");
            dispose_picture(doc);
        }
    }
    EXPECT_EQ(make_picture_scrap(0, 5, 0, false), nullptr);
    EXPECT_EQ(make_picture_scrap(5, -1, 0, false), nullptr);
    EXPECT_EQ(make_floating_picture(nullptr, Rect{10, 10, 10, 20}, 0, false, 0, 0, false), nullptr);
    // An area wider than the 16-bit fields allow.
    canvas* doc = make_picture(100, 100, "", 0, false, false);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(make_floating_picture(doc, Rect{-32768, -32768, 32767, 32767}, 0, true, 0, 0, false), nullptr);
    EXPECT_EQ(make_floating_picture(doc, Rect{0, 0, 32700, 10}, 0, true, 0, 0, false), nullptr);
    dispose_picture(doc);
}

TEST_F(ItemsTest, FloatingPictureIsTileRoundedWithMargins) {
    canvas* doc = make_picture(100, 100, "", 0, false, false);
    ASSERT_NE(doc, nullptr);
    layer* l = make_floating_picture(doc, Rect{10, 10, 20, 20}, 0xFF000000u, false, 0, 0, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->height, 240);
    EXPECT_EQ(l->width, 240);
    EXPECT_EQ(l->content_h, 60);
    EXPECT_EQ(l->content_v, 60);
    EXPECT_EQ(l->bordered, 1);
    dispose_picture(l);
    l = make_floating_picture(doc, Rect{10, -30, 20, 20}, 0xFF000000u, false, 0, 0, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->content_h, 50);
    dispose_picture(l);
    dispose_picture(doc);
}

TEST_F(ItemsTest, GivenDatabaseIsShared) {
    canvas* a = make_picture(50, 50, "", 0, false, false);
    ASSERT_NE(a, nullptr);
    canvas* b = make_picture_givendb(50, 50, "", a->pd, 0, false, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->pd.count(), 2);
    EXPECT_EQ(a->pd.get(), b->pd.get());
    dispose_picture(b);
    // The destroyed picture disposed the shared database: the survivor's record holds none.
    EXPECT_FALSE(a->pd.valid());
    dispose_picture(a);
}

TEST_F(ItemsTest, UseCountKeepsSharedPictures) {
    layer* l = make_picture_scrap(10, 10, 0, false);
    ASSERT_NE(l, nullptr);
    l->use_count = 3;
    l->Dispose();
    EXPECT_EQ(l->use_count, 2);
    l->use_count = 1;
    clone_source = l;
    l->Dispose();  // deleted; the clone source is cleared
    EXPECT_EQ(clone_source, nullptr);
}

picture* g_library_pattern = nullptr;
picture* library_pattern() { return g_library_pattern; }

TEST_F(ItemsTest, DestroyedCloneSourceFallsBackToTheLibraryPattern) {
    layer* pattern = make_picture_scrap(4, 4, 0, false);
    ASSERT_NE(pattern, nullptr);
    DocumentHost host;
    host.current_library_pattern = library_pattern;
    SetDocumentHost(host);
    for (picture* current : {static_cast<picture*>(pattern), static_cast<picture*>(nullptr)}) {
        g_library_pattern = current;
        layer* l = make_picture_scrap(10, 10, 0, false);
        ASSERT_NE(l, nullptr);
        clone_source = l;
        dispose_picture(l);
        EXPECT_EQ(clone_source, current);
    }
    SetDocumentHost(DocumentHost{});
    clone_source = nullptr;
    dispose_picture(pattern);
}

TEST_F(ItemsTest, ChannelsAndMaskListGoWithTheirPicture) {
    // Without channel services installed the picture still releases what it owns (the leak
    // checker of the sanitizer build watches this).
    canvas* doc = make_picture(300, 300, "", 0, false, false);
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 2; ++i) {
        auto* m = new user_mask();
        picture_database::new_database(m->db, doc, 75, 300, 0, tile_data_pixels, false, 0.0, 0.0);
        insqueue(doc->channels.prev, m);
        auto* e = new mask_entry();
        e->type = kMaskEntryChannel;
        e->mask = m;
        insqueue(doc->mask_list.prev, e);
    }
    layer* l = make_picture_scrap(10, 10, 0, false);
    ASSERT_NE(l, nullptr);
    auto* lm = new user_mask();
    insqueue(&l->channels, lm);
    dispose_picture(l);
    dispose_picture(doc);
}

TEST_F(ItemsTest, ScrapRefitKeepsOtherState) {
    layer* l = make_picture_scrap(10, 10, 0, false);
    ASSERT_NE(l, nullptr);
    l->name = "kept";
    l->private_layer = 1;
    ASSERT_EQ(make_picture_scrap(l, 300, 20, 0xFF000000u, false), l);
    EXPECT_EQ(l->name, "kept");
    EXPECT_TRUE(l->isPrivateLayer());
    EXPECT_EQ(l->height, 300);
    EXPECT_EQ(l->pd->tiles_down, 2);
    EXPECT_EQ(l->resolution, 72.0f);
    dispose_picture(l);
}

TEST_F(ItemsTest, DumpWritesOnlyLiveDatabases) {
    layer* l = make_picture_scrap(2, 2, 0x01020304, false);
    ASSERT_NE(l, nullptr);
    std::string path = folder + "/dump.txt";
    std::ofstream(path) << "old contents\n";
    ASSERT_TRUE(l->dump_to_text_file(path.c_str(), "title", false, false));
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    EXPECT_EQ(text.rfind("title\npd\n", 0), 0u);
    EXPECT_EQ(text.find("old contents"), std::string::npos);
    EXPECT_EQ(text.find("\nwd\n"), std::string::npos);
    dispose_picture(l);
}

TEST_F(ItemsTest, ContentBoundsOfASinglePixel) {
    layer* l = make_picture_scrap(480, 480, 0xFF000000u, false);
    ASSERT_NE(l, nullptr);
    uint32_t px = 0x00FF0000u;
    l->pd->pb_put(250, 10, 1, &px);
    Rect r{0, 0, 480, 480};
    ASSERT_TRUE(find_database_bounds(l->pd, &r, 0xFF000000u));
    EXPECT_EQ(r.top, 250);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 251);
    EXPECT_EQ(r.right, 11);
    Rect beyond{0, 480, 480, 600};
    EXPECT_FALSE(find_database_bounds(l->pd, &beyond, 0xFF000000u));
    EXPECT_EQ(beyond.left, 480);
    int t, lf, b, rt;
    ASSERT_TRUE(find_layer_tile_bounds(l, &t, &lf, &b, &rt));
    EXPECT_EQ(t, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(lf, 0);
    dispose_picture(l);
}

TEST_F(ItemsTest, EmptyLayerGetsTheDocumentArea) {
    canvas* doc = make_picture(100, 100, "", 0, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    layer* l = make_picture_scrap(480, 480, 0xFF000000u, false);
    ASSERT_NE(l, nullptr);
    l->origin_h = -50;
    l->origin_v = -50;
    recompute_mask_bounds(l, true);
    EXPECT_EQ(l->bounds.top, 0);
    EXPECT_EQ(l->bounds.left, 0);
    EXPECT_EQ(l->bounds.bottom, 100);
    EXPECT_EQ(l->bounds.right, 100);
    dispose_picture(l);
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

TEST_F(ItemsTest, BorderKeepsFiftyToTwoHundredEightyNinePixels) {
    struct Case {
        int origin;
        int content_row;  // tile row (and column) of a content pixel
        int new_origin;
    } cases[] = {{-50, 0, -50}, {-49, 0, -289}, {-530, 0, -530}, {-530, 2, -50}};
    for (const Case& c : cases) {
        layer* l = make_picture_scrap(1200, 1200, 0xFF000000u, false);
        ASSERT_NE(l, nullptr);
        l->bordered = 1;
        l->origin_h = l->origin_v = static_cast<int16_t>(c.origin);
        uint32_t px = 0;
        l->pd->pb_put(static_cast<short>(c.content_row * 240 + 5), static_cast<short>(c.content_row * 240 + 5), 1, &px);
        l->bounds = Rect{0, 0, 100, 100};
        normalize_orphan_layer_border(l, 100, 100);
        EXPECT_EQ(l->origin_h, c.new_origin) << c.origin << " / " << c.content_row;
        EXPECT_EQ(l->origin_v, c.new_origin) << c.origin << " / " << c.content_row;
        EXPECT_EQ(l->height, l->pd->tiles_down * 240);
        dispose_picture(l);
    }
}

TEST_F(ItemsTest, FillsAndBlits) {
    layer* l = make_picture_scrap(10, 10, 0x80000000u, false);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(fill_picture_rect(l, Rect{0, 0, 5, 5}, 0x00112233u, false, false), 1);
    EXPECT_EQ(l->pd->GetPixel(1, 1), 0x80112233u);
    EXPECT_EQ(l->pd->GetPixel(6, 6), 0x80000000u);
    layer* m = make_picture_scrap(10, 10, 0xFF000000u, false);
    ASSERT_NE(m, nullptr);
    blit_pd(Rect{0, 0, 5, 5}, 3, 3, 0x00FFFFFFu, l, m);
    EXPECT_EQ(m->pd->GetPixel(3, 3), 0xFF112233u);
    EXPECT_EQ(m->pd->GetPixel(2, 2), 0xFF000000u);
    dispose_picture(l);
    dispose_picture(m);
}

TEST(PictureBoundsTest, AreaAveragedRectangles) {
    sAreaAveraging = true;
    Rect r{3, 5, 13, 14};
    adjust_rect_for_areaav(&r, 0x4000);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.bottom, 16);
    EXPECT_EQ(r.right, 16);
    r = Rect{3, 5, 13, 14};
    adjust_rect_for_areaav(&r, 0x8000);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.bottom, 14);
    r = Rect{3, 5, 13, 14};
    adjust_rect_for_areaav(&r, 0x10000);
    EXPECT_EQ(r.top, 3);
}

TEST_F(ItemsTest, DatabaseHandleSharingAndDisposal) {
    picture_database a;
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(a.operator->(), nullptr);
    auto* db = new IPictureDatabase();
    db->new_database(10, 10, 0, tile_data_pixels, 0, 0);
    adopt_database(a, db, nullptr, true);
    {
        picture_database b = a, c = a;
        EXPECT_EQ(a.count(), 3);
    }
    EXPECT_EQ(a.count(), 1);
    picture_database d = a;
    d.dispose();
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(a.count(), 1);
}

}  // namespace

namespace {

short g_alert = 0;
void note_alert(short id) { g_alert = id; }

TEST_F(ItemsTest, RevertKeepsOrResizesTheOpenDocument) {
    canvas* doc = make_picture(300, 500, "", 0, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    DocumentHost host;
    host.stop_alert = note_alert;
    SetDocumentHost(host);
    layer* child = make_picture_scrap(10, 10, 0, false);
    insqueue(&doc->children, child);
    ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
    ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
    undo(false);
    ASSERT_EQ(countqueue(&doc->redo_queue), 1);

    // Same size, contents kept: only the history goes.
    EXPECT_EQ(revert_picture(300, 500, false), doc);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_TRUE(emptyqueue(&doc->redo_queue));
    EXPECT_EQ(countqueue(&doc->children), 1);

    // A size the document cannot have: alert 73, nothing changes size.
    EXPECT_EQ(revert_picture(0, 500, false), nullptr);
    EXPECT_EQ(g_alert, 73);
    EXPECT_EQ(doc->height, 300);

    // A new size: the items go, the grid follows, a depth database is made anew and flat.
    picture_database::new_database(doc->dd, doc, 500, 300, 7, tile_data_integer, true, 0.0, 0.0);
    EXPECT_EQ(revert_picture(700, 250, false), doc);
    EXPECT_TRUE(emptyqueue(&doc->children));
    EXPECT_EQ(doc->pd->tiles_down, 3);
    EXPECT_EQ(doc->pd->tiles_across, 2);
    EXPECT_EQ(doc->bounds.bottom, 700);
    EXPECT_EQ(doc->bounds.right, 250);
    ASSERT_TRUE(doc->dd.valid());
    EXPECT_EQ(doc->dd->tiles_down, 3);
    EXPECT_EQ(doc->dd->GetPixel(600, 200), 32768u);

    SetDocumentHost(DocumentHost{});
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

}  // namespace
