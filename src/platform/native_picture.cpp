#include "platform/native_picture.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "platform/drawing.h"
#include "platform/image_effects.h"
#include "platform/jpeg_codec.h"
#include "platform/png_codec.h"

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
    size_t at = 0;
    PngDecoder png([&](uint8_t* bytes, size_t count) {
        const size_t n = std::min(count, size - at);
        std::memcpy(bytes, data + at, n);
        at += n;
        return n;
    });
    if (!png.read_header()) return decodeFailed(failure, DecodeFailure::Damaged);
    if (tooLarge(png.width, png.height, std::min(maxPixels, kMaxDecodedPixels)))
        return decodeFailed(failure, DecodeFailure::TooLarge);
    PngReadTransforms rgba;
    rgba.expand = true;
    rgba.grey_to_rgb = true;
    rgba.add_alpha = true;
    if (png.apply(rgba) != size_t(png.width) * 4) return decodeFailed(failure, DecodeFailure::Damaged);
    CGImage* image = CGImageCreateRGBA(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!image) return decodeFailed(failure, DecodeFailure::OutOfMemory);
    std::vector<uint8_t*> rows(png.height);
    for (uint32_t y = 0; y < png.height; ++y) rows[y] = image->rgba.data() + size_t(y) * png.width * 4;
    // Every row must be there; what follows the image data (its end chunk) is not needed.
    if (!png.read_image(rows.data())) {
        CGImageRelease(image);
        return decodeFailed(failure, DecodeFailure::Damaged);
    }
    return image;
}

CGImage* DecodeJPEG(const unsigned char* data, size_t size, size_t maxPixels, DecodeFailure* failure) {
    if (failure) *failure = DecodeFailure::None;
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return decodeFailed(failure, DecodeFailure::NotThisFormat);
    JpegReadOptions options;
    options.short_data = JpegShortData::Refuse;
    options.max_pixels = std::min(maxPixels, kMaxDecodedPixels);
    options.rows = JpegRows::Rgba;
    JpegInfo* info = JpegReadCreateWith(data, size, options);
    if (!info) return decodeFailed(failure, DecodeFailure::OutOfMemory);
    const auto fail = [&](DecodeFailure why, CGImage* image) {
        if (info->error && info->out_of_memory) why = DecodeFailure::OutOfMemory;
        JpegReadDestroy(info);
        CGImageRelease(image);
        return decodeFailed(failure, why);
    };
    if (info->error) return fail(DecodeFailure::Damaged, nullptr);
    if (!info->started || tooLarge(uint64_t(info->width), uint64_t(info->height), options.max_pixels))
        return fail(DecodeFailure::TooLarge, nullptr);
    CGImage* image = CGImageCreateRGBA(info->width, info->height);
    if (!image) return fail(DecodeFailure::OutOfMemory, nullptr);
    for (int y = 0; y < info->height; ++y)
        if (JpegReadScanline(info, image->rgba.data() + size_t(y) * size_t(info->width) * 4) != 0)
            return fail(DecodeFailure::Damaged, image);
    JpegReadDestroy(info);  // a missing end marker after the last row is forgiven
    return image;
}

bool EncodePNG(const CGImage& image, std::vector<unsigned char>& out) {
    out.clear();
    PngEncoder png([&](const uint8_t* bytes, size_t count) {
        out.insert(out.end(), bytes, bytes + count);
        return true;
    });
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return false;
    if (!png.begin(uint32_t(image.width), uint32_t(image.height), false, false, 0, {}, nullptr)) return false;
    for (int y = 0; y < image.height; ++y)
        if (!png.write_row(image.rgba.data() + size_t(y) * size_t(image.width) * 4)) return false;
    return png.finish();
}

namespace {

// Bytes of an encoder kept in memory.
class VectorSink : public JpegSink {
public:
    explicit VectorSink(std::vector<unsigned char>& out) : out_(out) {}
    bool write(const uint8_t* bytes, size_t count) override {
        out_.insert(out_.end(), bytes, bytes + count);
        return true;
    }
    bool flush() override { return true; }

private:
    std::vector<unsigned char>& out_;
};

}  // namespace

bool EncodeJPEG(const CGImage& image, int quality, std::vector<unsigned char>& out, JpegScans scans) {
    out.clear();
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return false;
    VectorSink sink(out);
    JpegWriteSettings settings;
    settings.width = image.width;
    settings.height = image.height;
    settings.quality = quality;
    settings.scans = scans == JpegScans::Progressive ? JpegScanOrder::Progressive : JpegScanOrder::Sequential;
    settings.rows = JpegRows::Rgba;
    JpegInfo* info = JpegWriteCreateWith(&sink, settings);
    if (!info) return false;
    bool ok = info->error == 0;
    for (int y = 0; ok && y < image.height; ++y)
        ok = JpegWriteScanline(info, image.rgba.data() + size_t(y) * size_t(image.width) * 4) == 0;
    ok = JpegWriteDestroy(info) == 0 && ok;
    if (!ok) out.clear();
    return ok;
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
