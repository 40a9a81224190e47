// TIFF: the strip decoders on hand-made codes, files Pillow (over libtiff) writes in every kind
// and coding, hand-built directories for the cases no writer makes, hostile files, and the writer.
#include <string>
#include <vector>

#include <algorithm>
#include <random>

#include "document/channels.h"
#include "document/masks.h"
#include "formats/foreign_io.h"
#include "formats/tiff_codec.h"
#include "formats/tiff_file.h"
#include "formats_fixture.h"

namespace {

// Codes packed most significant bit first, each at its own width.
std::vector<uint8_t> TiffPackCodes(const std::vector<std::pair<int, int>>& codes) {
    std::vector<uint8_t> out;
    uint64_t bits = 0;
    for (auto [code, width] : codes)
        for (int i = width - 1; i >= 0; --i, ++bits) {
            if (bits % 8 == 0) out.push_back(0);
            if ((code >> i) & 1) out.back() |= uint8_t(0x80 >> (bits % 8));
        }
    return out;
}

// A valid LZW strip that holds every byte as a literal code, with a Clear code before the
// table would grow past 9-bit codes.
std::vector<uint8_t> TiffLiteralLzw(const std::vector<uint8_t>& bytes) {
    std::vector<std::pair<int, int>> codes{{256, 9}};
    int defined = 0;
    for (uint8_t b : bytes) {
        if (defined == 250) codes.push_back({256, 9}), defined = 0;
        codes.push_back({b, 9});
        ++defined;
    }
    codes.push_back({257, 9});
    return TiffPackCodes(codes);
}

struct TiffField {
    uint16_t tag, type;
    std::vector<uint32_t> values;  // RATIONAL: numerator, denominator pairs
};

// A TIFF file built field by field in either byte order; blobs (pixel data) first, then the
// directories, each linked from the one before.
class TiffFixture {
public:
    explicit TiffFixture(bool big) : big_(big) {
        bytes_ = big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
        bytes_.append(4, '\0');
        link_ = 4;
    }
    uint32_t Blob(const std::string& data) {
        const auto at = uint32_t(bytes_.size());
        bytes_ += data;
        if (bytes_.size() % 2) bytes_ += '\0';
        return at;
    }
    uint32_t Ifd(std::vector<TiffField> fields) {
        std::vector<std::string> values;
        for (const auto& f : fields) {
            std::string v;
            const int size = f.type == 3 ? 2 : f.type == 1 || f.type == 7 ? 1 : 4;
            for (uint32_t x : f.values) v += Num(x, size);
            values.push_back(v);
        }
        std::vector<std::string> fieldValue;
        for (auto& v : values) fieldValue.push_back(v.size() <= 4 ? v + std::string(4 - v.size(), '\0') : Num(Blob(v), 4));
        const auto at = uint32_t(bytes_.size());
        Patch(link_, at);
        bytes_ += Num(uint32_t(fields.size()), 2);
        for (size_t i = 0; i < fields.size(); ++i) {
            const auto& f = fields[i];
            const uint32_t count = f.type == 5 ? uint32_t(f.values.size() / 2) : uint32_t(f.values.size());
            bytes_ += Num(f.tag, 2) + Num(f.type, 2) + Num(count, 4) + fieldValue[i];
        }
        link_ = uint32_t(bytes_.size());
        bytes_ += Num(0, 4);
        return at;
    }
    void Patch(uint32_t at, uint32_t v) { bytes_.replace(at, 4, Num(v, 4)); }
    std::string bytes_;

private:
    std::string Num(uint32_t v, int size) const {
        std::string s;
        for (int i = 0; i < size; ++i) s += char(big_ ? v >> (8 * (size - 1 - i)) : v >> (8 * i));
        return s;
    }
    bool big_;
    uint32_t link_;
};

// The fields of a one-strip image; `extra` are added (and replace fields of the same tag).
std::vector<TiffField> TiffFields(uint32_t w, uint32_t h, uint32_t bits, uint32_t spp, uint32_t pi, uint32_t strip,
                                  uint32_t bytes, std::vector<TiffField> extra = {}) {
    std::vector<TiffField> f = {{256, 4, {w}},   {257, 4, {h}},     {258, 3, std::vector<uint32_t>(spp, bits)},
                                {259, 3, {1}},   {262, 3, {pi}},    {273, 4, {strip}},
                                {277, 3, {spp}}, {278, 4, {h}},     {279, 4, {bytes}}};
    for (auto& e : extra) {
        bool replaced = false;
        for (auto& g : f)
            if (g.tag == e.tag) g = e, replaced = true;
        if (!replaced) f.push_back(e);
    }
    std::sort(f.begin(), f.end(), [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
    return f;
}

// A one-directory file of pixel bytes.
std::string TiffFile(bool big, uint32_t w, uint32_t h, uint32_t bits, uint32_t spp, uint32_t pi, const std::string& data,
                     std::vector<TiffField> extra = {}) {
    TiffFixture t(big);
    const uint32_t at = t.Blob(data);
    t.Ifd(TiffFields(w, h, bits, spp, pi, at, uint32_t(data.size()), std::move(extra)));
    return t.bytes_;
}

std::string TiffBytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

class TiffTest : public FormatsTest {
protected:
    // RGB bytes a script wrote, as 0x00RRGGBB words.
    static std::vector<uint32_t> Decoded(const std::string& path) {
        const std::string b = Slurp(path);
        std::vector<uint32_t> v(b.size() / 3);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint32_t(uint8_t(b[3 * i])) << 16 | uint32_t(uint8_t(b[3 * i + 1])) << 8 | uint8_t(b[3 * i + 2]);
        return v;
    }
    std::vector<uint32_t> Row0(canvas* d) {
        auto v = Pixels(d);
        v.resize(size_t(d->width));
        return v;
    }
    static std::vector<uint8_t> Channel(canvas* d) {
        std::vector<uint8_t> all;
        auto* m = static_cast<user_mask*>(d->channels.next);
        std::vector<unsigned char> row(size_t(d->width));
        for (int y = 0; y < d->height; ++y) {
            m->db->pb_get_mask_packed(short(y), 0, short(d->width), row.data(), false);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }
};

TEST(TiffCodec, LzwCodes) {
    using C = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        C codes;
        bool ok;
        std::string out;
    } cases[] = {
        {"defined code", {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}, true, "ABAB"},
        {"the next code to define", {{256, 9}, {65, 9}, {258, 9}, {257, 9}}, true, "AAA"},
        {"a code past the next", {{256, 9}, {65, 9}, {66, 9}, {67, 9}, {300, 9}, {257, 9}}, false, ""},
        {"no end code", {{256, 9}, {65, 9}, {66, 9}}, false, ""},
        {"258 right after Clear", {{256, 9}, {258, 9}, {257, 9}}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto in = TiffPackCodes(c.codes);
        std::vector<uint8_t> out(3000);
        size_t n = 0;
        EXPECT_EQ(tiff_codec::LZW_uncompress(in.data(), in.size(), out.data(), out.size(), &n), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + long(n)), c.out);
        }
    }
    // After code 510 is defined the codes are 10 bits wide: 254 literals define 258 to 510.
    C grow{{256, 9}};
    for (int i = 0; i < 254; ++i) grow.push_back({i, 9});
    auto wide = grow, narrow = grow;
    wide.push_back({257, 10});
    narrow.push_back({257, 9});
    std::vector<uint8_t> out(3000);
    auto in = TiffPackCodes(wide);
    size_t n = 0;
    EXPECT_TRUE(tiff_codec::LZW_uncompress(in.data(), in.size(), out.data(), out.size(), &n));
    EXPECT_EQ(n, 254u);
    in = TiffPackCodes(narrow);
    EXPECT_FALSE(tiff_codec::LZW_uncompress(in.data(), in.size(), out.data(), out.size()));
    // Output room: the expected bytes plus 2,000 hold a strip that ends; 1,000 bytes past them fail.
    std::vector<uint8_t> bytes(500, 7);
    in = TiffLiteralLzw(bytes);
    out.assign(500 + 2000, 0);
    EXPECT_TRUE(tiff_codec::LZW_uncompress(in.data(), in.size(), out.data(), out.size()));
    bytes.assign(1600, 7);
    in = TiffLiteralLzw(bytes);
    out.assign(500 + 2000, 0);
    EXPECT_FALSE(tiff_codec::LZW_uncompress(in.data(), in.size(), out.data(), out.size()));
}

TEST(TiffCodec, FaxThunderScanAndPackBitsRows) {
    // White 2 (0111), black 3 (10), white 3 (1000), then the next row at the next byte: black 8.
    auto in = TiffPackCodes({{0b0111, 4}, {0b10, 2}, {0b1000, 4}, {0, 6}, {0b00110101, 8}, {0b000101, 6}});
    tiff_codec::StripStream s(in.data(), in.size());
    uint8_t row[2] = {};
    tiff_codec::next_CCITT_scan(s, row, 1, 8);
    EXPECT_EQ(row[0], 0x38);
    tiff_codec::next_CCITT_scan(s, row, 1, 8);
    EXPECT_EQ(row[0], 0xFF);
    // Runs summing past the width are clipped: white 7 (1111), black 5 (0011) in a row of 10.
    in = TiffPackCodes({{0b1111, 4}, {0b0011, 4}});
    s = tiff_codec::StripStream(in.data(), in.size());
    tiff_codec::next_CCITT_scan(s, row, 2, 10);
    EXPECT_EQ(row[0], 0x01);
    EXPECT_EQ(row[1], 0xC0);
    // Data that end inside a row: the row is completed with white and decoding ends.
    s = tiff_codec::StripStream(in.data(), 1);
    tiff_codec::next_CCITT_scan(s, row, 2, 16);
    EXPECT_TRUE(s.ended());

    // ThunderScan: a raw 5 then a run of 2; the next row starts from 0 (0x46: deltas 0, +1, none).
    const uint8_t t[] = {0xC5, 0x02, 0xCF, 0x46};
    s = tiff_codec::StripStream(t, sizeof t);
    uint8_t px[2] = {};
    ASSERT_TRUE(tiff_codec::next_tscan_scan(s, px, 3));
    EXPECT_EQ(px[0], 0x55);
    EXPECT_EQ(px[1], 0x50);
    ASSERT_TRUE(tiff_codec::next_tscan_scan(s, px, 3));
    EXPECT_EQ(px[0], 0xFF);
    EXPECT_EQ(px[1], 0x00);
    EXPECT_FALSE(tiff_codec::next_tscan_scan(s, px, 3));

    // PackBits: a literal run and a repeat; a row that needs more bytes than the strip holds fails.
    const uint8_t p[] = {0x01, 9, 8, 0xFE, 4, 0x80, 0x00};
    s = tiff_codec::StripStream(p, sizeof p);
    uint8_t pb[5] = {};
    ASSERT_TRUE(tiff_codec::next_packbits_scan(s, pb, 5));
    EXPECT_EQ(std::vector<uint8_t>(pb, pb + 5), (std::vector<uint8_t>{9, 8, 4, 4, 4}));
    EXPECT_FALSE(tiff_codec::next_packbits_scan(s, pb, 2));
}

// Files libtiff writes through Pillow, in each kind and coding and in both byte orders; our pixels
// equal Pillow's own decode, and extra samples become a channel.
TEST_F(TiffTest, FilesWrittenByPillowOpenWithItsPixels) {
    if (!HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    const char* script = R"(
import sys, random
from PIL import Image, TiffImagePlugin as T
d = sys.argv[1]
random.seed(3)
w, h = 301, 67
rgb = Image.new('RGB', (w, h))
rgb.putdata([((x * 5) % 256, (x // w * 9) % 256, random.randrange(256) if x % 7 else 0) for x in range(w * h)])
a = rgb.convert('L').point(lambda v: 255 - v)
rgba = rgb.copy(); rgba.putalpha(a)
la = rgb.convert('L'); la = Image.merge('LA', (la, a))
imgs = {'rgb': rgb, 'rgba': rgba, 'l': rgb.convert('L'), 'p': rgb.quantize(200), 'bw': rgb.convert('1'), 'la': la}
for name, im in imgs.items():
    for comp in ('raw', 'tiff_lzw', 'packbits'):
        im.save('%s/%s_%s.tif' % (d, name, comp), compression=comp)
imgs['bw'].save(d + '/bw_tiff_ccitt.tif', compression='tiff_ccitt')
if hasattr(T, 'STRIP_SIZE'):
    T.STRIP_SIZE = 4000
rgb.save(d + '/rgb_strips.tif', compression='tiff_lzw')
rgb.save(d + '/rgb_strips_raw.tif')
for k, v in list(T.SAVE_INFO.items()):
    if v[1] == T.II and k in ('RGB', 'L', 'P', '1'):
        T.SAVE_INFO[k] = (v[0], T.MM) + v[2:]
for name in ('rgb', 'l', 'p', 'bw'):
    imgs[name].save('%s/%s_mm.tif' % (d, name))
import glob
for f in glob.glob(d + '/*.tif'):
    open(f + '.rgb', 'wb').write(Image.open(f).convert('RGB').tobytes())
)";
    ASSERT_EQ(Python(script), 0);
    std::vector<std::string> files = {"bw_tiff_ccitt.tif", "rgb_strips.tif", "rgb_strips_raw.tif", "rgb_mm.tif", "l_mm.tif", "p_mm.tif", "bw_mm.tif"};
    for (const char* name : {"rgb", "rgba", "l", "p", "bw", "la"})
        for (const char* comp : {"raw", "tiff_lzw", "packbits"}) files.push_back(std::string(name) + "_" + comp + ".tif");
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        if (f.find("_mm") != std::string::npos) {
            EXPECT_EQ(Slurp(Path(f)).substr(0, 2), "MM");
        }
        canvas* d = Open(kFileCodeTIFF, Path(f));
        ASSERT_NE(d, nullptr) << "alerts " << (alerts.empty() ? 0 : alerts.back());
        EXPECT_EQ(Rgb(Pixels(d)), Decoded(Path(f + ".rgb")));
        const bool masked = f.rfind("rgba", 0) == 0 || f.rfind("la", 0) == 0 || f[0] == 'p';
        EXPECT_EQ(d->channels.prev && !emptyqueue(&d->channels), masked);
        EXPECT_EQ(Pixels(d)[0] >> 24, masked ? 0u : 0xFFu);
    }
    // The alpha sample is the channel's value: 255 less the grey of the same pixel.
    canvas* d = Open(kFileCodeTIFF, Path("rgba_tiff_lzw.tif"));
    canvas* grey = Open(kFileCodeTIFF, Path("l_raw.tif"));
    ASSERT_TRUE(d && grey);
    const auto alpha = Channel(d);
    const auto g = Pixels(grey);
    for (size_t i = 0; i < g.size(); i += 97) EXPECT_EQ(alpha[i], 255 - (g[i] & 0xFF)) << i;
    EXPECT_EQ(d->selection_rect.bottom, 67);
    EXPECT_EQ(d->selection_rect.right, 301);
    EXPECT_TRUE(alerts.empty());
}

// The kinds no common writer makes, from hand-built directories in both byte orders.
TEST_F(TiffTest, HandBuiltKinds) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        // 1 bit: white is zero shows set bits black; black is zero shows them white.
        std::string bits("\xA0", 1);
        EXPECT_EQ(Rgb(Row0(OpenBytes(kFileCodeTIFF, TiffFile(big, 3, 1, 1, 1, 0, bits)))),
                  (std::vector<uint32_t>{0, 0xFFFFFF, 0}));
        EXPECT_EQ(Rgb(Row0(OpenBytes(kFileCodeTIFF, TiffFile(big, 3, 1, 1, 1, 1, bits)))),
                  (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF}));
        // 4-bit grey maps 15 to 240; 6-bit maps 63 to 252 (four pixels in three bytes).
        EXPECT_EQ(Rgb(Row0(OpenBytes(kFileCodeTIFF, TiffFile(big, 3, 1, 4, 1, 1, std::string("\xF0\x80", 2))))),
                  (std::vector<uint32_t>{0xF0F0F0, 0, 0x808080}));
        EXPECT_EQ(Rgb(Row0(OpenBytes(kFileCodeTIFF, TiffFile(big, 4, 1, 6, 1, 1, std::string("\xFC\x00\x41", 3))))),
                  (std::vector<uint32_t>{0xFCFCFC, 0, 0x040404, 0x040404}));
        // CMYK without a profile: full black is black, full cyan is cyan; a fifth sample is a channel.
        canvas* cmyk = OpenBytes(kFileCodeTIFF, TiffFile(big, 2, 1, 8, 5, 5, std::string("\0\0\0\xFF\x10\xFF\0\0\0\x20", 10)));
        ASSERT_NE(cmyk, nullptr);
        EXPECT_EQ(Rgb(Row0(cmyk)), (std::vector<uint32_t>{0, 0x00FFFF}));
        EXPECT_EQ(Channel(cmyk), (std::vector<uint8_t>{0x10, 0x20}));
        // Planar RGB: one strip per plane.
        TiffFixture t(big);
        const uint32_t r = t.Blob("\x01\x02"), g = t.Blob("\x03\x04"), b = t.Blob("\x05\x06");
        t.Ifd(TiffFields(2, 1, 8, 3, 2, 0, 2, {{273, 4, {r, g, b}}, {279, 4, {2, 2, 2}}, {284, 3, {2}}}));
        EXPECT_EQ(Rgb(Row0(OpenBytes(kFileCodeTIFF, t.bytes_))), (std::vector<uint32_t>{0x010305, 0x020406}));
        // LZW with the horizontal predictor: each byte adds the same sample of the pixel before.
        const std::string diff = TiffBytes(TiffLiteralLzw({10, 20, 30, 1, 2, 3, 1, 1, 1}));
        canvas* p = OpenBytes(kFileCodeTIFF, TiffFile(big, 3, 1, 8, 3, 2, diff, {{259, 3, {5}}, {317, 3, {2}}}));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Rgb(Row0(p)), (std::vector<uint32_t>{0x0A141E, 0x0B1621, 0x0C1722}));
        // A thumbnail first: the second directory is the image.
        TiffFixture two(big);
        const uint32_t thumb = two.Blob("\x00"), full = two.Blob("\x40\x80");
        two.Ifd(TiffFields(1, 1, 8, 1, 1, thumb, 1, {{254, 4, {1}}}));
        two.Ifd(TiffFields(2, 1, 8, 1, 1, full, 2));
        canvas* second = OpenBytes(kFileCodeTIFF, two.bytes_);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->width, 2);
        std::istringstream size_in(two.bytes_);
        int16_t rows = 0, columns = 0;
        read_TIFF_size(size_in, rows, columns);
        EXPECT_EQ(columns, 2);
        EXPECT_EQ(rows, 1);
    }
    // Resolution: 300/1 per centimetre is 762 per inch; 72/0 gives 72.
    canvas* cm = OpenBytes(kFileCodeTIFF, TiffFile(false, 1, 1, 8, 1, 1, "\x10", {{282, 5, {300, 1}}, {296, 3, {3}}}));
    ASSERT_NE(cm, nullptr);
    EXPECT_NEAR(cm->resolution, 762.0f, 0.01f);
    EXPECT_EQ(cm->resolution_units, 2);
    EXPECT_NEAR(OpenBytes(kFileCodeTIFF, TiffFile(false, 1, 1, 8, 1, 1, "\x10", {{282, 5, {72, 0}}}))->resolution, 72.0f, 0.01f);
    // A palette image's channel holds 0, or 255 when top bytes are cleared.
    std::vector<uint32_t> map(3 * 16, 0);
    map[1] = 0xFF00, map[16 + 1] = 0x8000, map[32 + 1] = 0x1000;
    const std::string pal = TiffFile(false, 2, 1, 4, 1, 3, "\x10", {{320, 3, map}});
    canvas* p = OpenBytes(kFileCodeTIFF, pal);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Rgb(Row0(p)), (std::vector<uint32_t>{0xFF8010, 0}));
    EXPECT_EQ(Channel(p), (std::vector<uint8_t>{0, 0}));
    ForeignReadFlags clear;
    clear.clear_top_byte = true;
    EXPECT_EQ(Channel(OpenBytes(kFileCodeTIFF, pal, clear)), (std::vector<uint8_t>{255, 255}));
    EXPECT_TRUE(alerts.empty());
    // RGB with five samples: a caution, then the file reads with the fourth sample as the channel.
    ForeignHost host = GetForeignHost();
    host.caution_alert = [](short list, short index, short) -> short {
        alerts.push_back(list * 1000 + index);
        return 1;
    };
    SetForeignHost(host);
    canvas* five = OpenBytes(kFileCodeTIFF, TiffFile(false, 1, 1, 8, 5, 2, std::string("\x01\x02\x03\x44\x55", 5)));
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(alerts, std::vector<int>{222 * 1000 + 584});
    EXPECT_EQ(Rgb(Row0(five)), std::vector<uint32_t>{0x010203});
    EXPECT_EQ(Channel(five), std::vector<uint8_t>{0x44});
}

// Damaged and unsupported files: one clear report each, and no document.
TEST_F(TiffTest, HostileAndUnsupportedFiles) {
    const std::string grey = TiffFile(false, 4, 2, 8, 1, 1, std::string(8, '\x40'));
    std::string loop = grey;
    {
        TiffFixture t(false);
        const uint32_t at = t.Blob("\x01");
        const uint32_t ifd = t.Ifd(TiffFields(1, 1, 8, 1, 1, at, 1, {{254, 4, {1}}}));
        t.Patch(uint32_t(t.bytes_.size()) - 4, ifd);  // the directory names itself as the next
        loop = t.bytes_;
    }
    std::string past_end = grey;
    past_end.replace(4, 4, std::string("\xF0\xFF\x00\x00", 4));
    const std::string lzw = TiffBytes(TiffLiteralLzw(std::vector<uint8_t>(8, 3)));
    // Two strips of one row each, so that the second has a byte count of its own.
    const std::string lzw4 = TiffBytes(TiffLiteralLzw(std::vector<uint8_t>(4, 3)));
    const auto two_strips = [](const std::string& a, const std::string& b, uint32_t scheme) {
        return TiffFile(false, 4, 2, 8, 1, 1, a + b,
                        {{259, 3, {scheme}}, {273, 4, {8, 8 + uint32_t(a.size())}}, {278, 4, {1}},
                         {279, 4, {uint32_t(a.size()), uint32_t(b.size())}}});
    };
    struct Case {
        const char* what;
        std::string bytes;
        int alert;            // 0: the message below
        const char* message;
    } cases[] = {
        {"not a TIFF", "GIF89a and more bytes", kAlertTiffNotTiff, nullptr},
        {"wrong version", std::string("II\x2b\0\x08\0\0\0", 8), kAlertTiffNotTiff, nullptr},
        {"only a reduced image", TiffFile(false, 1, 1, 8, 1, 1, "\x01", {{254, 4, {1}}}), kAlertTiffNoImage, nullptr},
        {"a directory chain that loops", loop, kAlertTiffNoImage, nullptr},
        {"first directory past the end", past_end, 0, "File is cut short"},
        {"strip past the end", TiffFile(false, 4, 2, 8, 1, 1, std::string(8, 1), {{273, 4, {100000}}}), 0, "File is cut short"},
        {"uncompressed strip cut short",
         TiffFile(false, 4, 2, 8, 1, 1, std::string(8, 1), {{273, 4, {uint32_t(grey.size() - 4)}}}), 0,
         "File is cut short"},
        {"LZW strip cut short", two_strips(lzw4, lzw4.substr(0, lzw4.size() - 2), 5), kAlertTiffDecoding, nullptr},
        {"PackBits strip cut short", two_strips("\x03\x01\x01\x01\x01", "\x03", 32773), kAlertTiffDecoding, nullptr},
        {"too wide", TiffFile(false, 20000, 1, 8, 1, 1, "\x01", {}), kAlertNoDocument, nullptr},
        {"no width", TiffFile(false, 0, 1, 8, 1, 1, "\x01", {}), kAlertNoDocument, nullptr},
        {"predictor 3", TiffFile(false, 1, 1, 8, 1, 1, lzw, {{259, 3, {5}}, {317, 3, {3}}}), kAlertTiffCompression, nullptr},
        {"unknown compression", TiffFile(false, 1, 1, 8, 1, 1, "\x01", {{259, 3, {7}}}), kAlertTiffCompression, nullptr},
        {"compression 32865", TiffFile(false, 1, 1, 8, 1, 1, "\x01", {{259, 3, {32865}}}), kAlertTiffJpegCompression, nullptr},
        {"photometric 4", TiffFile(false, 1, 1, 8, 1, 4, "\x01"), kAlertTiffPhotometric, nullptr},
        {"16-bit grey", TiffFile(false, 1, 1, 16, 1, 1, "\x01\x02"), kAlertTiffBits, nullptr},
        {"planar grey", TiffFile(false, 1, 1, 8, 1, 1, "\x01", {{284, 3, {2}}}), kAlertTiffPlanar, nullptr},
        {"huge samples per pixel", TiffFile(false, 1, 1, 8, 1, 1, "\x01", {{277, 3, {60000}}}), kAlertTiffBits, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        messages.clear();
        EXPECT_EQ(OpenBytes(kFileCodeTIFF, c.bytes), nullptr);
        if (c.alert) EXPECT_EQ(alerts, std::vector<int>{c.alert});
        else EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }
}

// Small files of each coding with random bytes changed and cut short: each read ends, with a
// document or a report, and (under the address sanitizer) touches nothing outside its buffers.
// The header and the size fields stay as they are, so no mutation asks for a large document.
TEST_F(TiffTest, MutatedFilesReadSafely) {
    const std::string lzw = TiffBytes(TiffLiteralLzw(std::vector<uint8_t>(24, 9)));
    const std::string seeds[] = {
        TiffFile(false, 6, 4, 8, 1, 1, std::string(24, 3)),
        TiffFile(false, 6, 4, 8, 1, 1, lzw, {{259, 3, {5}}, {317, 3, {2}}}),
        TiffFile(true, 6, 4, 8, 1, 1, "\xFD\x03\xFD\x04\xFD\x05\xFD\x06", {{259, 3, {32773}}}),
        TiffFile(false, 6, 4, 1, 1, 0, "\x35\x35\x35\x35\x35\x35", {{259, 3, {2}}}),
        TiffFile(false, 6, 4, 4, 1, 1, "\xC5\x05\x46\x8A\xC1\x05\x46\x8A", {{259, 3, {32809}}}),
        TiffFile(false, 2, 2, 8, 1, 3, "\x01\x02\x03\x04", {{320, 3, std::vector<uint32_t>(768, 0x8080)}}),
    };
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; ++i) {
        std::string b = seeds[size_t(i) % std::size(seeds)];
        const auto* head = reinterpret_cast<const uint8_t*>(b.data());
        const size_t at_ifd = b[0] == 'M' ? get_be32(head + 4) : get_le32(head + 4);
        for (int k = 0; k < 3; ++k) {
            const size_t at = 8 + rng() % (b.size() - 8);
            if (at >= at_ifd && at < at_ifd + 2 + 2 * 12) continue;  // the entry count, width and length
            b[at] = char(rng());
        }
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        OpenBytes(kFileCodeTIFF, b);
    }
}

// The writer: the layout of a small file, strips and counts of a wide one, alpha from the first
// channel and the profile; every file reads back, and Pillow reads it too.
TEST_F(TiffTest, WrittenFilesReadBack) {
    canvas* d = Document(100, 10, "a.tif");
    d->resolution = 300.5f;
    ASSERT_EQ(foreign_writer(kFileCodeTIFF)(d, {}), 0);
    const std::string b = Slurp(Path("a.tif"));
    auto u16 = [&](size_t at) { return get_le16(reinterpret_cast<const uint8_t*>(b.data()) + at); };
    auto u32 = [&](size_t at) { return get_le32(reinterpret_cast<const uint8_t*>(b.data()) + at); };
    ASSERT_EQ(b.size(), 210u + 3000u);
    EXPECT_EQ(u16(8), 14);
    EXPECT_EQ(u16(10 + 6 * 12), 273);
    EXPECT_EQ(u32(10 + 6 * 12 + 8), 210u);   // the one strip's offset inline
    EXPECT_EQ(u32(10 + 8 * 12 + 8), 106u);   // rows per strip
    EXPECT_EQ(u16(10 + 9 * 12 + 8), 3000);   // its byte count inline
    EXPECT_EQ(u32(14 + 12 * 14), 3005000u);  // resolution numerator
    canvas* back = Open(kFileCodeTIFF, Path("a.tif"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Rgb(Pixels(back)), Rgb(Pixels(d)));
    EXPECT_NEAR(back->resolution, 300.0f, 0.01f);  // read in whole numbers

    // 5,000 columns with alpha: one row per strip of 20,000 bytes; the channel comes back.
    canvas* wide = Document(5000, 3, "w.tif");
    user_mask* m = new_user_mask(wide, wide, std::string());
    ASSERT_NE(m, nullptr);
    m->represents = 1;
    std::vector<unsigned char> ramp(5000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * 7);
    for (short y = 0; y < 3; ++y) m->db->pb_put_mask_packed(y, 0, 5000, ramp.data());
    ForeignWriteFlags alpha;
    alpha.save_alpha = true;
    ASSERT_EQ(foreign_writer(kFileCodeTIFF)(wide, alpha), 0);
    const std::string w = Slurp(Path("w.tif"));
    EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t*>(w.data()) + 10 + 8 * 12 + 8), 1u);
    canvas* wback = Open(kFileCodeTIFF, Path("w.tif"));
    ASSERT_NE(wback, nullptr);
    EXPECT_EQ(Rgb(Pixels(wback)), Rgb(Pixels(wide)));
    const auto channel = Channel(wback);
    EXPECT_EQ(std::vector<uint8_t>(channel.begin(), channel.begin() + 5000), std::vector<uint8_t>(ramp.begin(), ramp.end()));
    // The fourth sample is declared unassociated alpha: 15 entries, 338 just before the end.
    const auto* wb = reinterpret_cast<const uint8_t*>(w.data());
    EXPECT_EQ(get_le16(wb + 8), 15);
    EXPECT_EQ(get_le16(wb + 10 + 14 * 12), 338);
    EXPECT_EQ(get_le16(wb + 10 + 14 * 12 + 8), 2);
    if (HavePillow()) {
        EXPECT_EQ(PillowRgb(Path("a.tif")), Rgb(Pixels(d)));
        EXPECT_EQ(PillowRgb(Path("w.tif")), Rgb(Pixels(wide)));
        // Pillow (over libtiff's tags) sees RGBA with the channel as alpha, not four unknown samples.
        EXPECT_EQ(Python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1] + '/w.tif')\n"
                         "assert im.mode == 'RGBA', im.mode\n"
                         "assert im.tag_v2.get(338) in (2, (2,)), im.tag_v2.get(338)\n"
                         "a = list(im.getchannel('A').getdata())[:5000]\n"
                         "assert a == [(i * 7) & 255 for i in range(5000)], a[:10]\n"),
                  0);
    }

    // With a profile: 15 entries, the profile before the bits per sample, entry 34675 last.
    ForeignHost host = GetForeignHost();
    host.embedded_profile = [](canvas*, std::vector<uint8_t>& p) {
        p.assign(3144, 0x5A);
        return true;
    };
    SetForeignHost(host);
    ASSERT_EQ(foreign_writer(kFileCodeTIFF)(d, {}), 0);
    const std::string pf = Slurp(Path("a.tif"));
    const auto* pb = reinterpret_cast<const uint8_t*>(pf.data());
    EXPECT_EQ(get_le16(pb + 8), 15);
    EXPECT_EQ(get_le16(pb + 10 + 14 * 12), 34675);
    EXPECT_EQ(get_le32(pb + 10 + 3 * 12 + 8), 30u + 12u * 15u + 3144u);
    EXPECT_NE(Open(kFileCodeTIFF, Path("a.tif")), nullptr);
}
