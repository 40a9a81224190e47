#include "platform/native_picture.h"

#include <png.h>
#include <stdio.h>  // jpeglib.h needs FILE first
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "platform/drawing.h"
#include "platform/image_effects.h"

CGImage* CGImageCreateRGBA(int width, int height) {
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (int64_t(1) << 28)) return nullptr;
    // Up to 1 GiB on behalf of a file's header: running out of memory answers no image (as a bad
    // size does) instead of raising through the decoders.
    auto* image = new (std::nothrow) CGImage;
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    try {
        image->rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        delete image;
        return nullptr;
    }
    return image;
}

CGImage* CGImageRetain(CGImage* image) {
    if (image) ++image->refCount;
    return image;
}

void CGImageRelease(CGImage* image) {
    if (image && --image->refCount == 0) delete image;
}

namespace Vimbo::Tessary::Utility {

// ---- codecs ----

namespace {

CGImage* decodeFailed(DecodeFailure* failure, DecodeFailure why) {
    if (failure) *failure = why;
    return nullptr;
}

bool tooLarge(uint64_t width, uint64_t height, size_t maxPixels) {
    return width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || width * height > maxPixels;
}

}  // namespace

CGImage* DecodePNG(const unsigned char* data, size_t size, size_t maxPixels, DecodeFailure* failure) {
    if (failure) *failure = DecodeFailure::None;
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return decodeFailed(failure, DecodeFailure::NotThisFormat);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) return decodeFailed(failure, DecodeFailure::Damaged);
    png.format = PNG_FORMAT_RGBA;
    if (tooLarge(png.width, png.height, std::min(maxPixels, kMaxDecodedPixels))) {
        png_image_free(&png);
        return decodeFailed(failure, DecodeFailure::TooLarge);
    }
    CGImage* image = CGImageCreateRGBA(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!image) {
        png_image_free(&png);
        return decodeFailed(failure, DecodeFailure::OutOfMemory);
    }
    if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        CGImageRelease(image);
        return decodeFailed(failure, DecodeFailure::Damaged);
    }
    return image;
}

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool ranOut = false;  // the data ended before the end marker
};

void jpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Warnings are ignored, except where data the image needs is missing: the decoder needed bits of
// a scan that were not there (the file was cut inside it, or a marker such as the end marker
// came early) or could not find a restart marker. The library would then make up the rest of the
// image (any size its header claims) from nothing. Data that merely ran out is noted; whether it
// ran out inside the image is judged when the image is read.
void jpegDecodeWarning(j_common_ptr common, int level) {
    auto* err = reinterpret_cast<JpegError*>(common->err);
    if (level >= 0) return;
    const int code = err->mgr.msg_code;
    if (code == JWRN_JPEG_EOF) err->ranOut = true;
    if (code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) longjmp(err->jump, 1);
}

// After the data ran out: whether every scan the image needs was read whole. A progressive image
// is whole when every coefficient of every component had its last refinement. Images of several
// sequential scans, and arithmetic-coded ones (whose decoder pads silently), cannot show where
// they were cut and are refused.
bool wholeAfterRunningOut(j_decompress_ptr cinfo) {
    if (cinfo->arith_code) return false;
    if (!cinfo->progressive_mode) return !jpeg_has_multiple_scans(cinfo);
    if (!cinfo->coef_bits) return false;
    for (int c = 0; c < cinfo->num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo->coef_bits[c][k] != 0) return false;
    return true;
}

// The decoder's own memory beyond the output image: a progressive image keeps every coefficient
// (two bytes per sample); room for three full-size components plus working space.
long jpegMemoryLimit(size_t maxPixels) {
    const uint64_t bytes = uint64_t(maxPixels) * 6 + (uint64_t(16) << 20);
    return static_cast<long>(std::min<uint64_t>(bytes, uint64_t(LONG_MAX)));
}

void copyRow(const JSAMPLE* row, JDIMENSION width, uint8_t* out) {
    for (JDIMENSION x = 0; x < width; ++x) {
        out[4 * x] = row[3 * x];
        out[4 * x + 1] = row[3 * x + 1];
        out[4 * x + 2] = row[3 * x + 2];
        out[4 * x + 3] = 255;
    }
}

}  // namespace

CGImage* DecodeJPEG(const unsigned char* data, size_t size, size_t maxPixels, DecodeFailure* failure) {
    if (failure) *failure = DecodeFailure::None;
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return decodeFailed(failure, DecodeFailure::NotThisFormat);
    maxPixels = std::min(maxPixels, kMaxDecodedPixels);
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegDecodeWarning;
    // Everything that must survive the long jump is volatile or owned by the decoder (the row
    // buffer comes from its pool), so no local object changes between setjmp and longjmp.
    CGImage* volatile image = nullptr;
    if (setjmp(err.jump)) {
        const int code = err.mgr.msg_code;
        jpeg_destroy_decompress(&cinfo);
        CGImageRelease(image);
        const bool memory = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
        return decodeFailed(failure, memory ? DecodeFailure::OutOfMemory : DecodeFailure::Damaged);
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = jpegMemoryLimit(maxPixels);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (tooLarge(cinfo.image_width, cinfo.image_height, maxPixels)) {
        jpeg_destroy_decompress(&cinfo);
        return decodeFailed(failure, DecodeFailure::TooLarge);
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);  // a multi-scan image is read whole here
    if (cinfo.output_components != 3 || (err.ranOut && !wholeAfterRunningOut(&cinfo))) {
        jpeg_destroy_decompress(&cinfo);
        return decodeFailed(failure, DecodeFailure::Damaged);
    }
    image = CGImageCreateRGBA(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    if (!image) {
        jpeg_destroy_decompress(&cinfo);
        return decodeFailed(failure, DecodeFailure::OutOfMemory);
    }
    JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * 3, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;  // suspended: no more data
        copyRow(rows[0], cinfo.output_width, image->rgba.data() + y * cinfo.output_width * 4);
    }
    if (cinfo.output_scanline < cinfo.output_height) longjmp(err.jump, 1);
    jpeg_finish_decompress(&cinfo);  // a missing end marker after the last row is forgiven
    jpeg_destroy_decompress(&cinfo);
    return image;
}

bool EncodePNG(const CGImage& image, std::vector<unsigned char>& out) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.rgba.data(), 0, nullptr)) return false;
    out.resize(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) return false;
    out.resize(size);
    return true;
}

bool EncodeJPEG(const CGImage& image, int quality, std::vector<unsigned char>& out, JpegScans scans) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    // The library writes these through their addresses, so they stay valid across the long jump.
    unsigned char* target = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(target);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &target, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (scans == JpegScans::Progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* in = image.rgba.data() + static_cast<size_t>(cinfo.next_scanline) * image.width * 4;
        for (int x = 0; x < image.width; ++x) {
            row[3 * x] = in[4 * x];
            row[3 * x + 1] = in[4 * x + 1];
            row[3 * x + 2] = in[4 * x + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(target, target + size);
    jpeg_destroy_compress(&cinfo);
    free(target);
    return true;
}

namespace {

CGImage* copyImage(const CGImage* image) {
    // An image made elsewhere must hold exactly its pixels; anything else is taken as no image
    // rather than read past its end.
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4)
        return nullptr;
    auto* copy = new CGImage(*image);
    copy->refCount = 1;
    return copy;
}

CGImage* decodeEither(const unsigned char* data, size_t size, bool pngFirst) {
    CGImage* image = pngFirst ? DecodePNG(data, size, kMaxInterfacePixels) : DecodeJPEG(data, size, kMaxInterfacePixels);
    if (!image)
        image = pngFirst ? DecodeJPEG(data, size, kMaxInterfacePixels) : DecodePNG(data, size, kMaxInterfacePixels);
    return image;
}

// Builds an image from raw 32-bit pixels whose bytes are already in one of the four orders.
CGImage* fromRaw(const uint8_t* bytes, int size, int width, int height, int rowPixels, bool hasAlpha, bool alphaLast) {
    if (width <= 0 || height <= 0 || rowPixels < width || size < 0) return nullptr;
    const int64_t need = (static_cast<int64_t>(height) - 1) * rowPixels * 4 + static_cast<int64_t>(width) * 4;
    if (need > size) return nullptr;  // fewer bytes than the rows claim
    CGImage* image = CGImageCreateRGBA(width, height);
    if (!image) return nullptr;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bytes + static_cast<int64_t>(y) * rowPixels * 4;
        uint8_t* out = image->rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            if (alphaLast) {
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = hasAlpha ? in[3] : 255;
            } else {
                out[0] = in[1], out[1] = in[2], out[2] = in[3], out[3] = hasAlpha ? in[0] : 255;
            }
        }
    }
    return image;
}

std::vector<unsigned char> readFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ok = !in.bad();
    return bytes;
}

}  // namespace

// ---- the picture ----

NativePicture::NativePicture() = default;

NativePicture::NativePicture(const NativePicture* other) {
    if (other) takeCopy(other->mImage);
}

NativePicture::NativePicture(CGImage* image) { takeCopy(image); }

// A new picture that takes over an image just made for it (a decoder's, an effect's), so that
// its pixels are held once; an empty picture for no image.
NativePicture* NativePicture::adopt(CGImage* image) {
    auto* picture = new NativePicture();
    if (image && image->refCount == 1) {
        picture->mImage = image;
    } else {
        picture->takeCopy(image);
        CGImageRelease(image);
    }
    return picture;
}

NativePicture& NativePicture::operator=(NativePicture& other) {
    if (&other != this) {
        CGImage* keep = copyImage(other.mImage);
        DisposeNativeBitmap();
        mImage = keep;
    }
    return *this;
}

NativePicture::~NativePicture() { DisposeNativeBitmap(); }

void NativePicture::takeCopy(const CGImage* image) {
    CGImage* copy = copyImage(image);
    DisposeNativeBitmap();
    mImage = copy;
}

void NativePicture::releaseRaw() const {
    if (mContext) {
        void* pixels = CGBitmapContextGetData(mContext);
        CGContextRelease(mContext);
        std::free(pixels);
    }
    mContext = nullptr;
    mRaw = nullptr;
    mRawSize = -1;
}

NativePicture* NativePicture::Clone() const {
    auto* clone = new NativePicture(this);
    clone->mReferences = mReferences;
    return clone;
}

int NativePicture::InitNativeBitmap() {
    mContext = nullptr;  // forgotten, not freed, as the caller asked
    mImage = nullptr;
    mRaw = nullptr;
    mRawSize = -1;
    return 0;
}

void NativePicture::DisposeNativeBitmap() {
    releaseRaw();
    CGImageRelease(mImage);
    mImage = nullptr;
}

void NativePicture::DisposeNativeBitmap(CGImage*& image) {
    if (image) CGImageRelease(image);
    image = nullptr;
}

NativePicture* NativePicture::Load(const unsigned char* data, int size, int width, int height, int rowPixels,
                                   bool hasAlpha, bool invertAlpha, bool alphaLast) {
    if (!data || size <= 0) return nullptr;
    CGImage* image = nullptr;
    if (width <= 0 || height <= 0) {
        image = decodeEither(data, static_cast<size_t>(size), false);
    } else {
        std::vector<uint8_t> copy(data, data + size);
        if (!alphaLast) {
            // Little-endian raster pixels (blue, green, red, top byte) become top byte first.
            for (size_t i = 0; i + 3 < copy.size(); i += 4) {
                std::swap(copy[i], copy[i + 3]);
                std::swap(copy[i + 1], copy[i + 2]);
                if (invertAlpha) copy[i] = static_cast<uint8_t>(255 - copy[i]);
            }
        }
        image = fromRaw(copy.data(), size, width, height, rowPixels, hasAlpha, alphaLast);
    }
    if (!image) return nullptr;
    return adopt(image);
}

NativePicture* NativePicture::LoadThumbnail(const unsigned char* data, int size, int width, int height, int rowPixels) {
    if (!data || size <= 0) return nullptr;
    CGImage* image = (width <= 0 || height <= 0) ? decodeEither(data, static_cast<size_t>(size), false)
                                                 : fromRaw(data, size, width, height, rowPixels, false, true);
    if (!image) return nullptr;
    return adopt(image);
}

NativePicture* NativePicture::Load(const TKVStringUTF8& path, int size, bool byWidth) {
    const std::string p = path.GetUTF8();
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
        auto* picture = new NativePicture();
        std::vector<std::filesystem::path> entries;
        for (const auto& entry : std::filesystem::directory_iterator(p, ec)) entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());  // a stable folder order
        int largest = 0;
        for (const auto& entry : entries) {
            if (std::filesystem::is_directory(entry, ec)) continue;
            TKVStringUTF8 file;
            file.FromUTF8(entry.c_str());
            std::unique_ptr<NativePicture> loaded(Load(file, 0, true));
            if (!loaded) continue;
            picture->mReferences.push_back({loaded->getWidth(), loaded->getHeight(), file});
            largest = std::max(largest, loaded->getWidth());
        }
        std::stable_sort(picture->mReferences.begin(), picture->mReferences.end(),
                         [](const PictureReference& a, const PictureReference& b) { return a.width < b.width; });
        picture->SetResolution(size < 1 ? largest : size, byWidth);
        if (!picture->Valid()) {
            delete picture;
            return nullptr;
        }
        return picture;
    }
    bool ok = false;
    std::vector<unsigned char> bytes = readFile(p, ok);
    if (!ok || bytes.empty()) return nullptr;
    CGImage* image = decodeEither(bytes.data(), bytes.size(), true);
    if (!image) return nullptr;
    return adopt(image);
}

int NativePicture::SetResolution(int size, bool byWidth) {
    const PictureReference* chosen = nullptr;
    for (const auto& ref : mReferences) {
        if (byWidth ? ref.width >= size : ref.height > size) {
            chosen = &ref;
            break;
        }
    }
    if (chosen && !(mImage && mImage->width == chosen->width)) {
        const TKVStringUTF8 path = chosen->path;
        DisposeNativeBitmap();
        std::unique_ptr<NativePicture> loaded(Load(path, 0, true));
        if (loaded) takeCopy(loaded->mImage);
    }
    if (!mImage) return 0;
    return byWidth ? mImage->width : mImage->height;
}

bool NativePicture::makeRaw() const {
    if (mRaw) return true;
    if (!mImage) return false;
    if (!mContext) {
        int size = -1;
        mContext = CreateARGBBitmapContext(mImage, size);
        if (!mContext) return false;
        mRawSize = size;
    }
    // Drawn into a cleared opaque context: colour multiplied by alpha over black, fourth byte 0.
    const CGRect whole = CGRectMake(0, 0, mImage->width, mImage->height);
    CGContextClearRect(mContext, whole);
    CGContextDrawImage(mContext, whole, mImage);
    mRaw = static_cast<uint32_t*>(CGBitmapContextGetData(mContext));
    return true;
}

uint32_t* NativePicture::getRawBitmap() const {
    makeRaw();
    return mRaw;
}

int NativePicture::getRawBitmapSize() const {
    if (mRawSize < 0) makeRaw();
    return mRawSize;
}

uint32_t NativePicture::getSinglePixel(unsigned long column, unsigned long row) const {
    if (!mImage || column >= static_cast<unsigned long>(mImage->width) || row >= static_cast<unsigned long>(mImage->height))
        return 0;
    if (!makeRaw()) return 0;
    return mRaw[column + row * static_cast<unsigned long>(mImage->width)];
}

bool NativePicture::operator!=(const NativePicture& other) const {
    if (&other == this) return false;
    if (getWidth() != other.getWidth() || getHeight() != other.getHeight()) return true;
    makeRaw();
    other.makeRaw();
    if (mRawSize < 1 || mRawSize != other.mRawSize || !mRaw || !other.mRaw) return true;
    return std::memcmp(mRaw, other.mRaw, static_cast<size_t>(mRawSize)) != 0;
}

// ---- derived pictures ----

NativePicture* NativePicture::getHoverGlow() const { return adopt(CreateHoverGlowEffect(mImage)); }

NativePicture* NativePicture::getSelectedGlow() const { return adopt(CreateSelectedGlowEffect(mImage)); }

NativePicture* NativePicture::getDisabled(float alpha) const { return adopt(CreateDisabledEffect(mImage, alpha)); }

NativePicture* NativePicture::getColorized(const unsigned int& colour) const {
    return adopt(colorizeImage(static_cast<float>((colour >> 16) & 255) / 255.0f,
                                   static_cast<float>((colour >> 8) & 255) / 255.0f,
                                   static_cast<float>(colour & 255) / 255.0f, mImage));
}

NativePicture* NativePicture::Crop(const NativePicture* source, int width, int height) {
    if (!source || !source->mImage) return nullptr;
    const int w = source->mImage->width, h = source->mImage->height;
    const int left = w > width ? (w - width) / 2 : 0;
    const int top = h > height ? (h - height) / 2 : 0;
    return Crop(source, static_cast<short>(top), static_cast<short>(left), width, height);
}

NativePicture* NativePicture::Crop(const NativePicture* source, int top, int left, int width, int height) {
    if (!source || !source->mImage || width <= 0 || height <= 0) return nullptr;
    const int64_t l = static_cast<short>(left), t = static_cast<short>(top);
    // The rectangle is clipped to the image; nothing left means no image.
    const int64_t x0 = std::max<int64_t>(l, 0), y0 = std::max<int64_t>(t, 0);
    const int64_t x1 = std::min<int64_t>(l + width, source->mImage->width);
    const int64_t y1 = std::min<int64_t>(t + height, source->mImage->height);
    if (x1 <= x0 || y1 <= y0) return nullptr;
    CGImage* img = CGImageCreateRGBA(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
    if (!img) return nullptr;
    for (int64_t y = y0; y < y1; ++y)
        std::memcpy(img->rgba.data() + (y - y0) * img->width * 4,
                    source->mImage->rgba.data() + (y * source->mImage->width + x0) * 4, static_cast<size_t>(img->width) * 4);
    auto* p = new NativePicture(img);
    CGImageRelease(img);
    return p;
}

void NativePicture::ApplyOverlay(const NativePicture* overlay, float scale, float alpha) {
    if (!overlay || !mImage) return;
    unsigned char* pixels = nullptr;
    CGContext* context = CreateBitmapContext(mImage->width, mImage->height, &pixels);
    if (!context) return;
    const float W = static_cast<float>(mImage->width), H = static_cast<float>(mImage->height);
    CGContextDrawImage(context, CGRectMake(0, 0, W, H), mImage);
    CGContextSetAlpha(context, alpha);
    const CGImage* over = overlay->mImage;
    if (over && over->width > 0) {
        const float w = W * scale;
        const float h = w * static_cast<float>(over->height) / static_cast<float>(over->width);
        CGContextDrawImage(context, CGRectMake((W - w) / 2, (H - h) / 2, w, h), over);
    }
    CGImage* result = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    std::free(pixels);
    if (!result) return;
    DisposeNativeBitmap();
    mImage = result;
}

bool NativePicture::SaveToBuffer(const std::wstring& mimeType, unsigned char** data, unsigned long* length) const {
    if (!mImage || !data || !length) return false;
    std::vector<unsigned char> bytes;
    const bool ok = mimeType == L"image/jpeg" ? EncodeJPEG(*mImage, 90, bytes) : EncodePNG(*mImage, bytes);
    if (!ok) return false;
    *data = new (std::nothrow) unsigned char[bytes.size()];
    if (!*data) return false;
    std::memcpy(*data, bytes.data(), bytes.size());
    *length = static_cast<unsigned long>(bytes.size());
    return true;
}

bool NativePicture::SaveToJPG(unsigned char** data, unsigned long* length) const {
    return SaveToBuffer(L"image/jpeg", data, length);
}

}  // namespace Vimbo::Tessary::Utility
