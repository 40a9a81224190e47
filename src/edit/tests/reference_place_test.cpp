// Placing an image as a reference layer: where its transparency comes from, the layer's name and
// place, undo; the place dialog's fitted opening, click, drag and cancel; and the place token
// recorded, read back and played from a real file (missing and damaged files place nothing).
#include <cmath>
#include <filesystem>
#include <fstream>

#include "binding/data_source_registry.h"
#include "document/channels.h"
#include "document/document_host.h"
#include "document/reference_layers.h"
#include "edit/reference_place.h"
#include "edit/reference_tokens.h"
#include "formats/native_document.h"
#include "formats/native_host.h"
#include "formats/riff_default_dictionary.h"
#include "layer_edit_fixture.h"
#include "scripting/recording.h"
#include "view/doc_event.h"

namespace reference_place_test {

using layer_edit_test::gLayerTokens;
using Vimbo::Tessary::Document::DocEvent;
using Vimbo::Tessary::Document::EditArea;
using Vimbo::Tessary::Effects::PlaceReferenceImageDialog;
using Vimbo::Tessary::Effects::SemiModalDialog;

std::vector<short> gAlerts;
std::vector<std::string> gFileErrors;

class ReferencePlace : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        gAlerts.clear();
        gFileErrors.clear();
        saved_document = GetDocumentHost();
        DocumentHost d = saved_document;
        d.stop_alert = [](short id) { gAlerts.push_back(id); };
        SetDocumentHost(d);
        ColourSelectHost windows;
        windows.open_window = [](const char*) { return true; };
        SetColourSelectHost(windows);
    }
    void TearDown() override {
        if (SemiModalDialog::current()) SemiModalDialog::current()->onCancel();
        SetColourSelectHost(ColourSelectHost{});
        SetNativeFileHost(NativeFileHost{});
        SetDocumentHost(saved_document);
        LayerEditTest::TearDown();
    }
    // An image of its own: the pixel at (x, y) is 0x00RRGG00 with x and y in red and green.
    static canvas* Image(int w, int h, const std::string& name) {
        canvas* image = make_picture(static_cast<int16_t>(h), static_cast<int16_t>(w), name, kPaper, false, false);
        EXPECT_NE(image, nullptr);
        image->name = name;
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) row[size_t(x)] = uint32_t(x) << 16 | uint32_t(y) << 8;
            image->pd->pb_put(static_cast<short>(y), 0, static_cast<short>(w), row.data());
        }
        return image;
    }
    static uint32_t Pixel(picture* p, int x, int y) {
        uint32_t v = 0;
        p->pd->pb_get(static_cast<short>(y - p->origin_v), static_cast<short>(x - p->origin_h), 1, &v);
        return v;
    }
    std::vector<cruiser*> Top() const {
        std::vector<cruiser*> out;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next)
            out.push_back(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
        return out;
    }
    // Recording into a session of its own instead of the fixture's token list.
    static void RecordForReal() {
        LayerHost layers = GetLayerHost();
        layers.token_put = [](const void* data, short length, short type) {
            token_put(static_cast<const char*>(data), length, type);
        };
        SetLayerHost(layers);
    }
    static DocEvent At(int x, int y) {
        DocEvent e(static_cast<EditArea*>(nullptr));
        e.picture_point = {x, y};
        e.window_point = {x, y};
        return e;
    }

    DocumentHost saved_document;
};

TEST_F(ReferencePlace, TransparencyComesFromTheChannelOrTheLonelyLayerElseOpaque) {
    enum Source { kNone, kChannel, kLayerOverHidden, kLayerOverShown };
    struct Case {
        Source source;
        bool retain;
        int16_t retain_mask;  // of the reference
        uint32_t alpha;       // top byte of the placed pixel (3, 2)
    } cases[] = {
        {kNone, true, 0, 0},             {kChannel, true, 1, 0x90},        {kChannel, false, 0, 0},
        {kLayerOverHidden, true, 0, 0x40}, {kLayerOverShown, true, 0, 0}, {kLayerOverHidden, false, 0, 0},
    };
    for (const Case& c : cases) {
        canvas* image = Image(6, 4, "img");
        if (c.source == kChannel) {
            user_mask* m = new_user_mask(image, image, "Alpha");
            ASSERT_NE(m, nullptr);
            std::vector<unsigned char> bytes(6, 0x90);
            for (short y = 0; y < 4; ++y) m->db->pb_put_mask_packed(y, 0, 6, bytes.data());
        } else if (c.source != kNone) {
            layer* l = make_picture_scrap(4, 6, 0x40ABCDEFu, false);
            l->bounds = Rect{0, 0, 4, 6};
            insqueue(image->children.prev, l);
            if (c.source == kLayerOverHidden) image->flags |= CRUISER_HIDDEN;
        }
        ref_trans t = identity_ref_trans(0, 0);
        t.dest_x = 10 * 65536, t.dest_y = 20 * 65536;
        ASSERT_TRUE(do_place(&t, image, c.retain, TKVStringUTF8("/tmp/img.rif"))) << c.source;
        auto* r = dynamic_cast<layer*>(doc->selected_cruiser);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(ref_retain_mask(r), c.retain_mask) << c.source << c.retain;
        EXPECT_EQ(Pixel(r, 13, 22) >> 24, c.alpha) << c.source << c.retain;
        if (c.source == kNone || c.source == kChannel)
            EXPECT_EQ(Pixel(r, 13, 22) & 0xFFFFFF, 0x030200u);  // the image's own pixel (3, 2)
        undo(false);
        EXPECT_TRUE(Top().empty());
    }
}

TEST_F(ReferencePlace, APlacedImageIsOneUndoStepOnTopNamedAndRecorded) {
    Current(Bare("below", &doc->children));
    const std::string long_name(40, 'n');
    ref_trans t = identity_ref_trans(0, 0);
    t.forwards_xx = t.forwards_yy = 2 * 65536;
    t.backwards_xx = t.backwards_yy = 32768;
    t.dest_x = 5 * 65536;
    gLayerTokens.clear();
    ASSERT_TRUE(do_place(&t, Image(6, 4, long_name), false, TKVStringUTF8("/tmp/x.rif")));
    ASSERT_EQ(Top().size(), 2u);
    auto* r = dynamic_cast<layer*>(Top().back());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(doc->selected_cruiser, r);
    EXPECT_EQ(r->name, std::string(32, 'n'));
    EXPECT_EQ(r->reference_kind, kReferenceLayer);
    EXPECT_EQ(r->bounds.left, 5);
    EXPECT_EQ(r->bounds.right, 17);
    EXPECT_EQ(r->bounds.bottom, 8);
    EXPECT_EQ(r->opacity, 0xFFFF);
    EXPECT_EQ(r->composite_method, 0);
    EXPECT_EQ(Pixel(r, 5 + 2 * 4, 6) & 0xFFFFFF, 0x040300u);  // doubled: column 4, row 3
    ASSERT_FALSE(gLayerTokens.empty());
    EXPECT_EQ(gLayerTokens.back()[0], kTokenPlace);
    EXPECT_EQ(gLayerTokens.back()[2], 0) << "retain mask";
    undo(false);
    EXPECT_EQ(Top().size(), 1u);
    redo();
    ASSERT_EQ(Top().size(), 2u);
    EXPECT_EQ(Top().back()->name, std::string(32, 'n'));
    // Without a document to place into, the image is still disposed (the sanitizer checks).
    canvas::main_buffer = nullptr;
    EXPECT_FALSE(do_place(&t, Image(3, 3, "lost"), false, TKVStringUTF8("/tmp/y.rif")));
    canvas::main_buffer = doc;
}

TEST_F(ReferencePlace, TheDialogOpensFittedAndAClickPlacesTheOutline) {
    using Vimbo::Tessary::DataBinding::DataSource;
    using Vimbo::Tessary::DataBinding::DataSourceRegistry;
    // 80 x 40 into the 40 x 40 document: 0.9 / 2 of its size, centred.
    place_image_reference(Image(80, 40, "wide"), TKVStringUTF8("/tmp/wide.rif"));
    auto* d = dynamic_cast<PlaceReferenceImageDialog*>(SemiModalDialog::current());
    ASSERT_NE(d, nullptr);
    auto* h = dynamic_cast<DataSource<int32_t>*>(
        DataSourceRegistry::instance()->find(Vimbo::Tessary::Effects::kPlaceHorizontalSource, false));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getValue(), 29491);
    EXPECT_FLOAT_EQ(d->size.width, 36.0f);
    EXPECT_FLOAT_EQ(d->size.height, 18.0f);
    EXPECT_EQ(d->placement().left, 2);
    EXPECT_EQ(d->placement().top, 11);
    // Typing a scaling with the constraint on sizes both axes.
    h->setValue(32768, nullptr);
    EXPECT_FLOAT_EQ(d->size.width, 40.0f);
    EXPECT_FLOAT_EQ(d->size.height, 20.0f);
    // The outline follows the pointer; a press and release within ten pixels places it there.
    d->onSemiModalMouseMove(At(22, 21));
    d->onSemiModalMouseDown(At(22, 21));
    d->onSemiModalMouseMove(At(28, 27));  // 8.5 pixels: not yet a drag
    d->onSemiModalMouseUp(At(28, 27));
    EXPECT_EQ(SemiModalDialog::current(), nullptr);
    ASSERT_EQ(Top().size(), 1u);
    auto* r = dynamic_cast<layer*>(Top()[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->bounds.left, 2);
    EXPECT_EQ(r->bounds.top, 11);
    EXPECT_EQ(r->bounds.right, 42);
    EXPECT_EQ(r->bounds.bottom, 31);
    EXPECT_EQ(get_ref_transform(r).forwards_xx, 32768);
    EXPECT_EQ(get_ref_transform(r).backwards_xx, 131072);
}

TEST_F(ReferencePlace, ADragSizesAboutTheCentreAndCancelChangesNothing) {
    using Vimbo::Tessary::DataBinding::DataSource;
    using Vimbo::Tessary::DataBinding::DataSourceRegistry;
    place_image_reference(Image(10, 8, "small"), TKVStringUTF8("/tmp/small.rif"));
    auto* d = dynamic_cast<PlaceReferenceImageDialog*>(SemiModalDialog::current());
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->size.width, 10.0f);  // smaller than the document: 100 %, centred
    EXPECT_EQ(d->placement().left, 15);
    auto* aspect = dynamic_cast<DataSource<bool>*>(
        DataSourceRegistry::instance()->find(Vimbo::Tessary::Effects::kPlaceAspectSource, false));
    auto* v = dynamic_cast<DataSource<int32_t>*>(
        DataSourceRegistry::instance()->find(Vimbo::Tessary::Effects::kPlaceVerticalSource, false));
    ASSERT_NE(aspect, nullptr);
    ASSERT_NE(v, nullptr);
    aspect->setValue(true, nullptr);
    // Mostly sideways with the constraint: both axes from the horizontal distance, 2 x 15 + 1.
    d->onSemiModalMouseDown(At(20, 20));
    d->onSemiModalMouseMove(At(35, 22));
    EXPECT_NEAR(d->size.width, 31.0f, 1e-3);
    EXPECT_NEAR(d->size.height, 24.8f, 1e-3);
    EXPECT_EQ(v->getValue(), 203162);  // 3.1 in 16.16
    EXPECT_FLOAT_EQ(d->centre.x, 20.0f);
    d->onSemiModalMouseUp(At(35, 22));
    EXPECT_EQ(SemiModalDialog::current(), d) << "a drag does not place";
    // Without it each axis follows its own distance.
    aspect->setValue(false, nullptr);
    d->onSemiModalMouseDown(At(20, 20));
    d->onSemiModalMouseMove(At(35, 22));
    EXPECT_NEAR(d->size.width, 31.0f, 1e-3);
    EXPECT_NEAR(d->size.height, 5.0f, 1e-3);
    d->onSemiModalMouseUp(At(35, 22));
    aspect->setValue(true, nullptr);
    d->onCancel();
    EXPECT_EQ(SemiModalDialog::current(), nullptr);
    EXPECT_TRUE(Top().empty());
    EXPECT_EQ(doc->undo_queue.next, &doc->undo_queue);
}

class ReferencePlaceFile : public ReferencePlace {
protected:
    void SetUp() override {
        ReferencePlace::SetUp();
        setenv("TESSARY_RESOURCE_DIR", TESSARY_RESOURCE_DIR, 1);
        riff_reset_default_dictionary();
        ASSERT_TRUE(native_file_startup());
        NativeFileHost host;
        host.stop_alert = [](short id) { gAlerts.push_back(id); };
        host.show_file_error = [](const char* key, const std::string&) { gFileErrors.push_back(key); };
        SetNativeFileHost(host);
    }
    // A native file of a 6 x 4 image.
    std::string Saved(const std::string& name) {
        const std::string path = folder + "/" + name;
        canvas* image = Image(6, 4, path);
        EXPECT_EQ(write_RIFF(nullptr, image, true, false), 0);
        dispose_read_document(image);
        return path;
    }
    static std::string PlaceText(const std::string& path) {
        return std::string("place \"") + pathname_to_script_encoded_path(TKVStringUTF8(path)).GetUTF8() +
               "\" retain_mask 0 pyramid 0 source_x 0 source_y 0 forwards_xx 1 forwards_xy 0\n"
               "place2 forwards_yx 0 forwards_yy 1 backwards_xx 1 backwards_xy 0\n"
               "place3 backwards_yx 0 backwards_yy 1 dest_x 7 dest_y 9\n";
    }
};

TEST_F(ReferencePlaceFile, TheRecordedTokenPlaysBackFromTheFile) {
    const std::string path = Saved("Meadow.rif");
    RecordForReal();
    session_channel* rec = start_recording_session(false);
    ASSERT_NE(rec, nullptr);
    const int start = get_session_offset(rec);
    ASSERT_TRUE(Play(PlaceText(path)));
    ASSERT_EQ(Top().size(), 1u);
    auto* first = dynamic_cast<layer*>(Top()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bounds.left, 7);
    EXPECT_EQ(first->bounds.top, 9);
    EXPECT_EQ(Pixel(first, 7 + 5, 9 + 3) & 0xFFFFFF, 0x050300u);
    // What playing recorded reads back as the same line.
    const int end = get_session_offset(rec);
    const auto* out = reinterpret_cast<const unsigned char*>(*rec->buffer);
    const std::vector<unsigned char> recorded(out + start, out + end);
    token_end(rec);
    session_term(rec);
    session_free(rec);
    const std::string text = edit_test::Export(recorded);
    EXPECT_EQ(text, edit_test::Export(edit_test::Import(PlaceText(path)))) << text;
    // Played once more, from what was recorded, it places the file again.
    const std::vector<cruiser*> before = Top();
    TKVStringUTF8 name("again");
    ASSERT_TRUE(playback_session(recorded.data(), recorded.size(), name, false));
    ASSERT_EQ(Top().size(), 2u);
    EXPECT_EQ(Top()[1]->bounds.left, 7);
    undo(false);
    EXPECT_EQ(Top(), before);
}

TEST_F(ReferencePlaceFile, AMissingOrDamagedFilePlacesNothingAndSaysSo) {
    ASSERT_TRUE(Play(PlaceText(folder + "/gone.rif")));
    EXPECT_TRUE(Top().empty());
    EXPECT_EQ(gFileErrors, std::vector<std::string>{"File could not be opened"});
    const std::string path = Saved("Cut.rif");
    std::filesystem::resize_file(path, 200);
    gAlerts.clear();
    ASSERT_TRUE(Play(PlaceText(path)));
    EXPECT_TRUE(Top().empty());
    EXPECT_FALSE(gAlerts.empty()) << "the reader's alert";
    EXPECT_EQ(doc->undo_queue.next, &doc->undo_queue);
}

}  // namespace reference_place_test
