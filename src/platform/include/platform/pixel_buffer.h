#pragma once
// The drawing view of an image buffer: solid fills, lines and frames on its pixels. While a view
// lives, its buffer reports locked(). The view does not follow later changes of the buffer: drop
// views before loading, making, rotating or releasing the buffer's picture.
#include <cstdint>

struct Rect;  // core/rect.h: top, left, bottom, right

namespace Vimbo::Tessary::Utility {

class ImageBuffer;

class PixelBuffer {
public:
    PixelBuffer() = default;
    explicit PixelBuffer(ImageBuffer* owner);
    PixelBuffer(PixelBuffer const& other);
    PixelBuffer& operator=(PixelBuffer const& other);
    ~PixelBuffer();
    void swap(PixelBuffer& other);

    // Pixels are words in the buffer's layout (bytes red, green, blue, alpha), stored unchanged.
    // Every span includes both ends, is taken in either order and is clipped to the view.
    void fill(unsigned int pixel);
    void fillRect(short x1, short y1, short x2, short y2, unsigned int pixel);
    // Rows top to bottom and columns left to right, all included (not the platform's exclusive
    // bottom and right).
    void fillRect(::Rect const& rect, unsigned int pixel);
    void drawHLine(short x1, short x2, short y, unsigned int pixel);
    void drawVLine(short x, short y1, short y2, unsigned int pixel);
    // A one-pixel frame on rows y1 and y2 and columns x1 and x2.
    void drawRect(short x1, short y1, short x2, short y2, unsigned int pixel);
    void drawRect(::Rect const& rect, unsigned int pixel);

    // Direct access for callers that read or write the block themselves; rows are getWidth()
    // words apart.
    unsigned int* getPixels() const { return m_pixels; }
    unsigned long getWidth() const { return m_width; }
    unsigned long getHeight() const { return m_height; }
    ImageBuffer* getOwner() const { return m_owner; }

private:
    // Fills columns [x0, x1) of rows [y0, y1), already clipped.
    void fillClipped(int64_t x0, int64_t y0, int64_t x1, int64_t y1, unsigned int pixel);
    void fillSpans(int ax, int bx, int ay, int by, unsigned int pixel);

    ImageBuffer* m_owner = nullptr;
    unsigned long m_width = 0;
    unsigned long m_height = 0;
    unsigned int* m_pixels = nullptr;
};

}  // namespace Vimbo::Tessary::Utility
