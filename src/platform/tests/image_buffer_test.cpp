#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_blocks.h"
#include "platform/image_buffer.h"
#include "platform/native_picture.h"

namespace fs = std::filesystem;
using Vimbo::Tessary::Utility::ImageBuffer;
using Vimbo::Tessary::Utility::Point;
using USize = Vimbo::Tessary::Utility::Size;

namespace {

// The stored word of the bytes red, green, blue, alpha.
constexpr unsigned int Stored(unsigned r, unsigned g, unsigned b, unsigned a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

std::vector<unsigned int> Pixels(ImageBuffer const& b) {
    std::vector<unsigned int> v;
    for (unsigned long y = 0; y < b.getHeight(); ++y)
        for (unsigned long x = 0; x < b.getWidth(); ++x) v.push_back(b.getSinglePixel(x, y));
    return v;
}

// One picture word per pixel, set through the raw importer with opacity forced.
ImageBuffer Of(unsigned long w, unsigned long h, std::vector<unsigned int> const& stored) {
    ImageBuffer b;
    b.makeSolidPicture(w, h, 0);
    std::memcpy(b.getPixels(), stored.data(), stored.size() * 4);
    return b;
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("image_buffer_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    TKVStringUTF8 Path(const std::string& name) const { return TKVStringUTF8((dir_ / name).string()); }
    fs::path dir_;
};

// Straight RGBA written by libpng directly, not through our encoder.
void WritePngWithLibpng(const fs::path& path, int w, int h, const std::vector<unsigned char>& rgba) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = w;
    png.height = h;
    png.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr));
}

std::vector<unsigned char> ReadPngWithLibpng(const unsigned char* data, size_t size, int& w, int& h) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) return {};
    png.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> out(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, out.data(), 0, nullptr)) return {};
    w = int(png.width);
    h = int(png.height);
    return out;
}

// ---- making and reading pictures ----

TEST(ImageBufferMaking, BlankSolidAndEmptyPictures) {
    ImageBuffer b;
    EXPECT_TRUE(b.makeBlankPicture(2, 2));
    EXPECT_EQ(Pixels(b), std::vector<unsigned int>(4, 0xFFFFFFFFu));

    EXPECT_TRUE(b.makeSolidPicture(3, 1, 0x12345678u));
    EXPECT_EQ(Pixels(b), std::vector<unsigned int>(3, 0x12345678u));

    for (auto [w, h] : {std::pair{0ul, 5ul}, std::pair{5ul, 0ul}, std::pair{0ul, 0ul}}) {
        EXPECT_FALSE(b.makeBlankPicture(w, h));
        EXPECT_EQ(b.getWidth(), 0u);
        EXPECT_EQ(b.getHeight(), 0u);
        EXPECT_EQ(b.getPixels(), nullptr);
    }
}

TEST(ImageBufferMaking, SinglePixelOutsideOrWithoutBlockIsZero) {
    ImageBuffer b;
    EXPECT_EQ(b.getSinglePixel(0, 0), 0u);
    b.makeSolidPicture(2, 3, 0xAABBCCDDu);
    EXPECT_EQ(b.getSinglePixel(1, 2), 0xAABBCCDDu);
    EXPECT_EQ(b.getSinglePixel(2, 0), 0u);
    EXPECT_EQ(b.getSinglePixel(0, 3), 0u);
    EXPECT_EQ(b.getSinglePixel(~0ul, ~0ul), 0u);
}

TEST(ImageBufferMaking, EveryBlockIsAnnouncedToTheTileStoreFirst) {
    static std::vector<unsigned long long> asked;
    asked.clear();
    SetMemoryPrepHook([](unsigned long long bytes) {
        asked.push_back(bytes);
        return true;
    });
    ImageBuffer b;
    b.makeBlankPicture(3, 2);
    ImageBuffer copy(b);
    EXPECT_EQ(asked, (std::vector<unsigned long long>{24, 24}));
    void* block = ImageBuffer::malloc_checked(7);
    EXPECT_NE(block, nullptr);
    std::free(block);
    EXPECT_EQ(asked.back(), 7u);
    SetMemoryPrepHook(nullptr);
}

TEST(ImageBufferMaking, ASizeWithoutMemoryKeepsItsSizeAndNoBlock) {
    // Beyond what any allocation can give: the size stays, the block does not come.
    const unsigned long huge = 1ul << 40;
    ImageBuffer b;
    EXPECT_FALSE(b.makeBlankPicture(huge, huge));
    EXPECT_EQ(b.getWidth(), huge);
    EXPECT_EQ(b.getPixels(), nullptr);
    EXPECT_EQ(b.getSinglePixel(0, 0), 0u);
    EXPECT_EQ(b.getARGBPixels(), nullptr);
    unsigned int dest[4] = {1, 2, 3, 4};
    EXPECT_FALSE(b.dumpPixels(dest, 2, 2));
    EXPECT_EQ(dest[3], 0xFFFFFFFFu);
    std::unique_ptr<ImageBuffer> clone(b.clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getWidth(), huge);
    EXPECT_EQ(clone->getPixels(), nullptr);
    EXPECT_FALSE(b.rotate(0.5f));
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    EXPECT_FALSE(b.saveToPNG(&bytes, &length));
    b.desaturate();
    b.dropTransparency();
    b.makeColorized(0xFF000000u);
}

TEST(ImageBufferRaw, ArgbAndRasterWordsConvertToTheStoredLayout) {
    const unsigned int argb = 0x80112233u;
    struct Case {
        unsigned int mask;
        unsigned int stored;
    } cases[] = {{0u, Stored(0x11, 0x22, 0x33, 0x80)}, {0xFF000000u, Stored(0x11, 0x22, 0x33, 0xFF)}};
    for (const Case& c : cases) {
        ImageBuffer b;
        ASSERT_TRUE(b.fromRawPixels(1, 1, &argb, c.mask));
        EXPECT_EQ(b.getSinglePixel(0, 0), c.stored) << std::hex << c.mask;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(b.getPixels());
        EXPECT_EQ(bytes[0], 0x11);  // red first in memory
        EXPECT_EQ(bytes[2], 0x33);
    }
    ImageBuffer b;
    EXPECT_FALSE(b.fromRawPixels(2, 2, nullptr, 0));
    EXPECT_EQ(b.getWidth(), 0u);
}

TEST(ImageBufferRaw, InvertedAlphaCompositesOntoWhite) {
    struct Case {
        unsigned int raster;
        unsigned int stored;
    } cases[] = {
        {0x00FF0000u, 0xFF0000FFu},                    // opaque red
        {0xFF000000u, 0xFFFFFFFFu},                    // fully transparent
        {0x80000000u, Stored(128, 128, 128, 255)},     // half-transparent black: (65025 - 127 * 255) / 255
        {0x80FF40C0u, Stored(255, 159, 223, 255)},     // (65025 - 127 * (255 - c)) / 255, floored
    };
    for (const Case& c : cases) {
        ImageBuffer b;
        ASSERT_TRUE(b.fromRawPixelsInvertedAlpha(1, 1, &c.raster));
        EXPECT_EQ(b.getSinglePixel(0, 0), c.stored) << std::hex << c.raster;
    }
}

TEST(ImageBufferExport, ArgbPixelsAndCentredDump) {
    ImageBuffer b = Of(2, 1, {Stored(1, 2, 3, 4), Stored(5, 6, 7, 8)});
    std::shared_ptr<unsigned int> argb = b.getARGBPixels();
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb.get()[0], 0x04010203u);
    EXPECT_EQ(argb.get()[1], 0x08050607u);

    std::vector<unsigned int> dest(4 * 3, 0);
    ASSERT_TRUE(b.dumpPixels(dest.data(), 4, 3));
    const unsigned int W = 0xFFFFFFFFu;
    EXPECT_EQ(dest, (std::vector<unsigned int>{W, W, W, W, W, 0x04010203u, 0x08050607u, W, W, W, W, W}));

    // Wider and taller than the destination: only the top-left part that fits.
    ImageBuffer big = Of(3, 2, {Stored(1, 0, 0, 9), Stored(2, 0, 0, 9), Stored(3, 0, 0, 9), Stored(4, 0, 0, 9),
                                Stored(5, 0, 0, 9), Stored(6, 0, 0, 9)});
    std::vector<unsigned int> small(2, 0);
    ASSERT_TRUE(big.dumpPixels(small.data(), 2, 1));
    EXPECT_EQ(small, (std::vector<unsigned int>{0x09010000u, 0x09020000u}));
    EXPECT_FALSE(big.dumpPixels(nullptr, 2, 1));
}

// ---- copying ----

TEST(ImageBufferCopy, CopiesOwnTheirPixelsAndStartUnlocked) {
    ImageBuffer a;
    a.makeSolidPicture(2, 2, 7);
    a.lock();
    ImageBuffer copy(a);
    EXPECT_FALSE(copy.locked());
    EXPECT_NE(copy.getPixels(), a.getPixels());
    EXPECT_EQ(Pixels(copy), Pixels(a));

    ImageBuffer assigned;
    assigned.makeBlankPicture(5, 5);
    assigned.lock();
    assigned = a;
    EXPECT_FALSE(assigned.locked());
    EXPECT_EQ(assigned.getWidth(), 2u);
    EXPECT_EQ(Pixels(assigned), Pixels(a));

    ImageBuffer& self = a;
    unsigned int* before = a.getPixels();
    a = self;
    EXPECT_EQ(a.getPixels(), before);
    EXPECT_EQ(Pixels(a), std::vector<unsigned int>(4, 7u));
    EXPECT_FALSE(a.locked());

    ImageBuffer empty;
    ImageBuffer emptyCopy(empty);
    EXPECT_EQ(emptyCopy.getPixels(), nullptr);
    EXPECT_EQ(emptyCopy.getWidth(), 0u);

    std::unique_ptr<ImageBuffer> clone(copy.clone());
    EXPECT_EQ(Pixels(*clone), Pixels(copy));
    EXPECT_NE(clone->getPixels(), copy.getPixels());
}

TEST(ImageBufferCopy, SwapExchangesEverythingAndReleaseKeepsTheLock) {
    ImageBuffer a, b;
    a.makeSolidPicture(1, 1, 1);
    a.lock();
    b.makeSolidPicture(2, 3, 2);
    a.swap(b);
    EXPECT_EQ(a.getWidth(), 2u);
    EXPECT_EQ(a.getSinglePixel(0, 0), 2u);
    EXPECT_FALSE(a.locked());
    EXPECT_TRUE(b.locked());
    b.releaseMemory();
    EXPECT_EQ(b.getWidth(), 0u);
    EXPECT_EQ(b.getPixels(), nullptr);
    EXPECT_TRUE(b.locked());
    b.unlock();
    EXPECT_FALSE(b.locked());
}

// ---- whole-picture operations ----

TEST(ImageBufferColour, MixColorsFollowsTheHalvedWeightRule) {
    struct Case {
        unsigned int from, to;
        unsigned short weight;
        unsigned int result;
    } cases[] = {
        {0x000000u, 0x0000FFu, 65535, 0x0000FFu},
        {0x000000u, 0x0000FFu, 0, 0x000000u},
        {0xFF102030u, 0x00FFFFFFu, 32768, 0x00878F97u},  // floored halves; top byte 0
        {0x00FF0000u, 0x00000000u, 1, 0x00FF0000u},       // weight 1 halves to 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageBuffer::mixColors(c.from, c.to, c.weight), c.result) << std::hex << c.from << " " << c.to;
}

TEST(ImageBufferColour, ColorizeScreensEachChannel) {
    ImageBuffer b = Of(3, 1, {Stored(255, 0, 128, 10), Stored(0, 0, 0, 200), Stored(64, 200, 255, 255)});
    ImageBuffer white(b);
    white.makeColorized(0xFFFFFFFFu);
    EXPECT_EQ(Pixels(white), (std::vector<unsigned int>{Stored(255, 255, 255, 10), Stored(255, 255, 255, 200),
                                                        Stored(255, 255, 255, 255)}));
    b.makeColorized(0xFF000000u);
    // 255 - (255 - c) * 255 / 256: 255 stays, 0 becomes 1, 128 becomes 129.
    EXPECT_EQ(Pixels(b), (std::vector<unsigned int>{Stored(255, 1, 129, 10), Stored(1, 1, 1, 200),
                                                    Stored(65, 201, 255, 255)}));
    // A colour's own channels count: red 0x80 over a black pixel gives 255 - 255 * 127 / 256.
    ImageBuffer black = Of(1, 1, {Stored(0, 0, 0, 255)});
    black.makeColorized(0x00800000u);
    EXPECT_EQ(black.getSinglePixel(0, 0), Stored(129, 1, 1, 255));
}

TEST(ImageBufferColour, DesaturateUsesTheLumaWeights) {
    ImageBuffer b = Of(3, 1, {0xFF0000FFu, Stored(0, 255, 0, 7), Stored(10, 20, 30, 128)});
    ImageBuffer keep(b);
    keep.desaturate();
    // red 0.299 * 255 = 76.2; green 0.587 * 255 = 149.7; 0.114 * 30 + 0.587 * 20 + 0.299 * 10 = 18.1
    EXPECT_EQ(Pixels(keep), (std::vector<unsigned int>{Stored(76, 76, 76, 255), Stored(149, 149, 149, 7),
                                                       Stored(18, 18, 18, 128)}));
    b.desaturate(static_cast<unsigned char>(10));
    EXPECT_EQ(Pixels(b), (std::vector<unsigned int>{Stored(76, 76, 76, 10), Stored(149, 149, 149, 10),
                                                    Stored(18, 18, 18, 10)}));
}

TEST(ImageBufferColour, DropTransparencyCompositesOntoWhite) {
    struct Case {
        unsigned int in, out;
    } cases[] = {
        {Stored(12, 34, 56, 255), Stored(12, 34, 56, 255)},   // opaque: untouched
        {Stored(12, 34, 56, 0), 0xFFFFFFFFu},                 // transparent: white
        {Stored(0, 0, 0, 128), Stored(128, 128, 128, 255)},  // k = 16,383: 255 - 127
        {Stored(0, 255, 100, 254), Stored(2, 255, 101, 255)},  // k = 32,513, floored
    };
    for (const Case& c : cases) {
        ImageBuffer b = Of(1, 1, {c.in});
        b.dropTransparency();
        EXPECT_EQ(b.getSinglePixel(0, 0), c.out) << std::hex << c.in;
    }
}

// ---- rotation ----

TEST(ImageBufferRotation, RotatedSizes) {
    struct Case {
        unsigned long w, h;
        float angle;
        int rw, rh;
    } cases[] = {
        {100, 10, 0.0f, 100, 10},
        {100, 10, 1.5707964f, 10, 100},
        {100, 100, 0.78539819f, 140, 140},
        {100, 10, 3.1415927f, 100, 10},
        {1, 1, 0.3f, 0, 1},  // every rotated corner truncates toward the centre
    };
    for (const Case& c : cases) {
        ImageBuffer b;
        b.makeBlankPicture(c.w, c.h);
        USize s;
        b.getRotatedSize(c.angle, s);
        EXPECT_EQ(s.width, c.rw) << c.w << "x" << c.h << " by " << c.angle;
        EXPECT_EQ(s.height, c.rh) << c.w << "x" << c.h << " by " << c.angle;
    }
}

TEST(ImageBufferRotation, PointsTurnAboutTheIntegerCentre) {
    ImageBuffer b;
    b.makeBlankPicture(100, 10);
    Point p{0, 0};
    b.rotatePointByImageCenter(1.5707964f, p);
    // (50, 5) + trunc of (5.0000022, -49.9999998)
    EXPECT_EQ(p, (Point{55, -44}));
    Point q{0, 0};
    b.rotatePointByImageCenterAdjustedForSizeChange(1.5707964f, q);
    EXPECT_EQ(q, (Point{55 + 5 - 50, -44 + 50 - 5}));
    Point r{30, 7};
    b.rotatePointByImageCenter(0.0f, r);
    EXPECT_EQ(r, (Point{30, 7}));
}

unsigned int Marker(unsigned long x, unsigned long y) { return Stored(unsigned(x), unsigned(y), 77, 255); }

TEST(ImageBufferRotation, QuarterTurnKeepsTheWholePictureOnASmallerCanvas) {
    ImageBuffer b;
    b.makeSolidPicture(100, 10, 0);
    for (unsigned long y = 0; y < 10; ++y)
        for (unsigned long x = 0; x < 100; ++x) b.getPixels()[y * 100 + x] = Marker(x, y);
    ASSERT_TRUE(b.rotate(1.5707964f));
    ASSERT_EQ(b.getWidth(), 11u);
    ASSERT_EQ(b.getHeight(), 101u);
    // Clockwise: the old left column becomes the new top row, read right to left.
    int opaque = 0;
    for (unsigned long v = 0; v < 101; ++v)
        for (unsigned long u = 0; u < 11; ++u) {
            const unsigned int p = b.getSinglePixel(u, v);
            if (u < 10 && v >= 1) {
                ASSERT_EQ(p, Marker(v - 1, 9 - u)) << u << "," << v;
                ++opaque;
            } else {
                ASSERT_EQ(p >> 24, 0u) << u << "," << v;
            }
        }
    EXPECT_EQ(opaque, 1000);
}

TEST(ImageBufferRotation, NoTurnAddsATransparentColumnAndRow) {
    ImageBuffer b = Of(2, 2, {Stored(1, 2, 3, 255), Stored(4, 5, 6, 128), Stored(7, 8, 9, 0), Stored(10, 11, 12, 1)});
    const std::vector<unsigned int> before = Pixels(b);
    ASSERT_TRUE(b.rotate(0.0f));
    ASSERT_EQ(b.getWidth(), 3u);
    ASSERT_EQ(b.getHeight(), 3u);
    EXPECT_EQ(b.getSinglePixel(0, 0), before[0]);
    EXPECT_EQ(b.getSinglePixel(1, 0), before[1]);  // colour kept, not multiplied by alpha again
    EXPECT_EQ(b.getSinglePixel(1, 1), before[3]);
    EXPECT_EQ(b.getSinglePixel(0, 1) >> 24, 0u);
    EXPECT_EQ(b.getSinglePixel(2, 2), 0u);
}

TEST(ImageBufferRotation, EdgesStayPremultiplied) {
    // Opaque red turned by a fraction: the edges are partly covered, and their red falls with
    // their alpha instead of staying at full strength.
    ImageBuffer b;
    b.makeSolidPicture(4, 4, Stored(255, 0, 0, 255));
    ASSERT_TRUE(b.rotate(0.3f));
    int partial = 0;
    for (unsigned long v = 0; v < b.getHeight(); ++v)
        for (unsigned long u = 0; u < b.getWidth(); ++u) {
            const unsigned int p = b.getSinglePixel(u, v);
            const unsigned a = p >> 24;
            for (int shift : {0, 8, 16}) ASSERT_LE((p >> shift) & 0xFF, a) << u << "," << v;
            if (a > 0 && a < 255) {
                ++partial;
                EXPECT_NEAR(static_cast<int>(p & 0xFF), static_cast<int>(a), 1) << u << "," << v;
            }
        }
    EXPECT_GT(partial, 0);
}

TEST(ImageBufferRotation, FailuresLeaveThePicture) {
    ImageBuffer empty;
    EXPECT_FALSE(empty.rotate(1.0f));
    ImageBuffer b;
    b.makeSolidPicture(3, 2, 5);
    EXPECT_FALSE(b.rotate(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(b.rotate(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(b.getWidth(), 3u);
    EXPECT_EQ(Pixels(b), std::vector<unsigned int>(6, 5u));
    USize s{1, 1};
    b.getRotatedSize(std::numeric_limits<float>::quiet_NaN(), s);  // defined, whatever it says
}

// ---- platform images, encoding and files ----

TEST(ImageBufferPlatformImage, ImportPremultipliesAndExportIsStraightBytes) {
    CGImage* image = CGImageCreateRGBA(2, 1);
    const unsigned char px[8] = {200, 100, 50, 128, 9, 8, 7, 255};
    std::memcpy(image->rgba.data(), px, 8);
    ImageBuffer b;
    ASSERT_TRUE(b.fromCGImage(image));
    CGImageRelease(image);
    // (c * 128 + 127) / 255
    EXPECT_EQ(b.getSinglePixel(0, 0), Stored(100, 50, 25, 128));
    EXPECT_EQ(b.getSinglePixel(1, 0), Stored(9, 8, 7, 255));

    CGImage* out = b.createCGImage();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, 2);
    EXPECT_EQ(std::memcmp(out->rgba.data(), b.getPixels(), 8), 0);
    b.releaseMemory();  // the image holds its own copy
    EXPECT_EQ(out->rgba[4], 9);
    CGImageRelease(out);

    EXPECT_FALSE(b.fromCGImage(nullptr));
    EXPECT_EQ(b.createCGImage(), nullptr);
}

TEST(ImageBufferEncoding, MimeTypesChooseTheCodec) {
    ImageBuffer b;
    b.makeSolidPicture(3, 2, Stored(10, 200, 30, 255));
    struct Case {
        const wchar_t* mime;
        bool jpeg;
    } cases[] = {{L"image/png", false}, {L"image/gif", false}, {L"", false}, {L"image/jpeg", true},
                 {L"IMAGE/JPEG", false}};
    for (const Case& c : cases) {
        unsigned char* bytes = nullptr;
        unsigned long length = 0;
        ASSERT_TRUE(b.saveToBuffer(c.mime, &bytes, &length));
        std::unique_ptr<unsigned char[]> owned(bytes);
        ASSERT_GT(length, 4u);
        if (c.jpeg) {
            EXPECT_EQ(bytes[0], 0xFF);
            EXPECT_EQ(bytes[1], 0xD8);
        } else {
            EXPECT_EQ(std::memcmp(bytes, "\x89PNG", 4), 0);
        }
    }
    EXPECT_FALSE(b.saveToBuffer(L"image/png", nullptr, nullptr));
    ImageBuffer empty;
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    EXPECT_FALSE(empty.saveToPNG(&bytes, &length));
    EXPECT_EQ(bytes, nullptr);
}

TEST(ImageBufferEncoding, PngBytesReadBackByLibpngAsStraightRgba) {
    ImageBuffer b = Of(2, 1, {Stored(1, 2, 3, 255), Stored(40, 50, 60, 70)});
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    ASSERT_TRUE(b.saveToPNG(&bytes, &length));
    std::unique_ptr<unsigned char[]> owned(bytes);
    int w = 0, h = 0;
    const std::vector<unsigned char> rgba = ReadPngWithLibpng(bytes, length, w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(rgba, (std::vector<unsigned char>{1, 2, 3, 255, 40, 50, 60, 70}));
}

TEST(ImageBufferEncoding, JpegBytesDecodeAgain) {
    ImageBuffer b;
    b.makeSolidPicture(16, 8, Stored(200, 100, 50, 255));
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    ASSERT_TRUE(b.saveToJPG(&bytes, &length));
    std::unique_ptr<unsigned char[]> owned(bytes);
    ImageBuffer back;
    ASSERT_TRUE(back.fromJpegEncodedBuffer(bytes, length));
    EXPECT_EQ(back.getWidth(), 16u);
    EXPECT_EQ(back.getHeight(), 8u);
    const unsigned int p = back.getSinglePixel(5, 5);
    EXPECT_NEAR(double(p & 0xFF), 200, 4);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 100, 4);
    EXPECT_NEAR(double((p >> 16) & 0xFF), 50, 4);
    EXPECT_EQ(p >> 24, 255u);
}

TEST(ImageBufferEncoding, JpegBufferEdgeCases) {
    ImageBuffer b;
    ASSERT_TRUE(b.fromJpegEncodedBuffer(nullptr, 0));
    EXPECT_EQ(b.getWidth(), 1u);
    EXPECT_EQ(b.getHeight(), 1u);
    EXPECT_EQ(b.getSinglePixel(0, 0), 0xFFFFFFFFu);

    const unsigned char junk[] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3, 4, 5};
    EXPECT_FALSE(b.fromJpegEncodedBuffer(junk, sizeof junk));
    EXPECT_EQ(b.getWidth(), 0u);
    EXPECT_EQ(b.getPixels(), nullptr);
    EXPECT_FALSE(b.fromJpegEncodedBuffer(nullptr, 10));
    EXPECT_FALSE(b.fromJpegEncodedBuffer(junk, 0));

    // PNG bytes are not JPEG bytes.
    ImageBuffer png;
    png.makeBlankPicture(2, 2);
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    ASSERT_TRUE(png.saveToPNG(&bytes, &length));
    std::unique_ptr<unsigned char[]> owned(bytes);
    EXPECT_FALSE(b.fromJpegEncodedBuffer(bytes, length));
}

using ImageBufferFiles = TempDir;

TEST_F(ImageBufferFiles, SavedFilesLoadBackAndReplaceOldOnes) {
    ImageBuffer b = Of(2, 2, {Stored(1, 2, 3, 255), Stored(4, 5, 6, 255), Stored(7, 8, 9, 255),
                              Stored(10, 11, 12, 255)});
    ASSERT_TRUE(b.saveToPNG(Path("a.png")));
    ImageBuffer back;
    ASSERT_TRUE(back.fromFile(Path("a.png")));
    EXPECT_EQ(Pixels(back), Pixels(b));

    ImageBuffer other;
    other.makeBlankPicture(5, 1);
    ASSERT_TRUE(other.saveToFile(L"image/png", Path("a.png")));
    ASSERT_TRUE(back.fromFile(Path("a.png")));
    EXPECT_EQ(back.getWidth(), 5u);

    ASSERT_TRUE(b.saveToJPG(Path("b.jpg")));
    ASSERT_TRUE(back.fromFile(Path("b.jpg")));
    EXPECT_EQ(back.getWidth(), 2u);
    ASSERT_TRUE(b.saveToFile(L"image/jpeg", Path("c")));
    std::ifstream c(dir_ / "c", std::ios::binary);
    EXPECT_EQ(c.get(), 0xFF);

    // Only the files asked for; no temporary names left behind.
    int files = 0;
    for ([[maybe_unused]] auto const& e : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 3);

    EXPECT_FALSE(b.saveToPNG(Path("missing/folder/x.png")));
    ImageBuffer empty;
    EXPECT_FALSE(empty.saveToPNG(Path("empty.png")));
    EXPECT_FALSE(fs::exists(dir_ / "empty.png"));
}

TEST_F(ImageBufferFiles, SavedFilesKeepTheOldModeOrFollowTheUmask) {
    ImageBuffer b;
    b.makeBlankPicture(2, 2);
    ASSERT_TRUE(b.saveToPNG(Path("private.png")));
    fs::permissions(dir_ / "private.png", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(b.saveToPNG(Path("private.png")));  // replaced: keeps its owner-only mode
    EXPECT_EQ(fs::status(dir_ / "private.png").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const mode_t old = ::umask(077);
    const bool saved = b.saveToPNG(Path("new.png"));  // new: 0666 under the umask
    ::umask(old);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::status(dir_ / "new.png").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ImageBufferFiles, LoadedPngColourIsPremultiplied) {
    WritePngWithLibpng(dir_ / "t.png", 2, 1, {200, 100, 50, 128, 0, 0, 0, 0});
    ImageBuffer b;
    ASSERT_TRUE(b.fromFile(Path("t.png")));
    EXPECT_EQ(Pixels(b), (std::vector<unsigned int>{Stored(100, 50, 25, 128), 0u}));
}

TEST_F(ImageBufferFiles, OtherFormatsAndMissingFilesFailAndLeaveAnEmptyBuffer) {
    std::ofstream(dir_ / "x.gif", std::ios::binary) << "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    std::ofstream(dir_ / "x.tif", std::ios::binary) << "II*\x00\x08\x00\x00\x00";
    std::ofstream(dir_ / "cut.png", std::ios::binary) << "\x89PNG\r\n\x1a\n\x00\x00";
    ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
    for (const char* name : {"x.gif", "x.tif", "cut.png", "none.png", "pipe.png"}) {
        ImageBuffer b;
        b.makeBlankPicture(3, 3);
        EXPECT_FALSE(b.fromFile(Path(name))) << name;
        EXPECT_EQ(b.getWidth(), 0u) << name;
        EXPECT_EQ(b.getPixels(), nullptr) << name;
    }
}

TEST_F(ImageBufferFiles, AFolderLoadsItsWidestPicture) {
    fs::create_directories(dir_ / "icon" / "sub");
    ImageBuffer narrow, wide, tie;
    narrow.makeSolidPicture(10, 4, Stored(1, 1, 1, 255));
    wide.makeSolidPicture(20, 3, Stored(250, 250, 250, 255));
    tie.makeSolidPicture(20, 9, Stored(0, 0, 0, 255));
    ASSERT_TRUE(narrow.saveToPNG(Path("icon/a.png")));
    ASSERT_TRUE(wide.saveToJPG(Path("icon/b.jpg")));
    ASSERT_TRUE(tie.saveToPNG(Path("icon/c.png")));  // as wide, later: the earlier one stays
    std::ofstream(dir_ / "icon" / "readme.txt") << "not a picture";
    ImageBuffer big;
    big.makeBlankPicture(50, 1);
    ASSERT_TRUE(big.saveToPNG(Path("icon/sub/z.png")));  // folders inside are not entered

    ImageBuffer b;
    ASSERT_TRUE(b.fromFile(Path("icon")));
    EXPECT_EQ(b.getWidth(), 20u);
    EXPECT_EQ(b.getHeight(), 3u);

    fs::create_directories(dir_ / "texts");
    std::ofstream(dir_ / "texts" / "a.txt") << "x";
    EXPECT_FALSE(b.fromFile(Path("texts")));
    EXPECT_EQ(b.getPixels(), nullptr);
}

}  // namespace
