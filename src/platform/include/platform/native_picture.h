#pragma once
// One image for the icons and previews of the interface: built from raw pixels, from PNG or JPEG
// bytes, from a file or from a folder holding one icon in several resolutions; glow, disabled and
// tinted variants, crops and overlays; read access to the pixels; PNG and JPEG encoding.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cg_image.h"
#include "platform/kv_string.h"

struct CGContext;

namespace Vimbo::Tessary::Utility {

class NativePicture {
public:
    struct PictureReference {
        int width = 0;
        int height = 0;
        TKVStringUTF8 path;
    };

    NativePicture();
    explicit NativePicture(const NativePicture* other);
    explicit NativePicture(CGImage* image);
    NativePicture(const NativePicture&) = delete;
    NativePicture& operator=(NativePicture& other);
    virtual ~NativePicture();

    NativePicture* Clone() const;
    int InitNativeBitmap();
    void DisposeNativeBitmap();
    static void DisposeNativeBitmap(CGImage*& image);

    static NativePicture* Load(const unsigned char* data, int size, int width, int height, int rowPixels, bool hasAlpha,
                               bool invertAlpha, bool alphaLast);
    static NativePicture* LoadThumbnail(const unsigned char* data, int size, int width, int height, int rowPixels);
    static NativePicture* Load(const TKVStringUTF8& path, int size, bool byWidth);
    int SetResolution(int size, bool byWidth);

    bool Valid() const { return mImage != nullptr; }
    int getWidth() const { return mImage ? mImage->width : 0; }
    int getHeight() const { return mImage ? mImage->height : 0; }
    // Pixels as drawn into an opaque context: per pixel the bytes red, green, blue (multiplied by
    // alpha over black) and a fourth byte that carries nothing, in memory order.
    uint32_t* getRawBitmap() const;
    int getRawBitmapSize() const;
    uint32_t getSinglePixel(unsigned long column, unsigned long row) const;
    bool operator!=(const NativePicture& other) const;

    NativePicture* getHoverGlow() const;
    NativePicture* getSelectedGlow() const;
    NativePicture* getDisabled(float alpha) const;
    NativePicture* getColorized(const unsigned int& colour) const;
    static NativePicture* Crop(const NativePicture* source, int width, int height);
    static NativePicture* Crop(const NativePicture* source, int top, int left, int width, int height);
    void ApplyOverlay(const NativePicture* overlay, float scale, float alpha);

    bool SaveToBuffer(const std::wstring& mimeType, unsigned char** data, unsigned long* length) const;
    bool SaveToJPG(unsigned char** data, unsigned long* length) const;

    const std::vector<PictureReference>& references() const { return mReferences; }
    const CGImage* image() const { return mImage; }

private:
    static NativePicture* adopt(CGImage* image);
    void takeCopy(const CGImage* image);
    void releaseRaw() const;
    bool makeRaw() const;

    mutable CGContext* mContext = nullptr;  // the bitmap context whose pixels are the raw copy
    std::vector<PictureReference> mReferences;
    CGImage* mImage = nullptr;
    mutable uint32_t* mRaw = nullptr;
    mutable int mRawSize = -1;
};

// Decoders and encoders the pictures use, over libpng and libjpeg. Decoders answer null for bytes
// that are not a whole image of their format, and say why through `failure` when it is given.
// An image of more than `maxPixels` pixels is refused from its header, before anything of its
// size is allocated. A JPEG cut inside its image data is refused; one missing only its end
// marker after the last row (or the last scan) is taken.
enum class DecodeFailure { None, NotThisFormat, TooLarge, Damaged, OutOfMemory };
// The most pixels any decoded image may have (1 GiB of pixels).
constexpr size_t kMaxDecodedPixels = size_t(1) << 28;
// Native pictures are interface images (icons, previews, thumbnails): at most 4096 x 4096 pixels'
// worth (64 MiB decoded).
constexpr size_t kMaxInterfacePixels = size_t(4096) * 4096;
CGImage* DecodePNG(const unsigned char* data, size_t size, size_t maxPixels = kMaxDecodedPixels,
                   DecodeFailure* failure = nullptr);
CGImage* DecodeJPEG(const unsigned char* data, size_t size, size_t maxPixels = kMaxDecodedPixels,
                    DecodeFailure* failure = nullptr);
bool EncodePNG(const CGImage& image, std::vector<unsigned char>& out);
// Sequential (one scan, what the pictures save) or progressive (several scans).
enum class JpegScans { Sequential, Progressive };
bool EncodeJPEG(const CGImage& image, int quality, std::vector<unsigned char>& out,
                JpegScans scans = JpegScans::Sequential);

}  // namespace Vimbo::Tessary::Utility
