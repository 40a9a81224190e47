// GIF: the LZW coder on its own, files Pillow and netpbm write, hand-built files for the cases
// no writer makes, damaged and mutated files.
#include <algorithm>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "document/selection.h"
#include "formats/foreign_io.h"
#include "formats/gif_file.h"
#include "formats_fixture.h"

namespace {

// Codes packed least significant bit first, each at its own width.
std::vector<uint8_t> GifPackCodes(const std::vector<std::pair<int, int>>& codes) {
    std::vector<uint8_t> out;
    uint64_t bits = 0;
    for (auto [code, width] : codes)
        for (int i = 0; i < width; ++i, ++bits) {
            if (bits % 8 == 0) out.push_back(0);
            if (i < 31 && ((code >> i) & 1)) out.back() |= uint8_t(1 << (bits % 8));
        }
    return out;
}

// The coder's output for `symbols`, handed over in rows of `row` symbols.
std::vector<uint8_t> GifEncode(const std::vector<uint8_t>& symbols, int code_size, size_t row, bool* ok = nullptr) {
    GIFUtility coder;
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(2 * row + 300);
    bool good = true;
    const size_t rows = std::max<size_t>(1, (symbols.size() + row - 1) / row);
    for (size_t r = 0; r < rows && good; ++r) {
        const size_t from = r * row, n = std::min(row, symbols.size() - std::min(symbols.size(), from));
        int32_t length = 0;
        good = coder.LZW_compress(symbols.data() + from, n, buffer.data(), &length, code_size, r == 0, r == rows - 1);
        out.insert(out.end(), buffer.begin(), buffer.begin() + length);
    }
    if (ok) *ok = good;
    return out;
}

// Decodes a whole stream, handing the coder pieces of `piece` bytes. False on a decoder failure.
bool GifDecode(const std::vector<uint8_t>& data, int code_size, std::vector<uint8_t>& out, size_t piece = 7,
               bool* ended = nullptr) {
    GIFUtility coder;
    std::vector<uint8_t> buffer(1 << 20);
    size_t used = 0, at = 0;
    bool end = false, first = true;
    std::vector<uint8_t> held;
    while (!end) {
        const size_t n = std::min(piece, data.size() - at);
        held.insert(held.end(), data.begin() + long(at), data.begin() + long(at + n));
        at += n;
        const uint8_t* p = held.data();
        size_t left = held.size();
        uint8_t* o = buffer.data() + used;
        size_t space = buffer.size() - used;
        if (!coder.LZW_uncompress(p, left, o, space, end, code_size, first)) return false;
        first = false;
        used = buffer.size() - space;
        held.erase(held.begin(), held.end() - long(left));
        if (at == data.size() && left == 0 && !end) break;
    }
    out.assign(buffer.begin(), buffer.begin() + long(used));
    if (ended) *ended = end;
    return true;
}

// A GIF file built block by block.
struct GifBuilder {
    std::string bytes;
    explicit GifBuilder(const char* version = "89a", int width = 4, int height = 3, std::vector<uint32_t> global = {}) {
        bytes = std::string("GIF") + version;
        Add16(uint16_t(width)), Add16(uint16_t(height));
        bytes += char(global.empty() ? 0 : 0x80 | TableBits(global.size()));
        bytes += '\0', bytes += '\0';
        Table(global);
    }
    static int TableBits(size_t n) {
        int b = 0;
        while ((2u << b) < n) ++b;
        return b;
    }
    void Add16(uint16_t v) { bytes += char(v & 0xFF), bytes += char(v >> 8); }
    void Table(const std::vector<uint32_t>& colours) {
        if (colours.empty()) return;
        const size_t n = size_t(2) << TableBits(colours.size());
        for (size_t i = 0; i < n; ++i) {
            const uint32_t c = i < colours.size() ? colours[i] : 0;
            bytes += char(c >> 16), bytes += char(c >> 8), bytes += char(c);
        }
    }
    void Control(bool transparent, uint8_t index) {
        bytes += std::string("\x21\xF9\x04", 3) + char(transparent ? 1 : 0) + std::string("\0\0", 2) + char(index) + '\0';
    }
    void Extension(uint8_t label, const std::string& data) {
        bytes += char(0x21), bytes += char(label);
        bytes += char(data.size()), bytes += data, bytes += '\0';
    }
    // An image with its data in sub-blocks of at most 255 bytes.
    void Image(int width, int height, const std::vector<uint8_t>& data, int code_size, bool interlaced = false,
               std::vector<uint32_t> local = {}) {
        bytes += char(0x2C);
        Add16(0), Add16(0), Add16(uint16_t(width)), Add16(uint16_t(height));
        bytes += char((interlaced ? 0x40 : 0) | (local.empty() ? 0 : 0x80 | TableBits(local.size())));
        Table(local);
        bytes += char(code_size);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            bytes += char(n);
            bytes.append(reinterpret_cast<const char*>(data.data()) + at, n);
        }
        bytes += '\0';
    }
    std::string Done() const { return bytes + ";"; }
};

}  // namespace

class GifTest : public FormatsTest {
protected:
    void TearDown() override {
        GIFUtility::instance().options = GifOptions{};
        SetGifHost(GifHost{});
        FormatsTest::TearDown();
    }
    // A document of `colours` distinct colours in bands, opaque.
    canvas* Bands(int w, int h, const std::string& name, int colours) {
        canvas* d = Keep(make_picture(int16_t(h), int16_t(w), Path(name), 0, false, false));
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t i = uint32_t((x + y * w) * colours / (w * h));
                px[size_t(y * w + x)] = (i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (255 - i * 13 % 256);
            }
        Write(d->pd.get(), w, h, px);
        return d;
    }
    std::string Save(canvas* d) {
        EXPECT_EQ(foreign_writer(kFileCodeGIF)(d, {}), 0);
        return Slurp(foreign_document_path(d));
    }
};

// Streams of every code size, flat and varied, handed over in rows of different lengths, decode
// to what was coded, whichever way the decoder gets its input cut.
TEST_F(GifTest, CoderRoundTrips) {
    std::mt19937 rng(5);
    struct Case {
        const char* what;
        int code_size;
        size_t count, row;
        int kinds;  // distinct symbols; 1 makes one flat run
    };
    const Case cases[] = {
        {"2-bit noise", 2, 20000, 100, 4},       {"8-bit noise", 8, 60000, 300, 256},
        {"8-bit few colours", 8, 200000, 640, 3}, {"flat 8-bit", 8, 300000, 1000, 1},
        {"flat 2-bit", 2, 400000, 2000, 1},      {"5-bit noise in one row", 5, 50000, 50000, 32},
        {"one symbol", 3, 1, 1, 8},              {"rows of one symbol", 4, 300, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> symbols(c.count);
        for (auto& s : symbols) s = uint8_t(rng() % unsigned(c.kinds));
        bool ok = false;
        const auto coded = GifEncode(symbols, c.code_size, c.row, &ok);
        ASSERT_TRUE(ok);
        for (size_t piece : {size_t(1), size_t(255), coded.size()}) {
            std::vector<uint8_t> back;
            bool ended = false;
            ASSERT_TRUE(GifDecode(coded, c.code_size, back, piece, &ended));
            EXPECT_TRUE(ended);
            EXPECT_TRUE(back == symbols) << "piece " << piece;
        }
    }
}

// The stream's frame: a clear code first, the end code and zero bits last; at 8 bits the width
// grows to 10 only after code 512 is defined.
TEST_F(GifTest, CoderStreamLayout) {
    const auto two = GifEncode({1, 1, 1}, 2, 3);
    // clear 4, 1, 6 (the string 1 1), end 5 at 3 bits, then five codes' worth of zero bits of
    // which the last fraction of a byte is dropped.
    EXPECT_EQ(two, GifPackCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}, {0, 12}}));

    // 8-bit symbols that never repeat a pair: every symbol is a code of its own and defines one
    // string (258, 259, ...). Code k of the stream (after the clear) is 9 bits wide while the
    // encoder's next free code is at most 512.
    std::vector<uint8_t> symbols;
    for (int a = 0; a < 256 && symbols.size() < 400; ++a)
        for (int b = a + 1; b < 256 && symbols.size() < 400; ++b) symbols.push_back(uint8_t(a)), symbols.push_back(uint8_t(b));
    // Pairs a b then c d: the pair b c may repeat, so check with the decoder instead of by hand.
    const auto coded = GifEncode(symbols, 8, symbols.size());
    std::vector<uint8_t> back;
    ASSERT_TRUE(GifDecode(coded, 8, back));
    EXPECT_EQ(back, symbols);
    EXPECT_EQ(coded[0], 0x00);  // the clear code 256 at 9 bits: low byte 0, bit 8 in the next byte
    EXPECT_EQ(coded[1] & 1, 1);

    // 256 distinct symbols then one more: the codes of symbols 0 to 254 define 258 to 512; the
    // code after the one that defined 512 is the first at 10 bits.
    std::vector<uint8_t> run(257);
    for (int i = 0; i < 257; ++i) run[size_t(i)] = uint8_t(i < 256 ? i : 0);
    std::vector<std::pair<int, int>> expect{{256, 9}};
    for (int i = 0; i < 255; ++i) expect.push_back({i, 9});
    expect.push_back({255, 10});
    expect.push_back({0, 10});
    expect.push_back({257, 10});
    expect.push_back({0, 50});
    EXPECT_EQ(GifEncode(run, 8, run.size()), GifPackCodes(expect));
}

// The decoder's own cases: clear after clear, a code defined by itself, a code from beyond the
// table, and no more strings once code 4095 is defined.
TEST_F(GifTest, DecoderEdgeCases) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(GifDecode(GifPackCodes({{4, 3}, {4, 3}, {2, 3}, {5, 3}}), 2, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{2}));
    // 1, then 6 = "1" + its own first symbol.
    ASSERT_TRUE(GifDecode(GifPackCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}}), 2, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 1, 1}));
    // 7 is beyond the next free code 6: damaged.
    EXPECT_FALSE(GifDecode(GifPackCodes({{4, 3}, {1, 3}, {7, 3}, {5, 3}}), 2, out));
    // Right after a clear only a root, the end or a clear may come.
    EXPECT_FALSE(GifDecode(GifPackCodes({{4, 3}, {6, 3}, {5, 3}}), 2, out));
    // A stream that does not begin with a clear code starts from the roots.
    ASSERT_TRUE(GifDecode(GifPackCodes({{3, 3}, {2, 3}, {5, 3}}), 2, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 2}));

    // Fill the table with 2-bit roots (each root after the first defines one string), go on at
    // 12 bits with the table full, then use its last code.
    std::vector<std::pair<int, int>> codes{{4, 3}};
    int next = 6, width = 3, roots = 0;
    for (bool have_prev = false; next < 4096 || roots < 5000; have_prev = true) {
        codes.push_back({roots++ % 4, width});
        if (have_prev && next < 4096 && ++next >= (1 << width) && width < 12) ++width;
    }
    codes.push_back({4095, 12});
    codes.push_back({5, 12});
    ASSERT_TRUE(GifDecode(GifPackCodes(codes), 2, out));
    EXPECT_EQ(out.size(), size_t(roots + 2));
}

// Pillow writes the files (interlaced or not, with and without transparency, a local table, an
// animation); the reader's pixels equal Pillow's decode. giftopnm agrees on a file of ppmtogif.
TEST_F(GifTest, FilesOfOtherWritersMatchTheirDecode) {
    if (!HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    ASSERT_EQ(Python(R"(
import sys, random
from PIL import Image
d = sys.argv[1]
random.seed(3)
im = Image.new('P', (37, 29))
im.putpalette([random.randrange(256) for _ in range(768)])
im.putdata([random.randrange(256) if (x // 5 + y // 3) % 2 else 17 for y in range(29) for x in range(37)])
im.save(d + '/plain.gif', interlace=0)
im.save(d + '/interlaced.gif', interlace=1)
im.save(d + '/transparent.gif', transparency=17)
g = Image.new('P', (64, 40))
g.putpalette([c for i in range(4) for c in (i * 80, 255 - i * 60, (i * 37) % 256)])
g.putdata([(x * x + y) % 4 for y in range(40) for x in range(64)])
g.save(d + '/small-table.gif')
a = [Image.new('RGB', (20, 12), c) for c in ((200, 10, 10), (10, 200, 10), (10, 10, 200))]
a[0].save(d + '/anim.gif', save_all=True, append_images=a[1:], loop=0, duration=50)
)"), 0);
    for (const char* name : {"plain.gif", "interlaced.gif", "transparent.gif", "small-table.gif", "anim.gif"}) {
        SCOPED_TRACE(name);
        canvas* d = Open(kFileCodeGIF, Path(name));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Rgb(Pixels(d)), PillowRgb(Path(name)));
        EXPECT_EQ(d->resolution, 72.0f);
    }
    EXPECT_EQ(Open(kFileCodeGIF, Path("interlaced.gif"))->width, 37);
    // The transparent index keeps top byte 255 and marks the image's own mask; every other is 0.
    canvas* t = Open(kFileCodeGIF, Path("transparent.gif"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pd->GetPixel(0, 0) >> 24, 255u);  // (0, 0) has index 17
    EXPECT_EQ(t->pd->GetPixel(0, 5) >> 24, 0u);
    EXPECT_EQ(selection_bounds(t).bottom, 29);
    EXPECT_EQ(selection_bounds(t).right, 37);
    EXPECT_EQ(t->mask_present, 1);
    // Without transparency the top bytes follow the caller.
    ForeignReadFlags clear;
    clear.clear_top_byte = true;
    EXPECT_EQ(Open(kFileCodeGIF, Path("plain.gif"), clear)->pd->GetPixel(3, 3) >> 24, 0u);
    EXPECT_EQ(Open(kFileCodeGIF, Path("plain.gif"))->pd->GetPixel(3, 3) >> 24, 255u);

    if (!HaveCommand("command -v ppmtogif")) return;
    Spit(Path("ramp.ppm"), [] {
        std::string s = "P6\n50 20\n255\n";
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 50; ++x) s += char(x % 8 * 30), s += char(y % 4 * 60), s += char((x + y) % 2 ? 200 : 30);
        return s;
    }());
    ASSERT_EQ(Run("ppmtogif " + Path("ramp.ppm") + " > " + Path("ramp.gif") + " 2>/dev/null"), 0);
    ASSERT_EQ(Run("giftopnm " + Path("ramp.gif") + " > " + Path("ramp.pnm") + " 2>/dev/null"), 0);
    int w = 0, h = 0;
    const auto expected = PpmRgb(Slurp(Path("ramp.pnm")), w, h);
    canvas* r = Open(kFileCodeGIF, Path("ramp.gif"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Rgb(Pixels(r)), expected);
}

// Hand-built files: versions, tables, extensions, transparency bits, image size and row order.
TEST_F(GifTest, HandBuiltFiles) {
    const std::vector<uint32_t> colours{0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x112233, 0x445566};
    std::vector<uint8_t> ix(12);
    for (size_t i = 0; i < ix.size(); ++i) ix[i] = uint8_t(i % 8);
    auto file = [&](const char* version) {
        GifBuilder b(version, 40, 40, colours);
        b.Extension(0xFE, "a comment");
        b.Extension(0xFF, std::string("NETSCAPE2.0", 11));
        b.Image(4, 3, GifEncode(ix, 3, 12), 3);
        return b.Done();
    };
    canvas* a = OpenBytes(kFileCodeGIF, file("87a"));
    canvas* b = OpenBytes(kFileCodeGIF, file("89a"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Pixels(a), Pixels(b));
    EXPECT_EQ(a->width, 4);  // the image's size, not the screen's
    EXPECT_EQ(a->height, 3);
    EXPECT_EQ(a->pd->GetPixel(1, 1), 0xFF000000u | colours[5]);
    EXPECT_EQ(alerts, std::vector<int>{});

    // A two-colour table and a local table that replaces the global colours.
    GifBuilder two("89a", 2, 1, {0x102030, 0x405060});
    two.Image(2, 1, GifEncode({1, 0}, 2, 2), 2);
    EXPECT_EQ(Rgb(Pixels(OpenBytes(kFileCodeGIF, two.Done()))), (std::vector<uint32_t>{0x405060, 0x102030}));
    GifBuilder local("89a", 2, 1, {0x102030, 0x405060});
    local.Image(2, 1, GifEncode({1, 0}, 2, 2), 2, false, {0xAAAAAA, 0xBBBBBB});
    EXPECT_EQ(Rgb(Pixels(OpenBytes(kFileCodeGIF, local.Done()))), (std::vector<uint32_t>{0xBBBBBB, 0xAAAAAA}));

    // The transparency bit decides; index 5 stays 255, all others 0.
    for (bool bit : {false, true}) {
        GifBuilder t("89a", 4, 3, colours);
        t.Control(bit, 5);
        t.Image(4, 3, GifEncode(ix, 3, 12), 3);
        canvas* d = OpenBytes(kFileCodeGIF, t.Done());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->pd->GetPixel(1, 1) >> 24, 255u);
        EXPECT_EQ(d->pd->GetPixel(1, 2) >> 24, bit ? 0u : 255u);
        EXPECT_EQ(d->mask_present, bit ? 1 : 0);
    }

    // Interlaced rows: 5 rows fill 0, 4, 2, 1, 3; a single row fills row 0.
    std::vector<uint8_t> rows{0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    GifBuilder five("89a", 2, 5, colours);
    five.Image(2, 5, GifEncode(rows, 3, 10), 3, true);
    canvas* f = OpenBytes(kFileCodeGIF, five.Done());
    ASSERT_NE(f, nullptr);
    const uint32_t expect_rows[] = {0, 3, 2, 4, 1};
    for (int y = 0; y < 5; ++y) EXPECT_EQ(f->pd->GetPixel(short(y), 0) & 0xFFFFFFu, colours[expect_rows[y]]) << y;
    GifBuilder one("89a", 2, 1, colours);
    one.Image(2, 1, GifEncode({6, 7}, 3, 2), 3, true);
    EXPECT_EQ(Rgb(Pixels(OpenBytes(kFileCodeGIF, one.Done()))), (std::vector<uint32_t>{colours[6], colours[7]}));

    // No colour table at all reads grey levels.
    GifBuilder grey("89a", 2, 1);
    grey.Image(2, 1, GifEncode({0x20, 0xF0}, 8, 2), 8);
    EXPECT_EQ(Rgb(Pixels(OpenBytes(kFileCodeGIF, grey.Done()))), (std::vector<uint32_t>{0x202020, 0xF0F0F0}));
}

// Damaged files give one report and no document.
TEST_F(GifTest, DamagedFilesAreRefused) {
    const std::vector<uint32_t> colours{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<uint8_t> ix(600);
    for (size_t i = 0; i < ix.size(); ++i) ix[i] = uint8_t((i * 7 + i / 13) % 4);
    auto make = [&](const std::vector<uint8_t>& data, int code_size = 2, const char* version = "89a") {
        GifBuilder b(version, 30, 20, colours);
        b.Image(30, 20, data, code_size);
        return b.Done();
    };
    const auto good_data = GifEncode(ix, 2, 30);
    const std::string good = make(good_data);
    ASSERT_NE(OpenBytes(kFileCodeGIF, good), nullptr);
    auto without_end = good_data;
    without_end.resize(good_data.size() / 2);
    struct Damaged {
        const char* what;
        std::string bytes;
        int alert;  // 0: the "cut short" message
    };
    const Damaged cases[] = {
        {"a png", "\x89PNG\r\n\x1a\n" + std::string(40, '\0'), kAlertNotGIF},
        {"version 88a", make(good_data, 2, "88a"), kAlertGIFVersion},
        {"cut in the screen descriptor", good.substr(0, 9), kAlertNotGIF},
        {"cut in the global table", good.substr(0, 16), kAlertNotGIF},
        {"trailer before any image", GifBuilder("89a", 2, 2, colours).Done(), kAlertNotGIF},
        {"unknown block", GifBuilder("89a", 2, 2, colours).bytes + "\x05xyz", kAlertNotGIF},
        {"extension cut short", GifBuilder("89a", 2, 2, colours).bytes + "\x21\xFE\x09" + "ab", kAlertNotGIF},
        {"code size 0", make(good_data, 0), kAlertNotGIF},
        {"code size 9", make(good_data, 9), kAlertNotGIF},
        {"undefined code", make(GifPackCodes({{4, 3}, {1, 3}, {7, 3}, {5, 3}})), kAlertGIFDecode},
        {"end code before the last row", make(GifEncode(std::vector<uint8_t>(200, 1), 2, 200)), 0},
        {"data cut in the middle", good.substr(0, good.size() - good_data.size() / 2), 0},
        {"sub-blocks end early", make(without_end), 0},
        {"width 0", [&] {
             GifBuilder b("89a", 30, 20, colours);
             b.Image(0, 20, good_data, 2);
             return b.Done();
         }(), kAlertNoDocument},
        {"65535 square", [&] {
             GifBuilder b("89a", 30, 20, colours);
             b.Image(65535, 65535, good_data, 2);
             return b.Done();
         }(), kAlertNoDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        messages.clear();
        EXPECT_EQ(OpenBytes(kFileCodeGIF, c.bytes), nullptr);
        if (c.alert) EXPECT_EQ(alerts, std::vector<int>{c.alert});
        else EXPECT_EQ(alerts.size() + messages.size(), 1u);
    }
}

// Small files with random bytes changed and cut short: each read ends, with a document or one
// report, and (under the address sanitizer) touches nothing outside its buffers. The image
// descriptor's size stays, so no mutation asks for a large document.
TEST_F(GifTest, MutatedFilesReadSafely) {
    std::vector<uint8_t> ix(24 * 16);
    for (size_t i = 0; i < ix.size(); ++i) ix[i] = uint8_t((i * i) % 7);
    GifBuilder plain("89a", 24, 16, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x112233});
    plain.Control(true, 3);
    const size_t descriptor = plain.bytes.size();
    plain.Image(24, 16, GifEncode(ix, 3, 24), 3, true);
    GifBuilder flat("87a", 24, 16);
    flat.Extension(0xFE, "note");
    const size_t flat_descriptor = flat.bytes.size();
    flat.Image(24, 16, GifEncode(std::vector<uint8_t>(ix.size(), 200), 8, 24), 8);
    const std::pair<std::string, size_t> seeds[] = {{plain.Done(), descriptor}, {flat.Done(), flat_descriptor}};
    std::mt19937 rng(13);
    for (int i = 0; i < 3000; ++i) {
        const auto& seed = seeds[size_t(i) % std::size(seeds)];
        std::string b = seed.first;
        for (int k = 0; k < 3; ++k) {
            const size_t at = 6 + rng() % (b.size() - 6);
            if (at >= seed.second + 5 && at < seed.second + 9) continue;
            b[at] = char(rng());
        }
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        alerts.clear();
        messages.clear();
        canvas* d = OpenBytes(kFileCodeGIF, b);
        EXPECT_LE(alerts.size() + messages.size(), 1u);
        if (d) {
            EXPECT_EQ(alerts.size() + messages.size(), 0u);
        }
    }
}

// The written layout: header by options, screen descriptor, table, control extension and image
// descriptor as the options say; the minimum code size byte.
TEST_F(GifTest, WrittenLayout) {
    GifOptions& o = GIFUtility::instance().options;
    canvas* d = Bands(40, 30, "w.gif", 64);
    std::string b = Save(d);
    EXPECT_EQ(b.substr(0, 6), "GIF87a");
    EXPECT_EQ(uint8_t(b[10]), 0xFD);
    EXPECT_EQ(uint8_t(b[12]), 49);
    EXPECT_EQ(b[13 + 192], '\x2C');
    EXPECT_EQ(uint8_t(b[13 + 192 + 10]), 6);
    EXPECT_EQ(b.back(), ';');

    o.transparent = true;
    b = Save(d);
    EXPECT_EQ(b.substr(0, 6), "GIF89a");
    EXPECT_EQ(b.substr(13 + 63 * 3, 3), "\xC0\xC0\xC0");
    EXPECT_EQ(b.substr(13 + 192, 8), std::string("\x21\xF9\x04\x01\x00\x00\x3F\x00", 8));

    o.transparent = false;
    o.interlaced = true;
    b = Save(d);
    EXPECT_EQ(b.substr(0, 6), "GIF89a");
    EXPECT_EQ(uint8_t(b[13 + 192 + 9]), 0x40);

    // Colour sets: 2 colours give 2 entries and code size 2; 20 give 32 with the last 12 black;
    // 300 give 256.
    o.interlaced = false;
    o.use_color_set = true;
    static size_t set_size;
    GifHost host;
    host.color_set = [](std::vector<uint32_t>& c) {
        c.clear();
        for (size_t i = 0; i < set_size; ++i) c.push_back(0x010101u * uint32_t(i % 200 + 20));
        return true;
    };
    SetGifHost(host);
    for (auto [n, packed, entries] : {std::tuple{size_t(2), 0xF8, 2}, std::tuple{size_t(20), 0xFC, 32}, std::tuple{size_t(300), 0xFF, 256}}) {
        SCOPED_TRACE(n);
        set_size = n;
        b = Save(d);
        EXPECT_EQ(uint8_t(b[10]), packed);
        EXPECT_EQ(uint8_t(b[13 + 3 * entries + 10]), std::max(2, packed - 0xF8 + 1));
        if (n == 20) {
            EXPECT_EQ(b.substr(13 + 19 * 3, 3), "\x27\x27\x27");
            EXPECT_EQ(b.substr(13 + 20 * 3, 12 * 3), std::string(36, '\0'));
        }
    }

    // An empty document: alert 43 and no file.
    canvas* empty = Document(5, 5, "empty.gif");
    empty->height = 0;
    alerts.clear();
    EXPECT_EQ(foreign_writer(kFileCodeGIF)(empty, {}), 1);
    EXPECT_EQ(alerts, std::vector<int>{kAlertEmptyDocument});
    EXPECT_FALSE(HaveCommand("test -e " + Path("empty.gif")));
    empty->height = 5;
}

// Written files read back through our reader and Pillow alike; a document of few colours comes
// back close to its colours; transparent pixels go to the last entry and read back marked.
TEST_F(GifTest, WrittenFilesReadBack) {
    GifOptions& o = GIFUtility::instance().options;
    o.color_bits = 8;
    canvas* d = Bands(300, 70, "few.gif", 40);
    Save(d);
    canvas* back = Open(kFileCodeGIF, Path("few.gif"));
    ASSERT_NE(back, nullptr);
    const auto want = Rgb(Pixels(d)), got = Rgb(Pixels(back));
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        for (int sh : {0, 8, 16}) worst = std::max(worst, std::abs(int(got[i] >> sh & 0xFF) - int(want[i] >> sh & 0xFF)));
    EXPECT_EQ(worst, 0) << "a document of no more colours than the table is written exactly";
    if (HavePillow()) {
        EXPECT_EQ(PillowRgb(Path("few.gif")), got);
    }
    // 57 colours in a table of 64 (the default 6 bits), and 63 of them beside the transparent
    // entry: exact too. 65 colours in 64 entries go through the median cut.
    struct Exact {
        int colours;
        bool transparent, exact;
    };
    for (const Exact& c : {Exact{57, false, true}, Exact{63, true, true}, Exact{65, false, false}}) {
        SCOPED_TRACE(c.colours);
        o = GifOptions{};
        o.transparent = c.transparent;
        canvas* many = Bands(c.colours * 3, 9, "many.gif", c.colours);
        Save(many);
        canvas* mb = Open(kFileCodeGIF, Path("many.gif"));
        ASSERT_NE(mb, nullptr);
        EXPECT_EQ(Rgb(Pixels(mb)) == Rgb(Pixels(many)), c.exact);
        if (HavePillow()) {
            EXPECT_EQ(PillowRgb(Path("many.gif")), Rgb(Pixels(mb)));
        }
    }
    o = GifOptions{};
    o.color_bits = 8;

    // Noise in 4 bits, dithered, plain and interlaced: both files hold the same pixels.
    canvas* noise = Document(97, 61, "noise.gif");
    o.color_bits = 4;
    o.dither = true;
    Save(noise);
    const auto plain = Rgb(Pixels(Open(kFileCodeGIF, Path("noise.gif"))));
    o.interlaced = true;
    Save(noise);
    const auto interlaced = Rgb(Pixels(Open(kFileCodeGIF, Path("noise.gif"))));
    EXPECT_EQ(plain, interlaced);
    if (HavePillow()) {
        EXPECT_EQ(PillowRgb(Path("noise.gif")), interlaced);
    }
    if (HaveCommand("command -v giftopnm")) {
        ASSERT_EQ(Run("giftopnm " + Path("noise.gif") + " > " + Path("noise.pnm") + " 2>/dev/null"), 0);
        int w = 0, h = 0;
        EXPECT_EQ(PpmRgb(Slurp(Path("noise.pnm")), w, h), interlaced);
    }

    // Pixels whose top byte is at least 64 are transparent.
    o = GifOptions{};
    o.transparent = true;
    canvas* t = Bands(20, 10, "t.gif", 4);
    for (auto [x, top] : {std::pair{3, 0xFF000000u}, std::pair{4, 0x3F000000u}}) {
        unsigned px = t->pd->GetPixel(2, short(x)) | top;
        t->pd->pb_put(2, short(x), 1, &px);
    }
    Save(t);
    canvas* tb = Open(kFileCodeGIF, Path("t.gif"));
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->pd->GetPixel(2, 3), 0xFFC0C0C0u);
    EXPECT_EQ(tb->pd->GetPixel(2, 4) >> 24, 0u);
    EXPECT_EQ(tb->mask_present, 1);
}

// A table shared by several pictures: every picture added feeds one histogram; a document
// written meanwhile takes its table from it and leaves it for the next.
TEST_F(GifTest, SharedColourTable) {
    GIFUtility& g = GIFUtility::instance();
    g.set_GIF_options(1, false, false, false, true, true);
    canvas* red = Keep(make_picture(8, 8, Path("red.gif"), 0xFFFF0000u, false, false));
    canvas* blue = Keep(make_picture(8, 8, Path("blue.gif"), 0xFF0000FFu, false, false));
    g.start_create_gif_color_table();
    EXPECT_EQ(g.add_one_part_to_popularity(red), 0);
    EXPECT_EQ(g.add_one_part_to_popularity(blue), 0);
    const std::string a = Save(red);
    const std::string b = Save(blue);
    g.end_create_gif_color_table();
    EXPECT_FALSE(g.options.building_shared_table);
    // Both files carry the same two colours, red's cell centre and blue's.
    EXPECT_EQ(a.substr(13, 6), b.substr(13, 6));
    const std::string table = a.substr(13, 6);
    EXPECT_NE(table.find("\xFC\x04\x04"), std::string::npos);
    EXPECT_NE(table.find("\x04\x04\xFC"), std::string::npos);
}
