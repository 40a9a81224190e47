#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/frisket.h"
#include "document/frisket_pack.h"
#include "document/layer_duplicate.h"
#include "formats/native_save_targets.h"
#include "host/memory.h"
#include "native_test_support.h"

namespace {

// Where the wet modules' makers were asked for a layer, and of which kind.
struct MadeWetLayer {
    short kind;
    Rect area;
};
std::vector<MadeWetLayer> made;

// The wet modules' makers: a plain picture over the area, of their kind.
layer* MakeWet(canvas* doc, Rect area, short kind) {
    made.push_back({kind, area});
    layer* l = make_floating_picture(doc, area, 0xFFFFFFFFu, false, 0, 0, false);
    if (l) l->kind = kind;
    return l;
}

}  // namespace

class NativeItems : public NativeFileTest {
protected:
    void SetUp() override {
        NativeFileTest::SetUp();
        made.clear();
        LayerCopyHost makers;
        makers.create_watercolor_layer = [](canvas* doc, Rect area) { return MakeWet(doc, area, kItemWatercolor); };
        makers.create_liquid_ink_layer = [](canvas* doc, Rect area) { return MakeWet(doc, area, kItemLiquidInk); };
        SetLayerCopyHost(makers);
    }
    void TearDown() override {
        SetLayerCopyHost(LayerCopyHost{});
        NativeFileTest::TearDown();
    }
    canvas* Reopen(canvas* doc) {
        CMemoryDataStream file;
        EXPECT_EQ(write_RIFF(&file, doc, true, false), 0);
        written = file.bytes();
        CMemoryDataStream in(written.data(), written.size());
        return Keep(open_RIFF(&in, "", OpenRiffOptions{}));
    }
    std::basic_string<unsigned char> written;
};

TEST_F(NativeItems, GroupsAreSkippedWithOneAlertWhenTheEditionHasNone) {
    canvas* doc = Keep(make_picture(60, 60, "", 0xFFFFFFFFu, false, false));
    for (int k = 0; k < 2; ++k) {
        auto* g = new cruiser_group();
        g->kind = kItemGroup;
        insqueue(doc->children.prev, g);
        AddLayer(doc, g, Rect{0, 0, 10, 10}, "in group " + std::to_string(k), uint32_t(k));
    }
    NativeFileHost host = GetNativeFileHost();
    host.feature_enabled = [](const char* name) { return std::string(name) != "LayerGroups"; };
    SetNativeFileHost(host);
    canvas* back = Reopen(doc);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(alerts, std::vector<short>{kAlertUnsupportedLayer});
    const auto items = Children(back);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->name, "in group 0");
    EXPECT_EQ(items[1]->name, "in group 1");
}

TEST_F(NativeItems, NestingFollowsTheStoredLevels) {
    // Group [A, Group [B], C], D
    canvas* doc = Keep(make_picture(60, 60, "", 0xFFFFFFFFu, false, false));
    auto* outer = new cruiser_group();
    outer->kind = kItemGroup;
    outer->name = "outer";
    insqueue(doc->children.prev, outer);
    AddLayer(doc, outer, Rect{0, 0, 5, 5}, "A", 1);
    auto* inner = new cruiser_group();
    inner->kind = kItemGroup;
    inner->name = "inner";
    insqueue(outer->children.prev, inner);
    AddLayer(doc, inner, Rect{1, 1, 6, 6}, "B", 2);
    AddLayer(doc, outer, Rect{2, 2, 7, 7}, "C", 3);
    AddLayer(doc, doc, Rect{3, 3, 8, 8}, "D", 4);
    canvas* back = Reopen(doc);
    ASSERT_NE(back, nullptr);
    auto top = Children(back);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->name, "outer");
    EXPECT_EQ(top[1]->name, "D");
    auto mid = Children(static_cast<cruiser_group*>(top[0]));
    ASSERT_EQ(mid.size(), 3u);
    EXPECT_EQ(mid[0]->name, "A");
    EXPECT_EQ(mid[1]->name, "inner");
    EXPECT_EQ(mid[2]->name, "C");
    auto low = Children(static_cast<cruiser_group*>(mid[1]));
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0]->name, "B");
    EXPECT_EQ(top[0]->bounds.bottom, 7) << "group bounds are recomputed";
}

TEST_F(NativeItems, CloneSourcesAndImpastoTakeTheirChunkIndices) {
    static std::vector<NativeCloneSource> given, received;
    given.clear();
    received.clear();
    NativeCloneSource small{"small", 2, 3, std::vector<uint32_t>(6, 0x00112233u)};
    NativeCloneSource large{"large", 8, 12, {}};
    for (int i = 0; i < 8 * 12; ++i) large.pixels.push_back(uint32_t(i));
    given = {small, large};
    NativeFileHost host = GetNativeFileHost();
    host.clone_sources = [](canvas*) { return given; };
    host.add_clone_source = [](canvas*, NativeCloneSource&& image) { received.push_back(std::move(image)); };
    SetNativeFileHost(host);

    canvas* doc = Keep(make_picture(6, 7, "", 0x00FFFFFFu, false, false));
    doc->background_color = 0x00ABCDEF;
    auto* c = new user_mask();
    FillMask(c, doc, 7, 6, 1);
    insqueue(doc->channels.prev, c);
    picture_database::new_database(doc->dd, doc, 7, 6, 32768, tile_data_integer, true, 0.0, 0.0);
    std::vector<uint32_t> depth(7);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) depth[size_t(x)] = uint32_t(0xFF080000u + y * 100 + x);
        doc->dd->pb_put(static_cast<short>(y), 0, 7, depth.data());
    }
    canvas* back = Reopen(doc);
    ASSERT_NE(back, nullptr);
    // Table: channel at 3, 4 empty, impasto at 5, images at 6 and 7.
    const size_t table = size_t(Get32(written, 26));
    auto format = [&](int i) { return int(written[table + 8 * size_t(i)] << 8 | written[table + 8 * size_t(i) + 1]); };
    auto offset = [&](int i) { return Get32(written, table + 8 * size_t(i) + 4); };
    EXPECT_EQ(format(3), kRiffMask);
    EXPECT_EQ(offset(4), 0);
    EXPECT_EQ(format(5), kRiffDepth);
    EXPECT_EQ(format(6), kRiffPixels);
    EXPECT_EQ(format(7), kRiffPixels);
    EXPECT_EQ(offset(8), 0);
    RIFF_IO_Block* b = ri_open(nullptr, 256, 0);
    EXPECT_EQ(b, nullptr);
    CMemoryDataStream in(written.data(), written.size());
    b = ri_open(&in, 256, 0);
    Handle name = ri_GetResource(b, RiffType("CSNM"), 6);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(*name, "small");
    DisposeHandle(name);
    name = ri_GetResource(b, RiffType("CSNM"), 7);
    ASSERT_NE(name, nullptr);
    DisposeHandle(name);
    ri_close(b);

    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].name, "small");
    // Centred: rows 2..3, columns 2..4; the rest paper.
    const auto& s = received[0].pixels;
    EXPECT_EQ(s[0], 0x00ABCDEFu);
    EXPECT_EQ(s[2 * 7 + 2], 0x00112233u);
    EXPECT_EQ(s[3 * 7 + 4], 0x00112233u);
    EXPECT_EQ(s[3 * 7 + 5], 0x00ABCDEFu);
    EXPECT_EQ(s[4 * 7 + 2], 0x00ABCDEFu);
    // A larger image is cut to its centre: first row 1, first column 2.
    EXPECT_EQ(received[1].pixels[0], uint32_t(1 * 12 + 2));
    ASSERT_TRUE(back->dd.valid());
    std::vector<uint32_t> got(7);
    back->dd->pb_get(5, 0, 7, got.data());
    EXPECT_EQ(got[6], 0xFF080000u + 506);
}

TEST_F(NativeItems, AFailureInTheLayerWalkLeavesTheSavedFile) {
    const std::string target = folder + "/walk.rif";
    canvas* doc = Keep(make_picture(30, 30, target, 0xFFFFFFFFu, false, false));
    AddLayer(doc, doc, Rect{0, 0, 10, 10}, "first", 1);
    ASSERT_EQ(write_RIFF(nullptr, doc, true, false), 0);
    const std::string saved = ReadAll(target);
    auto* text = new text_cruiser();
    insqueue(doc->children.prev, text);
    AddLayer(doc, doc, Rect{0, 0, 10, 10}, "after the text", 2);
    // Without a text packer the item is left out and the save goes on.
    EXPECT_EQ(write_RIFF(nullptr, doc, true, false), 0);
    const std::string withoutText = ReadAll(target);
    EXPECT_NE(withoutText, saved);
    // A packer that runs out of memory ends the save: the file stays as it was.
    NativeFileHost host = GetNativeFileHost();
    host.pack_text = [](text_cruiser*, NativeBytes&, std::string&, int16_t*) { return false; };
    SetNativeFileHost(host);
    EXPECT_EQ(write_RIFF(nullptr, doc, true, false), 1);
    EXPECT_EQ(ReadAll(target), withoutText);
    for (auto& e : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".tsry-"), std::string::npos) << e.path();
}

TEST_F(NativeItems, ItemsOfLaterModulesNeedTheirMakers) {
    canvas* doc = Keep(make_picture(20, 20, "", 0xFFFFFFFFu, false, false));
    auto* s = new shape();
    insqueue(doc->children.prev, s);
    NativeFileHost host = GetNativeFileHost();
    host.pack_shape = [](shape*, NativeBytes& out) {
        out = {0, 4, 1, 2};
        return true;
    };
    SetNativeFileHost(host);
    alerts.clear();
    EXPECT_EQ(Reopen(doc), nullptr);
    EXPECT_EQ(alerts, std::vector<short>{kAlertCannotMakeItem});
    // With its maker the shape comes back from the bytes after its header.
    static std::vector<unsigned char> seen;
    host.unpack_shape = [](IDataStream* in, int16_t* level) -> shape* {
        seen.assign(4, 0);
        in->read(seen.data(), 4);
        *level = 1;
        return new shape();
    };
    SetNativeFileHost(host);
    canvas* back = Reopen(doc);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(seen, (std::vector<unsigned char>{0, 4, 1, 2}));
    ASSERT_EQ(Children(back).size(), 1u);
    EXPECT_EQ(Children(back)[0]->kind, kItemShape);
}

// Watercolour and liquid-ink blocks come back as their own kinds, made by their modules over the
// block's rectangle, with their colour pixels and the second store handed to their module; a
// file with one cannot be opened without the module's maker.
TEST_F(NativeItems, WetLayersComeBackAsTheirOwnKinds) {
    static std::vector<std::pair<short, std::vector<uint32_t>>> seconds;
    seconds.clear();
    NativeFileHost host = GetNativeFileHost();
    host.pack_second_store = [](layer* l, std::vector<uint32_t>& out) {
        if (l->kind == kItemRaster) return false;
        const int h = l->bounds.bottom - l->bounds.top, w = l->bounds.right - l->bounds.left;
        out.assign(size_t(h) * size_t(w), 0);
        for (size_t i = 0; i < out.size(); ++i) out[i] = uint32_t(i * 2654435761u) & 0x3FFFFFFFu;
        return true;
    };
    host.unpack_second_store = [](layer* l, std::vector<uint32_t>&& pixels) { seconds.emplace_back(l->kind, pixels); };
    SetNativeFileHost(host);
    canvas* doc = Keep(make_picture(40, 40, "", 0xFFFFFFFFu, false, false));
    layer* wet = AddLayer(doc, doc, Rect{2, 3, 22, 33}, "wet", 1);
    wet->kind = kItemWatercolor;
    AddLayer(doc, doc, Rect{0, 0, 8, 8}, "ink", 2)->kind = kItemLiquidInk;
    AddLayer(doc, doc, Rect{5, 5, 9, 9}, "plain", 3);
    std::vector<uint32_t> sent;
    host.pack_second_store(wet, sent);
    canvas* back = Reopen(doc);
    ASSERT_NE(back, nullptr);
    const auto items = Children(back);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->kind, kItemWatercolor);
    EXPECT_EQ(items[1]->kind, kItemLiquidInk);
    EXPECT_EQ(items[2]->kind, kItemRaster);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].kind, kItemWatercolor);
    const Rect& area = made[0].area;
    EXPECT_EQ((std::vector<int>{area.top, area.left, area.bottom, area.right}), (std::vector<int>{2, 3, 22, 33}));
    EXPECT_EQ(Pixels(static_cast<picture*>(items[0])), Pixels(wet));
    ASSERT_EQ(seconds.size(), 2u);
    EXPECT_EQ(seconds[0].first, kItemWatercolor);
    EXPECT_EQ(seconds[0].second, sent);

    SetLayerCopyHost(LayerCopyHost{});
    alerts.clear();
    EXPECT_EQ(Reopen(doc), nullptr);
    EXPECT_EQ(alerts, std::vector<short>{kAlertCannotMakeLayer});
}

TEST_F(NativeItems, LiquidInkRecordsOfBothGenerationsReadTheSame) {
    static NativeBytes got;
    NativeFileHost host = GetNativeFileHost();
    host.unpack_liquid_ink = [](layer*, const NativeBytes& r) { got = r; };
    SetNativeFileHost(host);
    NativeBytes record(54);
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<unsigned char>(i + 1);
    host.pack_liquid_ink = [](layer*, NativeBytes& out) {
        out.resize(54);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i + 1);
        return true;
    };
    SetNativeFileHost(host);
    canvas* doc = Keep(make_picture(20, 20, "", 0xFFFFFFFFu, false, false));
    layer* l = AddLayer(doc, doc, Rect{0, 0, 4, 4}, "ink", 1);
    l->kind = kItemLiquidInk;
    ASSERT_NE(Reopen(doc), nullptr);
    EXPECT_EQ(got, record);
    // The previous generation stored 53 bytes least significant byte first.
    NativeBytes old(record.begin(), record.begin() + 53);
    NativeBytes converted = old;
    convert_v9_LIPR_to_v10(converted.data(), 53);
    EXPECT_EQ(converted[0], old[3]);
    EXPECT_EQ(converted[32], old[33]);
    EXPECT_EQ(converted[38], old[38]) << "bytes 38 and 39 stay";
    EXPECT_EQ(converted[52], old[52]);
}

namespace {

// The packed form of a path list: equal blocks mean equal names, flags, points, control points
// and sub-paths.
std::vector<unsigned char> PackedPaths(queue* paths) {
    Handle h = pack_frisket_queue(paths, 0, true);
    if (!h) return {};
    std::vector<unsigned char> bytes(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    return bytes;
}

frisket* ItemPath(const std::string& name, std::vector<frisket_point> corners) {
    auto* f = new frisket();
    f->name = name;
    f->flags = kFrisketBezierClosed;
    f->point_count = int16_t(corners.size());
    f->points = corners;
    f->points.push_back(corners.front());
    return f;
}

}  // namespace

// A layer's selection paths go out packed in its block and come back equal, sub-paths and
// Bezier knots included; a layer without paths gets none.
TEST_F(NativeItems, ALayersSelectionPathsComeBack) {
    canvas* doc = Keep(make_picture(64, 64, "", 0xFFFFFFFFu, false, false));
    layer* pathed = AddLayer(doc, doc, Rect{0, 0, 30, 40}, "pathed", 1);
    AddLayer(doc, doc, Rect{5, 5, 20, 20}, "bare", 2);
    pathed->item_protect = 1;
    auto* curve = new frisket();
    curve->name = "curve";
    curve->flags = kFrisketSelected | kFrisketBezierClosed;
    curve->control_points = {{0x10000, 0x50000, 0x60000, 0x70000, 0x80000, 0x90000, 0xA0000},
                             {0x110000, 0x140000, 0x30000, 0x140000, 0x30000, 0x150000, 0x108000}};
    curve->control_point_count = 2;
    insqueue(pathed->friskets.prev, curve);
    frisket* ring = ItemPath("ring", {{0, 0}, {0x1E0000, 0}, {0x1E0000, 0x140000}, {0, 0x140000}});
    insqueue(ring->sub_paths.prev, ItemPath("hole", {{0x40000, 0x40000}, {0x80000, 0x40000}, {0x60000, 0x80000}}));
    insqueue(pathed->friskets.prev, ring);
    const std::vector<unsigned char> sent = PackedPaths(&pathed->friskets);
    ASSERT_GT(sent.size(), 8u);

    canvas* back = Reopen(doc);
    ASSERT_NE(back, nullptr);
    const auto items = Children(back);
    ASSERT_EQ(items.size(), 2u);
    auto* got = static_cast<layer*>(items[0]);
    ASSERT_EQ(countqueue(&got->friskets), 2);
    EXPECT_EQ(frisket::FromQueue(got->friskets.next)->name, "curve");
    EXPECT_EQ(PackedPaths(&got->friskets), sent);
    EXPECT_TRUE(emptyqueue(&static_cast<layer*>(items[1])->friskets));
}

TEST_F(NativeItems, AReferenceLayerComesBackWithItsSourceAndTransform) {
    canvas* doc = Keep(make_picture(80, 80, "", 0xFFFFFFFFu, false, false));
    layer* ref = AddLayer(doc, doc, Rect{10, 20, 30, 50}, "placed", 1);
    AddLayer(doc, doc, Rect{0, 0, 5, 5}, "above", 2);
    // The source sits elsewhere in document space; it is not an item of the tree.
    layer* source = make_floating_picture(doc, Rect{40, 5, 52, 21}, 0xFF000000u, true, 0, 0, false);
    ASSERT_NE(source, nullptr);
    source->origin_h = 5;
    source->origin_v = 40;
    source->bounds = Rect{40, 5, 52, 21};
    FillGradient(source, 9, 0);
    ref->reference_kind = 1;
    ref->reference_source = source;
    ref->cleared_bytes[0] = 1;
    ref->reference_words[0] = 1;
    const int32_t transform[12] = {5 << 16, 40 << 16, 0x18000, 0, 0, 0x18000, 0xAAAA, 0, 0, 0xAAAA, 20 << 16, 10 << 16};
    std::copy(std::begin(transform), std::end(transform), ref->reference_transform);
    // A layer mask of the reference layer follows its source's block.
    ref->layer_mask = new layer_mask();
    ref->layer_mask->bounds = Rect{0, 0, 80, 80};
    FillMask(ref->layer_mask, ref, 80, 80, 3);

    canvas* back = Reopen(doc);
    ASSERT_NE(back, nullptr);
    // The origin is stored relative to the source's corner, little-endian, in every file.
    CMemoryDataStream in(written.data(), written.size());
    RIFF_IO_Block* first = ri_open(&in, 256, 0);
    ASSERT_NE(first, nullptr);
    const int32_t next = first->base + first->header.next_block_offset;
    ri_close(first);
    RIFF_IO_Block* b = ri_open(&in, 256, next);
    ASSERT_NE(b, nullptr);
    Handle ipar = ri_GetResource(b, RiffType("IPAR"), 0);
    ASSERT_NE(ipar, nullptr);
    const auto* p = reinterpret_cast<const unsigned char*>(*ipar);
    EXPECT_EQ(p[10], 1);
    EXPECT_EQ(p[288] | p[289] << 8 | p[290] << 16 | p[291] << 24, 0);
    DisposeHandle(ipar);
    ri_close(b);

    const auto items = Children(back);
    ASSERT_EQ(items.size(), 2u) << "the source does not enter the tree";
    auto* got = dynamic_cast<layer*>(items[0]);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->name, "placed");
    EXPECT_EQ(items[1]->name, "above");
    EXPECT_EQ(got->reference_kind, 1);
    EXPECT_EQ(got->cleared_bytes[0], 1);
    EXPECT_EQ(got->reference_words[0], 1);
    EXPECT_TRUE(std::equal(std::begin(transform), std::end(transform), got->reference_transform));
    auto* gotSource = dynamic_cast<picture*>(got->reference_source);
    ASSERT_NE(gotSource, nullptr);
    EXPECT_EQ(gotSource->bounds.top, 40);
    EXPECT_EQ(gotSource->bounds.left, 5);
    EXPECT_EQ(Pixels(gotSource), Pixels(source));
    EXPECT_EQ(Pixels(got), Pixels(ref));
    ASSERT_NE(got->layer_mask, nullptr) << "the mask block after the source belongs to the reference layer";
    ref->reference_kind = 0;
    ref->reference_source = nullptr;
    source->Dispose();
}

TEST_F(NativeItems, AReferenceLayerWithoutAPictureAfterItBecomesAnOrdinaryLayer) {
    canvas* doc = Keep(make_picture(40, 40, "", 0xFFFFFFFFu, false, false));
    AddLayer(doc, doc, Rect{0, 0, 8, 8}, "refname", 1);
    auto* g = new cruiser_group();
    g->kind = kItemGroup;
    g->name = "group";
    insqueue(doc->children.prev, g);
    for (bool last : {false, true}) {
        if (last) {
            remqueue(g);
            delete g;
        }
        ASSERT_NE(Reopen(doc), nullptr);
        // Set the reference flag of the layer's stored properties (the name sits at 32).
        const std::basic_string<unsigned char> name(reinterpret_cast<const unsigned char*>("\x07refname"), 8);
        const size_t at = written.find(name);
        ASSERT_NE(at, std::string::npos);
        written[at - 32 + 10] = 1;
        CMemoryDataStream in(written.data(), written.size());
        canvas* back = Keep(open_RIFF(&in, "", OpenRiffOptions{}));
        ASSERT_NE(back, nullptr) << "followed by a group: " << !last;
        const auto items = Children(back);
        ASSERT_EQ(items.size(), last ? 1u : 2u);
        auto* l = static_cast<layer*>(items[0]);
        EXPECT_EQ(l->reference_kind, 0);
        EXPECT_EQ(l->reference_source, nullptr);
    }
}

// Without plug-in code a plug-in layer read from a file keeps its state record unread, its own
// pixels and its source picture, and goes back into a file exactly as it came.
TEST_F(NativeItems, APluginLayerComesBackUnreadAndIsWrittenBackUnchanged) {
    for (const bool withSource : {true, false}) {
        SCOPED_TRACE(withSource ? "with a source picture" : "own pixels only");
        canvas* doc = Keep(make_picture(60, 60, "", 0xFFFFFFFFu, false, false));
        AddLayer(doc, doc, Rect{0, 0, 20, 20}, "below", 1);
        auto* plugin = new cruiser_plugin();
        ASSERT_NE(make_picture_scrap(plugin, 20, 30, 0xFF000000u, false), nullptr);
        plugin->bounds = Rect{5, 5, 25, 35};
        plugin->origin_v = plugin->origin_h = 5;
        plugin->name = "lens";
        plugin->opacity = 40000;
        FillGradient(plugin, 4, 0);
        // A state record long enough for the fields the container turns to big-endian.
        NativeBytes state(64);
        for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<unsigned char>(i * 7 + 1);
        plugin->data_1 = NewHandle(static_cast<Size>(state.size()));
        std::memcpy(*plugin->data_1, state.data(), state.size());
        insqueue(doc->children.prev, plugin);
        AddLayer(doc, doc, Rect{30, 30, 40, 50}, "above", 3);
        picture* masked = plugin;
        if (withSource) {
            layer* source = make_picture_scrap(12, 16, 0xFF000000u, false);
            ASSERT_NE(source, nullptr);
            source->bounds = Rect{0, 0, 12, 16};
            FillGradient(source, 9, 0);
            plugin->auxiliary = source;
            plugin->instance_flags = 1;
            masked = source;
        }
        // Only the last picture's mask has a place in the chain.
        masked->layer_mask = new layer_mask();
        masked->layer_mask->bounds = Rect{0, 0, 60, 60};
        FillMask(masked->layer_mask, masked, 60, 60, 5);

        canvas* back = Reopen(doc);
        ASSERT_NE(back, nullptr);
        const auto first = written;
        const auto items = Children(back);
        ASSERT_EQ(items.size(), 3u) << "the plug-in layer's pictures do not enter the tree";
        EXPECT_EQ(items[0]->name, "below");
        EXPECT_EQ(items[2]->name, "above");
        auto* got = dynamic_cast<cruiser_plugin*>(items[1]);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->kind, kItemPlugin);
        EXPECT_EQ(got->name, "lens");
        EXPECT_EQ(got->opacity, 40000);
        ASSERT_NE(got->data_1, nullptr);
        EXPECT_EQ(NativeBytes(*got->data_1, *got->data_1 + GetHandleSize(got->data_1)), state);
        EXPECT_EQ(Pixels(got), Pixels(plugin));
        EXPECT_EQ(got->instance_flags, plugin->instance_flags);
        if (withSource) {
            auto* source = dynamic_cast<picture*>(got->auxiliary);
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(Pixels(source), Pixels(static_cast<picture*>(plugin->auxiliary)));
            ASSERT_NE(source->layer_mask, nullptr);
            EXPECT_EQ(got->layer_mask, nullptr);
            EXPECT_EQ(MaskBytes(source->layer_mask, 60, 60), MaskBytes(masked->layer_mask, 60, 60));
        } else {
            EXPECT_EQ(got->auxiliary, nullptr);
            ASSERT_NE(got->layer_mask, nullptr);
        }
        EXPECT_EQ(items[2]->layer_mask, nullptr);
        // Written again, the file is the same byte for byte.
        ASSERT_NE(Reopen(back), nullptr);
        EXPECT_TRUE(written == first);
    }
}

// With plug-in code the packer learns which blocks follow, and the maker says which do.
TEST_F(NativeItems, PluginCodeIsToldWhichPicturesFollow) {
    canvas* doc = Keep(make_picture(30, 30, "", 0xFFFFFFFFu, false, false));
    auto* plugin = new cruiser_plugin();
    ASSERT_NE(make_picture_scrap(plugin, 10, 10, 0xFF000000u, false), nullptr);
    plugin->bounds = Rect{0, 0, 10, 10};
    FillGradient(plugin, 2, 0);
    layer* source = make_picture_scrap(8, 8, 0xFF000000u, false);
    ASSERT_NE(source, nullptr);
    source->bounds = Rect{0, 0, 8, 8};
    plugin->auxiliary = source;
    plugin->instance_flags = 2;
    insqueue(doc->children.prev, plugin);
    static NativePluginBlocks packed, offered;
    NativeFileHost host = GetNativeFileHost();
    host.pack_plugin = [](cruiser_plugin*, NativeBytes& out, NativePluginBlocks follows) {
        packed = follows;
        out = {1, 2, 3};
        return true;
    };
    host.make_plugin = [](canvas*, const NativeBytes& record, NativePluginBlocks* follows) -> cruiser_plugin* {
        offered = *follows;
        follows->source_picture = false;  // this plug-in wants only its pixels back
        return record == NativeBytes{1, 2, 3} ? new cruiser_plugin() : nullptr;
    };
    SetNativeFileHost(host);
    canvas* back = Reopen(doc);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(packed.own_pixels && packed.source_picture);
    EXPECT_TRUE(offered.own_pixels && offered.source_picture);
    const auto items = Children(back);
    ASSERT_EQ(items.size(), 2u) << "a picture the plug-in did not ask for reads as a layer";
    auto* got = dynamic_cast<cruiser_plugin*>(items[0]);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->auxiliary, nullptr);
    EXPECT_EQ(Pixels(got), Pixels(plugin));
}

// Plug-in code that cannot restore its layer: a caution alert, and reading goes on with the layer
// kept as a layer without plug-in code keeps it (its state unread, its own pixels), so a later
// save loses nothing.
TEST_F(NativeItems, APluginLayerItsCodeCannotRestoreStaysWithACaution) {
    canvas* doc = Keep(make_picture(30, 30, "", 0xFFFFFFFFu, false, false));
    auto* plugin = new cruiser_plugin();
    ASSERT_NE(make_picture_scrap(plugin, 10, 10, 0xFF000000u, false), nullptr);
    plugin->bounds = Rect{0, 0, 10, 10};
    FillGradient(plugin, 2, 0);
    insqueue(doc->children.prev, plugin);
    AddLayer(doc, doc, Rect{12, 12, 20, 20}, "after", 1);
    static std::vector<std::pair<short, short>> cautions;
    cautions.clear();
    NativeFileHost host = GetNativeFileHost();
    host.pack_plugin = [](cruiser_plugin*, NativeBytes& out, NativePluginBlocks) {
        out = {9, 8, 7, 6};
        return true;
    };
    host.make_plugin = [](canvas*, const NativeBytes&, NativePluginBlocks*) -> cruiser_plugin* { return nullptr; };
    host.caution_alert = [](short list, short index) { cautions.emplace_back(list, index); };
    SetNativeFileHost(host);
    canvas* back = Reopen(doc);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(cautions, (std::vector<std::pair<short, short>>{{222, 565}}));
    EXPECT_TRUE(alerts.empty()) << alerts[0];
    const auto items = Children(back);
    ASSERT_EQ(items.size(), 2u);
    auto* got = dynamic_cast<cruiser_plugin*>(items[0]);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(got->data_1, nullptr);
    EXPECT_EQ(NativeBytes(*got->data_1, *got->data_1 + GetHandleSize(got->data_1)), (NativeBytes{9, 8, 7, 6}));
    EXPECT_EQ(Pixels(got), Pixels(plugin));
    EXPECT_EQ(items[1]->name, "after");
}
