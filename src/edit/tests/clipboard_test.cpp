// The private clipboard on real documents: Copy, Cut and Copy Merged by selection and layer
// kind, the enable rule, and the exchange with a system clipboard played by a fake.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/names.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "edit/clipboard.h"
#include "edit/fill_region.h"
#include "edit/canvas_resize.h"
#include "edit/flip.h"
#include "document/layer_tree.h"
#include "edit/paste.h"
#include "edit/pasteboard.h"
#include "document/channels.h"
#include "document/load_selection.h"
#include "document/layer_host.h"
#include "scripting/recording.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/tokens.h"
#include "document/undo_entry.h"
#include "platform/file_types.h"
#include "platform/kv_string.h"
#include "raster/database_handle.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "edit_test_support.h"
#include "edit_engine_reset.h"

namespace {

namespace clip_names = Vimbo::Tessary::DataBinding::DataSourceNames;
std::vector<std::string> gClipMessages;
std::vector<int> gClipAlerts;
bool gClipPreserve = false;

// A system clipboard in memory: items of flavours, promises answered through the keeper.
class FakeBoard : public IPasteboard {
public:
    int changes_by_others = 0;
    int clears = 0;
    std::vector<std::string> promised;
    std::vector<std::map<std::string, std::vector<uint8_t>>> items;

    int synchronize() override {
        const int r = changes_by_others ? kPasteboardModified : 0;
        changes_by_others = 0;
        return r;
    }
    int clear() override {
        ++clears;
        items.clear();
        promised.clear();
        return 0;
    }
    int promise(const std::vector<std::string>& flavours) override {
        promised = flavours;
        return 0;
    }
    int put_flavor(int item, const std::string& flavour, const std::vector<uint8_t>& data) override {
        if (static_cast<int>(items.size()) < item) items.resize(static_cast<size_t>(item));
        items[static_cast<size_t>(item - 1)][flavour] = data;
        return 0;
    }
    int item_count() override { return static_cast<int>(items.size()); }
    std::vector<std::string> flavors(int item) override {
        std::vector<std::string> out;
        for (auto& [k, v] : items[static_cast<size_t>(item - 1)]) out.push_back(k);
        return out;
    }
    bool copy_flavor_data(int item, const std::string& flavour, std::vector<uint8_t>& out) override {
        auto& m = items[static_cast<size_t>(item - 1)];
        auto it = m.find(flavour);
        if (it == m.end()) return false;
        out = it->second;
        return true;
    }
    void resolve_promises() override {
        for (const std::string& f : std::vector<std::string>(promised)) MyPromiseKeeperCallback(this, kPromisedItem, f);
    }
    // Another program puts its own items.
    void other_program_puts(std::vector<std::map<std::string, std::vector<uint8_t>>> from) {
        items = std::move(from);
        promised.clear();
        changes_by_others = 1;
    }
};

class Clipboard : public ::testing::Test {
protected:
    static long long fixed_memory() { return 512; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-clip-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&Clipboard::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        gClipMessages.clear();
        gClipAlerts.clear();
        gClipPreserve = false;
        DocumentHost d;
        d.stop_alert = [](short id) { gClipAlerts.push_back(id); };
        SetDocumentHost(d);
        ClipboardHost c;
        c.message = [](const char* key, int) { gClipMessages.push_back(key); };
        SetClipboardHost(c);
        FillHost f;
        f.preserve_transparency = [] { return gClipPreserve; };
        SetFillHost(f);
        SetPasteboard(&board);
        private_scrap_write = false;
    }
    void TearDown() override {
        get_scrap_holder()->clear();
        SetPasteboard(nullptr);
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        SetClipboardHost(ClipboardHost{});
        SetPasteboardHost(PasteboardHost{});
        SetFillHost(FillHost{});
        SetDocumentHost(DocumentHost{});
        deinitializeDisplayCode();
        RIP_terminate();
        ResetEngine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void ResetEngine() { reset_edit_test_engine(); }
    void Open(int16_t h, int16_t w) {
        doc = make_picture(h, w, "d", kPaper, false, false);
        ASSERT_NE(doc, nullptr);
        doc->paper_colour = 0x00FFFFFF;
        canvas::main_buffer = doc;
        update_undo_levels(32);
    }
    layer* AddLayer(uint32_t fill, int16_t kind = kItemRaster) {
        layer* l = make_picture_scrap(doc->height, doc->width, fill, false);
        EXPECT_NE(l, nullptr);
        l->kind = kind;
        l->bounds = Rect{0, 0, doc->height, doc->width};
        insert_new_layer(doc, l, true);
        doc->set_selected_cruiser(l);
        l->selected = 1;
        return l;
    }
    // A rectangle selection, its selection bytes written as the selection tools leave them.
    void SelectRect(Rect r) {
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) {
                const bool in = y >= r.top && y < r.bottom && x >= r.left && x < r.right;
                const uint32_t v = (At(doc, y, x) & 0x00FFFFFFu) | (in ? 0u : 0xFF000000u);
                Set(doc, y, x, v);
            }
        doc->selection_rect = r;
        rect_selection(doc) = 1;
        selection_active(doc) = 1;
    }
    static uint32_t At(picture* p, int y, int x) { return p->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)); }
    static void Set(picture* p, int y, int x, uint32_t v) { p->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v); }
    static bool Enabled(const char* name) {
        using namespace Vimbo::Tessary::DataBinding;
        auto* s = dynamic_cast<DataSource<bool>*>(DataSourceRegistry::instance()->find(ByteString(name), false));
        return s && s->getValue();
    }
    static layer* Held() { return dynamic_cast<layer*>(get_scrap_holder()->item); }

    std::string folder;
    canvas* doc = nullptr;
    FakeBoard board;
};

TEST_F(Clipboard, CopyOfASelectionOnALayerAndOfTheDocument) {
    Open(6, 8);
    layer* l = AddLayer(0xFF000000u);
    for (int x = 2; x < 5; ++x) Set(l, 2, x, 0x00112233u);
    SelectRect(Rect{1, 2, 4, 6});
    ASSERT_TRUE(copy());
    layer* c = Held();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 4);
    EXPECT_EQ(c->height, 3);
    EXPECT_EQ(c->origin_h, 2);
    EXPECT_EQ(c->origin_v, 1);
    EXPECT_EQ(c->bounds.right, 6);
    EXPECT_EQ(At(c, 1, 0), 0x00112233u);
    EXPECT_EQ(At(c, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(get_scrap_holder()->source, doc);
    // The system clipboard was emptied and promised both forms of the picture.
    EXPECT_EQ(board.promised, (std::vector<std::string>{kUTTypePDF, kUTTypeTIFF}));
    EXPECT_TRUE(private_scrap_write);

    // A fully transparent selected area: nothing to copy, the clipboard keeps its picture.
    SelectRect(Rect{4, 0, 6, 3});
    EXPECT_FALSE(copy());
    EXPECT_EQ(gClipMessages, (std::vector<std::string>{kNothingToCopyMessage}));
    EXPECT_EQ(Held(), c);

    // The document picture: its selection bytes come along as the copy's transparency.
    doc->set_selected_cruiser(nullptr);
    l->selected = 0;
    SelectRect(Rect{0, 0, 2, 2});
    ASSERT_TRUE(copy());
    EXPECT_EQ(Held()->width, 2);
    EXPECT_EQ(At(Held(), 1, 1), 0x00FFFFFFu);
    EXPECT_EQ(Held()->opacity, 0xFFFF);
    EXPECT_EQ(Held()->item_protect, 1);
}

TEST_F(Clipboard, WholeItemCopiesAndWhatCutDoesByKind) {
    Open(4, 4);
    layer* l = AddLayer(0x00ABCDEFu);
    update_cut_copy_paste_state();
    EXPECT_TRUE(Enabled(clip_names::kEnableCopySource));
    EXPECT_FALSE(Enabled(clip_names::kEnableCutSource));  // a raster layer without a selection
    // No selection: the whole current layer is copied; Cut does nothing.
    ASSERT_TRUE(copy());
    ASSERT_NE(Held(), nullptr);
    EXPECT_NE(Held(), l);
    EXPECT_EQ(Held()->width, 4);
    EXPECT_EQ(At(Held(), 3, 3), 0x00ABCDEFu);
    EXPECT_TRUE(Enabled(clip_names::kEnablePasteSource));
    cut();
    EXPECT_EQ(At(l, 0, 0), 0x00ABCDEFu);
    EXPECT_EQ(countqueue(&doc->undo_queue), 0);

    // Cut of a selection on the layer: transparent black, or the paper colour under kept
    // transparency with preserve transparency on.
    struct Case {
        bool preserve;
        uint32_t want;
    } cases[] = {{false, 0xFF000000u}, {true, 0x00FFFFFFu}};
    for (const Case& c : cases) {
        gClipPreserve = c.preserve;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) Set(l, y, x, 0x00ABCDEFu);
        SelectRect(Rect{0, 0, 2, 2});
        cut();
        EXPECT_EQ(At(l, 1, 1), c.want) << c.preserve;
        EXPECT_EQ(At(l, 3, 3), 0x00ABCDEFu) << c.preserve;
        EXPECT_EQ(At(Held(), 1, 1), 0x00ABCDEFu) << c.preserve;
        EXPECT_FALSE(is_selection(doc)) << c.preserve;  // the selection is removed
    }
    EXPECT_EQ(countqueue(&doc->undo_queue), 2);

    // Two selected items block Cut and Copy.
    layer* second = AddLayer(0x00000000u);
    l->selected = 1;
    second->selected = 1;
    update_cut_copy_paste_state();
    EXPECT_FALSE(Enabled(clip_names::kEnableCopySource));
    EXPECT_FALSE(Enabled(clip_names::kEnableCutSource));
}

TEST_F(Clipboard, CutOnTheDocumentAndCopyMerged) {
    Open(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Set(doc, y, x, 0xFF102030u);
    SelectRect(Rect{1, 1, 3, 3});
    cut();
    EXPECT_EQ(At(doc, 1, 1) & 0x00FFFFFFu, 0x00FFFFFFu);  // paper colour
    EXPECT_EQ(At(doc, 0, 0) & 0x00FFFFFFu, 0x00102030u);
    EXPECT_EQ(At(Held(), 0, 0), 0x00102030u);

    // Copy Merged: only a layer and no selection asks for a selection; a selection of
    // partly selected pixels only is nothing to copy.
    AddLayer(0xFF000000u);
    EXPECT_FALSE(copy_merged());
    EXPECT_EQ(gClipMessages, (std::vector<std::string>{kCannotCopyWithoutSelectionMessage}));
    SelectRect(Rect{0, 0, 2, 2});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) Set(doc, y, x, (At(doc, y, x) & 0x00FFFFFFu) | 0x40000000u);
    layer* before = Held();
    EXPECT_FALSE(copy_merged());
    EXPECT_EQ(gClipMessages.back(), kNothingToCopyMessage);
    EXPECT_EQ(Held(), before);
    SelectRect(Rect{0, 0, 2, 3});
    ASSERT_TRUE(copy_merged());
    EXPECT_EQ(Held()->width, 3);
    EXPECT_EQ(Held()->origin_h, 0);
}

TEST_F(Clipboard, PromisesAreRenderedAndOtherProgramsPicturesComeIn) {
    Open(2, 3);
    layer* l = AddLayer(0x00FF0000u);
    Set(l, 0, 0, 0xFF000000u);  // transparent
    Set(l, 1, 2, 0x8000FF00u);  // half transparent green
    ASSERT_TRUE(copy());
    // Another program asks: the keeper renders the picture as TIFF and PDF.
    board.resolve_promises();
    EXPECT_FALSE(private_scrap_write);
    ASSERT_EQ(board.items.size(), 1u);
    const std::vector<uint8_t> tiff = board.items[0][kUTTypeTIFF];
    ASSERT_GT(tiff.size(), 8u);
    EXPECT_EQ(tiff[0], 'I');
    const std::vector<uint8_t> pdf = board.items[0][kUTTypePDF];
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
    std::vector<uint32_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(decode_tiff(tiff, rgba, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(rgba[1], 0xFF0000FFu);  // opaque red: bytes red, green, blue, alpha
    EXPECT_EQ(rgba[0] >> 24, 0u);

    // Read back: the PDF cannot be read here, so the TIFF of the same copy is taken; the
    // premultiplied half-transparent green comes back straight.
    update_private_scrap();
    layer* in = Held();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(get_scrap_holder()->source, nullptr);
    EXPECT_EQ(At(in, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(in, 0, 1), 0x00FF0000u);
    EXPECT_EQ(At(in, 1, 2) >> 24, 0x80u);
    EXPECT_NEAR(static_cast<int>((At(in, 1, 2) >> 8) & 0xFF), 255, 2);

    // Our own promise still on the clipboard: nothing is read.
    ASSERT_TRUE(copy());
    layer* ours = Held();
    update_private_scrap();
    EXPECT_EQ(Held(), ours);
    // Text: the last item offering it wins; another program's change empties the private clipboard.
    const std::string a = "first", b = "second one";
    board.other_program_puts({{{kUTTypeUTF8PlainText, {a.begin(), a.end()}}}, {{kUTTypeUTF8PlainText, {b.begin(), b.end()}}}});
    EXPECT_EQ(read_text_scrap_size(), static_cast<long>(b.size()));
    EXPECT_EQ(get_scrap_holder()->item, nullptr);
    TKVStringUTF8 text;
    ASSERT_TRUE(read_text_scrap(text));
    EXPECT_STREQ(text.GetUTF8(), "second one");
    PasteboardHost ph;
    ph.text_feature_off = [] { return true; };
    SetPasteboardHost(ph);
    EXPECT_EQ(read_text_scrap_size(), 0);
}

TEST_F(Clipboard, PictureSizesAndBadDataFromOtherPrograms) {
    auto tiff_of = [](int w, int h) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(encode_tiff_lzw(std::vector<uint32_t>(static_cast<size_t>(w) * h, 0xFF336699u), w, h, out));
        return out;
    };
    // A large picture of one colour round-trips through the LZW coder (the table fills and
    // starts over many times).
    std::vector<uint32_t> noise(300 * 200);
    uint32_t seed = 7;
    for (uint32_t& v : noise) v = (seed = seed * 1103515245u + 12345u) >> 8 | 0xFF000000u;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encode_tiff_lzw(noise, 300, 200, bytes));
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(decode_tiff(bytes, back, w, h));
    EXPECT_EQ(back, noise);
    ASSERT_TRUE(decode_tiff(tiff_of(1, 1), back, w, h));
    EXPECT_EQ(back[0], 0xFF336699u);

    // Cut short, or a strip pointing past the end: refused.
    std::vector<uint8_t> cut_short = tiff_of(4, 4);
    cut_short.resize(cut_short.size() / 2);
    EXPECT_FALSE(decode_tiff(cut_short, back, w, h));
    EXPECT_FALSE(decode_tiff({'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F}, back, w, h));

    // Damaged data from another program: alert 64 and an empty private clipboard.
    board.other_program_puts({{{kUTTypeTIFF, {'I', 'I', 42, 0, 8, 0, 0, 0}}}});
    update_private_scrap();
    EXPECT_EQ(get_scrap_holder()->item, nullptr);
    EXPECT_EQ(gClipAlerts, (std::vector<int>{kAlertCannotReadPicture}));

    int sx = 0, sy = 0, cw = 20, ch = 10, dx = -5, dy = 0;
    clip_boxes(&sx, &sy, &cw, &ch, &dx, &dy, 100, 100, 100, 100);
    EXPECT_EQ(sx, 5);
    EXPECT_EQ(cw, 15);
    EXPECT_EQ(dx, 0);
    sx = 90, sy = 0, cw = 20, ch = 300, dx = 0, dy = 0;
    clip_boxes(&sx, &sy, &cw, &ch, &dx, &dy, 100, 50, 100, 100);
    EXPECT_EQ(cw, 10);
    EXPECT_EQ(ch, 50);
}

// A picture put straight into the private clipboard, as a copy from `from` would leave it.
layer* HoldPicture(canvas* from, Rect bounds, uint32_t fill) {
    get_scrap_holder()->clear();
    layer* p = make_picture_scrap(static_cast<int16_t>(bounds.bottom - bounds.top), static_cast<int16_t>(bounds.right - bounds.left), fill, false);
    p->bounds = bounds;
    p->origin_h = bounds.left;
    p->origin_v = bounds.top;
    get_scrap_holder()->item = p;
    get_scrap_holder()->source = from;
    return p;
}

bool ClipMakeDepth(picture* p) {
    return picture_database::new_database(p->dd, p, p->width, p->height, 32768u, tile_data_integer, false, 0.0, 0.0) &&
           p->dd.valid();
}

TEST_F(Clipboard, ImpastoDepthCountsAsContentAndTurnsImpastoOnWhenPasted) {
    Open(4, 4);
    const LayerHost saved = GetLayerHost();
    LayerHost lh = saved;
    lh.create_impasto_db = ClipMakeDepth;
    SetLayerHost(lh);
    layer* l = AddLayer(0xFF000000u);  // fully transparent colour
    ASSERT_TRUE(ClipMakeDepth(l));
    l->depth_method = 2;
    SelectRect(Rect{0, 0, 2, 2});
    EXPECT_FALSE(copy());  // transparent and flat: nothing to copy
    uint32_t raised = 40000;
    l->dd->pb_put(1, 1, 1, &raised);
    ASSERT_TRUE(copy());
    layer* c = Held();
    ASSERT_TRUE(c->dd.valid());
    EXPECT_EQ(c->dd->GetPixel(1, 1) & 0xFFFF, 40000u);
    EXPECT_EQ(c->dd->GetPixel(0, 0) & 0xFFFF, 32768u);
    EXPECT_EQ(c->depth_method, 2);
    // Pasted into a document without impasto, the depth turns its impasto on.
    doc->impasto_on = false;
    ASSERT_TRUE(paste(true, 0, 0));
    EXPECT_TRUE(doc->impasto_on);
    SetLayerHost(saved);
}

int32_t gClipCentreH = 0, gClipCentreV = 0;

TEST_F(Clipboard, PastePlacesTheCopyCentredInPlaceOrWhereAsked) {
    Open(300, 500);
    EXPECT_FALSE(paste(false, 0, 0));  // nothing held
    ClipboardHost c = GetClipboardHost();
    c.view_centre = [](canvas*, int32_t* h, int32_t* v) {
        *h = gClipCentreH;
        *v = gClipCentreV;
        return true;
    };
    SetClipboardHost(c);
    gClipCentreH = 250 * 65536 + 32768;  // 250.5
    gClipCentreV = 100 * 65536;
    HoldPicture(doc, Rect{10, 20, 30, 120}, 0x00445566u);
    struct Case {
        const char* what;
        bool in_place;
        canvas* source;
        bool positioned;
        Rect want;
    } cases[] = {
        {"centred on the view", false, doc, false, Rect{90, 201, 110, 301}},
        {"in place into its own document", true, doc, false, Rect{10, 20, 30, 120}},
        {"in place into another document centres", true, nullptr, false, Rect{90, 201, 110, 301}},
        {"where a script asks", false, doc, true, Rect{-5, 7, 15, 107}},
    };
    for (const Case& k : cases) {
        get_scrap_holder()->source = k.source;
        paste_in_register = k.in_place;
        ASSERT_TRUE(paste(k.positioned, 7, -5)) << k.what;
        paste_in_register = false;
        cruiser* made = doc->selected_cruiser;
        ASSERT_NE(made, nullptr) << k.what;
        EXPECT_NE(made, get_scrap_holder()->item) << k.what;
        EXPECT_EQ(made->bounds.left, k.want.left) << k.what;
        EXPECT_EQ(made->bounds.top, k.want.top) << k.what;
        EXPECT_EQ(made->bounds.right, k.want.right) << k.what;
        EXPECT_TRUE(made->selected) << k.what;
        auto* l = dynamic_cast<layer*>(made);
        ASSERT_NE(l, nullptr);
        // The pixels travel with the layer: its corner pixel lies at the new corner.
        EXPECT_EQ(At(l, k.want.top - l->origin_v, k.want.left - l->origin_h), 0x00445566u) << k.what;
        EXPECT_EQ(At(l, k.want.bottom - 1 - l->origin_v, k.want.right - 1 - l->origin_h), 0x00445566u) << k.what;
        undo_stack_entry* e = newest_undo_entry(doc);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->op_code, kTokenPaste);
        EXPECT_EQ(e->neighbour, made) << k.what;
    }
}

TEST_F(Clipboard, PasteIntoNewImageCompositesOverThePaper) {
    Open(4, 4);
    canvas* first = doc;
    layer* held = HoldPicture(doc, Rect{0, 0, 3, 3}, 0x00102030u);
    Set(held, 0, 0, 0xFF000000u);  // transparent corner
    ClipboardHost c = GetClipboardHost();
    c.paper_colour = [] { return 0x00F0E0D0u; };
    SetClipboardHost(c);
    ASSERT_TRUE(paste_into_new_picture());
    canvas* made = canvas::main_buffer;
    ASSERT_NE(made, first);
    EXPECT_EQ(made->width, 3);
    EXPECT_EQ(At(made, 0, 0), 0xFFF0E0D0u);  // outside the selection, paper colour
    EXPECT_EQ(At(made, 1, 1), 0x00102030u);  // selected, the picture's colour
    EXPECT_TRUE(made->changed);
    canvas::main_buffer = first;
    dispose_picture(made);
    // A group is not a picture: nothing happens.
    get_scrap_holder()->clear();
    get_scrap_holder()->item = new cruiser_group();
    get_scrap_holder()->item->kind = kItemGroup;
    EXPECT_FALSE(paste_into_new_picture());
    EXPECT_EQ(canvas::main_buffer, first);
}

// The token numbers an action records (after the recording's own opening tokens).
template <class Fn>
std::vector<int> ClipRecorded(Fn action) {
    session_channel* rec = start_recording_session(false);
    EXPECT_NE(rec, nullptr);
    const int start = get_session_offset(rec);
    action();
    const int end = get_session_offset(rec);
    const auto* bytes = reinterpret_cast<const unsigned char*>(*rec->buffer);
    std::vector<int> tokens;
    for (int at = start; at + 8 <= end;) {
        tokens.push_back(bytes[at] << 8 | bytes[at + 1]);
        const int length = bytes[at + 4] << 24 | bytes[at + 5] << 16 | bytes[at + 6] << 8 | bytes[at + 7];
        if (length < 8) break;
        at += length;
    }
    token_end(rec);
    session_term(rec);
    session_free(rec);
    return tokens;
}

int gClipTool = -1;
int gClipShapePoints = 0;

TEST_F(Clipboard, ClearByTargetWithItsUndoAndToken) {
    Open(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Set(doc, y, x, 0xFF102030u);
    // The document: the paper colour, no token.
    SelectRect(Rect{0, 0, 2, 2});
    EXPECT_EQ(ClipRecorded([&] { clear(doc, true); }), std::vector<int>{});
    EXPECT_EQ(At(doc, 1, 1), 0x00FFFFFFu);
    EXPECT_EQ(At(doc, 3, 3), 0xFF102030u);
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);

    // A raster layer: transparent, or the paper colour under kept transparency; token 41.
    layer* l = AddLayer(0x40ABCDEFu);
    struct Case {
        bool preserve;
        uint32_t want;
    } cases[] = {{false, 0xFF000000u}, {true, 0x40FFFFFFu}};
    for (const Case& c : cases) {
        gClipPreserve = c.preserve;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) Set(l, y, x, 0x40ABCDEFu);
        EXPECT_EQ(ClipRecorded([&] { clear(doc, true); }), std::vector<int>{kTokenClear}) << c.preserve;
        EXPECT_EQ(At(l, 0, 1), c.want) << c.preserve;
        EXPECT_EQ(At(l, 2, 2), 0x40ABCDEFu) << c.preserve;
    }
    gClipPreserve = false;
    // Without recording: no undo entry, no token.
    const int depth = countqueue(&doc->undo_queue);
    Set(l, 0, 0, 0x00ABCDEFu);
    EXPECT_EQ(ClipRecorded([&] { clear(doc, false); }), std::vector<int>{});
    EXPECT_EQ(At(l, 0, 0), 0xFF000000u);
    EXPECT_EQ(countqueue(&doc->undo_queue), depth);

    // A channel as the current entry: the whole channel, whatever the selection, no token.
    user_mask* m = new_user_mask(doc, doc, "Alpha");
    ASSERT_NE(m, nullptr);
    std::string n = m->name;
    doc->current_mask = new_mask(doc, doc, kMaskEntryChannel, n, m);
    uint32_t zero = 0;
    put_mask_span(m, 3, 3, 1, &zero, 0);
    EXPECT_EQ(ClipRecorded([&] { clear(doc, true); }), std::vector<int>{});
    EXPECT_EQ(m->db->GetMaskPixel(3, 3) >> 24, 255u);
    doc->current_mask = nullptr;
}

TEST_F(Clipboard, ClearOnShapesActsByTheTool) {
    Open(4, 4);
    AddLayer(0x00000000u, kItemShape);
    const LayerHost saved = GetLayerHost();
    LayerHost lh = saved;
    lh.current_tool_number = [] { return static_cast<int16_t>(gClipTool); };
    SetLayerHost(lh);
    ClearHost ch;
    ch.delete_last_shapes_point = [](canvas*) { return ++gClipShapePoints, true; };
    ch.kill_control_points = [](bool) { gClipShapePoints += 100; };
    SetClearHost(ch);
    gClipTool = 11;  // the pen: the last point drawn
    EXPECT_EQ(ClipRecorded([&] { clear(doc, true); }), std::vector<int>{kTokenClear});
    EXPECT_EQ(gClipShapePoints, 1);
    gClipTool = 16;  // direct selection: the selected control points
    clear(doc, true);
    EXPECT_EQ(gClipShapePoints, 101);
    SetClearHost(ClearHost{});
    SetLayerHost(saved);
    gClipTool = -1;
    // Nothing current and no selection: nothing to clear, the token is still written.
    doc->set_selected_cruiser(nullptr);
    EXPECT_EQ(ClipRecorded([&] { clear(doc, true); }), std::vector<int>{kTokenClear});
}

class ClipboardTokens : public Clipboard {
protected:
    void SetUp() override {
        Clipboard::SetUp();
        ScriptingHost h;
        h.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        h.is_selection = [](void* d, bool* marquee) { return is_selection(static_cast<canvas*>(d), marquee); };
        h.is_floating = [](void* d) { return is_floating(static_cast<canvas*>(d)); };
        h.clipboard_empty = [] { return get_scrap_holder()->item == nullptr; };
        SetScriptingHost(h);
        InstallClipboardScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
    }
    void TearDown() override {
        kill_all_sessions();
        SetScriptingHost(ScriptingHost{});
        Clipboard::TearDown();
    }
    static bool Play(const std::vector<unsigned char>& bytes) {
        TKVStringUTF8 name("clip");
        return playback_session(bytes.data(), bytes.size(), name, false) && last_playback_end() == PlaybackEnd::kScriptEnd;
    }
};

TEST_F(ClipboardTokens, TextFormsOfTheClipboardTokens) {
    const std::string plain = "cut\ncopy\nclear\npaste_into_new_picture\npaste\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(plain)), plain);
    const auto bytes = edit_test::Import("paste left 40000 top -5\n");
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[7], 12);
    EXPECT_EQ(bytes[8] << 8 | bytes[9], 32000);
    EXPECT_EQ(static_cast<int16_t>(bytes[10] << 8 | bytes[11]), -5);
    EXPECT_EQ(edit_test::Export(bytes), "paste left 32000 top -5\n");
    // A further word: refused after "cut", a plain paste after "paste".
    bool parsed = true;
    edit_test::Import("cut now\n", &parsed);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(edit_test::Export(edit_test::Import("paste here\n")), "paste\n");
}

TEST_F(ClipboardTokens, PlaybackRunsTheOperationsAndRecordsThemAgain) {
    Open(50, 60);
    HoldPicture(doc, Rect{0, 0, 10, 10}, 0x00336699u);
    std::vector<int> recorded = ClipRecorded([&] { EXPECT_TRUE(Play(edit_test::Import("paste left 12 top 34\n"))); });
    EXPECT_EQ(recorded, std::vector<int>{kTokenPaste});
    ASSERT_NE(doc->selected_cruiser, nullptr);
    EXPECT_EQ(doc->selected_cruiser->bounds.left, 12);
    EXPECT_EQ(doc->selected_cruiser->bounds.top, 34);

    // Copy with neither a selection nor a current layer is skipped; so is a paste of nothing.
    doc->set_selected_cruiser(nullptr);
    get_scrap_holder()->clear();
    recorded = ClipRecorded([&] { Play(edit_test::Import("copy\npaste\n")); });
    EXPECT_EQ(recorded, std::vector<int>{});
    EXPECT_EQ(get_scrap_holder()->item, nullptr);

    // A recorded Copy Merged is not reproduced: playback stops at its reserved number.
    SelectRect(Rect{0, 0, 5, 5});
    std::vector<unsigned char> merged = {0x01, 0x57, 0, 0, 0, 0, 0, 8};  // 343
    const auto copy_token = edit_test::Import("copy\n");
    merged.insert(merged.end(), copy_token.begin(), copy_token.end());
    TKVStringUTF8 name("merged");
    playback_session(merged.data(), merged.size(), name, false);
    EXPECT_EQ(get_scrap_holder()->item, nullptr);
}

// Our TIFF read by the system's libtiff when it is installed (another program's view of it).
TEST(ClipboardTiff, OurTiffReadsInTheSystemLibrary) {
    void* lib = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) lib = dlopen("libtiff.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!lib) GTEST_SKIP() << "no libtiff here";
    using Open = void* (*)(const char*, const char*);
    using ReadRGBA = int (*)(void*, uint32_t, uint32_t, uint32_t*, int, int);
    using GetField = int (*)(void*, uint32_t, ...);
    using Close = void (*)(void*);
    auto open = reinterpret_cast<Open>(dlsym(lib, "TIFFOpen"));
    auto read = reinterpret_cast<ReadRGBA>(dlsym(lib, "TIFFReadRGBAImageOriented"));
    auto get = reinterpret_cast<GetField>(dlsym(lib, "TIFFGetField"));
    auto close = reinterpret_cast<Close>(dlsym(lib, "TIFFClose"));
    ASSERT_TRUE(open && read && get && close);
    const int w = 70, h = 40;
    std::vector<uint32_t> rgba(static_cast<size_t>(w) * h);
    for (int i = 0; i < w * h; ++i) rgba[static_cast<size_t>(i)] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encode_tiff_lzw(rgba, w, h, bytes));
    char path[] = "/tmp/tessary-clip-tiff-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    void* tif = open(path, "r");
    ASSERT_NE(tif, nullptr);
    uint32_t tw = 0, th = 0;
    get(tif, 256, &tw);
    get(tif, 257, &th);
    EXPECT_EQ(tw, static_cast<uint32_t>(w));
    EXPECT_EQ(th, static_cast<uint32_t>(h));
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    EXPECT_EQ(read(tif, static_cast<uint32_t>(w), static_cast<uint32_t>(h), raster.data(), 1 /* top-left */, 0), 1);
    close(tif);
    std::remove(path);
    EXPECT_EQ(raster, rgba);  // both: red in the low byte, alpha on top
    dlclose(lib);
}

// Flips. Pixels carry their column in the low byte and their row in the next one.
class Flips : public ClipboardTokens {
protected:
    void SetUp() override {
        ClipboardTokens::SetUp();
        InstallFlipScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
        // As the program wires it: the document-size exchange of undo moves contents back.
        saved_undo = GetUndoHost();
        UndoHost u = saved_undo;
        u.has_edit_area = [](canvas* d) { return d != nullptr; };
        u.canvas_size_picture_translate = canvas_size_undo_translate;
        SetUndoHost(u);
    }
    void TearDown() override {
        SetUndoHost(saved_undo);
        SetFlipHost(FlipHost{});
        ClipboardTokens::TearDown();
    }
    UndoHost saved_undo;
    static void Number(picture* p, uint32_t top) {
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) Set(p, y, x, top | uint32_t(y) << 8 | uint32_t(x));
    }
    static uint32_t Cell(int y, int x) { return uint32_t(y) << 8 | uint32_t(x); }
};

TEST_F(Flips, DocumentPictureInPlaceKeepsTheSelectionBytesAndMirrorsChannels) {
    Open(3, 5);
    Number(doc, 0xFF000000u);
    user_mask* m = new_user_mask(doc, doc, "Alpha");
    ASSERT_NE(m, nullptr);
    uint32_t marked = 200u << 24;
    put_mask_span(m, 0, 0, 1, &marked, 3);
    // No selection: the whole picture, one undo entry, token 46; the channel across the document.
    EXPECT_EQ(ClipRecorded([] { do_flip_horizontal(); }), std::vector<int>{kTokenFlipHorizontal});
    EXPECT_EQ(At(doc, 0, 0), 0xFF000000u | Cell(0, 4));
    EXPECT_EQ(At(doc, 2, 3), 0xFF000000u | Cell(2, 1));
    EXPECT_EQ(m->db->GetMaskPixel(0, 4) >> 24, 200u);
    EXPECT_NE(m->db->GetMaskPixel(0, 0) >> 24, 200u);
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
    EXPECT_TRUE(doc->changed);
    undo(true);
    EXPECT_EQ(At(doc, 0, 0), 0xFF000000u | Cell(0, 0));

    // A marquee: only its rectangle moves, and each pixel keeps its selection byte.
    Number(doc, 0xFF000000u);
    SelectRect(Rect{0, 1, 3, 3});
    EXPECT_EQ(ClipRecorded([] { do_flip_vertical(); }), std::vector<int>{kTokenFlipVertical});
    EXPECT_EQ(At(doc, 0, 1), Cell(2, 1));
    EXPECT_EQ(At(doc, 2, 2), Cell(0, 2));
    EXPECT_EQ(At(doc, 1, 1), Cell(1, 1));  // the middle row of an odd height stays
    EXPECT_EQ(At(doc, 0, 0), 0xFF000000u | Cell(0, 0));
    EXPECT_EQ(At(doc, 0, 3), 0xFF000000u | Cell(0, 3));
}

TEST_F(Flips, ALayerIsReplacedByAMirroredCopyAndUndoBringsItBack) {
    Open(4, 6);
    struct Case {
        FlipAxis axis;
        Rect bounds;
        int y, x;        // a pixel of the copy
        uint32_t want;   // holding this pixel of the old layer
    } cases[] = {
        {FlipAxis::Horizontal, Rect{0, 0, 3, 3}, 1, 0, Cell(1, 2)},
        {FlipAxis::Vertical, Rect{0, 0, 3, 3}, 0, 2, Cell(2, 2)},
        {FlipAxis::Vertical, Rect{0, 0, 3, 3}, 1, 1, Cell(1, 1)},
    };
    for (const Case& c : cases) {
        layer* l = make_picture_scrap(3, 3, 0, false);
        ASSERT_NE(l, nullptr);
        l->kind = kItemRaster;
        l->bounds = c.bounds;
        insert_new_layer(doc, l, true);
        doc->set_selected_cruiser(l);
        l->selected = 1;
        Number(l, 0x80000000u);
        const int depth = countqueue(&doc->undo_queue);
        do_flip(c.axis);
        auto* copy = dynamic_cast<layer*>(doc->selected_cruiser);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, l);
        EXPECT_EQ(copy->selected, 1);
        EXPECT_EQ(At(copy, c.y, c.x), 0x80000000u | c.want);
        EXPECT_EQ(countqueue(&doc->undo_queue), depth + 1);
        undo(true);
        EXPECT_EQ(doc->children.next, static_cast<queue*>(l));  // the old object is back in the tree
        EXPECT_EQ(At(l, c.y, c.x), 0x80000000u | Cell(c.y, c.x));
        doc->set_selected_cruiser(nullptr);
    }
}

TEST_F(Flips, ACurrentChannelIsFlippedInsteadOfTheLayer) {
    Open(2, 4);
    layer* l = AddLayer(0x80112233u);
    user_mask* m = new_user_mask(doc, doc, "Alpha");
    ASSERT_NE(m, nullptr);
    std::string n = m->name;
    doc->current_mask = new_mask(doc, doc, kMaskEntryChannel, n, m);
    uint32_t marked = 200u << 24;
    put_mask_span(m, 1, 0, 1, &marked, 3);
    EXPECT_EQ(ClipRecorded([] { do_flip_horizontal(); }), std::vector<int>{kTokenFlipHorizontal});
    EXPECT_EQ(m->db->GetMaskPixel(1, 3) >> 24, 200u);
    EXPECT_NE(m->db->GetMaskPixel(1, 0) >> 24, 200u);
    EXPECT_EQ(At(l, 1, 0), 0x80112233u);
    EXPECT_EQ(doc->selected_cruiser, l);
    doc->current_mask = nullptr;
}

TEST_F(Flips, CanvasFlipsMirrorTheGridsAndUndoPutsThemBack) {
    Open(4, 6);
    golden_grid_settings& g = doc->golden_grid;
    layout_grid_settings& l = doc->layout_grid;
    g.enabled = l.enabled = 1;
    g.orientation = 2;
    g.centre_x = 0.125, g.centre_y = -0.25;
    l.centre_x = -0.3, l.centre_y = 0.2;
    const golden_grid_settings g0 = g;
    const layout_grid_settings l0 = l;
    struct Case {
        const char* name;
        void (*run)();
        int8_t orientation;
        double sx, sy;  // signs of the centres afterwards
    } cases[] = {
        {"horizontal", [] { do_flip_canvas_horizontal(CanvasFlipRole::Alone); }, 6, -1, 1},
        {"vertical", [] { do_flip_canvas_vertical(CanvasFlipRole::Alone); }, 4, 1, -1},
        {"rotate 180", [] { do_rotate_canvas_180(); }, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        EXPECT_EQ(g.orientation, c.orientation);
        EXPECT_EQ(g.centre_x, c.sx * g0.centre_x);
        EXPECT_EQ(g.centre_y, c.sy * g0.centre_y);
        EXPECT_EQ(l.centre_x, c.sx * l0.centre_x);
        EXPECT_EQ(l.centre_y, c.sy * l0.centre_y);
        undo(false);
        EXPECT_EQ(g.orientation, g0.orientation);
        EXPECT_EQ(g.centre_x, g0.centre_x);
        EXPECT_EQ(g.centre_y, g0.centre_y);
        EXPECT_EQ(l.centre_x, l0.centre_x);
        EXPECT_EQ(l.centre_y, l0.centre_y);
        redo();
        EXPECT_EQ(g.orientation, c.orientation);
        EXPECT_EQ(l.centre_x, c.sx * l0.centre_x);
        undo(false);
        EXPECT_EQ(l.centre_y, l0.centre_y);
    }
    // A grid that is off stays where it was stored.
    g.enabled = 0;
    do_flip_canvas_horizontal(CanvasFlipRole::Alone);
    EXPECT_EQ(g.centre_x, g0.centre_x);
    EXPECT_EQ(g.orientation, g0.orientation);
    EXPECT_EQ(l.centre_x, -l0.centre_x);
    undo(true);
    EXPECT_EQ(l.centre_x, l0.centre_x);
}

TEST_F(Flips, CanvasFlipsMoveLayersAndRotationIsOneUndoEntry) {
    Open(4, 6);
    Number(doc, 0xFF000000u);
    layer* l = make_picture_scrap(2, 2, 0x80ABCDEFu, false);
    ASSERT_NE(l, nullptr);
    l->kind = kItemRaster;
    l->bounds = Rect{0, 0, 2, 2};
    insert_new_layer(doc, l, true);
    EXPECT_EQ(ClipRecorded([] { do_flip_canvas_horizontal(CanvasFlipRole::Alone); }), std::vector<int>{kTokenFlipCanvasHorizontal});
    auto* copy = static_cast<cruiser*>(doc->children.next);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->bounds.left, 4);
    EXPECT_EQ(copy->bounds.right, 6);
    EXPECT_EQ(At(doc, 0, 0), 0xFF000000u | Cell(0, 5));
    undo(true);
    EXPECT_EQ(At(doc, 0, 0), 0xFF000000u | Cell(0, 0));
    EXPECT_EQ(doc->children.next, static_cast<queue*>(l));

    const int depth = countqueue(&doc->undo_queue);
    EXPECT_EQ(ClipRecorded([] { do_rotate_canvas_180(); }), std::vector<int>{});
    EXPECT_EQ(countqueue(&doc->undo_queue), depth + 1);
    EXPECT_EQ(At(doc, 0, 0), 0xFF000000u | Cell(3, 5));
    EXPECT_EQ(static_cast<cruiser*>(doc->children.next)->bounds.top, 2);
    undo(true);
    EXPECT_EQ(At(doc, 3, 5), 0xFF000000u | Cell(3, 5));

    // A text layer asks once; declining changes nothing and records nothing.
    auto* text = new text_cruiser();
    text->bounds = Rect{0, 0, 1, 1};
    insqueue(&doc->children, text);
    EXPECT_EQ(ClipRecorded([] { do_flip_canvas_vertical(CanvasFlipRole::Alone); }), std::vector<int>{});
    EXPECT_EQ(At(doc, 0, 0), 0xFF000000u | Cell(0, 0));
}

TEST_F(Flips, AGroupOfLayersMirrorsEachMemberInItsPlace) {
    Open(2, 8);
    cruiser_group* group = make_empty_cruiser_group();
    ASSERT_NE(group, nullptr);
    insqueue(&doc->children, group);
    const Rect places[] = {Rect{0, 0, 2, 2}, Rect{0, 5, 2, 8}};
    for (const Rect& r : places) {
        layer* l = make_picture_scrap(2, int16_t(r.right - r.left), 0, false);
        ASSERT_NE(l, nullptr);
        l->kind = kItemRaster;
        l->bounds = r;
        l->origin_h = r.left;
        Number(l, 0x80000000u);
        insqueue(group->children.prev, l);
    }
    compute_group_rect(group);
    doc->set_selected_cruiser(group);
    group->selected = 1;
    const int depth = countqueue(&doc->undo_queue);
    EXPECT_EQ(ClipRecorded([] { do_flip_horizontal(); }), std::vector<int>{kTokenFlipHorizontal});
    EXPECT_EQ(countqueue(&doc->undo_queue), depth + 1);
    ASSERT_EQ(countqueue(&group->children), 2);
    int i = 0;
    for (queue* q = group->children.next; q != &group->children; q = q->next, ++i) {
        auto* member = static_cast<layer*>(q);
        EXPECT_EQ(member->bounds.left, places[i].left) << i;
        EXPECT_EQ(At(member, 1, 0), 0x80000000u | Cell(1, member->width - 1)) << i;
    }
    doc->set_selected_cruiser(nullptr);
}

// A cancel in the second progress step: the open entry is undone, nothing is recorded and
// the document is not marked changed, for both axes and for a layer.
int gFlipSteps = 0;
TEST_F(Flips, ACancelledFlipLeavesNoTrace) {
    Open(4, 6);
    LayerHost saved = GetLayerHost();
    LayerHost lh = saved;
    lh.wk_fraction = [](int32_t) { return ++gFlipSteps == 2; };
    SetLayerHost(lh);
    struct Case {
        FlipAxis axis;
        bool on_layer;
    } cases[] = {{FlipAxis::Horizontal, false}, {FlipAxis::Vertical, false}, {FlipAxis::Horizontal, true}};
    for (const Case& c : cases) {
        Number(doc, 0xFF000000u);
        layer* l = nullptr;
        if (c.on_layer) {
            l = AddLayer(0);
            Number(l, 0x80000000u);
        }
        doc->changed = false;
        gFlipSteps = 0;
        const int depth = countqueue(&doc->undo_queue);
        EXPECT_EQ(ClipRecorded([&] { do_flip(c.axis); }), std::vector<int>{});
        EXPECT_EQ(gFlipSteps, 2);
        EXPECT_FALSE(doc->changed);
        EXPECT_EQ(aborted, 0);
        EXPECT_EQ(countqueue(&doc->undo_queue), depth);
        picture* p = c.on_layer ? static_cast<picture*>(l) : doc;
        EXPECT_EQ(At(p, 0, 0) & 0xFFFFu, Cell(0, 0));
        EXPECT_EQ(At(p, 3, 5) & 0xFFFFu, Cell(3, 5));
        if (c.on_layer) {
            EXPECT_EQ(doc->children.next, static_cast<queue*>(l));
            EXPECT_EQ(doc->selected_cruiser, l);
        }
    }
    SetLayerHost(saved);
}

// Shapes are mirrored once about the union of the selected items, a layer about its own centre.
std::vector<std::pair<shape*, int32_t>> gMirrored;
TEST_F(Flips, SelectedShapesMirrorOnceAboutTheirUnion) {
    Open(4, 12);
    FlipHost fh;
    fh.mirror_shape = [](shape* s, int32_t total, FlipAxis) { gMirrored.emplace_back(s, total); };
    SetFlipHost(fh);
    gMirrored.clear();
    layer* l = AddLayer(0);
    l->bounds = Rect{0, 0, 4, 12};
    Number(l, 0x80000000u);
    shape* shapes[2] = {new shape(), new shape()};
    shapes[0]->bounds = Rect{0, 2, 2, 4};
    shapes[1]->bounds = Rect{1, 7, 3, 10};
    for (shape* sh : shapes) {
        sh->selected = 1;
        insqueue(&doc->children, sh);
    }
    const int depth = countqueue(&doc->undo_queue);
    EXPECT_EQ(ClipRecorded([] { do_flip_horizontal(); }), std::vector<int>{kTokenFlipHorizontal});
    EXPECT_EQ(countqueue(&doc->undo_queue), depth + 1);
    ASSERT_EQ(gMirrored.size(), 2u);
    for (auto& [sh, total] : gMirrored) EXPECT_EQ(total, (0 + 12) << 16);  // the union takes in the layer
    EXPECT_NE(gMirrored[0].first, gMirrored[1].first);
    auto* copy = dynamic_cast<layer*>(doc->selected_cruiser);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(At(copy, 1, 0), 0x80000000u | Cell(1, 11));

    // A shape current: only the shape step, again once for each selected shape.
    gMirrored.clear();
    copy->selected = 0;
    doc->set_selected_cruiser(shapes[0]);
    do_flip_vertical();
    ASSERT_EQ(gMirrored.size(), 2u);
    EXPECT_EQ(gMirrored[0].second, (0 + 3) << 16);
    doc->set_selected_cruiser(nullptr);
}

TEST_F(Flips, TokensReadPrintAndPlay) {
    const std::string text = "flip_vertical\nflip_horizontal\nflip_canvas_horizontal\nflip_canvas_vertical\n";
    const auto bytes = edit_test::Import(text);
    EXPECT_EQ(bytes.size(), 32u);
    EXPECT_EQ(edit_test::Export(bytes), text);
    bool parsed = true;
    edit_test::Import("flip_vertical now\n", &parsed);
    EXPECT_FALSE(parsed);
    Open(2, 2);
    Number(doc, 0xFF000000u);
    EXPECT_EQ(ClipRecorded([&] { EXPECT_TRUE(Play(edit_test::Import("flip_horizontal\n"))); }), std::vector<int>{kTokenFlipHorizontal});
    EXPECT_EQ(At(doc, 1, 0), 0xFF000000u | Cell(1, 1));
}

}  // namespace
