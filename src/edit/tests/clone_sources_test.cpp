// Embedded clone source images: embedding scales down to fit and names uniquely, the current
// image centred in the clone-source picture, renaming, removing (with and without asking),
// falling back to the pattern, and reloading the list after reading a document.
#include "document/document_host.h"
#include "edit/clone_commands.h"
#include "edit/clone_sources.h"
#include "layer_edit_fixture.h"

namespace clone_sources_test {

picture* gPattern = nullptr;
int gIcons = 0, gClosedReferences = 0;

class CloneSources : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        saved_clone = GetCloneCommandHost();
        install_clone_sources();
        gIcons = gClosedReferences = 0;
        gPattern = make_picture_scrap(4, 4, 0x00FF0000u, false);
        saved_document = GetDocumentHost();
        DocumentHost d = saved_document;
        d.current_library_pattern = [] { return gPattern; };
        SetDocumentHost(d);
        CloneSourceHost h;
        h.make_icon = [](picture*) {
            ++gIcons;
            return reinterpret_cast<ImageBuffer*>(&gIcons);  // a token: never drawn
        };
        h.close_reference = [](canvas*) { ++gClosedReferences; };
        SetCloneSourceHost(h);
        doc->paper_colour = 0x00EEEEEE;
        clone_source = nullptr;
    }
    void TearDown() override {
        for (CloneSourceImage* image : doc->source_images) image->icon = nullptr;
        clone_source = nullptr;
        SetCloneSourceHost(CloneSourceHost{});
        SetCloneCommandHost(saved_clone);
        SetDocumentHost(saved_document);
        LayerEditTest::TearDown();
        gPattern->Dispose();
    }
    // A document of its own whose pixel (x, y) is 0x00XXYY00 (x and y cut to a byte).
    static canvas* Source(int w, int h, const std::string& file) {
        canvas* s = make_picture(static_cast<int16_t>(h), static_cast<int16_t>(w), file, kPaper, false, false);
        s->file_name = file;
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) row[size_t(x)] = uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8;
            s->pd->pb_put(static_cast<short>(y), 0, static_cast<short>(w), row.data());
        }
        return s;
    }
    void Embed(int w, int h, const std::string& file) {
        canvas* s = Source(w, h, file);
        EmbedCloneSourceFromCanvas(doc, s);
        dispose_picture(s);
    }
    static uint32_t At(picture* p, int x, int y) {
        uint32_t v = 0;
        p->pd->pb_get(static_cast<short>(y), static_cast<short>(x), 1, &v);
        return v;
    }
    std::string Current() const { return doc->clone_prefs.current_source_name; }

    DocumentHost saved_document;
    CloneCommandHost saved_clone;
};

TEST_F(CloneSources, EmbeddingScalesDownNamesUniquelyAndCentres) {
    Embed(80, 60, "Sky.rif");  // into 40 x 40: half size
    ASSERT_EQ(doc->source_images.size(), 1u);
    EXPECT_EQ(doc->source_images[0]->width, 40);
    EXPECT_EQ(doc->source_images[0]->height, 30);
    EXPECT_EQ(Current(), "Sky");
    EXPECT_TRUE(doc->clone_prefs.use_source_image);
    ASSERT_NE(doc->source_picture, nullptr);
    EXPECT_EQ(clone_source, doc->source_picture);
    EXPECT_TRUE(doc->changed);
    // Rows 5..34 hold the image; (x, y) of the image averages source pixels 2x..2x+1, 2y..2y+1.
    EXPECT_EQ(At(doc->source_picture, 3, 2) & 0xFFFFFF, 0xEEEEEEu) << "paper above the image";
    EXPECT_EQ(At(doc->source_picture, 3, 5 + 4) & 0xFFFFFF, uint32_t(7) << 16 | uint32_t(9) << 8);  // (6.5, 8.5) rounded up
    EXPECT_EQ(gIcons, 1);

    Embed(10, 8, "Sky.rif");  // the same file again; smaller, kept at its size
    EXPECT_EQ(Current(), "Sky 002");
    EXPECT_EQ(doc->source_images[1]->width, 10);
    EXPECT_EQ(At(doc->source_picture, 15, 16) & 0xFFFFFF, 0u) << "centred: (15, 16) is its corner";
    EXPECT_EQ(At(doc->source_picture, 14, 16) & 0xFFFFFF, 0xEEEEEEu);
    Embed(10, 8, "Sky 002.rif");
    EXPECT_EQ(Current(), "Sky 003");
}

TEST_F(CloneSources, ATallImageShowsItsMiddleRows) {
    struct Case {
        int16_t rows;
        uint32_t first_row;  // the image row shown in the picture's row 0
    } cases[] = {{41, 0}, {43, 1}, {60, 10}};
    for (const Case& c : cases) {
        // Embedding would scale it to fit: the rows go straight into an image.
        CloneSourceImage* image = new CloneSourceImage(doc, c.rows, 40, TKVStringUTF8("direct"));
        std::vector<uint32_t> row(40);
        for (int y = 0; y < c.rows; ++y) {
            std::fill(row.begin(), row.end(), uint32_t(y) << 8);
            image->pixels->pb_put(static_cast<short>(y), 0, 40, row.data());
        }
        doc->source_images.push_back(image);
        doc->clone_prefs.current_source_name = "direct";
        ASSERT_TRUE(SetCurrentCloneSource(doc));
        EXPECT_EQ(At(doc->source_picture, 5, 0), c.first_row << 8) << c.rows;
        EXPECT_EQ(At(doc->source_picture, 5, 39), (c.first_row + 39) << 8) << c.rows;
        DisposeCloneSourceList(doc);
    }
}

TEST_F(CloneSources, RenameAndRemove) {
    Embed(10, 8, "A.rif");
    Embed(10, 8, "B.rif");
    EXPECT_FALSE(RenameCurrentCloneSource(doc, TKVStringUTF8("B")));  // its own name
    EXPECT_FALSE(RenameCurrentCloneSource(doc, TKVStringUTF8("A")));  // another's
    EXPECT_EQ(Current(), "B");
    ASSERT_TRUE(RenameCurrentCloneSource(doc, TKVStringUTF8("Beach")));
    EXPECT_EQ(Current(), "Beach");
    EXPECT_NE(CloneSourceImageFind(doc, TKVStringUTF8("Beach")), nullptr);

    // Without asking only the image goes: the name still points at it until the next choice.
    RemoveCurrentCloneSource(doc, false);
    EXPECT_EQ(doc->source_images.size(), 1u);
    EXPECT_EQ(Current(), "Beach");
    EXPECT_EQ(CloneSourceImageFind(doc), nullptr);

    doc->clone_prefs.current_source_name = "A";
    ASSERT_TRUE(SetCurrentCloneSource(doc));
    doc->clone_reference = doc;  // stands for an open clone reference document
    RemoveCurrentCloneSource(doc, true);
    doc->clone_reference = nullptr;
    EXPECT_TRUE(doc->source_images.empty());
    EXPECT_EQ(Current(), "");
    EXPECT_EQ(doc->source_picture, nullptr);
    EXPECT_EQ(clone_source, gPattern);
    EXPECT_FALSE(doc->clone_prefs.use_source_image);
    EXPECT_EQ(gClosedReferences, 1);
}

TEST_F(CloneSources, ALoadedListIconsEveryImageAndAMissingCurrentFallsBackToThePattern) {
    for (const char* name : {"one", "two", "three"}) {
        auto* image = new CloneSourceImage(doc, 8, 8, TKVStringUTF8(name));
        doc->source_images.push_back(image);
    }
    doc->clone_prefs.current_source_name = "two";
    LoadCloneSourceList(doc);
    EXPECT_EQ(gIcons, 3);
    EXPECT_EQ(clone_source, doc->source_picture);
    EXPECT_EQ(Current(), "two");
    for (CloneSourceImage* image : doc->source_images) image->icon = nullptr;
    doc->clone_prefs.current_source_name = "gone";
    LoadCloneSourceList(doc);
    EXPECT_EQ(gIcons, 6);
    EXPECT_EQ(doc->source_picture, nullptr);
    EXPECT_EQ(clone_source, gPattern);
    // The pattern and the image take turns.
    doc->clone_prefs.current_source_name = "one";
    SetupCloneSourcing(doc);
    ASSERT_TRUE(SetCurrentCloneSource(doc));
    SwitchCloneSource(doc, false);
    EXPECT_EQ(clone_source, gPattern);
    SwitchCloneSource(doc, true);
    EXPECT_EQ(clone_source, doc->source_picture);
    EXPECT_TRUE(doc->clone_prefs.use_source_image);
}

TEST_F(CloneSources, EmbeddingItselfClearsRenamesAndKeepsTheHistory) {
    std::vector<uint32_t> row(40);
    for (int y = 0; y < 40; ++y) {
        std::fill(row.begin(), row.end(), uint32_t(y) << 8);
        doc->pd->pb_put(static_cast<short>(y), 0, 40, row.data());
    }
    doc->file_name = "Portrait.rif";
    ASSERT_TRUE(init_operations_undo(3, doc));
    done_with_undo();
    const queue* newest = doc->undo_queue.next;
    CloneSourceHost h = GetCloneSourceHost();
    h.untitled_name = [] { return std::string("Untitled-3"); };
    h.ready_document = [](canvas* d, bool with_undo) {
        // Readying leaves an undo step, which the embedding takes back.
        if (with_undo && init_operations_undo(5, d)) done_with_undo();
    };
    SetCloneSourceHost(h);
    EmbedCloneSourceFromSelf(doc, true, true);
    EXPECT_EQ(doc->file_name, "Untitled-3");
    EXPECT_EQ(doc->undo_queue.next, newest);
    EXPECT_EQ(At(doc, 7, 20) & 0xFFFFFF, 0xEEEEEEu) << "cleared to the paper";
    ASSERT_EQ(doc->source_images.size(), 1u);
    EXPECT_EQ(Current(), "Portrait");
    EXPECT_EQ(At(doc->source_picture, 7, 20), uint32_t(20) << 8) << "the former content is the source";
}

}  // namespace clone_sources_test
