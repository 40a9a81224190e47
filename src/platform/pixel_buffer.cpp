#include "platform/pixel_buffer.h"

#include <algorithm>
#include <utility>

#include "core/rect.h"
#include "platform/image_buffer.h"

namespace Vimbo::Tessary::Utility {
namespace {

// Limits v to 0 ... limit. The limit is the view's real size, so a picture wider than a short
// still clips correctly instead of wrapping through a 16-bit reading of its width.
int64_t clampTo(int64_t v, unsigned long limit) {
    if (v < 0) return 0;
    const int64_t top = static_cast<int64_t>(std::min<unsigned long>(limit, 1ul << 40));
    return v > top ? top : v;
}

}  // namespace

PixelBuffer::PixelBuffer(ImageBuffer* owner) : m_owner(owner) {
    if (!owner) return;
    m_width = owner->getWidth();
    m_height = owner->getHeight();
    m_pixels = owner->getPixels();
    // A buffer whose allocation failed keeps its size without pixels: such a view draws nothing.
    if (!m_pixels) m_width = m_height = 0;
    owner->lock();
}

PixelBuffer::PixelBuffer(PixelBuffer const& other)
    : m_owner(other.m_owner), m_width(other.m_width), m_height(other.m_height), m_pixels(other.m_pixels) {
    if (m_owner) m_owner->lock();
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer const& other) {
    // Lock the new owner before unlocking the old one, so a view assigned to itself (or to a view
    // of the same buffer) never lets the count pass through zero.
    if (other.m_owner) other.m_owner->lock();
    ImageBuffer* previous = m_owner;
    m_owner = other.m_owner;
    m_width = other.m_width;
    m_height = other.m_height;
    m_pixels = other.m_pixels;
    if (previous) previous->unlock();
    return *this;
}

PixelBuffer::~PixelBuffer() {
    if (m_owner) m_owner->unlock();
}

void PixelBuffer::swap(PixelBuffer& other) {
    std::swap(m_owner, other.m_owner);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_pixels, other.m_pixels);
}

void PixelBuffer::fillClipped(int64_t x0, int64_t y0, int64_t x1, int64_t y1, unsigned int pixel) {
    if (!m_pixels || x0 >= x1 || y0 >= y1) return;
    const size_t count = static_cast<size_t>(x1 - x0);
    for (int64_t y = y0; y < y1; ++y) {
        unsigned int* row = m_pixels + static_cast<size_t>(y) * m_width + static_cast<size_t>(x0);
        std::fill_n(row, count, pixel);
    }
}

void PixelBuffer::fillSpans(int ax, int bx, int ay, int by, unsigned int pixel) {
    const int64_t x0 = clampTo(std::min(ax, bx), m_width);
    const int64_t x1 = clampTo(static_cast<int64_t>(std::max(ax, bx)) + 1, m_width);
    const int64_t y0 = clampTo(std::min(ay, by), m_height);
    const int64_t y1 = clampTo(static_cast<int64_t>(std::max(ay, by)) + 1, m_height);
    fillClipped(x0, y0, x1, y1, pixel);
}

void PixelBuffer::fill(unsigned int pixel) {
    fillClipped(0, 0, static_cast<int64_t>(m_width), static_cast<int64_t>(m_height), pixel);
}

void PixelBuffer::fillRect(short x1, short y1, short x2, short y2, unsigned int pixel) {
    fillSpans(x1, x2, y1, y2, pixel);
}

void PixelBuffer::fillRect(::Rect const& rect, unsigned int pixel) {
    fillSpans(rect.left, rect.right, rect.top, rect.bottom, pixel);
}

void PixelBuffer::drawHLine(short x1, short x2, short y, unsigned int pixel) { fillSpans(x1, x2, y, y, pixel); }

void PixelBuffer::drawVLine(short x, short y1, short y2, unsigned int pixel) { fillSpans(x, x, y1, y2, pixel); }

void PixelBuffer::drawRect(short x1, short y1, short x2, short y2, unsigned int pixel) {
    drawHLine(x1, x2, y1, pixel);
    drawHLine(x1, x2, y2, pixel);
    drawVLine(x1, y1, y2, pixel);
    drawVLine(x2, y1, y2, pixel);
}

void PixelBuffer::drawRect(::Rect const& rect, unsigned int pixel) {
    drawRect(rect.left, rect.top, rect.right, rect.bottom, pixel);
}

}  // namespace Vimbo::Tessary::Utility
