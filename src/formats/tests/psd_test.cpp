// PSD files: PackBits packing, the merged image and resources, the layer tree written and read back
// and as psd-tools sees it, and damaged files.

#include <functional>

#include "document/database_handle.h"
#include "document/flatten.h"
#include "document/frisket.h"
#include "document/selection.h"
#include "document/composite_host.h"
#include "document/masks.h"
#include "formats/foreign_io.h"
#include "formats/native_host.h"
#include "formats/psd_file.h"
#include "formats/read_file.h"
#include "platform/indexed_string.h"
#include "formats_fixture.h"

namespace {


std::string Packed(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.size() * 3 / 2 + 2);
    size_t n = 0;
    EXPECT_TRUE(CompressRLE(in.data(), out.data(), in.size(), n));
    return std::string(out.begin(), out.begin() + long(n));
}
std::vector<uint8_t> Repeat(std::initializer_list<uint8_t> unit, size_t times) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < times; ++i) v.insert(v.end(), unit);
    return v;
}

}  // namespace

class PsdTest : public FormatsTest {
protected:
    void SetUp() override {
        FormatsTest::SetUp();
    }
    static bool HavePsdTools() { return HaveCommand("/usr/bin/python3 -c 'import psd_tools'"); }
    // The document as the layer compositor flattens it.
    static std::vector<uint32_t> Flattened(canvas* d) {
        std::vector<uint32_t> v(size_t(d->width) * size_t(d->height));
        composite_start();
        for (int y = 0; y < d->height; ++y) EXPECT_TRUE(pb_get_composited(d, y, 0, d->width, &v[size_t(y) * size_t(d->width)]));
        return v;
    }

    // A raster made for a save, standing in for a shape or text layer.
    static layer* StandIn(Rect r, const char* name, uint32_t seed) {
        layer* l = make_picture_scrap(int16_t(r.bottom - r.top), int16_t(r.right - r.left), 0xFF000000u, false);
        l->origin_v = r.top, l->origin_h = r.left, l->bounds = r;
        l->name = name;
        l->item_protect = 1;
        Write(l->pd.get(), r.right - r.left, r.bottom - r.top, Pattern(r.right - r.left, r.bottom - r.top, seed));
        return l;
    }

    // A raster layer of the given rectangle, filled with a pattern whose alpha varies.
    layer* Layer(canvas* doc, queue* into, Rect r, const char* name, int16_t method, uint16_t opacity, uint32_t seed) {
        layer* l = make_picture_scrap(int16_t(r.bottom - r.top), int16_t(r.right - r.left), 0xFF000000u, false);
        l->origin_v = r.top, l->origin_h = r.left, l->bounds = r;
        l->name = name;
        l->composite_method = method;
        l->opacity = opacity;
        l->item_protect = 1;  // its transparency counts
        auto px = Pattern(r.right - r.left, r.bottom - r.top, seed);
        Write(l->pd.get(), r.right - r.left, r.bottom - r.top, px);
        if (!into->prev) initqueue(into);
        insqueue(into->prev, l);
        (void)doc;
        return l;
    }
};

TEST_F(PsdTest, PackBitsAsTheWriterPacks) {
    struct Case {
        std::vector<uint8_t> in;
        std::string out;
    };
    const Case cases[] = {
        {{0x41, 0x41, 0x41, 0x42}, std::string("\xFE\x41\x00\x42", 4)},
        {{0x41, 0x41}, "\x01\x41\x41"},
        {{0x41, 0x42}, "\x01\x41\x42"},
        {{0x41, 0x42, 0x43, 0x43, 0x44}, "\x01\x41\x42\x02\x43\x43\x44"},
        {Repeat({0x41, 0x41, 0x42}, 3), "\x02\x41\x41\x42\x02\x41\x41\x42\x02\x41\x41\x42"},
        {Repeat({0x41}, 128), "\x81\x41"},
        {Repeat({0x41}, 129), std::string("\x81\x41\x00\x41", 4)},
        {Repeat({0x41}, 130), "\x81\x41\x01\x41\x41"},
        {{0x07}, std::string("\x00\x07", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(Packed(c.in), c.out) << c.in.size();
    // 300 bytes without repeats: literals of 128, 128 and 44.
    std::vector<uint8_t> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i);
    const std::string p = Packed(ramp);
    EXPECT_EQ(p.size(), 303u);
    EXPECT_EQ(uint8_t(p[0]), 127);
    EXPECT_EQ(uint8_t(p[129]), 127);
    EXPECT_EQ(uint8_t(p[258]), 43);
    // The worst case stays within 3 bytes for every 2.
    const auto pairs = Repeat({1, 1, 2, 2}, 500);
    EXPECT_LE(Packed(pairs).size(), pairs.size() * 3 / 2 + 1);
}

// Without layers: the merged image and the resolution; Pillow and psd-tools read it, and so do we.
TEST_F(PsdTest, FlatDocument) {
    canvas* d = Document(251, 243, "flat.psd");
    d->resolution = 300.0f;
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    canvas* back = Open(kFileCodePhotoShop, Path("flat.psd"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Pixels(back), Pixels(d));
    EXPECT_FLOAT_EQ(back->resolution, 300.0f);
    EXPECT_EQ(back->resolution_units, 1);
    if (HavePillow()) {
        EXPECT_EQ(PillowRgb(Path("flat.psd")), Rgb(Pixels(d)));
    }
    // A document measured in centimetres keeps pixels per centimetre and its unit.
    d->resolution_units = 2;
    const std::string flat = Path("flat.psd");
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    const std::string cm = Slurp(flat);
    const auto* block = reinterpret_cast<const uint8_t*>(cm.data()) + 46;  // the resolution block's data
    EXPECT_EQ(get_be32(block), uint32_t(300.0 / 2.54 * 65536.0 + 0.5));
    EXPECT_EQ(get_be16(block + 4), 2u);
    EXPECT_EQ(get_be16(block + 14), 2u);
    canvas* back_cm = Open(kFileCodePhotoShop, flat);
    ASSERT_NE(back_cm, nullptr);
    EXPECT_NEAR(back_cm->resolution, 300.0f, 0.001f);
    EXPECT_EQ(back_cm->resolution_units, 2);
    d->resolution_units = 1;
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    // Rows packed to 0 bytes (found by fuzzing) decode to nothing: the file opens with them black.
    std::string zeroed = Slurp(Path("flat.psd"));
    const size_t resources = get_be32(reinterpret_cast<const uint8_t*>(zeroed.data()) + 30);
    const size_t counts = 26 + 4 + 4 + resources + 4 + 2;
    std::fill(zeroed.begin() + long(counts), zeroed.begin() + long(counts + 3 * 243 * 2), '\0');
    canvas* black = OpenBytes(kFileCodePhotoShop, zeroed);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->pd->GetPixel(100, 100), 0xFF000000u);
    if (!HavePsdTools()) GTEST_SKIP() << "python3-psd-tools is not installed";
    ASSERT_EQ(Python("import sys\nfrom psd_tools import PSDImage\np = PSDImage.open(sys.argv[1] + '/flat.psd')\n"
                     "assert (p.width, p.height) == (251, 243)\nassert len(list(p)) == 0\n"),
              0);
}

// Three layers (one hidden, one at half opacity, one multiplying), a group and a layer mask: psd-tools
// sees the same tree, names, opacity, visibility and blend keys; our reader gives it all back.
TEST_F(PsdTest, LayerTree) {
    canvas* d = Document(120, 90, "layers.psd");
    layer* a = Layer(d, &d->children, Rect{5, 7, 60, 100}, "Bottom", 8, 65535, 1);
    auto* g = new cruiser_group();
    g->kind = kItemGroup;
    g->name = "Group \xC3\xA9t\xC3\xA9";
    insqueue(d->children.prev, g);
    layer* b = Layer(d, &g->children, Rect{0, 0, 90, 120}, "Half", 8, 32896, 2);
    layer* c = Layer(d, &g->children, Rect{-10, 20, 40, 70}, "Multiply", 11, 65535, 3);
    b->flags |= CRUISER_HIDDEN;
    auto* m = new layer_mask();
    picture_database::new_database(m->db, c, short((50 + 3) / 4), 50, 0, tile_data_pixels, true, 0, 0);
    m->bounds = Rect{-10, 20, 40, 70};
    m->flag = 3;  // keeps its position, enabled
    std::vector<unsigned char> mrow(50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) mrow[size_t(x)] = uint8_t(x * 5);
        m->db->pb_put_mask_packed(short(y), 0, 50, mrow.data());
    }
    c->layer_mask = m;
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    {
        // Every record names its source and id: the background, the layers, then the group's
        // closing divider with the next id but one, its members, and the folder with the id skipped.
        const std::string file = Slurp(Path("layers.psd"));
        std::vector<std::string> seen;
        auto value = [&](size_t at) {
            return uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
                   uint32_t(uint8_t(file[at + 2])) << 8 | uint8_t(file[at + 3]);
        };
        for (size_t at = file.find("8BIMlnsr"); at != std::string::npos; at = file.find("8BIMlnsr", at + 1)) {
            const size_t id = file.find("8BIMlyid", at);
            ASSERT_NE(id, std::string::npos);
            seen.push_back(file.substr(at + 12, 4) + " " + std::to_string(value(id + 12)));
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"bgnd 1", "layr 2", "lset 4", "layr 5", "layr 6", "lset 3"}));
        const size_t lspf = file.find("8BIMlspf");
        ASSERT_NE(lspf, std::string::npos);
        EXPECT_EQ(value(lspf + 12), 5u);  // the background's transparency and position are locked
    }
    if (HavePsdTools()) {
        EXPECT_EQ(Python(R"(
import sys
from psd_tools import PSDImage
p = PSDImage.open(sys.argv[1] + '/layers.psd')
def tree(layers):
    return [(l.name, l.is_visible(), l.opacity, l.blend_mode.name, l.is_group(),
             tree(l) if l.is_group() else (l.bbox, l.has_mask())) for l in layers]
got = tree(p)
want = [('Background', True, 255, 'NORMAL', False, ((0, 0, 120, 90), False)),
        ('Bottom', True, 255, 'NORMAL', False, ((7, 5, 100, 60), False)),
        ('Group \u00e9t\u00e9', True, 255, 'PASS_THROUGH', True,
         [('Half', False, 128, 'NORMAL', False, ((0, 0, 120, 90), False)),
          ('Multiply', True, 255, 'MULTIPLY', False, ((20, -10, 70, 40), True))])]
if got != want:
    print(got)
    sys.exit(1)
)"),
                  0);
        // psd-tools' own composite of the layers (not the file's merged image) against ours. Its
        // image form truncates the floating-point result to 8 bits (a level low in most partly
        // transparent pixels); its floating-point composite rounded to the nearest level is the
        // one to compare.
        ASSERT_EQ(Python("import sys\nimport numpy as np\nfrom psd_tools import PSDImage\n"
                         "from psd_tools.composite import composite\n"
                         "color, shape, alpha = composite(PSDImage.open(sys.argv[1] + '/layers.psd'), force=True)\n"
                         "levels = np.clip(np.rint(color * 255), 0, 255).astype(np.uint8)\n"
                         "open(sys.argv[1] + '/composite.rgb', 'wb').write(levels.tobytes())\n"),
                  0);
        const std::string theirs = Slurp(Path("composite.rgb"));
        const auto ours = Flattened(d);
        ASSERT_EQ(theirs.size(), ours.size() * 3);
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(uint8_t(theirs[3 * i + size_t(c)])) - int((ours[i] >> (16 - 8 * c)) & 0xFF)));
        // The layer compositor blends in integer steps, psd-tools in single precision: a level
        // apart at most.
        EXPECT_LE(worst, 1);
    } else {
        std::printf("skipped psd-tools: not installed\n");
    }
    if (HavePillow()) {
        EXPECT_EQ(PillowRgb(Path("layers.psd")), Rgb(Flattened(d)));  // the merged image is the flattened one
    }

    canvas* back = Open(kFileCodePhotoShop, Path("layers.psd"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Pixels(back), Pixels(d));
    std::vector<cruiser*> items;
    for (queue* q = back->children.next; q != &back->children; q = q->next) items.push_back(static_cast<cruiser*>(q));
    ASSERT_EQ(items.size(), 2u);  // the background record went into the document's own pixels
    EXPECT_EQ(items[0]->name, "Bottom");
    auto* bl = dynamic_cast<layer*>(items[0]);
    ASSERT_NE(bl, nullptr);
    EXPECT_EQ(Read(bl->pd.get(), 93, 55), Read(a->pd.get(), 93, 55));
    EXPECT_EQ(bl->origin_v, 5);
    EXPECT_EQ(items[1]->kind, kItemGroup);
    EXPECT_EQ(items[1]->name, g->name);
    auto* rg = static_cast<cruiser_group*>(items[1]);
    std::vector<cruiser*> inner;
    for (queue* q = rg->children.next; q != &rg->children; q = q->next) inner.push_back(static_cast<cruiser*>(q));
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0]->name, "Half");
    EXPECT_EQ(dynamic_cast<picture*>(inner[0])->opacity, 128 * 257);
    EXPECT_TRUE(inner[0]->hidden());
    EXPECT_FALSE(inner[1]->hidden());
    EXPECT_EQ(dynamic_cast<picture*>(inner[1])->composite_method, 11);
    auto* rc = dynamic_cast<layer*>(inner[1]);
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(Read(rc->pd.get(), 50, 50), Read(c->pd.get(), 50, 50));
    ASSERT_NE(rc->layer_mask, nullptr);
    EXPECT_EQ(rc->layer_mask->flag, 3);
    unsigned char got[50];
    rc->layer_mask->db->pb_get_mask_packed(7, 0, 50, got, false);
    EXPECT_EQ(std::vector<unsigned char>(got, got + 50), mrow);
}

// Shapes and text layers are written through the rasters that stand in for them: a shape's fill
// raster when it is filled and its stroke raster when it is stroked, each under the shape's layer
// mask; a text layer's body, named by its text, and its shadow (named after the text, below the
// body unless the shadow lies in front). A text with nothing to show writes no record.
namespace {
bool gShadowInFront = false;
}  // namespace

TEST_F(PsdTest, ShapesAndTextAreWrittenThroughTheirRasters) {
    canvas* d = Document(60, 40, "shapes.psd");
    auto* filled = new shape();
    filled->name = "Star";
    filled->flags |= CRUISER_SHAPE_FILL | CRUISER_SHAPE_STROKE;
    filled->fill_raster = StandIn(Rect{2, 3, 20, 30}, "Star fill", 4);
    filled->stroke_raster = StandIn(Rect{1, 2, 21, 31}, "Star stroke", 5);
    auto* m = new layer_mask();
    picture_database::new_database(m->db, d, short((10 + 3) / 4), 10, 0, tile_data_pixels, true, 0, 0);
    m->bounds = Rect{0, 0, 10, 10};
    m->flag = 3;
    filled->layer_mask = m;
    insqueue(d->children.prev, filled);
    auto* outline = new shape();  // stroked only: a fill raster left over is not written
    outline->name = "Ring";
    outline->flags |= CRUISER_SHAPE_STROKE;
    outline->fill_raster = StandIn(Rect{0, 0, 5, 5}, "Ring fill", 6);
    outline->stroke_raster = StandIn(Rect{5, 5, 15, 25}, "Ring stroke", 7);
    insqueue(d->children.prev, outline);
    auto* words = new text_cruiser();
    words->name = "Title layer";
    insqueue(d->children.prev, words);
    auto* empty = new text_cruiser();
    empty->name = "Nothing";
    insqueue(d->children.prev, empty);

    const CompositeHost savedComposite = GetCompositeHost();
    CompositeHost composite = savedComposite;
    composite.rasterize_text = [](text_cruiser* t, layer** body, layer** shadow) {
        if (t->name == "Nothing") return *body = nullptr, *shadow = nullptr, true;
        *body = StandIn(Rect{30, 4, 40, 36}, "Hello", 8);
        *shadow = StandIn(Rect{32, 6, 42, 38}, "", 9);
        return true;
    };
    SetCompositeHost(composite);
    ForeignHost foreign = GetForeignHost();
    foreign.text_shadow_in_front = [](text_cruiser*) { return gShadowInFront; };
    SetForeignHost(foreign);
    TKVStringUTF8 suffix;
    GetIndexString(suffix, 1, 259);
    const std::string shadow = std::string("Hello ") + (suffix.IsEmpty() ? "Shadow" : suffix.GetUTF8());

    struct Case {
        bool inFront;
        std::vector<std::string> names;
    } cases[] = {{false, {"Star fill", "Star stroke", "Ring stroke", shadow, "Hello"}},
                 {true, {"Star fill", "Star stroke", "Ring stroke", "Hello", shadow}}};
    for (const Case& c : cases) {
        gShadowInFront = c.inFront;
        ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
        canvas* back = Open(kFileCodePhotoShop, Path("shapes.psd"));
        ASSERT_NE(back, nullptr);
        std::vector<std::string> names;
        std::vector<picture*> layers;
        for (queue* q = back->children.next; q != &back->children; q = q->next) {
            auto* item = static_cast<cruiser*>(q);
            names.push_back(item->name);
            layers.push_back(dynamic_cast<picture*>(item));
        }
        EXPECT_EQ(names, c.names);
        ASSERT_EQ(layers.size(), 5u);
        EXPECT_NE(static_cast<cruiser*>(layers[0])->layer_mask, nullptr);  // the shape's mask, on both
        EXPECT_NE(static_cast<cruiser*>(layers[1])->layer_mask, nullptr);
        EXPECT_EQ(static_cast<cruiser*>(layers[2])->layer_mask, nullptr);
        EXPECT_EQ(layers[2]->origin_v, 5);
        EXPECT_EQ(Read(layers[2]->pd.get(), 20, 10), Pattern(20, 10, 7));
        EXPECT_EQ(Read(layers[c.inFront ? 3 : 4]->pd.get(), 32, 10), Pattern(32, 10, 8));
    }
    EXPECT_EQ(filled->layer_mask, m) << "the mask is only lent to the records";
    SetCompositeHost(savedComposite);
}

// CMYK files are turned into RGB by colour management as they are read, in the merged image and
// in layer records alike (black included); without it each ink darkens the paper. Declining the
// conversion opens nothing and says nothing. An RGB file whose profile asks for conversion is
// converted to the front document's profile once read.
namespace {
std::vector<uint32_t> gInkWords;
bool gPrepared = true;
int gConversions = 0;

// A CMYK file of one row of two pixels, raw rows: white, and full cyan with half black; with a
// layer record of the same pixels when asked, or one with an empty rectangle and no pixels.
enum class CmykLayer { None, Pixels, EmptyRectangle };
std::string CmykPsd(CmykLayer layer) {
    const bool withLayer = layer != CmykLayer::None, empty = layer == CmykLayer::EmptyRectangle;
    std::string b;
    auto u16 = [&](uint32_t v) { b.push_back(char(v >> 8)), b.push_back(char(v)); };
    auto u32 = [&](uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); };
    const uint8_t planes[4][2] = {{255, 0}, {255, 255}, {255, 255}, {255, 127}};  // stored: 255 is no ink
    b += "8BPS";
    u16(1), u32(0), u16(0), u16(4), u32(1), u32(2), u16(8), u16(4);
    u32(0), u32(0);  // colour mode data, resources
    if (withLayer) {
        std::string rec;
        std::swap(b, rec);
        u32(0), u32(0), u32(empty ? 0 : 1), u32(empty ? 0 : 2);
        u16(5);
        for (int id : {-1, 0, 1, 2, 3}) u16(uint16_t(id)), u32(empty ? 2 : 4);
        b += "8BIMnorm";
        b.push_back(char(255)), b.push_back(0), b.push_back(0), b.push_back(0);
        u32(12), u32(0), u32(0);
        b.push_back(1), b.push_back('L'), b.push_back(0), b.push_back(0);
        u16(0);
        if (!empty) b.push_back(char(255)), b.push_back(char(255));
        for (const auto& plane : planes) {
            u16(0);
            if (!empty) b.push_back(char(plane[0])), b.push_back(char(plane[1]));
        }
        std::swap(b, rec);
        const uint32_t info = uint32_t(2 + rec.size() + (rec.size() & 1));
        u32(4 + info + 4), u32(info), u16(1);
        b += rec;
        if (rec.size() & 1) b.push_back(0);
        u32(0);
    } else {
        u32(0);
    }
    u16(0);
    for (const auto& plane : planes) b.push_back(char(plane[0])), b.push_back(char(plane[1]));
    return b;
}
}  // namespace

TEST_F(PsdTest, CmykIsConvertedAsItIsRead) {
    ForeignHost host = GetForeignHost();
    host.cmyk_prepare = [](canvas*, const uint8_t*, size_t, bool, bool) { return gPrepared; };
    SetForeignHost(host);
    for (bool withLayer : {false, true}) {
        canvas* d = OpenBytes(kFileCodePhotoShop, CmykPsd(withLayer ? CmykLayer::Pixels : CmykLayer::None));
        ASSERT_NE(d, nullptr) << withLayer;
        picture* source = d;
        if (withLayer) {
            ASSERT_NE(d->children.next, &d->children);
            source = dynamic_cast<picture*>(static_cast<cruiser*>(d->children.next));
            ASSERT_NE(source, nullptr);
        }
        EXPECT_EQ(Rgb(Read(source->pd.get(), 2, 1)), (std::vector<uint32_t>{0xFFFFFF, 0x007F7F})) << withLayer;
    }
    host.cmyk_to_rgb = [](const uint32_t* cmyk, uint32_t* rgb, size_t n) {
        gInkWords.assign(cmyk, cmyk + n);
        for (size_t i = 0; i < n; ++i) rgb[i] = 0x123456;
    };
    SetForeignHost(host);
    canvas* d = OpenBytes(kFileCodePhotoShop, CmykPsd(CmykLayer::Pixels));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(gInkWords, (std::vector<uint32_t>{0x00000000, 0xFF000080}));
    gPrepared = false;
    EXPECT_EQ(OpenBytes(kFileCodePhotoShop, CmykPsd(CmykLayer::None)), nullptr);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(messages.empty());
    gPrepared = true;

    // A record with an empty rectangle and no pixels is an empty layer over the whole document.
    canvas* e = OpenBytes(kFileCodePhotoShop, CmykPsd(CmykLayer::EmptyRectangle));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->children.next, &e->children);
    const Rect whole = static_cast<cruiser*>(e->children.next)->bounds;
    EXPECT_EQ((std::vector<int>{whole.top, whole.left, whole.bottom, whole.right}), (std::vector<int>{0, 0, 1, 2}));

    // An RGB file: converted once read when colour management asks for it.
    canvas* rgb = Document(4, 3, "rgb.psd");
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(rgb, {}), 0);
    host.loading_profile = [](canvas*, canvas*, const uint8_t*, size_t, const std::string&, bool, bool, bool* convert) {
        *convert = true;
        return true;
    };
    host.convert_to_profile = [](canvas*, canvas*) { ++gConversions; };
    SetForeignHost(host);
    ASSERT_NE(Open(kFileCodePhotoShop, Path("rgb.psd")), nullptr);
    EXPECT_EQ(gConversions, 1);
}

// A layer whose first extra block is one the reader does not keep asks whether to go on (only
// when the user can be asked); the second answer opens nothing and says nothing. An edition
// without layer groups tells the user once and reads the members as top-level layers.
namespace {
short gUnsupportedAnswer = 1;
std::vector<short> gCautions;
bool WithoutPsdGroups(const char* name) {
    const std::string n(name);
    return n != "ft_PhotoShop_Group" && (n.rfind("ft_", 0) == 0 || n == "LayerGroups" || n == "PluginsCode");
}
}  // namespace

TEST_F(PsdTest, UnsupportedLayerFeaturesAndEditionsWithoutGroups) {
    canvas* d = Document(30, 20, "grouped.psd");
    Layer(d, &d->children, Rect{0, 0, 10, 10}, "Alone", 8, 65535, 1);
    auto* g = new cruiser_group();
    g->kind = kItemGroup;
    g->name = "Folder";
    insqueue(d->children.prev, g);
    Layer(d, &g->children, Rect{2, 2, 12, 12}, "Inside", 8, 65535, 2);
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    const std::string file = Slurp(Path("grouped.psd"));

    // The first record's first block renamed to one this reader does not know.
    std::string odd = file;
    const size_t luni = odd.find("8BIMluni");
    ASSERT_NE(luni, std::string::npos);
    odd.replace(luni + 4, 4, "lfx2");
    ForeignHost host = GetForeignHost();
    host.caution_alert = [](short, short index, short) {
        gCautions.push_back(index);
        return gUnsupportedAnswer;
    };
    SetForeignHost(host);
    struct Case {
        short answer;
        bool interactive, opens;
        std::vector<short> asked;
    } cases[] = {{2, true, false, {642}}, {1, true, true, {642}}, {2, false, true, {}}};
    for (const Case& c : cases) {
        gUnsupportedAnswer = c.answer, gCautions.clear(), alerts.clear(), messages.clear();
        ForeignReadFlags flags;
        flags.interactive = c.interactive;
        EXPECT_EQ(OpenBytes(kFileCodePhotoShop, odd, flags) != nullptr, c.opens) << c.answer << c.interactive;
        EXPECT_EQ(gCautions, c.asked);
        EXPECT_TRUE(alerts.empty());
        EXPECT_TRUE(messages.empty());
    }
    gCautions.clear();
    EXPECT_NE(OpenBytes(kFileCodePhotoShop, file), nullptr);
    EXPECT_TRUE(gCautions.empty()) << "our own files ask nothing";

    NativeFileHost native = GetNativeFileHost();
    native.feature_enabled = WithoutPsdGroups;
    SetNativeFileHost(native);
    alerts.clear();
    canvas* flat = OpenBytes(kFileCodePhotoShop, file);
    native.feature_enabled = nullptr;
    SetNativeFileHost(native);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(alerts, std::vector<int>{648});
    std::vector<std::string> names;
    for (queue* q = flat->children.next; q != &flat->children; q = q->next) {
        names.push_back(static_cast<cruiser*>(q)->name);
        EXPECT_NE(static_cast<cruiser*>(q)->kind, kItemGroup);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alone", "Inside"}));
}

// The Save dialog's "Uncompressed" choice: compression 0 in every channel and in the merged image,
// raw rows without row-count tables, the same structure otherwise; both read back alike.
TEST_F(PsdTest, UncompressedChoiceWritesRawRows) {
    canvas* d = Document(40, 30, "packed.psd");
    layer* l = Layer(d, &d->children, Rect{3, 4, 23, 34}, "Only", 8, 65535, 5);
    auto* m = new layer_mask();
    picture_database::new_database(m->db, l, short((30 + 3) / 4), 20, 0, tile_data_pixels, true, 0, 0);
    m->bounds = Rect{3, 4, 23, 34};
    m->flag = 2;  // enabled, does not keep its position
    std::vector<unsigned char> mrow(30, 200);
    for (int y = 0; y < 20; ++y) m->db->pb_put_mask_packed(short(y), 0, 30, mrow.data());
    l->layer_mask = m;
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    d->save_uncompressed = true;
    d->setFullPathPOSIX(Path("raw.psd"));
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);

    const std::string packed = Slurp(Path("packed.psd")), raw = Slurp(Path("raw.psd"));
    const auto* b = reinterpret_cast<const uint8_t*>(raw.data());
    const size_t section = 26 + 4 + 4 + get_be32(b + 30);
    const size_t merged = section + 4 + get_be32(b + section);
    ASSERT_LT(merged + 2, raw.size());
    EXPECT_EQ(get_be16(b + merged), 0);
    EXPECT_EQ(raw.size() - merged - 2, size_t(3 * 40 * 30));  // three planes of raw rows, nothing else
    // Layer records: the background's and the layer's, each channel with compression 0 first.
    const size_t records = section + 8;
    EXPECT_EQ(get_be16(b + records), 2);
    EXPECT_EQ(packed.substr(0, 26), raw.substr(0, 26));

    for (const char* name : {"packed.psd", "raw.psd"}) {
        SCOPED_TRACE(name);
        canvas* back = Open(kFileCodePhotoShop, Path(name));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Pixels(back), Pixels(d));
        auto* bl = back->children.next != &back->children
                       ? dynamic_cast<layer*>(static_cast<cruiser*>(back->children.prev))
                       : nullptr;
        ASSERT_NE(bl, nullptr);
        EXPECT_EQ(Read(bl->pd.get(), 30, 20), Read(l->pd.get(), 30, 20));
        ASSERT_NE(bl->layer_mask, nullptr);
        EXPECT_EQ(bl->layer_mask->flag, 2);
        unsigned char got[30];
        bl->layer_mask->db->pb_get_mask_packed(9, 0, 30, got, false);
        EXPECT_EQ(std::vector<unsigned char>(got, got + 30), mrow);
    }
    if (HavePillow()) {
        EXPECT_EQ(PillowRgb(Path("raw.psd")), Rgb(Flattened(d)));
    }
    if (HavePsdTools()) {
        EXPECT_EQ(Python("import sys\nfrom psd_tools import PSDImage\np = PSDImage.open(sys.argv[1] + '/raw.psd')\n"
                         "assert [l.name for l in p] == ['Background', 'Only']\nassert p[1].has_mask()\n"
                         "assert p[1].topil().size == (30, 20)\n"),
                  0);
    }
}

// Channels travel as extra planes of the merged image with their names (8-bit and Unicode) and
// display; the document's preview goes in as a JPEG thumbnail. A file whose layer count is
// negative has the merged transparency as its first extra plane, which makes no channel.
TEST_F(PsdTest, ChannelsAndThumbnail) {
    canvas* d = Document(48, 32, "channels.psd");
    const struct {
        const char* name;
        uint32_t colour;
        uint16_t opacity;
        uint8_t represents;
    } made[] = {{"Plain", 0xFF102030u, 0x8000, 1}, {"\xC3\x9Cber \xE2\x82\xAC", 0xFFFF0000u, 0xFFFF, 0}};
    if (!d->channels.prev) initqueue(&d->channels);
    for (size_t k = 0; k < 2; ++k) {
        auto* m = new user_mask();
        picture_database::new_database(m->db, d, short((48 + 3) / 4), 32, 0, tile_data_pixels, true, 0, 0);
        std::vector<unsigned char> row(48);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) row[size_t(x)] = uint8_t(x * 5 + y + 70 * int(k));
            m->db->pb_put_mask_packed(short(y), 0, 48, row.data());
        }
        m->name = made[k].name;
        m->display_color = made[k].colour;
        m->display_opacity = made[k].opacity;
        m->represents = made[k].represents;
        insqueue(d->channels.prev, m);
    }
    NativeFileHost native = GetNativeFileHost();
    native.document_preview = [](canvas*, int, int* w, int* h, std::vector<uint32_t>& px) {
        *w = 24, *h = 16;
        px.assign(24 * 16, 0x00336699u);
        return true;
    };
    SetNativeFileHost(native);
    ForeignWriteFlags flags;
    flags.save_mask = 1;
    const int16_t status = foreign_writer(kFileCodePhotoShop)(d, flags);
    SetNativeFileHost(NativeFileHost{});
    ASSERT_EQ(status, 0);

    canvas* back = Open(kFileCodePhotoShop, Path("channels.psd"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Pixels(back), Pixels(d));
    std::vector<user_mask*> got;
    for (queue* q = back->channels.next; back->channels.prev && q != &back->channels; q = q->next)
        got.push_back(static_cast<user_mask*>(q));
    ASSERT_EQ(got.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got[k]->name, made[k].name);
        EXPECT_EQ(got[k]->display_color, made[k].colour);
        EXPECT_EQ(got[k]->represents, made[k].represents);
        EXPECT_NEAR(got[k]->display_opacity, made[k].opacity, 700);  // carried as a percentage
        unsigned char row[48];
        got[k]->db->pb_get_mask_packed(9, 0, 48, row, false);
        EXPECT_EQ(row[20], uint8_t(20 * 5 + 9 + 70 * int(k)));
    }
    if (HavePsdTools()) {
        EXPECT_EQ(Python("import sys\nfrom psd_tools import PSDImage\np = PSDImage.open(sys.argv[1] + '/channels.psd')\n"
                         "assert p.channels == 5, p.channels\nassert p.has_thumbnail()\n"
                         "assert p.thumbnail().size == (24, 16), p.thumbnail().size\n"),
                  0);
    }

    // The same pixels with a layer, its count made negative: the first extra plane is taken as the
    // merged transparency and only the second channel comes back.
    layer* l = Layer(d, &d->children, Rect{0, 0, 32, 48}, "Top", 8, 65535, 9);
    (void)l;
    d->setFullPathPOSIX(Path("negative.psd"));
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, flags), 0);
    std::string bytes = Slurp(Path("negative.psd"));
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t section = 26 + 4 + 4 + get_be32(b + 30);
    const size_t count_at = section + 8;
    const uint16_t count = get_be16(b + count_at);
    const uint16_t negative = uint16_t(-int16_t(count));
    bytes[count_at] = char(negative >> 8), bytes[count_at + 1] = char(negative);
    canvas* flipped = OpenBytes(kFileCodePhotoShop, bytes);
    ASSERT_NE(flipped, nullptr);
    std::vector<user_mask*> left;
    for (queue* q = flipped->channels.next; flipped->channels.prev && q != &flipped->channels; q = q->next)
        left.push_back(static_cast<user_mask*>(q));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->name, made[1].name);
}

// Damaged files give a message or alert and no document.
TEST_F(PsdTest, DamagedFiles) {
    canvas* d = Document(60, 40, "h.psd");
    Layer(d, &d->children, Rect{2, 3, 30, 40}, "One", 8, 65535, 4);
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    const std::string good = Slurp(Path("h.psd"));
    auto with = [](std::string s, size_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t v : bytes) s[at++] = char(v);
        return s;
    };
    const size_t resources_at = 26 + 4;
    const size_t layers_at = resources_at + 4 + get_be32(reinterpret_cast<const uint8_t*>(good.data()) + resources_at);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut in the header", good.substr(0, 20)},
        {"cut in the resources", good.substr(0, resources_at + 10)},
        {"cut in the layer records", good.substr(0, layers_at + 40)},
        {"cut in the channel data", good.substr(0, good.size() * 2 / 3)},
        {"cut in the merged rows", good.substr(0, good.size() - 10)},
        {"16 bits", with(good, 22, {0, 16})},
        {"lab mode", with(good, 24, {0, 9})},
        {"65535 square", with(good, 14, {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF})},
        {"1000000 x 1", with(good, 14, {0, 0x0F, 0x42, 0x40, 0, 0, 0, 1})},
        {"16000 square over a few bytes", with(good, 14, {0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80}).substr(0, 200)},
        {"resources past the end", with(good, resources_at, {0x7F, 0, 0, 0})},
        {"layer section past the end", with(good, layers_at, {0x7F, 0, 0, 0})},
        {"channel length past the end", with(good, layers_at + 4 + 4 + 2 + 16 + 2 + 2, {0x7F, 0, 0, 0})},
        {"channel count 1000", with(good, layers_at + 4 + 4 + 2 + 16, {0x03, 0xE8})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        messages.clear();
        EXPECT_EQ(OpenBytes(kFileCodePhotoShop, c.bytes), nullptr);
        EXPECT_GE(alerts.size() + messages.size(), 1u);
    }
    // Each refusal of a kind of file names that kind.
    const size_t merged_at = layers_at + 4 + get_be32(reinterpret_cast<const uint8_t*>(good.data()) + layers_at);
    const struct {
        std::string bytes;
        const char* message;
    } named[] = {
        {with(good, 22, {0, 1}), "PSD Bitmap"},
        {with(good, 22, {0, 16}), "16 bit Photoshop"},
        {with(good, 22, {0, 32}), "16 bit Photoshop"},
        {with(good, 4, {0, 2}), "PSD Large Document"},
        {with(good, 24, {0, 2}), "PSD Indexed"},
        {with(good, 24, {0, 8}), "PSD Duotone"},
        {with(good, 24, {0, 9}), "PSD Lab"},
        {with(good, 24, {0, 5}), "PSD Colour Mode"},
        {with(good, 12, {0, 57}), "PSD Channel Count"},
        {with(good, 12, {0, 2}), "PSD Channel Count"},
        {with(good, merged_at, {0, 2}), "PSD ZIP Compression"},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(n.message);
        messages.clear();
        EXPECT_EQ(OpenBytes(kFileCodePhotoShop, n.bytes), nullptr);
        EXPECT_EQ(messages, std::vector<std::string>{n.message});
    }
}

namespace {

frisket* BezierPath(const std::string& name, bool closed, std::vector<frisket_control_point> knots) {
    auto* f = new frisket();
    f->name = name;
    f->flags = uint16_t(kFrisketSelected | (closed ? kFrisketBezierClosed : 0));
    f->control_points = std::move(knots);
    f->control_point_count = int16_t(f->control_points.size());
    return f;
}
frisket* PolygonPath(const std::string& name, std::vector<frisket_point> corners) {
    auto* f = new frisket();
    f->name = name;
    f->flags = kFrisketSelected | kFrisketBezierClosed;
    f->point_count = int16_t(corners.size());
    f->points = corners;
    f->points.push_back(corners.front());
    return f;
}
constexpr int32_t Px(int v) { return v * 65536; }
frisket_control_point Knot(int32_t kind, int x, int y, int x1, int y1, int x2, int y2) {
    return {kind, Px(x), Px(y), Px(x1), Px(y1), Px(x2), Px(y2)};
}

}  // namespace

// Selection paths go out as path resources and come back knot for knot; guides and the grid go
// out through the guide and grid doors and come back through them; psd-tools reads the same.
TEST_F(PsdTest, GuidesGridAndPathsComeBack) {
    static std::vector<std::pair<int32_t, bool>> added;
    static float grid[2];
    ForeignHost host = GetForeignHost();
    host.document_guides = [](canvas*, std::vector<int32_t>& v, std::vector<int32_t>& h) {
        v = {Px(10), Px(50) + 0x8000};
        h = {Px(33)};
        return true;
    };
    host.grid_spacing = [](float* h, float* v) { *h = 12.5f, *v = 20.0f; };
    host.add_guide = [](canvas*, int32_t position, bool vertical) { added.emplace_back(position, vertical); };
    host.set_grid_spacing = [](float h, float v) { grid[0] = h, grid[1] = v; };
    SetForeignHost(host);
    added.clear();

    canvas* d = Document(120, 90, "paths.psd");
    initqueue(&d->friskets);
    const std::vector<frisket_control_point> outline = {Knot(0x10000, 10, 10, 30, 5, 40, 8),
                                                        Knot(0x110000, 60, 12, 60, 40, 55, 50),
                                                        Knot(0x10000, 50, 70, 30, 75, 12, 60)};
    insqueue(d->friskets.prev, BezierPath("Outline", true, outline));
    insqueue(d->friskets.prev, BezierPath("Stroke", false, {Knot(0x10000, 5, 80, 20, 85, 40, 85), Knot(0x110000, 100, 80, 100, 80, 100, 80)}));
    frisket* ring = PolygonPath("Ring", {{Px(70), Px(10)}, {Px(115), Px(10)}, {Px(115), Px(60)}, {Px(70), Px(60)}});
    insqueue(ring->sub_paths.prev, PolygonPath("hole", {{Px(80), Px(20)}, {Px(100), Px(20)}, {Px(90), Px(40)}}));
    insqueue(d->friskets.prev, ring);
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);

    canvas* back = Open(kFileCodePhotoShop, Path("paths.psd"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(added, (std::vector<std::pair<int32_t, bool>>{{Px(10), true}, {Px(50), true}, {Px(33), false}}));
    EXPECT_EQ(grid[0], 12.0f);  // whole pixels
    EXPECT_EQ(grid[1], 20.0f);
    // Without shapes the paths become the document's selection paths; each subpath is a path of
    // its own, named after its resource, and the ring's hole is marked as inside it.
    std::vector<frisket*> got;
    for (queue* q = back->friskets.next; q && q != &back->friskets; q = q->next) got.push_back(frisket::FromQueue(q));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0]->name, "Outline");
    EXPECT_EQ(got[1]->name, "Stroke");
    EXPECT_EQ(got[2]->name, "Ring");
    EXPECT_EQ(got[3]->name, "Ring");
    EXPECT_EQ(got[0]->flags, kFrisketSelected | kFrisketBezierClosed);
    EXPECT_EQ(got[1]->flags, kFrisketSelected);
    EXPECT_EQ(got[2]->flags & kFrisketInverted, 0);
    EXPECT_EQ(got[3]->flags & kFrisketInverted, kFrisketInverted);
    auto same = [](const frisket_control_point& a, const frisket_control_point& b) {
        return a.kind == b.kind && a.anchor_x == b.anchor_x && a.anchor_y == b.anchor_y && a.handle1_x == b.handle1_x &&
               a.handle1_y == b.handle1_y && a.handle2_x == b.handle2_x && a.handle2_y == b.handle2_y;
    };
    ASSERT_EQ(got[0]->control_points.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(same(got[0]->control_points[i], outline[i])) << i;
    // An open path's last knot reads back smooth.
    ASSERT_EQ(got[1]->control_points.size(), 2u);
    EXPECT_EQ(got[1]->control_points[1].kind, 0x10000);
    // A polygon goes out as corners, its first vertex repeated at the end.
    ASSERT_EQ(got[2]->control_points.size(), 5u);
    EXPECT_TRUE(same(got[2]->control_points[1], Knot(0x110000, 115, 10, 115, 10, 115, 60)));
    EXPECT_EQ(got[0]->bounds[0], Px(10));  // x-min of the anchors and handles

    if (!HavePsdTools()) GTEST_SKIP() << "python3-psd-tools is not installed";
    EXPECT_EQ(Python(R"(
import sys
from psd_tools import PSDImage
from psd_tools.psd.vector import Path
p = PSDImage.open(sys.argv[1] + '/paths.psd')
g = p.image_resources.get_data(1032)
assert (g.horizontal, g.vertical) == (400, 640), (g.horizontal, g.vertical)
assert g.data == [(320, 0), (1616, 0), (1056, 1)], g.data
paths = []
for rid in range(2000, 2998):
    r = p.image_resources.get(rid)
    if r is None:
        continue
    paths.append((r.name, [(s.is_closed(), [(round(k.anchor[1] * 120, 2), round(k.anchor[0] * 90, 2)) for k in s])
                           for s in Path.frombytes(r.data)]))
want = [('Outline', [(True, [(10, 10), (60, 12), (50, 70)])]),
        ('Stroke', [(False, [(5, 80), (100, 80)])]),
        ('Ring', [(True, [(70, 10), (115, 10), (115, 60), (70, 60), (70, 10)]),
                  (True, [(80, 20), (100, 20), (90, 40), (80, 20)])])]
if paths != want:
    print(paths)
    sys.exit(1)
)"),
              0);
}

// Past 998 paths the rest are left out and the user is told once; the resources still add up.
TEST_F(PsdTest, AtMost998PathsAreWritten) {
    canvas* d = Document(16, 16, "many.psd");
    initqueue(&d->friskets);
    for (int i = 0; i < 999; ++i)
        insqueue(d->friskets.prev, PolygonPath("p" + std::to_string(i), {{0, 0}, {Px(4), 0}, {Px(4), Px(4)}}));
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    EXPECT_EQ(alerts, std::vector<int>{kAlertPSDPaths});
    canvas* back = Open(kFileCodePhotoShop, Path("many.psd"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(countqueue(&back->friskets), 998);
    EXPECT_EQ(frisket::FromQueue(back->friskets.prev)->name, "p997");
    EXPECT_EQ(Pixels(back), Pixels(d));
}

// The paths question: not converting skips the paths, cancelling opens nothing, and the
// remembered answer is used when the caller asks for it. A selection no path holds may stop a save.
TEST_F(PsdTest, ThePathsQuestionAndTheLostSelection) {
    canvas* d = Document(20, 20, "question.psd");
    initqueue(&d->friskets);
    insqueue(d->friskets.prev, PolygonPath("tri", {{0, 0}, {Px(9), 0}, {Px(9), Px(9)}}));
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    static short answer;
    static int asked;
    ForeignHost host = GetForeignHost();
    host.ask_convert_paths = []() -> short { return ++asked, answer; };
    host.caution_alert = [](short list, short string_index, short) -> short { return list == 222 && string_index == 209 ? 2 : 1; };
    SetForeignHost(host);
    struct Case {
        short answer;
        bool remembered;
        bool opens;
        int paths;
        int asked;
    };
    const Case cases[] = {{0, false, true, 0, 1}, {1, false, true, 1, 1}, {2, false, false, 0, 1}, {1, true, true, 1, 0}};
    for (const Case& c : cases) {
        answer = c.answer, asked = 0;
        convert_paths_reply = c.answer;
        ForeignReadFlags flags;
        flags.psd_flag = c.remembered;
        canvas* back = Open(kFileCodePhotoShop, Path("question.psd"), flags);
        EXPECT_EQ(back != nullptr, c.opens) << c.answer;
        EXPECT_EQ(asked, c.asked) << c.answer;
        if (back) EXPECT_EQ(back->friskets.next ? countqueue(&back->friskets) : 0, c.paths) << c.answer;
    }
    EXPECT_TRUE(messages.empty()) << "cancelling is silent";
    // A rectangle selection without a path: the second button stops the save, the file stays.
    const std::string before = Slurp(Path("question.psd"));
    free_frisket_queue(&d->friskets);
    d->selection_rect = Rect{2, 2, 10, 10};
    rect_selection(d) = 1;
    selection_active(d) = 1;
    EXPECT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 3);
    EXPECT_EQ(Slurp(Path("question.psd")), before);
    rect_selection(d) = 0;
    selection_active(d) = 0;
}

// A layer with a vector mask and a pixel mask: its mask block carries a second rectangle and its
// channels a third mask (id -3, the two masks combined). The file opens, the pixel mask (-2) is
// the layer's mask with its own rectangle, and the combined rows are read past; psd-tools reads
// the same pixel mask from the file.
namespace {
// An RGB file of 4 x 3 with one 3 x 2 layer at (1, 1) whose channels are, in order, -1, 0, 1,
// 2, -2 (its pixel mask, 2 x 2 at (1, 1)) and -3 (3 x 2 at (1, 1)), all raw rows.
std::string TwoMaskPsd() {
    std::string b;
    auto u16 = [&](uint32_t v) { b.push_back(char(v >> 8)), b.push_back(char(v)); };
    auto u32 = [&](uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); };
    auto rect = [&](int top, int left, int bottom, int right) { u32(top), u32(left), u32(bottom), u32(right); };
    b += "8BPS";
    u16(1), u32(0), u16(0), u16(3), u32(3), u32(4), u16(8), u16(3);
    u32(0), u32(0);
    std::string rec;
    std::swap(b, rec);
    rect(1, 1, 3, 4);
    const int ids[] = {-1, 0, 1, 2, -2, -3};
    u16(6);
    for (int id : ids) u16(uint16_t(id)), u32(id == -2 ? 2 + 4 : 2 + 6);
    b += "8BIMnorm";
    b.push_back(char(255)), b.push_back(0), b.push_back(0), b.push_back(0);
    u32(4 + 36 + 4 + 4);  // mask block, no blending ranges, a 3-character name
    u32(36);
    rect(1, 1, 3, 3), b.push_back(0), b.push_back(0);              // the pixel mask, shown outside as 0
    b.push_back(0x10), b.push_back(char(255)), rect(1, 1, 3, 4);  // the combined mask's flags, default, rectangle
    u32(0);
    b.push_back(3), b += "Two";
    for (int id : ids) {
        u16(0);
        const int n = id == -2 ? 4 : 6;
        for (int i = 0; i < n; ++i)
            b.push_back(char(id == -1 ? 255 : id == -2 ? 60 * i + 10 : id == -3 ? 7 : 40 * id + 10 * i + 5));
    }
    std::swap(b, rec);
    const uint32_t info = uint32_t(2 + rec.size() + (rec.size() & 1));
    u32(4 + info + 4), u32(info), u16(1);
    b += rec;
    if (rec.size() & 1) b.push_back(0);
    u32(0);
    u16(0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 12; ++i) b.push_back(char(20 * c + i));
    return b;
}
}  // namespace

TEST_F(PsdTest, LayerWithVectorAndPixelMasksKeepsThePixelMask) {
    const std::string bytes = TwoMaskPsd();
    canvas* d = OpenBytes(kFileCodePhotoShop, bytes);
    ASSERT_NE(d, nullptr) << (messages.empty() ? "" : messages[0]);
    ASSERT_NE(d->children.next, &d->children);
    auto* l = dynamic_cast<layer*>(static_cast<cruiser*>(d->children.next));
    ASSERT_NE(l, nullptr);
    // Colour channel c of pixel i is 40c + 10i + 5, the layer opaque.
    EXPECT_EQ(Read(l->pd.get(), 3, 2), (std::vector<uint32_t>{0x052D55u, 0x0F375Fu, 0x194169u, 0x234B73u, 0x2D557Du,
                                                              0x375F87u}));
    ASSERT_NE(l->layer_mask, nullptr);
    const Rect mb = l->layer_mask->bounds;
    EXPECT_EQ((std::vector<int>{mb.top, mb.left, mb.bottom, mb.right}), (std::vector<int>{1, 1, 3, 3}));
    unsigned char row[2];
    l->layer_mask->db->pb_get_mask_packed(1, 0, 2, row, false);
    EXPECT_EQ((std::vector<int>{row[0], row[1]}), (std::vector<int>{130, 190}));
    if (!HavePsdTools()) GTEST_SKIP() << "python3-psd-tools is not installed";
    Spit(Path("twomasks.psd"), bytes);
    EXPECT_EQ(Python("import sys\nfrom psd_tools import PSDImage\n"
                     "p = PSDImage.open(sys.argv[1] + '/twomasks.psd')\nm = p[0].mask\n"
                     "d = p[0]._record.mask_data\n"
                     "assert (d.left, d.top, d.right, d.bottom) == (1, 1, 3, 3), (d.left, d.top, d.right, d.bottom)\n"
                     "assert (d.real_left, d.real_right) == (1, 4), (d.real_left, d.real_right)\n"
                     "assert list(m.topil(real=False).getdata()) == [10, 70, 130, 190], list(m.topil(real=False).getdata())\n"),
              0);
}

// A hidden group keeps everything in it out of the composite: a file whose group record is
// hidden (made by psd-tools from ours) reads with every member hidden, flattens to what
// psd-tools composites, and to the background alone. Our own group whose flag is set while a
// member is still shown is written visible, since other programs would hide the whole group.
TEST_F(PsdTest, HiddenGroupsStayOutOfTheComposite) {
    canvas* d = Document(40, 30, "group.psd");
    auto* g = new cruiser_group();
    g->kind = kItemGroup;
    g->name = "Folder";
    insqueue(d->children.prev, g);
    Layer(d, &g->children, Rect{2, 3, 25, 35}, "Screen", 12, 65535, 5);
    auto* inner = new cruiser_group();
    inner->kind = kItemGroup;
    inner->name = "Inner";
    insqueue(g->children.prev, inner);
    Layer(d, &inner->children, Rect{0, 0, 30, 40}, "Deep", 8, 40000, 6);
    const auto background = Pixels(d);
    EXPECT_NE(Flattened(d), background);

    g->flags |= CRUISER_HIDDEN;  // the group's own flag only: its members still show
    ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
    if (HavePsdTools()) {
        EXPECT_EQ(Python("import sys\nfrom psd_tools import PSDImage\np = PSDImage.open(sys.argv[1] + '/group.psd')\n"
                         "assert p[1].is_group() and p[1].visible, [(l.name, l.visible) for l in p]\n"),
                  0);
    }
    if (!HavePsdTools()) GTEST_SKIP() << "python3-psd-tools is not installed";
    ASSERT_EQ(Python(R"(
import sys
import numpy as np
from psd_tools import PSDImage
from psd_tools.composite import composite
d = sys.argv[1]
p = PSDImage.open(d + '/group.psd')
p[1].visible = False
p.save(d + '/hidden.psd')
color, shape, alpha = composite(PSDImage.open(d + '/hidden.psd'), force=True)
open(d + '/hidden.rgb', 'wb').write(np.clip(np.rint(color * 255), 0, 255).astype(np.uint8).tobytes())
)"),
              0);
    canvas* back = Open(kFileCodePhotoShop, Path("hidden.psd"));
    ASSERT_NE(back, nullptr);
    std::vector<std::pair<std::string, bool>> shown;
    std::function<void(queue*)> walk = [&](queue* q) {
        for (queue* at = q->next; at != q; at = at->next) {
            auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(at));
            shown.emplace_back(item->name, item->hidden());
            if (item->kind == kItemGroup) walk(&static_cast<cruiser_group*>(item)->children);
        }
    };
    walk(&back->children);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{
                         {"Folder", true}, {"Screen", true}, {"Inner", true}, {"Deep", true}}));
    EXPECT_EQ(Rgb(Flattened(back)), Rgb(background));
    const std::string theirs = Slurp(Path("hidden.rgb"));
    const auto ours = Flattened(back);
    ASSERT_EQ(theirs.size(), ours.size() * 3);
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(uint8_t(theirs[3 * i + size_t(c)])) - int((ours[i] >> (16 - 8 * c)) & 0xFF)));
    EXPECT_LE(worst, 1);
}

// psd-tools' composite of each of the files named `<stem><k>.psd`, k = 0 to count - 1, as RGBA
// levels in `<stem><k>.rgba`: one Python run for them all.
namespace {
const char* const kCompositeAll = R"(
import sys
import numpy as np
from psd_tools import PSDImage
from psd_tools.composite import composite
d, stem, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for k in range(count):
    p = PSDImage.open('%s/%s%d.psd' % (d, stem, k))
    if stem == 'clear':
        assert p._record.layer_and_mask_information.layer_info.layer_count < 0
        assert not p[0].visible and p[0].name == 'Background'
    color, shape, alpha = composite(p, force=True)
    out = np.concatenate([color, alpha], 2)
    open('%s/%s%d.rgba' % (d, stem, k), 'wb').write(np.clip(np.rint(out * 255), 0, 255).astype(np.uint8).tobytes())
)";

struct BlendCase {
    const char* name;
    int16_t method;
    uint16_t opacity;
    bool common;  // psd-tools' common formula is the compositor's own here
};

// The worst level between our words and psd-tools' RGBA levels: colour (where our composite
// covers at least `min_cover`) and alpha.
std::pair<int, int> Worst(const std::vector<uint32_t>& ours, const std::string& theirs, int min_cover) {
    int colour = 0, alpha = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const int a = 255 - int(ours[i] >> 24);
        alpha = std::max(alpha, std::abs(a - int(uint8_t(theirs[4 * i + 3]))));
        if (a < min_cover) continue;
        for (int c = 0; c < 3; ++c)
            colour = std::max(colour, std::abs(int(uint8_t(theirs[4 * i + size_t(c)])) - int((ours[i] >> (16 - 8 * c)) & 0xFF)));
    }
    return {colour, alpha};
}
}  // namespace

// Each blend mode at full and half opacity over an opaque background, written by us and
// composited by psd-tools from the layers. The modes whose formulas are the common ones agree
// within a level; soft light, hue, saturation, colour and luminosity, and difference below full
// coverage, follow the layer compositor's own formulas and are measured only (the worst
// difference is printed).
TEST_F(PsdTest, BlendModesAgainstPsdTools) {
    if (!HavePsdTools()) GTEST_SKIP() << "python3-psd-tools is not installed";
    std::vector<BlendCase> cases;
    const struct {
        const char* name;
        int16_t method;
        bool common, common_at_half;
    } modes[] = {
        {"normal", 8, true, true},        {"multiply", 11, true, true},     {"screen", 12, true, true},
        {"overlay", 13, true, true},      {"soft light", 14, false, false}, {"hard light", 15, true, true},
        {"darken", 17, true, true},       {"lighten", 18, true, true},      {"difference", 19, true, false},
        {"hue", 21, false, false},        {"saturation", 22, false, false}, {"colour", 23, false, false},
        {"luminosity", 24, false, false},
    };
    for (const auto& m : modes) {
        cases.push_back({m.name, m.method, 65535, m.common});
        cases.push_back({m.name, m.method, 32896, m.common_at_half});
    }
    std::vector<std::vector<uint32_t>> ours;
    for (size_t k = 0; k < cases.size(); ++k) {
        canvas* d = Document(48, 32, "mode" + std::to_string(k) + ".psd", 0xFF000000u, 11);
        layer* l = Layer(d, &d->children, Rect{0, 0, 32, 48}, cases[k].name, cases[k].method, cases[k].opacity, 12);
        auto px = Pattern(48, 32, 12);
        for (auto& p : px) p &= 0x00FFFFFFu;  // an opaque layer: coverage is the opacity alone
        Write(l->pd.get(), 48, 32, px);
        ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
        ours.push_back(Flattened(d));
    }
    Spit(Path("all.py"), kCompositeAll);
    ASSERT_EQ(Run("/usr/bin/python3 " + Path("all.py") + " " + folder + " mode " + std::to_string(cases.size())), 0);
    for (size_t k = 0; k < cases.size(); ++k) {
        const BlendCase& c = cases[k];
        SCOPED_TRACE(std::string(c.name) + (c.opacity == 65535 ? " at 100 %" : " at 50 %"));
        const std::string theirs = Slurp(Path("mode" + std::to_string(k) + ".rgba"));
        ASSERT_EQ(theirs.size(), ours[k].size() * 4);
        const int worst = Worst(ours[k], theirs, 0).first;
        if (c.common) {
            EXPECT_LE(worst, 1);
        } else {
            std::printf("%s at %s: %d levels from the common formula\n", c.name, c.opacity == 65535 ? "100 %" : "50 %",
                        worst);
        }
    }
}

// A document whose own pixels are hidden lies over transparency: its layers go out over a hidden
// background record with the merged image's transparency as its first extra plane, and come back
// over a hidden document. Each blend mode (layers of varying transparency at full and half
// opacity) composites onto transparency as psd-tools does within a level, where psd-tools'
// common formulas are ours: normal, multiply, screen, overlay, hard light, darken, lighten and
// difference. Screen and lighten no longer come out white.
TEST_F(PsdTest, TransparentDocumentsCompositeOntoTransparency) {
    if (!HavePsdTools()) GTEST_SKIP() << "python3-psd-tools is not installed";
    // The composite onto transparency.
    auto transparent_composite = [](canvas* d) {
        std::vector<uint32_t> v(size_t(d->width) * size_t(d->height));
        composite_start();
        CompositeOptions options;
        options.alpha_aware = true;
        for (int y = 0; y < d->height; ++y)
            EXPECT_TRUE(pb_get_composited(d, y, 0, d->width, &v[size_t(y) * size_t(d->width)], options));
        return v;
    };
    const struct {
        const char* name;
        int16_t method;
        bool common;
    } modes[] = {{"normal", 8, true},      {"multiply", 11, true}, {"screen", 12, true},   {"overlay", 13, true},
                 {"hard light", 15, true}, {"darken", 17, true},   {"lighten", 18, true}, {"difference", 19, true},
                 {"soft light", 14, false}, {"hue", 21, false},    {"luminosity", 24, false}};
    std::vector<BlendCase> cases;
    for (const auto& m : modes)
        for (uint16_t opacity : {uint16_t(65535), uint16_t(32896)}) cases.push_back({m.name, m.method, opacity, m.common});
    std::vector<std::vector<uint32_t>> ours;
    for (size_t k = 0; k < cases.size(); ++k) {
        canvas* d = Document(40, 24, "clear" + std::to_string(k) + ".psd", 0xFF000000u, 3);
        d->flags |= CRUISER_HIDDEN;
        Layer(d, &d->children, Rect{0, 0, 24, 30}, "Base", 8, 65535, 21);
        Layer(d, &d->children, Rect{4, 10, 24, 40}, cases[k].name, cases[k].method, cases[k].opacity, 22);
        ASSERT_EQ(foreign_writer(kFileCodePhotoShop)(d, {}), 0);
        ours.push_back(transparent_composite(d));
        // Read back: a hidden document under the same layers, with the same composite.
        canvas* back = Open(kFileCodePhotoShop, Path("clear" + std::to_string(k) + ".psd"));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->hidden());
        EXPECT_EQ(transparent_composite(back), ours.back()) << cases[k].name;
    }
    Spit(Path("all.py"), kCompositeAll);
    ASSERT_EQ(Run("/usr/bin/python3 " + Path("all.py") + " " + folder + " clear " + std::to_string(cases.size())), 0);
    for (size_t k = 0; k < cases.size(); ++k) {
        const BlendCase& c = cases[k];
        SCOPED_TRACE(std::string(c.name) + (c.opacity == 65535 ? " at 100 %" : " at 50 %"));
        const std::string theirs = Slurp(Path("clear" + std::to_string(k) + ".rgba"));
        ASSERT_EQ(theirs.size(), ours[k].size() * 4);
        // Colours of nearly clear pixels carry little: compared where the composite covers 32 or more.
        const auto [colour, alpha] = Worst(ours[k], theirs, 32);
        EXPECT_LE(alpha, 1);
        if (c.common) {
            EXPECT_LE(colour, 1);
        } else {
            std::printf("%s at %s over transparency: %d levels from the common formula\n", c.name,
                        c.opacity == 65535 ? "100 %" : "50 %", colour);
        }
    }
}
