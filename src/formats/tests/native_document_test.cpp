#include <gtest/gtest.h>

#include <cstring>

#include "native_test_support.h"
#include "platform/record_byte_order.h"
#include "formats/riff_container.h"

namespace {

uint32_t BE32(const std::basic_string<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
int16_t BE16(const std::basic_string<unsigned char>& b, size_t at) { return static_cast<int16_t>(b[at] << 8 | b[at + 1]); }

// The chain of block headers of a written file.
std::vector<RIFF_Header> Blocks(const std::basic_string<unsigned char>& file) {
    std::vector<RIFF_Header> out;
    size_t base = 0;
    for (;;) {
        RIFF_Header h;
        riffHeaderFromBytes(file.data() + base, &h);
        out.push_back(h);
        if (h.next_block_offset == 0) break;
        base += size_t(h.next_block_offset);
    }
    return out;
}

}  // namespace

class NativeRoundTrip : public NativeFileTest {
protected:
    static constexpr int kRows = 700, kColumns = 1000;
    const std::string longName = std::string("A channel whose name runs well past the sixty-three bytes of its record") + " field";

    canvas* BuildDocument() {
        canvas* doc = Keep(make_picture(kRows, kColumns, folder + "/doc.rif", 0xFFFFFFFFu, false, false));
        EXPECT_NE(doc, nullptr);
        doc->background_color = 0x00C0B0A0;
        doc->resolution = 150.25f;
        doc->note = "document note";
        FillGradient(doc, 1, 0x40000000u);
        auto* g = new cruiser_group();
        g->kind = kItemGroup;
        g->name = "Group";
        g->note = "group note";
        insqueue(doc->children.prev, g);
        layer* a = AddLayer(doc, g, Rect{100, 230, 400, 700}, "Lower", 2);
        a->opacity = 77;
        a->composite_method = 3;
        a->item_protect = 1;
        layer* b = AddLayer(doc, g, Rect{-20, 470, 300, 1010}, "Upper layer", 3);
        b->selected = 1;
        b->feathered = 1;
        b->feather = 5;
        b->layer_mask = new ::layer_mask();
        b->layer_mask->bounds = Rect{0, 480, 250, 961};
        b->layer_mask->default_value = 9;
        b->layer_mask->flag = 2;
        FillMask(b->layer_mask, b, 481, 250, 5);
        const char* names[2] = {"Alpha 1", nullptr};
        for (int i = 0; i < 2; ++i) {
            auto* c = new user_mask();
            c->name = names[i] ? names[i] : longName;
            c->represents = static_cast<uint8_t>(i);
            c->display_color = 0xFFFF0000u + i;
            c->display_opacity = static_cast<uint16_t>(0x8000 + i);
            FillMask(c, doc, kColumns, kRows, uint32_t(11 + i));
            insqueue(doc->channels.prev, c);
        }
        // Guides and the layout grid, packed by their owners.
        NativeBytes guides(24);
        for (size_t i = 0; i < guides.size(); ++i) guides[i] = static_cast<unsigned char>(i * 5 + 1);
        settings[RiffType("GUID")] = guides;
        NativeBytes grid(74);
        for (size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<unsigned char>(i + 3);
        const double angle = 1.25;
        std::memcpy(&grid[48], &angle, 8);
        settings[RiffType("LGIO")] = grid;
        // Rulers, the golden-section grid and a perspective grid of two lines.
        auto bytes = [](size_t n, int step) {
            NativeBytes r(n);
            for (size_t i = 0; i < n; ++i) r[i] = static_cast<unsigned char>(i * step + 7);
            return r;
        };
        settings[RiffType("RULR")] = bytes(12, 11);
        settings[RiffType("GGIO")] = bytes(68, 13);
        NativeBytes perspective = bytes(58 + 2 * 30, 17);
        const int32_t lines = 2;
        std::memcpy(&perspective[54], &lines, 4);
        settings[RiffType("3PPG")] = perspective;
        return doc;
    }

    void ExpectSame(canvas* a, canvas* b) {
        EXPECT_EQ(b->height, a->height);
        EXPECT_EQ(b->width, a->width);
        EXPECT_EQ(Pixels(b), Pixels(a));
        EXPECT_EQ(b->background_color, a->background_color);
        EXPECT_NEAR(b->resolution, a->resolution, 1.0 / 65536);
        EXPECT_EQ(b->note, a->note);
        const auto ca = Channels(a), cb = Channels(b);
        ASSERT_EQ(cb.size(), ca.size());
        for (size_t i = 0; i < ca.size(); ++i) {
            EXPECT_EQ(cb[i]->name, ca[i]->name);
            EXPECT_EQ(cb[i]->represents, ca[i]->represents);
            EXPECT_EQ(cb[i]->display_color, ca[i]->display_color);
            EXPECT_EQ(cb[i]->display_opacity, ca[i]->display_opacity);
            EXPECT_EQ(MaskBytes(cb[i], kColumns, kRows), MaskBytes(ca[i], kColumns, kRows)) << i;
        }
        const auto ta = Children(a), tb = Children(b);
        ASSERT_EQ(tb.size(), 1u);
        EXPECT_EQ(tb[0]->kind, kItemGroup);
        EXPECT_EQ(tb[0]->name, "Group");
        EXPECT_EQ(tb[0]->note, "group note");
        const auto la = Children(static_cast<cruiser_group*>(ta[0])), lb = Children(static_cast<cruiser_group*>(tb[0]));
        ASSERT_EQ(lb.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            auto* x = static_cast<layer*>(la[i]);
            auto* y = dynamic_cast<layer*>(lb[i]);
            ASSERT_NE(y, nullptr);
            EXPECT_EQ(y->name, x->name);
            EXPECT_EQ(y->opacity, x->opacity);
            EXPECT_EQ(y->composite_method, x->composite_method);
            EXPECT_EQ(y->item_protect, x->item_protect);
            EXPECT_EQ(y->selected, x->selected);
            EXPECT_EQ(y->feathered, x->feathered);
            EXPECT_EQ(y->feather, x->feather);
            EXPECT_EQ(std::memcmp(&y->bounds, &x->bounds, sizeof(Rect)), 0);
            EXPECT_EQ(Pixels(y), Pixels(x)) << i;
        }
        ::layer_mask* ma = la[1]->layer_mask;
        ::layer_mask* mb = lb[1]->layer_mask;
        ASSERT_NE(mb, nullptr);
        EXPECT_EQ(la[0]->layer_mask, nullptr);
        EXPECT_EQ(std::memcmp(&mb->bounds, &ma->bounds, sizeof(Rect)), 0);
        EXPECT_EQ(mb->default_value, ma->default_value);
        EXPECT_EQ(mb->flag, ma->flag);
        EXPECT_EQ(MaskBytes(mb, 481, 250), MaskBytes(ma, 481, 250));
        EXPECT_EQ(b->selected_cruiser, lb[1]);
        EXPECT_EQ(restored[RiffType("GUID")], settings[RiffType("GUID")]);
        for (uint32_t type : {RiffType("LGIO"), RiffType("RULR"), RiffType("GGIO"), RiffType("3PPG")})
            EXPECT_EQ(restored[type], settings[type]) << std::hex << type;
    }
};

TEST_F(NativeRoundTrip, EveryPixelMaskChannelNameAndAttributeComesBack) {
    for (bool uncompressed : {false, true}) {
        SCOPED_TRACE(uncompressed ? "uncompressed" : "compressed");
        settings.clear();
        restored.clear();
        canvas* doc = BuildDocument();
        native_host::set_save_uncompressed(doc, uncompressed);
        CMemoryDataStream file;
        ASSERT_EQ(write_RIFF(&file, doc, true, false), 0);
        const auto& bytes = file.bytes();

        // The block chain: document, group, two layers, the mask block after the second.
        const std::vector<RIFF_Header> blocks = Blocks(bytes);
        ASSERT_EQ(blocks.size(), 5u);
        EXPECT_EQ(blocks[0].flags, uncompressed ? 3 : 2);
        EXPECT_EQ(int32_t{blocks[0].chunk_table_offset}, 320 + 4 * blocks[0].dict_count);
        EXPECT_EQ(int32_t{blocks[0].chunk_offset[0]}, blocks[0].chunk_table_offset + 8 * 8);  // two channels: 8 entries
        EXPECT_EQ(int32_t{blocks[1].version}, kRiffVersionNoTable);
        EXPECT_EQ(blocks[1].height, 0);
        EXPECT_EQ(int32_t{blocks[2].version}, kRiffVersionTable);
        EXPECT_EQ(blocks[2].flags & 0x0511, (uncompressed ? 0x0111 : 0x0110) | 0x0400);
        EXPECT_EQ(blocks[3].flags & 0x0200, 0x0200);
        EXPECT_EQ(int32_t{blocks[3].attr_word}, 5);
        EXPECT_EQ(blocks[4].flags, uncompressed ? 0x151 : 0x150);
        EXPECT_EQ(int32_t{blocks[4].next_block_offset}, 0);
        EXPECT_EQ(blocks[4].aux_value, 9.0f + 0x200);
        if (uncompressed) {
            for (const RIFF_Header& h : blocks) EXPECT_EQ(h.dict_count, 0);
        }
        // Chunk table of the document: channels at 3 and 4, 5 empty.
        const size_t table = size_t(blocks[0].chunk_table_offset);
        EXPECT_EQ(BE16(bytes, table + 3 * 8), kRiffMask);
        EXPECT_NE(BE32(bytes, table + 3 * 8 + 4), 0u);
        EXPECT_NE(BE32(bytes, table + 4 * 8 + 4), 0u);
        EXPECT_EQ(BE32(bytes, table + 5 * 8 + 4), 0u);
        for (const RIFF_Header& h : blocks) EXPECT_EQ(h.next_block_offset % 2, 0);

        CMemoryDataStream in(bytes.data(), bytes.size());
        canvas* back = Keep(open_RIFF(&in, folder + "/doc.rif", OpenRiffOptions{}));
        ASSERT_NE(back, nullptr) << (alerts.empty() ? 0 : alerts[0]);
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(native_host::save_uncompressed(back), uncompressed);
        ExpectSame(doc, back);
        // The long name is cut to 63 bytes in the channel record, whole in the UTF-8 record.
        RIFF_IO_Block* block = ri_open(&in, 256, 0);
        Handle rec = ri_GetResource(block, RiffType("MASK"), 2);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(GetHandleSize(rec), kChannelRecordSize);
        EXPECT_EQ(static_cast<unsigned char>((*rec)[40]), kChannelNameMax);
        DisposeHandle(rec);
        ri_close(block);
    }
}

TEST_F(NativeRoundTrip, OneRowAndOneColumnDocuments) {
    for (auto size : {std::pair<int, int>{1, 1}, {1, 300}, {300, 1}, {3, 2}}) {
        canvas* doc = Keep(make_picture(static_cast<int16_t>(size.first), static_cast<int16_t>(size.second), "", 0, false, false));
        ASSERT_NE(doc, nullptr);
        FillGradient(doc, 4, 0);
        auto* c = new user_mask();
        c->represents = 1;
        FillMask(c, doc, size.second, size.first, 3);
        insqueue(doc->channels.prev, c);
        CMemoryDataStream file;
        ASSERT_EQ(write_RIFF(&file, doc, false, false), 0);
        CMemoryDataStream in(file.bytes().data(), file.bytes().size());
        canvas* back = Keep(open_RIFF(&in, "", OpenRiffOptions{}));
        ASSERT_NE(back, nullptr) << size.first << "x" << size.second << " alert " << (alerts.empty() ? 0 : alerts[0]);
        EXPECT_EQ(Pixels(back), Pixels(doc));
        ASSERT_EQ(Channels(back).size(), 1u);
        EXPECT_EQ(MaskBytes(Channels(back)[0], size.second, size.first), MaskBytes(c, size.second, size.first));
    }
}

// Wet paint and a layer's second colour store belong to the wet-paint module; fake doors that hold
// their pixels show the chunks go out and come back as given, compressed or not.
TEST_F(NativeRoundTrip, WetPaintAndSecondStoreComeBackThroughTheirDoors) {
    static std::map<std::string, NativeWetPaint> wet, wetBack;
    static std::map<std::string, std::vector<uint32_t>> second, secondBack;
    static std::map<std::string, bool> oldForm;
    auto key = [](layer* l) { return l ? l->name : std::string("document"); };
    static std::string (*keyOf)(layer*) = +key;
    NativeFileHost host = GetNativeFileHost();
    host.pack_wet_paint = [](canvas*, layer* l, NativeWetPaint& out) {
        auto it = wet.find(keyOf(l));
        if (it == wet.end()) return false;
        out = it->second;
        return true;
    };
    host.unpack_wet_paint = [](canvas*, layer* l, NativeWetPaint&& in, bool old) {
        oldForm[keyOf(l)] = old;
        wetBack[keyOf(l)] = std::move(in);
    };
    host.pack_second_store = [](layer* l, std::vector<uint32_t>& out) {
        auto it = second.find(keyOf(l));
        if (it == second.end()) return false;
        out = it->second;
        return true;
    };
    host.unpack_second_store = [](layer* l, std::vector<uint32_t>&& in) { secondBack[keyOf(l)] = std::move(in); };
    SetNativeFileHost(host);
    auto pixels = [](int rows, int columns, uint32_t seed) {
        std::vector<uint32_t> px(size_t(rows) * size_t(columns));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) px[size_t(y) * size_t(columns) + size_t(x)] = Gradient(x, y, seed) | (seed << 24);
        return px;
    };
    for (bool uncompressed : {false, true}) {
        wet.clear(), wetBack.clear(), second.clear(), secondBack.clear(), oldForm.clear();
        canvas* doc = Keep(make_picture(40, 60, "", 0x00FFFFFFu, false, false));
        ASSERT_NE(doc, nullptr);
        FillGradient(doc, 1, 0);
        native_host::set_save_uncompressed(doc, uncompressed);
        AddLayer(doc, doc, Rect{5, 7, 25, 37}, "Wet", 2);
        AddLayer(doc, doc, Rect{0, 0, 10, 10}, "Dry", 3);
        wet["document"] = NativeWetPaint{{2, 3, 30, 50}, 40, 60, pixels(40, 60, 4)};
        wet["Wet"] = NativeWetPaint{{6, 8, 20, 30}, 20, 30, pixels(20, 30, 5)};
        second["Wet"] = pixels(20, 30, 6);
        // Pixels that are not the block's size are not written.
        second["Dry"] = pixels(3, 3, 7);
        CMemoryDataStream file;
        ASSERT_EQ(write_RIFF(&file, doc, false, false), 0);
        CMemoryDataStream in(file.bytes().data(), file.bytes().size());
        canvas* back = Keep(open_RIFF(&in, "", OpenRiffOptions{}));
        ASSERT_NE(back, nullptr) << (alerts.empty() ? 0 : alerts[0]);
        for (const char* k : {"document", "Wet"}) {
            ASSERT_EQ(wetBack.count(k), 1u) << k;
            EXPECT_EQ(wetBack[k].pixels, wet[k].pixels) << k;
            EXPECT_EQ(std::memcmp(wetBack[k].wet_rect, wet[k].wet_rect, sizeof wet[k].wet_rect), 0) << k;
            EXPECT_EQ(wetBack[k].rows, wet[k].rows);
            EXPECT_EQ(wetBack[k].columns, wet[k].columns);
            EXPECT_FALSE(oldForm[k]);
        }
        EXPECT_EQ(wetBack.count("Dry"), 0u);
        EXPECT_EQ(secondBack["Wet"], second["Wet"]);
        EXPECT_EQ(secondBack.count("Dry"), 0u);
        EXPECT_EQ(secondBack.count("document"), 0u);
        EXPECT_EQ(Pixels(back), Pixels(doc));
        // Without doors the same file opens as before, the chunks skipped.
        SetNativeFileHost(NativeFileHost{});
        CMemoryDataStream again(file.bytes().data(), file.bytes().size());
        EXPECT_NE(Keep(open_RIFF(&again, "", OpenRiffOptions{})), nullptr);
        SetNativeFileHost(host);
    }
}

TEST_F(NativeRoundTrip, SmallDocumentHeaderBytesArePinned) {
    canvas* doc = Keep(make_picture(2, 3, "", 0x00FFFFFFu, false, false));
    ASSERT_NE(doc, nullptr);
    doc->resolution = 72.0f;
    native_host::set_save_uncompressed(doc, true);
    CMemoryDataStream file;
    ASSERT_EQ(write_RIFF(&file, doc, false, false), 0);
    const std::vector<unsigned char> head(file.bytes().begin(), file.bytes().begin() + 64);
    const std::vector<unsigned char> expected = {
        0x00, 0x02, 0x20, 0x00, 0x00, 0x02, 0x00, 0x03,  // version, rows 2, columns 3
        0x00, 0x03, 0x00, 0x07, 0x01, 0x00,              // flags 3, format 7, map 256
        0x00, 0x00, 0x01, 0x70, 0, 0, 0, 0, 0, 0, 0, 0,  // chunk 0 at 320 + 8 x 6
        0x00, 0x00, 0x01, 0x40,                          // table at 320
        0x00, 0x48, 0x00, 0x00,                          // 72 pixels per inch
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // no dictionary, top, left
        0x3F, 0xE6, 0x66, 0x66,                          // 1.8
        0, 0, 0, 0, 0, 0, 0, 0,                          // wet rectangle
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};             // resources, next block, attributes
    EXPECT_EQ(head, expected);
    // The level map, the empty table and two raw rows of three big-endian pixels.
    EXPECT_EQ(file.bytes().size(), 64u + 256 + 48 + 2 * 12);
    EXPECT_EQ(file.bytes()[64 + 255], 255);
    EXPECT_EQ(BE32(file.bytes(), 368), 0x00FFFFFFu);
}
