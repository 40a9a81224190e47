#include "platform/native_picture.h"

#include <png.h>

#include "platform/jpeg_codec.h"
#include "platform/png_codec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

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

CGImage* DecodePNG(const unsigned char* data, size_t size) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return nullptr;
    size_t at = 0;
    PngDecoder png([&](uint8_t* bytes, size_t count) {
        const size_t n = std::min(count, size - at);
        std::memcpy(bytes, data + at, n);
        at += n;
        return n;
    });
    if (!png.read_header() || png.width > INT32_MAX || png.height > INT32_MAX) return nullptr;
    PngReadTransforms t;
    t.expand = t.grey_to_rgb = t.add_alpha = true;
    if (png.apply(t) != size_t(png.width) * 4) return nullptr;
    CGImage* image = CGImageCreateRGBA(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!image) return nullptr;
    std::vector<uint8_t*> rows(png.height);
    for (uint32_t y = 0; y < png.height; ++y) rows[y] = image->rgba.data() + size_t(y) * png.width * 4;
    if (!png.read_image(rows.data())) {
        CGImageRelease(image);
        return nullptr;
    }
    return image;
}

namespace {

// The picture coders' sink: the bytes gather in a vector.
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

// Pictures refuse data that ends inside the image: the codec would otherwise make up the rest of
// an image of any size its header claims from nothing.
CGImage* DecodeJPEG(const unsigned char* data, size_t size) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return nullptr;
    JpegInfo* info = JpegReadCreate(data, size, JpegShortData::Refuse);
    if (!info) return nullptr;
    const bool grey = info->color_space == 1;
    CGImage* image = nullptr;
    if (!info->error && (grey || info->color_space == 2 || info->color_space == 3))
        image = CGImageCreateRGBA(info->width, info->height);
    if (!image) {
        JpegReadDestroy(info);
        return nullptr;
    }
    std::vector<uint8_t> row(static_cast<size_t>(info->row_bytes));
    for (int y = 0; y < info->height; ++y) {
        if (JpegReadScanline(info, row.data()) != 0) {
            CGImageRelease(image);
            JpegReadDestroy(info);
            return nullptr;
        }
        uint8_t* out = image->rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(info->width) * 4;
        for (int x = 0; x < info->width; ++x) {
            const uint8_t* p = grey ? &row[static_cast<size_t>(x)] : &row[static_cast<size_t>(x) * 4];
            out[4 * x] = grey ? p[0] : p[2];
            out[4 * x + 1] = grey ? p[0] : p[1];
            out[4 * x + 2] = p[0];
            out[4 * x + 3] = 255;
        }
    }
    JpegReadDestroy(info);
    return image;
}

bool EncodePNG(const CGImage& image, std::vector<unsigned char>& out) {
    out.clear();
    PngEncoder png([&](const uint8_t* bytes, size_t count) {
        out.insert(out.end(), bytes, bytes + count);
        return true;
    });
    if (!png.begin(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), false, false, 0, {}, nullptr))
        return false;
    for (int y = 0; y < image.height; ++y)
        if (!png.write_row(image.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 4))
            return false;
    return png.finish();
}

bool EncodeJPEG(const CGImage& image, int quality, std::vector<unsigned char>& out) {
    out.clear();
    VectorSink sink(out);
    JpegInfo* info = JpegWriteCreate(&sink, image.width, image.height, 3, 2, static_cast<float>(quality) / 100.0f,
                                     0.0f, false, 72, 0, nullptr);
    if (!info) return false;
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 4);
    for (int y = 0; y < image.height && !info->error; ++y) {
        const uint8_t* in = image.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 4;
        for (int x = 0; x < image.width; ++x) {
            row[4 * x] = in[4 * x + 2];
            row[4 * x + 1] = in[4 * x + 1];
            row[4 * x + 2] = in[4 * x];
        }
        JpegWriteScanline(info, row.data());
    }
    return JpegWriteDestroy(info) == 0;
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
    CGImage* image = pngFirst ? DecodePNG(data, size) : DecodeJPEG(data, size);
    if (!image) image = pngFirst ? DecodeJPEG(data, size) : DecodePNG(data, size);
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

// Straight colour over straight colour (source over), `a` the source's effective alpha 0..1.
void blend(uint8_t* dst, const uint8_t* src, float a) {
    const float sa = src[3] / 255.0f * a;
    const float da = dst[3] / 255.0f;
    const float oa = sa + da * (1 - sa);
    for (int c = 0; c < 3; ++c) {
        const float v = oa > 0 ? (src[c] * sa + dst[c] * da * (1 - sa)) / oa : 0;
        dst[c] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
    dst[3] = static_cast<uint8_t>(std::clamp(std::lround(oa * 255), 0L, 255L));
}

// A soft glow of the image's outline in one colour under the image itself.
CGImage* glow(const CGImage* src, uint8_t r, uint8_t g, uint8_t b, int radius, float shrink) {
    if (!src) return nullptr;
    const int w = src->width, h = src->height;
    std::vector<float> mask(static_cast<size_t>(w) * h, 0.0f), tmp(mask.size());
    // The outline, scaled about the centre, feeds the blur.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = static_cast<int>((x - w / 2.0f) / shrink + w / 2.0f);
            const int sy = static_cast<int>((y - h / 2.0f) / shrink + h / 2.0f);
            if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                mask[static_cast<size_t>(y) * w + x] = src->rgba[(static_cast<size_t>(sy) * w + sx) * 4 + 3] / 255.0f;
        }
    for (int pass = 0; pass < 2; ++pass) {  // two box passes each way approximate a Gaussian
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) s += mask[static_cast<size_t>(y) * w + std::clamp(x + k, 0, w - 1)];
                tmp[static_cast<size_t>(y) * w + x] = s / (2 * radius + 1);
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) s += tmp[static_cast<size_t>(std::clamp(y + k, 0, h - 1)) * w + x];
                mask[static_cast<size_t>(y) * w + x] = s / (2 * radius + 1);
            }
    }
    CGImage* out = CGImageCreateRGBA(w, h);
    if (!out) return nullptr;
    for (size_t i = 0; i < mask.size(); ++i) {
        uint8_t* p = out->rgba.data() + i * 4;
        p[0] = r, p[1] = g, p[2] = b;
        // A gamma lift makes the faint edge of the blur visible.
        p[3] = static_cast<uint8_t>(std::clamp(std::lround(std::pow(mask[i], 0.6f) * 255), 0L, 255L));
        blend(p, src->rgba.data() + i * 4, 1.0f);
    }
    return out;
}

}  // namespace

// ---- the picture ----

NativePicture::NativePicture() = default;

NativePicture::NativePicture(const NativePicture* other) {
    if (other) takeCopy(other->mImage);
}

NativePicture::NativePicture(CGImage* image) { takeCopy(image); }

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
    mContext.reset();
    mRaw = nullptr;
    mRawSize = -1;
}

NativePicture* NativePicture::Clone() const {
    auto* clone = new NativePicture(this);
    clone->mReferences = mReferences;
    return clone;
}

int NativePicture::InitNativeBitmap() {
    mContext.release();  // forgotten, not freed, as the caller asked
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
    std::vector<uint8_t> copy(data, data + size);
    CGImage* image = nullptr;
    if (width <= 0 || height <= 0) {
        image = decodeEither(copy.data(), copy.size(), false);
    } else {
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
    auto* picture = new NativePicture(image);
    CGImageRelease(image);
    return picture;
}

NativePicture* NativePicture::LoadThumbnail(const unsigned char* data, int size, int width, int height, int rowPixels) {
    if (!data || size <= 0) return nullptr;
    CGImage* image = (width <= 0 || height <= 0) ? decodeEither(data, static_cast<size_t>(size), false)
                                                 : fromRaw(data, size, width, height, rowPixels, false, true);
    if (!image) return nullptr;
    auto* picture = new NativePicture(image);
    CGImageRelease(image);
    return picture;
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
    auto* picture = new NativePicture(image);
    CGImageRelease(image);
    return picture;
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
    const size_t count = static_cast<size_t>(mImage->width) * mImage->height;
    mRawSize = static_cast<int>(count * 4);
    mContext.reset(new (std::nothrow) uint8_t[count * 4]);
    if (!mContext) return false;
    // Drawn into a cleared opaque context: colour multiplied by alpha over black, fourth byte 0.
    const uint8_t* in = mImage->rgba.data();
    uint8_t* out = mContext.get();
    for (size_t i = 0; i < count; ++i, in += 4, out += 4) {
        out[0] = static_cast<uint8_t>((in[0] * in[3] + 127) / 255);
        out[1] = static_cast<uint8_t>((in[1] * in[3] + 127) / 255);
        out[2] = static_cast<uint8_t>((in[2] * in[3] + 127) / 255);
        out[3] = 0;
    }
    mRaw = reinterpret_cast<uint32_t*>(mContext.get());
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

NativePicture* NativePicture::getHoverGlow() const {
    CGImage* g = glow(mImage, 255, 150, 20, 3, 1.0f);
    auto* p = new NativePicture(g);
    CGImageRelease(g);
    return p;
}

NativePicture* NativePicture::getSelectedGlow() const {
    CGImage* g = glow(mImage, 40, 110, 255, 4, 0.94f);
    auto* p = new NativePicture(g);
    CGImageRelease(g);
    return p;
}

NativePicture* NativePicture::getDisabled(float alpha) const {
    CGImage* img = copyImage(mImage);
    if (img) {
        const float a = std::clamp(std::isnan(alpha) ? 0.0f : alpha, 0.0f, 1.0f);
        for (size_t i = 3; i < img->rgba.size(); i += 4) img->rgba[i] = static_cast<uint8_t>(std::lround(img->rgba[i] * a));
    }
    auto* p = new NativePicture(img);
    CGImageRelease(img);
    return p;
}

NativePicture* NativePicture::getColorized(const unsigned int& colour) const {
    CGImage* img = copyImage(mImage);
    if (img) {
        const int add[3] = {static_cast<int>((colour >> 16) & 255), static_cast<int>((colour >> 8) & 255),
                            static_cast<int>(colour & 255)};
        for (size_t i = 0; i < img->rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c) img->rgba[i + c] = static_cast<uint8_t>(std::min(255, img->rgba[i + c] + add[c]));
    }
    auto* p = new NativePicture(img);
    CGImageRelease(img);
    return p;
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
    CGImage* buffer = copyImage(mImage);
    const CGImage* over = overlay->mImage;
    if (over && over->width > 0) {
        const float W = static_cast<float>(mImage->width), H = static_cast<float>(mImage->height);
        const float w = W * scale;
        const float h = w * over->height / over->width;
        const float x0 = (W - w) / 2, y0 = (H - h) / 2;
        const float a = std::clamp(std::isnan(alpha) ? 0.0f : alpha, 0.0f, 1.0f);
        if (w > 0 && h > 0) {
            for (int y = std::max(0, static_cast<int>(std::floor(y0))); y < std::min(mImage->height, static_cast<int>(std::ceil(y0 + h))); ++y)
                for (int x = std::max(0, static_cast<int>(std::floor(x0))); x < std::min(mImage->width, static_cast<int>(std::ceil(x0 + w))); ++x) {
                    const float u = (x + 0.5f - x0) / w, v = (y + 0.5f - y0) / h;
                    if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
                    const int sx = std::min(over->width - 1, static_cast<int>(u * over->width));
                    const int sy = std::min(over->height - 1, static_cast<int>(v * over->height));
                    blend(buffer->rgba.data() + (static_cast<size_t>(y) * mImage->width + x) * 4,
                          over->rgba.data() + (static_cast<size_t>(sy) * over->width + sx) * 4, a);
                }
        }
    }
    DisposeNativeBitmap();
    mImage = buffer;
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
