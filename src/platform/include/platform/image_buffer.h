#pragma once
// The plain in-memory picture of icons, previews, thumbnails and swatches: width x height 32-bit
// pixels stored as the bytes red, green, blue, alpha (alpha is opacity, 255 opaque), rows top to
// bottom without gaps. Loads PNG and JPEG files and JPEG bytes, saves PNG or JPEG, imports raster
// pixels and offers a few whole-picture operations. Drawing goes through PixelBuffer.
//
// Two other pixel forms meet here: the ARGB number 0xAARRGGBB (alpha opacity) of colour arguments
// and exported pixels, and the raster pixel 0xTTRRGGBB (T transparency, 0 opaque). Both convert to
// the stored word by exchanging its lowest and third byte.
//
// Every pixel block is announced to the tile store first (CallMemoryPrep), so that painting memory
// gives way to it. Nothing here throws; failures answer false or leave a buffer without pixels.
#include <memory>
#include <string>

#include "platform/kv_string.h"
#include "platform/pixel_buffer.h"
#include "platform/screen_rect.h"  // Point, Size

struct CGImage;  // platform/native_picture.h

namespace Vimbo::Tessary::Utility {

class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(ImageBuffer const& other);
    ImageBuffer& operator=(ImageBuffer const& other);
    ~ImageBuffer();
    void swap(ImageBuffer& other);

    // Releases the block; the size becomes 0 x 0, the lock count stays.
    void releaseMemory();
    // A new buffer (owned by the caller) with the same size and a copy of the pixels.
    ImageBuffer* clone() const;
    // Makes room in the tile store, then allocates with malloc; null when memory is short.
    static void* malloc_checked(unsigned long bytes);

    void lock() { ++m_lockCount; }
    void unlock() { --m_lockCount; }
    bool locked() const { return m_lockCount > 0; }

    unsigned long getWidth() const { return m_width; }
    unsigned long getHeight() const { return m_height; }
    unsigned int* getPixels() { return m_pixels; }
    unsigned int const* getPixels() const { return m_pixels; }
    // 0 outside the picture or without a block.
    unsigned int getSinglePixel(unsigned long column, unsigned long row) const;
    // A drawing view; raises the lock count while it lives.
    PixelBuffer accessPixels();
    // width x height words in ARGB form (0xFFFFFFFF where there is no block); null only when that
    // array itself cannot be had.
    std::shared_ptr<unsigned int> getARGBPixels() const;
    // Fills the destination with 0xFFFFFFFF, then copies the picture into it in ARGB form, centred
    // where it is smaller and cut to its top-left part where it is larger. False without a block.
    bool dumpPixels(unsigned int* destination, unsigned long destinationWidth, unsigned long destinationHeight) const;
    // Per colour byte from + ((to - from) * (weight / 2) + 16,383) / 32,768, floored; top byte 0.
    static unsigned int mixColors(unsigned int from, unsigned int to, unsigned short weight);

    // ---- making pictures: each releases the current block first; a 0 width or height leaves an
    // empty buffer. True when the new picture has its block. ----
    bool makeBlankPicture(unsigned long width, unsigned long height);
    bool makeSolidPicture(unsigned long width, unsigned long height, unsigned int pixel);
    // ARGB or raster words, converted to the stored layout and ORed with the mask (0xFF000000
    // makes every pixel opaque).
    bool fromRawPixels(unsigned long width, unsigned long height, unsigned int const* pixels,
                       unsigned int const& orMask);
    // Raster words composited onto white, all opaque.
    bool fromRawPixelsInvertedAlpha(unsigned long width, unsigned long height, unsigned int const* pixels);
    // A PNG or JPEG file, or the widest such image in a folder.
    bool fromFile(TKVStringUTF8 const& path);
    // JPEG bytes; null with length 0 gives one white pixel, undecodable bytes an empty buffer.
    bool fromJpegEncodedBuffer(unsigned char const* bytes, unsigned long length);
    // The platform image's straight colour premultiplied by its alpha, as a decoded file is.
    bool fromCGImage(CGImage const* image);

    // ---- saving: the encoders' defaults, no metadata ----
    bool saveToPNG(TKVStringUTF8 const& path) const;
    bool saveToJPG(TKVStringUTF8 const& path) const;
    // A new array for the caller to release with delete[].
    bool saveToPNG(unsigned char** bytes, unsigned long* length) const;
    bool saveToJPG(unsigned char** bytes, unsigned long* length) const;
    // JPEG for exactly "image/jpeg", PNG for any other type.
    bool saveToFile(std::wstring const& mimeType, TKVStringUTF8 const& path) const;
    bool saveToBuffer(std::wstring const& mimeType, unsigned char** bytes, unsigned long* length) const;
    // A platform image (straight alpha last) of the current pixels; the caller releases it. It
    // holds a copy, so it stays valid after the buffer changes. Null without a block.
    CGImage* createCGImage() const;

    // ---- whole-picture operations ----
    // Screen-blends an ARGB colour onto every pixel; alpha unchanged.
    void makeColorized(unsigned int const& colour);
    void desaturate();
    void desaturate(unsigned char const& alpha);
    // Composites every pixel that is not opaque onto white and makes it opaque.
    void dropTransparency();
    // Positive angles (radians) turn clockwise on screen. The picture moves onto a canvas one
    // pixel larger than its rotated bounding box each way; uncovered corners are transparent.
    // False, with the picture unchanged, when there is nothing to rotate or no memory.
    bool rotate(float angle);
    void getRotatedSize(float angle, Size& size) const;
    void rotatePointByImageCenter(float angle, Point& point) const;
    void rotatePointByImageCenterAdjustedForSizeChange(float angle, Point& point) const;

private:
    // Releases the block and sets the size; then allocates width x height words when both are
    // non-zero. True when a block is there afterwards.
    bool reset(unsigned long width, unsigned long height);
    bool fromImage(CGImage const& image);
    bool encode(bool jpeg, std::unique_ptr<unsigned char[]>& bytes, unsigned long& length) const;
    bool writeFile(bool jpeg, TKVStringUTF8 const& path) const;
    bool loadFile(TKVStringUTF8 const& path);

    unsigned long m_width = 0;
    unsigned long m_height = 0;
    unsigned int* m_pixels = nullptr;
    int m_lockCount = 0;
};

}  // namespace Vimbo::Tessary::Utility
