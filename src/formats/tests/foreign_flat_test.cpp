// BMP, PCX and Targa: round trips through our own reader and through independent tools, files
// that Pillow writes, the pinned layouts, and hostile files.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/masks.h"
#include "formats/bmp_file.h"
#include "formats/foreign_io.h"
#include "formats/gif_file.h"
#include "formats/png_file.h"
#include "formats/psd_file.h"
#include "formats/tiff_file.h"
#include "formats/jpeg_file.h"
#include "formats/pcx_file.h"
#include "formats/tga_file.h"
#include "formats_fixture.h"

namespace {

struct FlatCase {
    int16_t code;
    const char* name;
    const char* netpbm;  // converter to P6
};
const FlatCase kFlat[] = {
    {kFileCodeBMP, "a.bmp", "bmptopnm"},
    {kFileCodePCX, "a.pcx", "pcxtoppm"},
    {kFileCodeTarga, "a.tga", "tgatoppm"},
};

int16_t Save(int16_t code, canvas* d, ForeignWriteFlags f = {}) { return foreign_writer(code)(d, f); }

}  // namespace

class FlatTest : public FormatsTest {};

// Odd sizes cross tile edges and exercise the row padding of every format.
TEST_F(FlatTest, WrittenFilesReadBackAndOpenInIndependentReaders) {
    const bool pillow = HavePillow();
    for (const auto& c : kFlat) {
        SCOPED_TRACE(c.name);
        canvas* d = Document(245, 251, c.name);
        d->resolution = 150.0f;
        ASSERT_EQ(Save(c.code, d), 0);
        const auto expect = Rgb(Pixels(d));
        canvas* back = Open(c.code, Path(c.name));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->width, 245);
        EXPECT_EQ(back->height, 251);
        EXPECT_EQ(Rgb(Pixels(back)), expect);
        if (c.code != kFileCodeTarga) {
            EXPECT_NEAR(back->resolution, 150.0f, 0.1f);
        }
        if (HaveCommand(std::string("which ") + c.netpbm)) {
            Run(std::string(c.netpbm) + " " + Path(c.name) + " > " + Path("out.ppm") + " 2>/dev/null");
            int w = 0, h = 0;
            EXPECT_EQ(PpmRgb(Slurp(Path("out.ppm")), w, h), expect) << c.netpbm;
        } else {
            std::printf("skipped %s: not installed\n", c.netpbm);
        }
        if (pillow) {
            EXPECT_EQ(PillowRgb(Path(c.name)), expect) << "Pillow";
        }
    }
    if (!pillow) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
}

// Files Pillow writes, in the modes and orientations each format has; our pixels must equal
// Pillow's own decode of the same file.
TEST_F(FlatTest, FilesWrittenByPillowOpenWithItsPixels) {
    if (!HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    const char* script = R"(
import sys, random
from PIL import Image
d = sys.argv[1]
random.seed(5)
w, h = 37, 29
rgb = Image.new('RGB', (w, h))
rgb.putdata([(random.randrange(256), random.randrange(256), (x * 7) % 256) for x in range(w * h)])
p8 = rgb.quantize(200)
p4 = rgb.quantize(16)
grey = rgb.convert('L')
rgb.save(d + '/p_rgb.bmp')
p8.save(d + '/p_8.bmp')
p4.save(d + '/p_4.bmp', bits=4)
rgb.save(d + '/p_rgb.pcx')
p8.save(d + '/p_8.pcx')
grey.save(d + '/p_grey.pcx')
rgb.convert('1').save(d + '/p_1.pcx')
for comp, tag in ((None, 'raw'), ('tga_rle', 'rle')):
    for orient, otag in ((1, 'top'), (-1, 'bottom')):
        rgb.save(d + '/t_rgb_%s_%s.tga' % (tag, otag), compression=comp, orientation=orient)
        p8.save(d + '/t_map_%s_%s.tga' % (tag, otag), compression=comp, orientation=orient)
        grey.save(d + '/t_grey_%s_%s.tga' % (tag, otag), compression=comp, orientation=orient)
)";
    ASSERT_EQ(Python(script), 0);
    const std::pair<int16_t, std::vector<const char*>> sets[] = {
        {kFileCodeBMP, {"p_rgb.bmp", "p_8.bmp", "p_4.bmp"}},
        {kFileCodePCX, {"p_rgb.pcx", "p_8.pcx", "p_grey.pcx", "p_1.pcx"}},
        {kFileCodeTarga,
         {"t_rgb_raw_top.tga", "t_rgb_raw_bottom.tga", "t_rgb_rle_top.tga", "t_rgb_rle_bottom.tga",
          "t_map_raw_top.tga", "t_map_raw_bottom.tga", "t_map_rle_top.tga", "t_map_rle_bottom.tga",
          "t_grey_raw_top.tga", "t_grey_rle_bottom.tga"}},
    };
    for (const auto& [code, files] : sets)
        for (const char* f : files) {
            SCOPED_TRACE(f);
            canvas* d = Open(code, Path(f));
            ASSERT_NE(d, nullptr) << "alerts " << (alerts.empty() ? 0 : alerts.back());
            EXPECT_EQ(Rgb(Pixels(d)), PillowRgb(Path(f)));
            EXPECT_EQ(Pixels(d)[0] >> 24, 0xFFu);
        }
}

// The BMP samples shipped with Debian's Go image package (uncompressed bottom-up ones open).
TEST_F(FlatTest, DebianBmpSamplesMatchPillow) {
    const std::string dir = "/usr/share/gocode/src/golang.org/x/image/testdata/";
    if (!HavePillow() || !HaveCommand("test -f " + dir + "video-001.bmp"))
        GTEST_SKIP() << "golang-golang-x-image-dev or Pillow is not installed";
    for (const char* f : {"video-001.bmp", "colormap.bmp"}) {
        SCOPED_TRACE(f);
        canvas* d = Open(kFileCodeBMP, dir + f);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Rgb(Pixels(d)), PillowRgb(dir + f));
    }
    // Stored top down, and with bit fields: outside what the reader takes.
    alerts.clear();
    EXPECT_EQ(Open(kFileCodeBMP, dir + "yellow_rose-small.bmp"), nullptr);
    EXPECT_EQ(Open(kFileCodeBMP, dir + "yellow_rose-small-v5.bmp"), nullptr);
    EXPECT_EQ(alerts, (std::vector<int>{kAlertNotBMP, kAlertUnsupportedBMP}));
}

TEST_F(FlatTest, PinnedLayouts) {
    // PCX: a run of 64 equal bytes is two pairs; single bytes of 0xC0 and up are escaped.
    std::vector<uint8_t> run(64, 0x11);
    std::string coded;
    pcx_encode_line(run.data(), run.size(), coded);
    EXPECT_EQ(coded, std::string("\xFF\x11\xC1\x11", 4));
    coded.clear();
    const uint8_t mixed[] = {0x05, 0xC5, 0x07, 0x07};
    pcx_encode_line(mixed, 4, coded);
    EXPECT_EQ(coded, std::string("\x05\xC1\xC5\xC2\x07", 5));

    // A 5-column PCX has 6 bytes per line; the pad bytes are 0.
    canvas* d = Document(5, 6, "five.pcx", 0xFF000000u, 3);
    ASSERT_EQ(Save(kFileCodePCX, d), 0);
    std::string pcx = Slurp(Path("five.pcx"));
    EXPECT_EQ(get_le16(reinterpret_cast<const uint8_t*>(pcx.data()) + 66), 6);

    // BMP: 72 pixels per inch is 2,835 pixels per metre (nearest); rows padded to 4 bytes.
    d = Document(5, 6, "dpi.bmp");
    d->resolution = 72.0f;
    ASSERT_EQ(Save(kFileCodeBMP, d), 0);
    std::string bmp = Slurp(Path("dpi.bmp"));
    const auto* b = reinterpret_cast<const uint8_t*>(bmp.data());
    EXPECT_EQ(get_le32(b + 38), 2835u);
    EXPECT_EQ(bmp.size(), 54u + 6 * 16);
    int16_t rows = 0, cols = 0;
    std::istringstream s(bmp);
    read_BMP_size(s, rows, cols);
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(cols, 5);

    // Targa: the identifier is the file name passed in, cut to 255 bytes.
    d = Document(6, 5, "id.tga");
    ForeignWriteFlags f;
    f.file_name = std::string(300, 'n');
    ASSERT_EQ(Save(kFileCodeTarga, d, f), 0);
    std::string tga = Slurp(Path("id.tga"));
    EXPECT_EQ(uint8_t(tga[0]), 255);
    EXPECT_EQ(tga.size(), 18u + 255 + 6 * 5 * 3);
}

// 32-bit Targa: the file's alpha becomes a new channel; written back with save_alpha, the first
// channel is the alpha; without channels the composited pixels' own top bytes are.
TEST_F(FlatTest, TargaAlphaChannel) {
    canvas* d = Document(9, 7, "alpha.tga", 0x40000000u);
    ForeignWriteFlags f;
    f.save_alpha = true;
    ASSERT_EQ(Save(kFileCodeTarga, d, f), 0);
    EXPECT_EQ(uint8_t(Slurp(Path("alpha.tga"))[16]), 32);
    canvas* back = Open(kFileCodeTarga, Path("alpha.tga"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pd->GetPixel(0, 0) >> 24, 255u - 0x40u);  // top byte is 255 - alpha
    ASSERT_TRUE(targa_can_save_alpha(back));
    auto* channel = static_cast<user_mask*>(back->channels.next);
    unsigned char row[9];
    channel->db->pb_get_mask_packed(3, 0, 9, row, false);
    EXPECT_EQ(row[4], 255 - 0x40);
    // Written again: the channel's values are the alpha.
    back->setFileName("again.tga");
    ASSERT_EQ(Save(kFileCodeTarga, back, f), 0);
    const std::string again = Slurp(Path("again.tga"));
    EXPECT_EQ(uint8_t(again[18 + 3]), 255 - 0x40);
    // A 24-bit file gives no channel.
    ASSERT_EQ(Save(kFileCodeTarga, d), 0);
    EXPECT_FALSE(targa_can_save_alpha(Open(kFileCodeTarga, Path("alpha.tga"))));
}

TEST_F(FlatTest, ClearTopByte) {
    canvas* d = Document(8, 8, "c.bmp");
    ASSERT_EQ(Save(kFileCodeBMP, d), 0);
    ForeignReadFlags f;
    f.clear_top_byte = true;
    canvas* back = Open(kFileCodeBMP, Path("c.bmp"), f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pd->GetPixel(2, 2) >> 24, 0u);
}

// Each hostile file gives an alert or a message and no document.
TEST_F(FlatTest, HostileFilesAreRefused) {
    canvas* d = Document(40, 30, "h.bmp");
    ASSERT_EQ(Save(kFileCodeBMP, d), 0);
    d->setFileName("h.pcx");
    ASSERT_EQ(Save(kFileCodePCX, d), 0);
    d->setFileName("h.tga");
    ASSERT_EQ(Save(kFileCodeTarga, d), 0);
    const std::string bmp = Slurp(Path("h.bmp")), pcx = Slurp(Path("h.pcx")), tga = Slurp(Path("h.tga"));
    auto with = [](std::string s, size_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t v : bytes) s[at++] = char(v);
        return s;
    };
    struct Hostile {
        const char* what;
        int16_t code;
        std::string bytes;
        int alert;  // 0: the "cut short" message
    };
    const Hostile cases[] = {
        {"bmp cut in the header", kFileCodeBMP, bmp.substr(0, 30), kAlertNotBMP},
        {"bmp cut in the rows", kFileCodeBMP, bmp.substr(0, bmp.size() - 100), 0},
        {"bmp negative height", kFileCodeBMP, with(bmp, 22, {0xE2, 0xFF, 0xFF, 0xFF}), kAlertNotBMP},
        {"bmp 0 wide", kFileCodeBMP, with(bmp, 18, {0, 0, 0, 0}), kAlertNotBMP},
        {"bmp compressed", kFileCodeBMP, with(bmp, 30, {1}), kAlertUnsupportedBMP},
        {"bmp 65535 square", kFileCodeBMP, with(bmp, 18, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}), 0},
        {"bmp 1000000 x 1 over a few rows", kFileCodeBMP, with(bmp, 18, {0x40, 0x42, 0x0F, 0, 1, 0, 0, 0}), 0},
        {"bmp data offset past the end", kFileCodeBMP, with(bmp, 10, {0, 0, 0, 0x10}), 0},
        {"pcx cut in the header", kFileCodePCX, pcx.substr(0, 100), kAlertNotPCX},
        {"pcx cut in the rows", kFileCodePCX, pcx.substr(0, pcx.size() / 2), 0},
        {"pcx last row above the first", kFileCodePCX, with(pcx, 6, {40, 0}), kAlertNotPCX},
        {"pcx line larger than the buffer", kFileCodePCX, with(pcx, 66, {0xFF, 0x7F}), kAlertNotPCX},
        {"pcx 4 bits", kFileCodePCX, with(pcx, 3, {4}), kAlertNotPCX},
        {"pcx 65535 square", kFileCodePCX, with(pcx, 8, {0xFE, 0x7F, 0xFE, 0x7F, 0, 0, 0, 0, 0, 0}), kAlertNotPCX},
        {"pcx 32766 square", kFileCodePCX, with(pcx, 8, {0xFE, 0x7F, 0xFE, 0x7F}), kAlertNotPCX},
        {"pcx huge over tiny", kFileCodePCX, with(pcx, 8, {0xFE, 0x3F, 0xFE, 0x3F, 0, 0, 0, 0, 0, 0}).substr(0, 200), 0},
        {"tga cut in the header", kFileCodeTarga, tga.substr(0, 10), kAlertNotTarga},
        {"tga cut in the rows", kFileCodeTarga, tga.substr(0, tga.size() - 7), 0},
        {"tga map of 2049", kFileCodeTarga, with(tga, 1, {1, 1, 0, 0, 0x01, 0x08, 24}), kAlertNotTarga},
        {"tga map past the end", kFileCodeTarga, with(tga, 1, {1, 1, 0, 0, 0x00, 0x08, 24}).substr(0, 500), 0},
        {"tga type 12", kFileCodeTarga, with(tga, 2, {12}), kAlertNotTarga},
        {"tga type 0", kFileCodeTarga, with(tga, 2, {0}), kAlertNotTarga},
        {"tga depth 48", kFileCodeTarga, with(tga, 16, {48}), kAlertNotTarga},
        {"tga rle cut", kFileCodeTarga, with(tga, 2, {10}).substr(0, 300), 0},
        {"tga 65535 square", kFileCodeTarga, with(tga, 12, {0xFF, 0xFF, 0xFF, 0xFF}), kAlertNotTarga},
        {"tga 16000 square over a few bytes", kFileCodeTarga, with(tga, 12, {0x80, 0x3E, 0x80, 0x3E}).substr(0, 64), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        messages.clear();
        EXPECT_EQ(OpenBytes(c.code, c.bytes), nullptr);
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0], c.alert);
        } else {
            EXPECT_EQ(alerts.size() + messages.size(), 1u);
        }
    }
    // A colour map of 0-bit entries (found by fuzzing) holds nothing to read: the file still opens.
    EXPECT_NE(OpenBytes(kFileCodeTarga, with(tga, 1, {1, 2, 0, 0, 8, 0, 0})), nullptr);
}

// A failed read during Revert leaves the document as it was; a good one replaces its pixels.
TEST_F(FlatTest, RevertReplacesPixelsOnlyWhenTheReadSucceeds) {
    canvas* current = Document(20, 10, "r.bmp", 0xFF000000u, 1);
    canvas::main_buffer = current;
    const auto before = Pixels(current);
    canvas* other = Document(33, 17, "other.bmp", 0xFF000000u, 9);
    ASSERT_EQ(Save(kFileCodeBMP, other), 0);
    const std::string good = Slurp(Path("other.bmp"));
    ForeignReadFlags revert;
    revert.revert = true;
    EXPECT_EQ(OpenBytes(kFileCodeBMP, good.substr(0, good.size() - 40), revert), nullptr);
    EXPECT_EQ(current->width, 20);
    EXPECT_EQ(Pixels(current), before);
    std::istringstream in(good);
    canvas* r = foreign_reader(kFileCodeBMP)(in, Path("other.bmp"), revert);
    EXPECT_EQ(r, current);
    EXPECT_EQ(current->width, 33);
    EXPECT_EQ(current->height, 17);
    EXPECT_EQ(Rgb(Pixels(current)), Rgb(Pixels(other)));
}

TEST_F(FlatTest, WritersRefuseEmptyDocumentsAndUnknownCodes) {
    canvas* d = Document(5, 5, "e.bmp");
    d->height = 0;
    EXPECT_EQ(Save(kFileCodeBMP, d), 1);
    EXPECT_EQ(alerts, std::vector<int>{kAlertEmptyDocument});
    EXPECT_FALSE(HaveCommand("test -e " + Path("e.bmp")));
    d->height = 5;
    for (int16_t code : {1, 10, 30, 99}) {
        EXPECT_EQ(foreign_reader(code), nullptr) << code;
        EXPECT_EQ(foreign_writer(code), nullptr) << code;
    }
}

// A writer that fails halfway (the file size limit) leaves the old file byte-identical and no
// temporary file beside it.
TEST_F(FlatTest, FailedWriteLeavesTheOldFile) {
    const FlatCase all[] = {kFlat[0], kFlat[1], kFlat[2], {kFileCodePNG, "a.png", nullptr},
                            {kFileCodeJPEG, "a.jpg", nullptr}, {kFileCodePhotoShop, "a.psd", nullptr},
                            {kFileCodeTIFF, "a.tif", nullptr}};
    // At the default JPEG quality the noise picture compresses below the size limit; at full
    // quality it does not, whatever an earlier test left in the setting.
    const float saved_quality = quality_float;
    quality_float = 1.0f;
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        const std::string old = "the user's old file";
        Spit(Path(c.name), old);
        canvas* d = Document(300, 300, c.name);
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim {20000, 20000};
            setrlimit(RLIMIT_FSIZE, &lim);
            _exit(Save(c.code, d));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        EXPECT_EQ(Slurp(Path(c.name)), old);
        EXPECT_EQ(Run("ls " + folder + " | grep -q '" + std::string(c.name) + ".'"), 256) << "temporary left";
    }
    quality_float = saved_quality;
}

// The smallest images in every format: 1 x 1, 4 x 4 and 2 x 5 documents written by our writers
// read back with their pixels (JPEG within its loss) and open in Pillow at their size.
TEST_F(FlatTest, SmallImagesRoundTripInEveryFormat) {
    const struct {
        int16_t code;
        const char* ext;
        bool lossless;
    } formats[] = {{kFileCodeBMP, "bmp", true},  {kFileCodePCX, "pcx", true},       {kFileCodeTarga, "tga", true},
                   {kFileCodePNG, "png", true},  {kFileCodeTIFF, "tif", true},      {kFileCodeGIF, "gif", true},
                   {kFileCodeJPEG, "jpg", false}, {kFileCodePhotoShop, "psd", true}};
    const bool pillow = HavePillow();
    for (const auto& f : formats) {
        for (auto [w, h] : {std::pair{1, 1}, std::pair{4, 4}, std::pair{2, 5}}) {
            const std::string name = "s" + std::to_string(w) + "x" + std::to_string(h) + "." + f.ext;
            SCOPED_TRACE(name);
            canvas* d = Document(w, h, name);
            ASSERT_EQ(Save(f.code, d), 0);
            canvas* back = Open(f.code, Path(name));
            ASSERT_NE(back, nullptr) << (alerts.empty() ? 0 : alerts[0]);
            EXPECT_EQ(back->width, w);
            EXPECT_EQ(back->height, h);
            const auto want = Rgb(Pixels(d)), got = Rgb(Pixels(back));
            if (f.lossless) EXPECT_EQ(got, want);  // JPEG of noise this small: its decode below
            // Pillow takes the plane stride of a PCX from the width when 3 x the padded line
            // divides by it (widths 1 and 3), against the line length the header gives;
            // pcxtoppm reads the header.
            if (f.code == kFileCodePCX && w == 1) {
                if (HaveCommand("which pcxtoppm")) {
                    Run("pcxtoppm " + Path(name) + " > " + Path("small.ppm") + " 2>/dev/null");
                    int pw = 0, ph = 0;
                    EXPECT_EQ(PpmRgb(Slurp(Path("small.ppm")), pw, ph), got) << "pcxtoppm";
                }
            } else if (pillow) {
                EXPECT_EQ(PillowRgb(Path(name)), got) << "Pillow";
            }
        }
    }
}

// 150 pixels per inch goes out and comes back as 150 through the formats that carry a
// resolution in whole or fractional units (PNG in pixels per metre, TIFF as a fraction, JPEG in
// dots per inch), and Pillow reads 150 from each.
TEST_F(FlatTest, ResolutionComesBackAsWritten) {
    const struct {
        int16_t code;
        const char* name;
    } formats[] = {{kFileCodePNG, "r.png"}, {kFileCodeTIFF, "r.tif"}, {kFileCodeJPEG, "r.jpg"},
                   {kFileCodeBMP, "r.bmp"}, {kFileCodePhotoShop, "r.psd"}};
    for (float dpi : {150.0f, 72.0f, 300.0f}) {
        for (const auto& f : formats) {
            SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(dpi));
            canvas* d = Document(6, 4, f.name);
            d->resolution = dpi;
            ASSERT_EQ(Save(f.code, d), 0);
            canvas* back = Open(f.code, Path(f.name));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->resolution, dpi);
            if (HavePillow() && f.code != kFileCodeBMP && f.code != kFileCodePhotoShop) {
                EXPECT_EQ(Python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1] + '/" + std::string(f.name) +
                                 "')\nx = im.info['dpi'][0]\nassert round(float(x)) == " + std::to_string(int(dpi)) +
                                 ", x\n"),
                          0);
            }
        }
    }
}
