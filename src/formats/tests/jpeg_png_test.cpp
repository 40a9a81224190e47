// JPEG and PNG files: round trips through independent decoders, the profile markers and chunks,
// files written by Pillow and netpbm in every colour type, and damaged files.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "formats/foreign_io.h"
#include "host/memory.h"
#include "formats/jpeg_file.h"
#include "formats/png_file.h"
#include "allocation_watch.h"
#include "formats_fixture.h"
#include "platform/jpeg_codec.h"

namespace {

std::vector<uint8_t> seen_profile;
std::vector<uint8_t> profile_to_embed;

// A document of smooth content with a little grain, as photographs have.
std::vector<uint32_t> Smooth(int w, int h) {
    std::vector<uint32_t> v(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = uint32_t(x * 255 / w), g = uint32_t(y * 255 / h);
            const auto b = uint32_t(128 + 60 * std::sin(x / 9.0) * std::cos(y / 7.0));
            v[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return v;
}

// A profile libpng accepts: the header of an RGB display profile without tags, then padding.
std::vector<uint8_t> TestProfile(size_t size) {
    std::vector<uint8_t> p(size, 0);
    auto be32 = [&](size_t at, uint32_t v) { put_be32(p.data() + at, v); };
    be32(0, uint32_t(size));
    be32(8, 0x02100000);
    std::memcpy(&p[12], "mntrRGB XYZ ", 12);
    std::memcpy(&p[36], "acsp", 4);
    be32(68, 0x0000F6D6);
    be32(72, 0x00010000);
    be32(76, 0x0000D32D);
    for (size_t i = 132; i < size; ++i) p[i] = uint8_t(i * 7);
    return p;
}

}  // namespace

class JpegPngTest : public FormatsTest {
protected:
    void SetUp() override {
        FormatsTest::SetUp();
        seen_profile.clear();
        profile_to_embed.clear();
        ForeignHost host = GetForeignHost();
        host.loading_profile = [](canvas*, canvas*, const uint8_t* data, size_t size, const std::string&, bool, bool,
                                  bool* convert) {
            seen_profile.assign(data, data + size);
            *convert = false;
            return true;
        };
        host.embedded_profile = [](canvas*, std::vector<uint8_t>& out) {
            out = profile_to_embed;
            return !out.empty();
        };
        SetForeignHost(host);
        set_JPEG_options(0.65f, 0.0f, false);
    }
    canvas* SmoothDocument(int w, int h, const std::string& name) {
        canvas* d = Document(w, h, name);
        Write(d->pd.get(), w, h, Smooth(w, h));
        return d;
    }
    static double MeanError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int& worst) {
        double sum = 0;
        worst = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int s = 0; s < 24; s += 8) {
                const int e = std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF));
                sum += e;
                worst = std::max(worst, e);
            }
        return a.empty() ? 1e9 : sum / double(a.size() * 3);
    }
};

// Quality 0.9: our decode equals libjpeg's own tool and Pillow, and lies within a small error of
// the document (mean below 1.5 levels, no channel more than 24 off).
TEST_F(JpegPngTest, JpegRoundTripAgainstDjpegAndPillow) {
    canvas* d = SmoothDocument(301, 203, "a.jpg");
    d->resolution = 150.0f;
    set_JPEG_options(0.9f, 0.0f, false);
    ASSERT_EQ(foreign_writer(kFileCodeJPEG)(d, {}), 0);
    canvas* back = Open(kFileCodeJPEG, Path("a.jpg"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->resolution, 150.0f);
    EXPECT_EQ(Pixels(back)[7] >> 24, 0xFFu);
    int worst = 0;
    EXPECT_LT(MeanError(Pixels(back), Pixels(d), worst), 1.5);
    EXPECT_LE(worst, 24);
    if (HaveCommand("which djpeg")) {
        ASSERT_EQ(Run("djpeg -ppm -outfile " + Path("a.ppm") + " " + Path("a.jpg")), 0);
        int w = 0, h = 0;
        EXPECT_EQ(PpmRgb(Slurp(Path("a.ppm")), w, h), Rgb(Pixels(back)));
    }
    if (HavePillow()) {
        EXPECT_EQ(PillowRgb(Path("a.jpg")), Rgb(Pixels(back)));
    }
    // Progressive scans open in both too.
    set_JPEG_options(0.9f, 0.0f, true);
    d->setFileName("p.jpg");
    ASSERT_EQ(foreign_writer(kFileCodeJPEG)(d, {}), 0);
    if (HaveCommand("which djpeg")) {
        EXPECT_EQ(Run("djpeg " + Path("p.jpg") + " > /dev/null"), 0);
    }
    EXPECT_NE(Open(kFileCodeJPEG, Path("p.jpg")), nullptr);
}

// A 70,000-byte profile goes into two APP2 markers after the JFIF marker; exiftool and our reader
// both give it back byte for byte.
TEST_F(JpegPngTest, JpegProfileMarkers) {
    profile_to_embed = TestProfile(70000);
    canvas* d = SmoothDocument(40, 30, "icc.jpg");
    ASSERT_EQ(foreign_writer(kFileCodeJPEG)(d, {}), 0);
    const std::string bytes = Slurp(Path("icc.jpg"));
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    ASSERT_EQ(get_be16(b + 2), 0xFFE0u);  // JFIF first
    size_t at = 4 + get_be16(b + 4);
    const uint32_t lengths[] = {64784, 5248};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(get_be16(b + at), 0xFFE2u);
        EXPECT_EQ(get_be16(b + at + 2), lengths[i]);
        EXPECT_EQ(std::string(bytes, at + 4, 12), std::string("ICC_PROFILE\0", 12));
        EXPECT_EQ(b[at + 16], i + 1);
        EXPECT_EQ(b[at + 17], 2);
        at += 2 + get_be16(b + at + 2);
    }
    ASSERT_NE(Open(kFileCodeJPEG, Path("icc.jpg")), nullptr);
    EXPECT_EQ(seen_profile, profile_to_embed);
    if (HaveCommand("which exiftool")) {
        Run("exiftool -b -ICC_Profile " + Path("icc.jpg") + " > " + Path("icc.bin") + " 2>/dev/null");
        const std::string icc = Slurp(Path("icc.bin"));
        EXPECT_EQ(std::vector<uint8_t>(icc.begin(), icc.end()), profile_to_embed);
    } else {
        std::printf("skipped exiftool: not installed\n");
    }
    // No profile: no APP2 marker, and none read.
    profile_to_embed.clear();
    d->setFileName("plain.jpg");
    ASSERT_EQ(foreign_writer(kFileCodeJPEG)(d, {}), 0);
    ASSERT_NE(Open(kFileCodeJPEG, Path("plain.jpg")), nullptr);
    EXPECT_TRUE(seen_profile.empty());
    EXPECT_EQ(Slurp(Path("plain.jpg")).find("ICC_PROFILE"), std::string::npos);
}

TEST_F(JpegPngTest, JpegFilesFromPillowAndTheirFields) {
    if (!HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    ASSERT_EQ(Python(R"(
import sys
from PIL import Image
d = sys.argv[1]
im = Image.new('RGB', (50, 40))
im.putdata([((x * 5) % 256, (x * 3) % 256, 128) for x in range(2000)])
im.save(d + '/colour.jpg', quality=90)
im.convert('L').save(d + '/grey.jpg', quality=90)
im.convert('CMYK').save(d + '/cmyk.jpg')
)"),
              0);
    canvas* colour = Open(kFileCodeJPEG, Path("colour.jpg"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(Rgb(Pixels(colour)), PillowRgb(Path("colour.jpg")));
    EXPECT_EQ(Pixels(colour)[0] >> 24, 0xFFu);
    canvas* grey = Open(kFileCodeJPEG, Path("grey.jpg"));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(Rgb(Pixels(grey)), PillowRgb(Path("grey.jpg")));
    EXPECT_EQ(Pixels(grey)[0] >> 24, 0u);  // grey pixels get top byte 0
    EXPECT_EQ(Open(kFileCodeJPEG, Path("cmyk.jpg")), nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"CMYK Not Supported"});

    // Density in dots per centimetre: 100 opens at 254 pixels per inch; no unit keeps 72.
    std::string bytes = Slurp(Path("colour.jpg"));
    ASSERT_EQ(bytes.substr(6, 4), "JFIF");
    bytes[13] = 2, bytes[14] = 0, bytes[15] = 100;
    Spit(Path("cm.jpg"), bytes);
    EXPECT_FLOAT_EQ(Open(kFileCodeJPEG, Path("cm.jpg"))->resolution, 254.0f);
    bytes[13] = 0;
    Spit(Path("none.jpg"), bytes);
    EXPECT_FLOAT_EQ(Open(kFileCodeJPEG, Path("none.jpg"))->resolution, 72.0f);
}

// A JPEG cut short opens and the user is told; empty files, other data and oversized headers
// open nothing.
TEST_F(JpegPngTest, DamagedJpegFiles) {
    canvas* d = Document(256, 256, "cut.jpg");
    ASSERT_EQ(foreign_writer(kFileCodeJPEG)(d, {}), 0);
    const std::string good = Slurp(Path("cut.jpg"));
    Spit(Path("cut.jpg"), good.substr(0, good.size() * 2 / 3));
    EXPECT_NE(Open(kFileCodeJPEG, Path("cut.jpg")), nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"File is cut short"});
    struct Case {
        const char* what;
        std::string bytes;
        int alert;
        const char* message;
    };
    std::string wide = good, large = good;
    const size_t sof = wide.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    wide[sof + 5] = char(0xFF), wide[sof + 6] = char(0xFF), wide[sof + 7] = char(0xFF), wide[sof + 8] = char(0xFF);
    large[sof + 5] = char(0x40), large[sof + 6] = 0, large[sof + 7] = char(0x40), large[sof + 8] = 0;
    const Case cases[] = {
        {"empty", "", 0, "JPEG Decoding Error"},
        {"not a JPEG", "hello, world", 0, "JPEG Decoding Error"},
        {"cut in the header", good.substr(0, 100), 0, "JPEG Decoding Error"},
        {"65535 square, past what the codec takes", wide, 0, "JPEG Decoding Error"},
        {"16384 square", large, kAlertNoDocument, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        messages.clear();
        Spit(Path("bad.jpg"), c.bytes);
        EXPECT_EQ(Open(kFileCodeJPEG, Path("bad.jpg")), nullptr);
        if (c.alert) {
            EXPECT_EQ(alerts, std::vector<int>{c.alert});
        }
        if (c.message) {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        }
    }
    EXPECT_EQ(Open(kFileCodeJPEG, Path("missing.jpg")), nullptr);
}

TEST_F(JpegPngTest, JpegIntoAStreamAndItsSize) {
    canvas* d = SmoothDocument(33, 21, "s.jpg");
    std::ostringstream out;
    EXPECT_EQ(create_JPEG(out, d, 0.55f, 0.55f), 0);
    Spit(Path("s.jpg"), out.str());
    int16_t rows = 0, cols = 0;
    read_JPEG_size(Path("s.jpg"), rows, cols);
    EXPECT_EQ(rows, 21);
    EXPECT_EQ(cols, 33);
    // A write handle takes no row after the last.
    struct Null : JpegSink {
        bool write(const uint8_t*, size_t) override { return true; }
        bool flush() override { return true; }
    } sink;
    JpegInfo* info = JpegWriteCreate(&sink, 2, 1, 3, 2, 0.65f, 0.0f, false, 72, 0, nullptr);
    uint32_t row[2] = {0, 0};
    EXPECT_EQ(JpegWriteScanline(info, row), 0);
    EXPECT_EQ(JpegWriteScanline(info, row), 1);
    EXPECT_EQ(JpegWriteDestroy(info), 0);
}

// Brush dabs and icons: a byte map of 128 comes back near 128, a pixel map near its colours, the
// options stay at quality 100 without smoothing or progressive scans, a failed write keeps the old
// file, and a file that is not a JPEG reads as 1 with the block argument untouched.
TEST_F(JpegPngTest, ByteAndPixelMapsOfDabsAndIcons) {
    set_JPEG_options(0.3f, 0.5f, true);
    saveNCSAMap = true;
    std::vector<uint8_t> grey(size_t(24) * 10, 128);
    ASSERT_EQ(jCompressByteMap(Path("dab.jpg"), 24, 10, grey.data()), 0);
    EXPECT_EQ(quality_float, 1.0f);
    EXPECT_EQ(smooth_float, 0.0f);
    EXPECT_FALSE(progressive);
    EXPECT_FALSE(saveNCSAMap);
    int16_t rows = 0, cols = 0;
    char** map = nullptr;
    ASSERT_EQ(jDecompressByteMap(Path("dab.jpg"), &rows, &cols, &map), 0);
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(cols, 24);
    for (int i = 0; i < 240; ++i) EXPECT_NEAR(uint8_t((*map)[i]), 128, 1) << i;
    DisposeHandle(map);

    std::vector<uint32_t> icon(size_t(16) * 16);
    for (size_t i = 0; i < icon.size(); ++i) icon[i] = uint32_t(0x80 + 4 * (i % 16)) << 16 | uint32_t(0x40 + 4 * (i / 16)) << 8 | 0x30;
    ASSERT_EQ(jCompressPixMap(Path("icon.jpg"), 16, 16, icon.data()), 0);
    uint32_t* pixels = nullptr;
    ASSERT_EQ(jDecompressPixMap(Path("icon.jpg"), &rows, &cols, &pixels, false), 0);
    int worst = 0;
    EXPECT_LT(MeanError(icon, std::vector<uint32_t>(pixels, pixels + 256), worst), 3.0);
    EXPECT_EQ(pixels[0] >> 24, 0u);
    DisposePtr(reinterpret_cast<Ptr>(pixels));
    // The byte-map reader of a colour file gives the luminance.
    ASSERT_EQ(jDecompressByteMap(Path("icon.jpg"), &rows, &cols, &map), 0);
    EXPECT_NEAR(uint8_t((*map)[0]), (30 * 0x80 + 59 * 0x40 + 11 * 0x30) / 100, 3);
    DisposeHandle(map);

    // A write into a missing folder fails and leaves nothing; an existing file stays as it was.
    EXPECT_EQ(jCompressByteMap(Path("missing/dab.jpg"), 24, 10, grey.data()), 3);
    const std::string before = Slurp(Path("dab.jpg"));
    EXPECT_EQ(jCompressByteMap(Path("dab.jpg"), 0, 10, grey.data()), 3);
    EXPECT_EQ(Slurp(Path("dab.jpg")), before);

    Spit(Path("not.jpg"), "not a picture at all");
    char** untouched = reinterpret_cast<char**>(0x1);
    EXPECT_EQ(jDecompressByteMap(Path("not.jpg"), &rows, &cols, &untouched), 1);
    EXPECT_EQ(untouched, reinterpret_cast<char**>(0x1));
    EXPECT_EQ(jDecompressPixMap(Path("nowhere.jpg"), &rows, &cols, &pixels, false), 1);
}

// A map whose frame header claims 32,767 square over a few hundred bytes of data: both readers
// refuse it having asked for about a row of memory, and the map's own memory is never made. The
// same header at 64 x 64 with its data cut reads nothing either.
TEST_F(JpegPngTest, MapBombsAreRefusedBeforeAllocating) {
    std::vector<uint8_t> grey(size_t(64) * 64, 90);
    ASSERT_EQ(jCompressByteMap(Path("small.jpg"), 64, 64, grey.data()), 0);
    const std::string small = Slurp(Path("small.jpg"));
    const size_t sof = small.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    std::string bomb = small;
    for (size_t at : {sof + 5, sof + 7}) bomb[at] = char(0x7F), bomb[at + 1] = char(0xFF);
    Spit(Path("bomb.jpg"), bomb);
    Spit(Path("cut.jpg"), small.substr(0, small.size() - 40));
    for (const char* name : {"bomb.jpg", "cut.jpg"}) {
        SCOPED_TRACE(name);
        int16_t rows = 0, cols = 0;
        char** map = reinterpret_cast<char**>(0x1);
        uint32_t* pixels = reinterpret_cast<uint32_t*>(0x1);
        AllocationWatch watch;
        EXPECT_EQ(jDecompressByteMap(Path(name), &rows, &cols, &map), 1);
        EXPECT_EQ(jDecompressPixMap(Path(name), &rows, &cols, &pixels, false), 1);
        EXPECT_LT(AllocationWatch::largest(), size_t(4) << 20);
        EXPECT_EQ(map, reinterpret_cast<char**>(0x1));
        EXPECT_EQ(pixels, reinterpret_cast<uint32_t*>(0x1));
    }
}

// Written PNG files pass pngcheck, decode in Pillow to our flattened pixels, carry 2,835 pixels
// per metre for 72 ppi and the profile in iCCP, and read back the same.
TEST_F(JpegPngTest, PngRoundTrip) {
    profile_to_embed = TestProfile(1000);
    canvas* d = SmoothDocument(250, 243, "a.png");
    d->resolution = 72.0f;
    ASSERT_EQ(foreign_writer(kFileCodePNG)(d, {}), 0);
    if (HaveCommand("which pngcheck")) {
        EXPECT_EQ(Run("pngcheck -v " + Path("a.png") + " > " + Path("pngcheck.txt")), 0) << Slurp(Path("pngcheck.txt"));
        EXPECT_NE(Slurp(Path("pngcheck.txt")).find("2835x2835 pixels/meter"), std::string::npos);
        EXPECT_NE(Slurp(Path("pngcheck.txt")).find("iCCP"), std::string::npos);
    } else {
        std::printf("skipped pngcheck: not installed\n");
    }
    if (HavePillow()) {
        EXPECT_EQ(PillowRgb(Path("a.png")), Rgb(Pixels(d)));
    }
    // Written with alpha (opaque), so read with transparency 0.
    canvas* back = Open(kFileCodePNG, Path("a.png"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Rgb(Pixels(back)), Rgb(Pixels(d)));
    EXPECT_EQ(Pixels(back)[100] >> 24, 0u);
    EXPECT_EQ(back->resolution, 72.0f);  // 2,835 per metre: the whole number that was written
    EXPECT_EQ(seen_profile, profile_to_embed);
    int16_t rows = 0, cols = 0;
    std::istringstream in(Slurp(Path("a.png")));
    EXPECT_EQ(read_PNG_size(in, rows, cols), 0);
    EXPECT_EQ(rows, 243);
}

// Every colour type and depth, interlaced too, written by Pillow and netpbm; the expected pixels
// are worked out by the script from the values it wrote.
TEST_F(JpegPngTest, PngFilesOfEveryColourType) {
    if (!HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    ASSERT_EQ(Python(R"(
import sys, struct, random, subprocess
from PIL import Image
d = sys.argv[1]
random.seed(3)
w, h = 23, 17
def dump(name, px):
    open(d + '/' + name + '.want', 'wb').write(b''.join(struct.pack('<I', p) for p in px))
rgb = [(random.randrange(256), random.randrange(256), random.randrange(256)) for i in range(w * h)]
im = Image.new('RGB', (w, h)); im.putdata(rgb); im.save(d + '/rgb.png')
dump('rgb', [0xFF000000 | r << 16 | g << 8 | b for r, g, b in rgb])
rgba = [(r, g, b, random.randrange(256)) for r, g, b in rgb]
im = Image.new('RGBA', (w, h)); im.putdata(rgba); im.save(d + '/rgba.png')
dump('rgba', [(255 - a) << 24 | r << 16 | g << 8 | b for r, g, b, a in rgba])
grey = [random.randrange(256) for i in range(w * h)]
im = Image.new('L', (w, h)); im.putdata(grey); im.save(d + '/grey.png')
dump('grey', [g * 0x010101 for g in grey])
im = Image.new('LA', (w, h)); im.putdata([(g, 255 - g) for g in grey]); im.save(d + '/greya.png')
dump('greya', [g << 24 | g * 0x010101 for g in grey])
for bits in (1, 2, 4):
    top = (1 << bits) - 1
    vals = [random.randrange(top + 1) for i in range(w * h)]
    im = Image.new('L', (w, h)); im.putdata([v * 255 // top for v in vals]); im.save(d + '/grey%d.png' % bits, bits=bits)
    dump('grey%d' % bits, [int(v * 255 / top + 0.5) * 0x010101 for v in vals])
g16 = [random.randrange(65536) for i in range(w * h)]
im = Image.new('I;16', (w, h)); im.putdata(g16); im.save(d + '/grey16.png')
dump('grey16', [(v >> 8) * 0x010101 for v in g16])
pal = [random.randrange(256) for i in range(48)]
idx = [random.randrange(16) for i in range(w * h)]
im = Image.new('P', (w, h)); im.putpalette(pal); im.putdata(idx); im.save(d + '/pal.png')
dump('pal', [pal[3*i] << 16 | pal[3*i+1] << 8 | pal[3*i+2] for i in idx])
alpha = [random.randrange(256) for i in range(16)]
im.save(d + '/paltrns.png', transparency=bytes(alpha))
def blend(c, a):
    v = c * a + 255 * (255 - a) + 128
    return (v + v // 256) // 256
dump('paltrns', [blend(pal[3*i], alpha[i]) << 16 | blend(pal[3*i+1], alpha[i]) << 8 | blend(pal[3*i+2], alpha[i]) for i in idx])
im = Image.new('RGB', (w, h)); im.putdata(rgb); im.save(d + '/rgbtrns.png', transparency=rgb[0])
dump('rgbtrns', [0xFF000000 | r << 16 | g << 8 | b for r, g, b in rgb])
# 16-bit colour and interlacing through netpbm.
ppm = b'P6 %d %d 65535\n' % (w, h) + b''.join(struct.pack('>HHH', r * 256 + 0x80, g * 256 + 0x7F, b * 257) for r, g, b in rgb)
open(d + '/rgb16.ppm', 'wb').write(ppm)
subprocess.run('pnmtopng %s/rgb16.ppm > %s/rgb16.png' % (d, d), shell=True, check=True)
dump('rgb16', [0xFF000000 | r << 16 | g << 8 | b for r, g, b in rgb])
subprocess.run('pngtopnm %s/rgb.png | pnmtopng -interlace > %s/interlaced.png' % (d, d), shell=True, check=True)
dump('interlaced', [0xFF000000 | r << 16 | g << 8 | b for r, g, b in rgb])
)"),
              0);
    for (const char* name : {"rgb", "rgba", "grey", "greya", "grey1", "grey2", "grey4", "grey16", "pal", "paltrns",
                             "rgbtrns", "rgb16", "interlaced"}) {
        SCOPED_TRACE(name);
        canvas* d = Open(kFileCodePNG, Path(std::string(name) + ".png"));
        ASSERT_NE(d, nullptr);
        const std::string want = Slurp(Path(std::string(name) + ".want"));
        std::vector<uint32_t> expect(want.size() / 4);
        for (size_t i = 0; i < expect.size(); ++i) expect[i] = get_le32(reinterpret_cast<const uint8_t*>(want.data()) + 4 * i);
        EXPECT_EQ(Pixels(d), expect);
    }
}

// With the layer services installed, an image with transparency goes into the layer they make.
TEST_F(JpegPngTest, PngTransparencyGoesIntoTheLayerOverTheHiddenDocument) {
    static picture* made_layer = nullptr;
    ForeignHost host = GetForeignHost();
    host.create_layer_hide_canvas = [](canvas* doc) -> picture* {
        made_layer = make_picture_scrap(doc->height, doc->width, 0xFF000000u, false);
        return made_layer;
    };
    SetForeignHost(host);
    canvas* d = Document(9, 8, "t.png", 0x30000000u);
    ASSERT_EQ(foreign_writer(kFileCodePNG)(d, {}), 0);
    canvas* back = Open(kFileCodePNG, Path("t.png"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(made_layer, nullptr);  // our files carry alpha
    EXPECT_EQ(made_layer->pd->GetPixel(4, 5), d->pd->GetPixel(4, 5) & 0x00FFFFFFu);
    EXPECT_EQ(back->pd->GetPixel(4, 5), 0x00FFFFFFu);
    dispose_picture_scrap(made_layer);
    made_layer = nullptr;
    // Grey with a transparent grey value.
    ASSERT_EQ(Python("import sys\nfrom PIL import Image\nim = Image.new('L', (6, 5), 40)\nim.putpixel((2, 3), 90)\n"
                     "im.save(sys.argv[1] + '/gt.png', transparency=40)\n") == 0 || !HavePillow(), true);
    if (HavePillow()) {
        canvas* g = Open(kFileCodePNG, Path("gt.png"));
        ASSERT_NE(g, nullptr);
        ASSERT_NE(made_layer, nullptr);
        EXPECT_EQ(made_layer->pd->GetPixel(0, 0), 0xFF000000u);
        EXPECT_EQ(made_layer->pd->GetPixel(3, 2), 90u * 0x010101u);
        EXPECT_EQ(g->pd->GetPixel(0, 0), 0x00FFFFFFu);  // the document keeps its paper
        dispose_picture_scrap(made_layer);
    }
}

TEST_F(JpegPngTest, DamagedPngFiles) {
    canvas* d = Document(400, 300, "cut.png");
    ASSERT_EQ(foreign_writer(kFileCodePNG)(d, {}), 0);
    const std::string good = Slurp(Path("cut.png"));
    // Cut in the image data: opens, the rows not read are zero, and the user is told.
    canvas* cut = OpenBytes(kFileCodePNG, good.substr(0, good.size() * 2 / 3));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"File is cut short"});
    EXPECT_EQ(cut->pd->GetPixel(299, 399), 0u);
    EXPECT_EQ(cut->pd->GetPixel(0, 0), d->pd->GetPixel(0, 0) & 0x00FFFFFFu);
    std::string wide = good;
    put_be32(reinterpret_cast<uint8_t*>(wide.data()) + 16, 65535);
    put_be32(reinterpret_cast<uint8_t*>(wide.data()) + 20, 65535);
    std::string million = good;
    put_be32(reinterpret_cast<uint8_t*>(million.data()) + 16, 1000000);
    put_be32(reinterpret_cast<uint8_t*>(million.data()) + 20, 1);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a and more"},
        {"cut in the signature", good.substr(0, 5)},
        {"cut in the header", good.substr(0, 20)},
        {"65535 square", wide},
        {"1000000 x 1", million},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        messages.clear();
        EXPECT_EQ(OpenBytes(kFileCodePNG, c.bytes), nullptr);
        EXPECT_EQ(alerts.size() + messages.size(), 1u);
    }
}

TEST_F(JpegPngTest, GetColorTable) {
    const uint8_t row[] = {0b10110100, 0xF0};
    struct Case {
        uint32_t index;
        int depth;
        bool scale;
        uint8_t want;
    };
    const Case cases[] = {
        {0, 1, false, 1}, {1, 1, false, 0}, {2, 1, true, 255}, {1, 2, false, 3},
        {3, 2, true, 0},  {0, 4, true, 187}, {1, 4, false, 4}, {2, 4, false, 15},
        {0, 8, false, 0xB4}, {0, 3, false, 0}, {1, 16, false, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(getColor(row, c.index, c.depth, c.scale), c.want) << c.index << " " << c.depth;
}
