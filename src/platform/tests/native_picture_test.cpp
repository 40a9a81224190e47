#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <stdio.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "platform/image_effects.h"
#include "platform/native_picture.h"

namespace fs = std::filesystem;
using Vimbo::Tessary::Utility::NativePicture;

namespace {

// A picture whose pixel (x, y) is (x * 7, y * 5, x + y, alpha) with full or varying alpha.
std::unique_ptr<NativePicture> Gradient(int w, int h, bool varyAlpha) {
    CGImage* img = CGImageCreateRGBA(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img->rgba.data() + (y * w + x) * 4;
            p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 5), p[2] = uint8_t(x + y), p[3] = varyAlpha ? uint8_t(x * 3 + 10) : 255;
        }
    auto pic = std::make_unique<NativePicture>(img);
    CGImageRelease(img);
    return pic;
}

std::vector<unsigned char> Encode(const NativePicture& p, const wchar_t* mime) {
    unsigned char* data = nullptr;
    unsigned long length = 0;
    EXPECT_TRUE(p.SaveToBuffer(mime, &data, &length));
    std::vector<unsigned char> out(data, data + length);
    delete[] data;
    return out;
}

struct JErr {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg's own decoder, used directly.
bool ReadJpeg(const std::vector<unsigned char>& bytes, int& w, int& h, std::vector<uint8_t>& rgb) {
    jpeg_decompress_struct cinfo;
    JErr err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<JErr*>(c->err)->jump, 1); };
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    w = int(cinfo.output_width);
    h = int(cinfo.output_height);
    rgb.resize(size_t(w) * h * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + size_t(cinfo.output_scanline) * w * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

std::vector<unsigned char> WriteJpeg(const CGImage& image, bool progressive) {
    using namespace Vimbo::Tessary::Utility;
    std::vector<unsigned char> out;
    EXPECT_TRUE(EncodeJPEG(image, 75, out, progressive ? JpegScans::Progressive : JpegScans::Sequential));
    return out;
}

CGImage* Noise(int w, int h) {
    CGImage* image = CGImageCreateRGBA(w, h);
    uint32_t s = 12345;
    for (size_t i = 0; i < image->rgba.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        image->rgba[i] = (i % 4 == 3) ? 255 : uint8_t(s >> 24);
    }
    return image;
}

// Writes a new width and height into the frame header (baseline or progressive).
void SetFrameSize(std::vector<unsigned char>& jpeg, unsigned width, unsigned height) {
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
            return;
        }
    ADD_FAILURE() << "no frame header";
}

// Where the first scan's data starts (after its header).
size_t FirstScanData(const std::vector<unsigned char>& jpeg) {
    for (size_t i = 2; i + 4 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    return jpeg.size();
}

}  // namespace

TEST(NativePicture, PngIsReadBackByLibpngWithTheSamePixels) {
    auto pic = Gradient(37, 23, true);
    auto bytes = Encode(*pic, L"image/png");
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()));
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr));
    EXPECT_EQ(img.width, 37u);
    EXPECT_EQ(img.height, 23u);
    EXPECT_EQ(rgba, pic->image()->rgba);
    // An empty type text also means PNG; a picture without an image encodes nothing.
    EXPECT_EQ(Encode(*pic, L""), bytes);
    NativePicture empty;
    unsigned char* data = nullptr;
    unsigned long len = 0;
    EXPECT_FALSE(empty.SaveToBuffer(L"image/png", &data, &len));
}

TEST(NativePicture, JpegIsReadBackByLibjpegWithinItsError) {
    auto pic = Gradient(40, 30, false);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    ASSERT_TRUE(pic->SaveToJPG(&data, &length));
    std::vector<unsigned char> bytes(data, data + length);
    delete[] data;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadJpeg(bytes, w, h, rgb));
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 30);
    double err = 0;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c) err += std::abs(int(rgb[i * 3 + c]) - int(pic->image()->rgba[i * 4 + c]));
    EXPECT_LT(err / (w * h * 3), 6.0);  // quality 90 with chroma subsampling
}

TEST(NativePicture, LoadsEncodedAndRawBytes) {
    auto pic = Gradient(8, 4, true);
    auto png = Encode(*pic, L"image/png");
    std::unique_ptr<NativePicture> fromPng(NativePicture::Load(png.data(), int(png.size()), 0, 0, 0, false, false, false));
    ASSERT_NE(fromPng, nullptr);  // JPEG is tried first, PNG second
    EXPECT_FALSE(*fromPng != *pic);
    std::vector<unsigned char> cut(png.begin(), png.begin() + long(png.size() / 2));
    EXPECT_EQ(NativePicture::Load(cut.data(), int(cut.size()), 0, 0, 0, false, false, false), nullptr);
    const unsigned char junk[] = "not an image at all";
    EXPECT_EQ(NativePicture::Load(junk, sizeof junk, 0, 0, 0, false, false, false), nullptr);

    // Raw raster pixels: blue, green, red, transparency in memory; transparency 0 is opaque.
    const unsigned char raw[8] = {30, 20, 10, 0, 3, 2, 1, 255};
    std::unique_ptr<NativePicture> r(NativePicture::Load(raw, 8, 2, 1, 2, true, true, false));
    ASSERT_NE(r, nullptr);
    const uint8_t* px = r->image()->rgba.data();
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{10, 20, 30, 255}));
    EXPECT_EQ(px[7], 0);
    // Fewer bytes than the rows claim is refused.
    EXPECT_EQ(NativePicture::Load(raw, 8, 2, 2, 2, true, true, false), nullptr);
    std::unique_ptr<NativePicture> thumb(NativePicture::LoadThumbnail(raw, 8, 2, 1, 2));
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->image()->rgba[3], 255);
}

TEST(NativePicture, DamagedJpegAndInconsistentImagesGiveNoPicture) {
    auto pic = Gradient(48, 40, false);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    ASSERT_TRUE(pic->SaveToJPG(&data, &length));
    const std::vector<unsigned char> jpeg(data, data + length);
    delete[] data;
    // Cut short at many points, or with bytes of the headers overwritten: the decoder answers a
    // picture of the stated size or nothing, and never reads or writes out of bounds.
    for (size_t n = 2; n < jpeg.size(); n += 37) {
        std::unique_ptr<NativePicture> cut(NativePicture::Load(jpeg.data(), int(n), 0, 0, 0, false, false, false));
        if (cut) {
            EXPECT_EQ(cut->getWidth(), 48);
        }
    }
    for (size_t at = 2; at < std::min<size_t>(jpeg.size(), 400); at += 7) {
        std::vector<unsigned char> bad = jpeg;
        bad[at] ^= 0x5A;
        std::unique_ptr<NativePicture> p(NativePicture::Load(bad.data(), int(bad.size()), 0, 0, 0, false, false, false));
        if (p) {
            EXPECT_GT(p->getRawBitmapSize(), 0);
        }
    }
    // An image whose pixel bytes do not match its size is not taken.
    CGImage* odd = CGImageCreateRGBA(4, 4);
    odd->rgba.resize(10);
    NativePicture fromOdd(odd);
    CGImageRelease(odd);
    EXPECT_FALSE(fromOdd.Valid());
    EXPECT_EQ(fromOdd.getRawBitmap(), nullptr);
}

// A JPEG whose data ends inside the image (the file ends, or the end marker comes early) is not
// a whole image: the library would make up the missing rows, so a few hundred bytes claiming a
// huge size gave a picture of that size (and took seconds). Only a missing end marker after the
// last row is forgiven.
TEST(NativePicture, JpegDataEndingInsideTheImageGivesNoPicture) {
    using Vimbo::Tessary::Utility::DecodeJPEG;
    CGImage* image = CGImageCreateRGBA(64, 48);
    for (size_t i = 0; i < image->rgba.size(); ++i) image->rgba[i] = static_cast<uint8_t>(i * 7 + i / 256);
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(Vimbo::Tessary::Utility::EncodeJPEG(*image, 90, jpeg));
    CGImageRelease(image);
    CGImage* whole = DecodeJPEG(jpeg.data(), jpeg.size());
    EXPECT_NE(whole, nullptr);
    CGImageRelease(whole);
    CGImage* noEnd = DecodeJPEG(jpeg.data(), jpeg.size() - 2);
    EXPECT_NE(noEnd, nullptr);
    CGImageRelease(noEnd);

    // The scan cut in half; then the same with the frame's size changed to 60000 x 1100.
    std::vector<unsigned char> cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
    EXPECT_EQ(DecodeJPEG(cut.data(), cut.size()), nullptr);
    for (size_t i = 2; i + 8 < cut.size(); ++i) {
        if (cut[i] == 0xFF && cut[i + 1] == 0xC0) {
            cut[i + 5] = 0x04, cut[i + 6] = 0x4C, cut[i + 7] = 0xEA, cut[i + 8] = 0x60;
            break;
        }
    }
    EXPECT_EQ(DecodeJPEG(cut.data(), cut.size()), nullptr);
    // Or the end marker straight after the first bytes of the scan.
    cut.resize(cut.size() - 40);
    cut.push_back(0xFF), cut.push_back(0xD9);
    EXPECT_EQ(DecodeJPEG(cut.data(), cut.size()), nullptr);
}

TEST(NativePicture, PixelAccessCropsAndOverlays) {
    auto pic = Gradient(100, 50, false);
    EXPECT_EQ(pic->getRawBitmapSize(), 100 * 50 * 4);
    const uint32_t p = pic->getSinglePixel(3, 2);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2]}), (std::vector<int>{21, 10, 5}));
    EXPECT_EQ(pic->getSinglePixel(100, 0), 0u);
    EXPECT_EQ(pic->getSinglePixel(0, 50), 0u);

    std::unique_ptr<NativePicture> c(NativePicture::Crop(pic.get(), 40, 40));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getWidth(), 40);
    EXPECT_EQ(c->image()->rgba[0], uint8_t(30 * 7));  // from (30, 5)
    EXPECT_EQ(c->image()->rgba[1], uint8_t(5 * 5));
    std::unique_ptr<NativePicture> wide(NativePicture::Crop(pic.get(), 200, 10));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->image()->rgba[1], uint8_t(20 * 5));  // from (0, 20), clipped to the image
    EXPECT_EQ(wide->getWidth(), 100);
    EXPECT_EQ(NativePicture::Crop(pic.get(), 60, 0, 10, 10), nullptr);  // wholly outside

    std::unique_ptr<NativePicture> clone(pic->Clone());
    EXPECT_FALSE(*clone != *pic);
    EXPECT_NE(clone->getRawBitmap(), pic->getRawBitmap());  // its own raw copy
    NativePicture e1, e2;
    EXPECT_TRUE(e1 != e2);

    auto red = std::make_unique<NativePicture>();
    CGImage* dot = CGImageCreateRGBA(2, 2);
    for (int i = 0; i < 4; ++i) dot->rgba[i * 4] = 255, dot->rgba[i * 4 + 3] = 255;
    red.reset(new NativePicture(dot));
    CGImageRelease(dot);
    const uint32_t before = pic->getSinglePixel(50, 25);
    pic->ApplyOverlay(red.get(), 0.5f, 1.0f);
    const uint32_t after = pic->getSinglePixel(50, 25);
    EXPECT_NE(before, after);
    EXPECT_EQ(after & 0xFFFFFFu, 0x0000FFu);  // red in the first byte
    EXPECT_EQ(pic->getSinglePixel(2, 2), Gradient(100, 50, false)->getSinglePixel(2, 2));  // outside the overlay

    // The variants are the effects' images.
    auto same = [](const NativePicture* p, CGImage* effect) {
        const bool equal = effect && p->image() && p->image()->width == effect->width &&
                           p->image()->height == effect->height && p->image()->rgba == effect->rgba;
        CGImageRelease(effect);
        return equal;
    };
    std::unique_ptr<NativePicture> dim(pic->getDisabled(0.5f));
    EXPECT_EQ(dim->image()->rgba[3], 128);
    EXPECT_TRUE(same(dim.get(), CreateDisabledEffect(pic->image(), 0.5f)));
    std::unique_ptr<NativePicture> tint(pic->getColorized(0x000A0000u));
    EXPECT_EQ(tint->image()->rgba[0], 10);
    EXPECT_TRUE(same(tint.get(), colorizeImage(10 / 255.0f, 0, 0, pic->image())));
    std::unique_ptr<NativePicture> glow(pic->getHoverGlow());
    EXPECT_TRUE(same(glow.get(), CreateHoverGlowEffect(pic->image())));
    std::unique_ptr<NativePicture> selected(pic->getSelectedGlow());
    EXPECT_TRUE(same(selected.get(), CreateSelectedGlowEffect(pic->image())));
    NativePicture none;
    std::unique_ptr<NativePicture> noGlow(none.getSelectedGlow());
    EXPECT_FALSE(noGlow->Valid());
    std::unique_ptr<NativePicture> nanDim(pic->getDisabled(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(nanDim->Valid());
}

TEST(NativePicture, FolderOfResolutionsPicksBySize) {
    const fs::path dir = fs::temp_directory_path() / ("tessary_icons_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int size : {32, 16, 64}) {
        auto bytes = Encode(*Gradient(size, size, false), L"image/png");
        std::ofstream(dir / ("icon" + std::to_string(size) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    std::ofstream(dir / "readme.txt") << "not an icon";
    TKVStringUTF8 path;
    path.FromUTF8(dir.c_str());
    std::unique_ptr<NativePicture> big(NativePicture::Load(path, 0, true));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getWidth(), 64);
    ASSERT_EQ(big->references().size(), 3u);
    EXPECT_EQ(big->references()[0].width, 16);
    std::unique_ptr<NativePicture> mid(NativePicture::Load(path, 20, true));
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->getWidth(), 32);
    EXPECT_EQ(mid->SetResolution(100, true), 32);
    EXPECT_EQ(mid->SetResolution(32, false), 64);  // strictly taller than 32
    EXPECT_EQ(NativePicture::Load(path, 0, false), nullptr);
    TKVStringUTF8 file;
    file.FromUTF8((dir / "readme.txt").c_str());
    EXPECT_EQ(NativePicture::Load(file, 0, true), nullptr);
    fs::remove_all(dir);
}

// Headers that claim huge pictures are refused from the header, before the decoder or we reserve
// memory of that size; native pictures, being interface images, have a smaller limit.
TEST(NativePicture, HugeClaimedSizesAreRefusedBeforeDecoding) {
    using namespace Vimbo::Tessary::Utility;
    CGImage* small = Noise(16, 16);
    std::vector<unsigned char> progressive = WriteJpeg(*small, true);
    ASSERT_FALSE(progressive.empty());
    SetFrameSize(progressive, 65500, 65500);
    DecodeFailure why = DecodeFailure::None;
    EXPECT_EQ(DecodeJPEG(progressive.data(), progressive.size(), kMaxDecodedPixels, &why), nullptr);
    EXPECT_EQ(why, DecodeFailure::TooLarge);
    std::vector<unsigned char> wide = WriteJpeg(*small, false);
    SetFrameSize(wide, 5000, 5000);  // within the general limit, past the interface one
    EXPECT_EQ(DecodeJPEG(wide.data(), wide.size(), kMaxInterfacePixels, &why), nullptr);
    EXPECT_EQ(why, DecodeFailure::TooLarge);
    EXPECT_EQ(NativePicture::Load(wide.data(), int(wide.size()), 0, 0, 0, false, false, false), nullptr);

    // A PNG whose header says 16,384 x 16,384: refused as a native picture from its header.
    auto png = Encode(*Gradient(4, 4, false), L"image/png");
    png[16] = 0, png[17] = 0, png[18] = 0x40, png[19] = 0;  // width
    png[20] = 0, png[21] = 0, png[22] = 0x40, png[23] = 0;  // height
    const uLong crc = crc32(crc32(0, nullptr, 0), png.data() + 12, 17);
    png[29] = uint8_t(crc >> 24), png[30] = uint8_t(crc >> 16), png[31] = uint8_t(crc >> 8), png[32] = uint8_t(crc);
    EXPECT_EQ(DecodePNG(png.data(), png.size(), kMaxInterfacePixels, &why), nullptr);
    EXPECT_EQ(why, DecodeFailure::TooLarge);
    EXPECT_EQ(NativePicture::Load(png.data(), int(png.size()), 0, 0, 0, false, false, false), nullptr);
    const fs::path file = fs::temp_directory_path() / ("tessary_huge_" + std::to_string(::getpid()) + ".png");
    { std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size())); }
    EXPECT_EQ(NativePicture::Load(TKVStringUTF8(file.c_str()), 0, true), nullptr);
    fs::remove(file);
    EXPECT_EQ(DecodePNG(nullptr, 0, kMaxDecodedPixels, &why), nullptr);
    EXPECT_EQ(why, DecodeFailure::NotThisFormat);
    CGImageRelease(small);
}

// One rule for every JPEG: a file cut inside its image data is refused, however small the image
// and whatever its kind; a file missing only its end marker after the last row or scan is taken.
TEST(NativePicture, JpegCutInsideItsDataIsRefusedMissingEndMarkerIsForgiven) {
    using namespace Vimbo::Tessary::Utility;
    for (int side : {8, 16, 64}) {
        for (bool progressive : {false, true}) {
            SCOPED_TRACE(std::to_string(side) + (progressive ? " progressive" : " baseline"));
            CGImage* image = Noise(side, side);
            const std::vector<unsigned char> jpeg = WriteJpeg(*image, progressive);
            CGImageRelease(image);
            ASSERT_GT(jpeg.size(), 4u);
            const unsigned char frame[2] = {0xFF, static_cast<unsigned char>(progressive ? 0xC2 : 0xC0)};
            ASSERT_NE(std::search(jpeg.begin(), jpeg.end(), frame, frame + 2), jpeg.end());
            CGImage* whole = DecodeJPEG(jpeg.data(), jpeg.size());
            ASSERT_NE(whole, nullptr);
            CGImage* noEnd = DecodeJPEG(jpeg.data(), jpeg.size() - 2);
            ASSERT_NE(noEnd, nullptr);
            EXPECT_EQ(noEnd->rgba, whole->rgba);
            CGImageRelease(noEnd);
            CGImageRelease(whole);
            const size_t data = FirstScanData(jpeg);
            ASSERT_LT(data, jpeg.size());
            const size_t step = std::max<size_t>(1, (jpeg.size() - 2 - data) / 60);
            CGImage* reference = DecodeJPEG(jpeg.data(), jpeg.size());
            std::vector<size_t> cuts;
            for (size_t n = data; n + 8 < jpeg.size(); n += step) cuts.push_back(n);
            for (size_t n = jpeg.size() - 8; n < jpeg.size() - 2; ++n) cuts.push_back(n);
            for (size_t n : cuts) {
                DecodeFailure why = DecodeFailure::None;
                CGImage* cut = DecodeJPEG(jpeg.data(), n, kMaxDecodedPixels, &why);
                // Within the last bytes a cut may take only the padding after the last bits the
                // image needs: the image is then whole.
                const bool whole = cut && n + 8 >= jpeg.size() && cut->rgba == reference->rgba;
                EXPECT_TRUE(!cut || whole) << "cut at " << n << " of " << jpeg.size();
                if (!cut) {
                    EXPECT_EQ(why, DecodeFailure::Damaged) << n;
                }
                CGImageRelease(cut);
            }
            CGImageRelease(reference);
        }
    }
}
