#include "view/qn_resources.h"

#include <cairo.h>

#include "host/door_ledger.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Vimbo::Neutral {

namespace {

OverlayHost gOverlay;

constexpr uint8_t kOddRows[kPatternSide] = {0x66, 0x66, 0xCC, 0xCC, 0x33, 0x33, 0x99, 0x99};
constexpr int kBitsPerWord = 32;

double channel(uint32_t c, int shift) { return ((c >> shift) & 0xFF) / 255.0; }

cairo_pattern_t* solidSource(uint32_t c) {
    return cairo_pattern_create_rgba(channel(c, 16), channel(c, 8), channel(c, 0), channel(c, 24));
}

// One ARGB word premultiplied, as cairo stores it.
uint32_t premultiplied(uint32_t c) {
    const uint32_t a = c >> 24;
    auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
    return (a << 24) | (mul((c >> 16) & 0xFF) << 16) | (mul((c >> 8) & 0xFF) << 8) | mul(c & 0xFF);
}

cairo_pattern_t* patternSource(const QNBrushPattern& pattern) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPatternSide, kPatternSide);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < kPatternSide; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < kPatternSide; ++x) row[x] = premultiplied(pattern.Fetch(x, y));
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* source = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
    return source;
}

class QNBrush_Cairo : public QNBrush {
public:
    explicit QNBrush_Cairo(uint32_t c) : QNBrush(c), mSource(solidSource(c)) {}
    explicit QNBrush_Cairo(QNBrushPattern& p) : QNBrush(p), mSource(patternSource(p)) {}
    ~QNBrush_Cairo() override { cairo_pattern_destroy(mSource); }
    cairo_pattern_t* source() const override { return mSource; }

private:
    cairo_pattern_t* mSource;
};

class QNPen_Cairo : public QNPen {
public:
    QNPen_Cairo(uint32_t c, float w, cairo_pattern_t* source) : QNPen(c, w), mSource(source) {}
    ~QNPen_Cairo() override { cairo_pattern_destroy(mSource); }
    cairo_pattern_t* source() const override { return mSource; }

private:
    cairo_pattern_t* mSource;
};

uint32_t opaque(uint32_t (*colour)()) { return (colour ? colour() : 0) | 0xFF000000u; }

// A stock object made on first use and kept to the end of the program.
template <class T, class Make>
T* stock(std::unique_ptr<T>& slot, Make make) {
    if (!slot) slot.reset(make());
    return slot.get();
}

// A stock object that follows a preference colour: remade when the colour changes.
template <class T, class Make>
T* following(std::unique_ptr<T>& slot, uint32_t& madeWith, uint32_t colour, Make make) {
    if (!slot || madeWith != colour) {
        slot.reset(make(colour));
        madeWith = colour;
    }
    return slot.get();
}

QNBrushPattern checkered(int n) {
    QNBrushPattern p;
    p.Checkered(kQNWhite, kQNBlack, n);
    return p;
}

QNBrushPattern zebra(uint8_t bits) {
    QNBrushPattern p;
    p.Pattern(kQNWhite, kQNBlack, bits, gOverlay.tick_org ? gOverlay.tick_org() : 0, 1);
    return p;
}

QNBrushPattern odd() {
    QNBrushPattern p;
    for (int y = 0; y < kPatternSide; ++y)
        for (int x = 0; x < kPatternSide; ++x) p.Set(x, y, (kOddRows[y] >> (7 - x)) & 1 ? kQNBlack : kQNWhite);
    return p;
}

QNBrush* patternBrush(QNBrushPattern p) { return QNBrush::Create(p); }

}  // namespace

void SetOverlayHost(const OverlayHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetOverlayHost");
    gOverlay = host;
}

// ---- Patterns ----

void QNBrushPattern::WipeTo(uint32_t c) { std::fill(std::begin(words), std::end(words), c); }

void QNBrushPattern::Checkered(uint32_t c0, uint32_t c1, int n) {
    for (int y = 0; y < kPatternSide; ++y)
        for (int x = 0; x < kPatternSide; ++x) words[y * kPatternSide + x] = ((y / n) ^ (x / n)) & 1 ? c1 : c0;
}

void QNBrushPattern::Pattern(uint32_t c0, uint32_t c1, uint8_t bits, int start, int step) {
    for (int y = 0; y < kPatternSide; ++y) {
        const int r = (((start + y * step) % kPatternSide) + kPatternSide) % kPatternSide;
        const uint8_t rotated = static_cast<uint8_t>((bits << r) | (bits >> ((kPatternSide - r) % kPatternSide)));
        for (int x = 0; x < kPatternSide; ++x) words[y * kPatternSide + x] = (rotated >> (7 - x)) & 1 ? c1 : c0;
    }
}

void QNBrushPattern::Set(int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= kPatternSide || y >= kPatternSide) return;
    words[y * kPatternSide + x] = c;
}

// ---- Brushes and pens ----

QNBrush::~QNBrush() = default;
QNBrush* QNBrush::Create(uint32_t c) { return new QNBrush_Cairo(c); }
QNBrush* QNBrush::Create(QNBrushPattern& p) { return new QNBrush_Cairo(p); }

QNPen::~QNPen() = default;
QNPen* QNPen::Create(uint32_t c, float w) { return new QNPen_Cairo(c, w, solidSource(c)); }

QNPen* QNPen::Create(const QNBrush* brush, float w) {
    if (!brush || !brush->source()) return nullptr;
    return new QNPen_Cairo(0, w, cairo_pattern_reference(brush->source()));
}

#define TESSARY_STOCK_BRUSH(name, make)       \
    QNBrush* QNBrush::name() {                \
        static std::unique_ptr<QNBrush> slot; \
        return stock(slot, [] { return make; }); \
    }
TESSARY_STOCK_BRUSH(BlackBrush, Create(kQNBlack))
TESSARY_STOCK_BRUSH(WhiteBrush, Create(kQNWhite))
TESSARY_STOCK_BRUSH(TransparentBrush, Create(0x00FFFFFFu))
TESSARY_STOCK_BRUSH(MidGrayBrush, Create(0x40000000u))
TESSARY_STOCK_BRUSH(Checkered1Brush, patternBrush(checkered(1)))
TESSARY_STOCK_BRUSH(Checkered2Brush, patternBrush(checkered(2)))
TESSARY_STOCK_BRUSH(Checkered4Brush, patternBrush(checkered(4)))
TESSARY_STOCK_BRUSH(ZebraBrush, patternBrush(zebra(0xF0)))
TESSARY_STOCK_BRUSH(TightZebraBrush, patternBrush(zebra(0xCC)))
TESSARY_STOCK_BRUSH(OddBrush, patternBrush(odd()))
#undef TESSARY_STOCK_BRUSH

QNBrush* QNBrush::ShapeControlPointSelectedBrush() {
    static std::unique_ptr<QNBrush> slot;
    static uint32_t madeWith = 0;
    return following(slot, madeWith, opaque(gOverlay.shape_selected_point_color),
                     [](uint32_t c) { return Create(c); });
}

#define TESSARY_STOCK_PEN(name, make)       \
    QNPen* QNPen::name() {                  \
        static std::unique_ptr<QNPen> slot; \
        return stock(slot, [] { return make; }); \
    }
TESSARY_STOCK_PEN(BlackPen, Create(kQNBlack, 1))
TESSARY_STOCK_PEN(WhitePen, Create(kQNWhite, 1))
TESSARY_STOCK_PEN(TransparentPen, Create(0x00FFFFFFu, 1))
TESSARY_STOCK_PEN(Checkered1Pen, Create(QNBrush::Checkered1Brush(), 1))
TESSARY_STOCK_PEN(Checkered2Pen, Create(QNBrush::Checkered2Brush(), 1))
TESSARY_STOCK_PEN(Checkered4Pen, Create(QNBrush::Checkered4Brush(), 1))
TESSARY_STOCK_PEN(ZebraPen, Create(QNBrush::ZebraBrush(), 1))
TESSARY_STOCK_PEN(TightZebraPen, Create(QNBrush::TightZebraBrush(), 1))
TESSARY_STOCK_PEN(OddPen, Create(QNBrush::OddBrush(), 1))
#undef TESSARY_STOCK_PEN

QNPen* QNPen::ShapePathPen() {
    static std::unique_ptr<QNPen> slot;
    static uint32_t madeWith = 0;
    return following(slot, madeWith, opaque(gOverlay.shape_path_color), [](uint32_t c) { return Create(c, 1); });
}

QNPen* QNPen::ShapeWingPen() {
    static std::unique_ptr<QNPen> slot;
    static uint32_t madeWith = 0;
    return following(slot, madeWith, opaque(gOverlay.shape_wing_color), [](uint32_t c) { return Create(c, 1); });
}

// ---- Pixel views ----

QNImageData32::QNImageData32(QNSize s) : size(s), rowBytes(static_cast<int64_t>(s.width) * 4), owned(true) {
    const std::size_t count = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
    pixels = static_cast<uint32_t*>(std::calloc(count ? count : 1, sizeof(uint32_t)));
}

QNImageData32::QNImageData32(QNBrushPattern& p)
    : pixels(p.words), size(kPatternSide, kPatternSide), rowBytes(kPatternSide * 4), owned(false) {}

void QNImageData32::Free() {
    if (owned) std::free(pixels);
    *this = QNImageData32();
}

void QNImageData32::SolidFill(uint32_t c) {
    if (!pixels) return;
    for (int y = 0; y < static_cast<int>(size.height); ++y) std::fill_n(row(y), static_cast<int>(size.width), c);
}

uint32_t QNImageData32::MixDestAlpha(uint32_t s, uint32_t d) {
    const uint32_t a = d >> 24;
    auto mix = [a](uint32_t sv, uint32_t dv) { return (sv * a + dv * (255 - a)) / 255; };
    const uint32_t alpha = (((s >> 24) + 255 - a) * a / 255) & 0xFF;
    return (alpha << 24) | (mix((s >> 16) & 0xFF, (d >> 16) & 0xFF) << 16) | (mix((s >> 8) & 0xFF, (d >> 8) & 0xFF) << 8) |
           mix(s & 0xFF, d & 0xFF);
}

void QNImageData32::PatternFill(const QNBrushPattern& pattern, int location, bool mix) {
    static constexpr uint32_t kMasks[] = {0xFFFFFFFF, 0x00FFFFFF, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    if (!pixels || location < kAllChannels || location > kAlpha) return;
    const uint32_t mask = kMasks[location];
    for (int y = 0; y < static_cast<int>(size.height); ++y) {
        uint32_t* r = row(y);
        for (int x = 0; x < static_cast<int>(size.width); ++x) {
            const uint32_t p = pattern.Fetch(x, y);
            const uint32_t value = mix ? MixDestAlpha(p, r[x]) : p;
            r[x] = (r[x] & ~mask) | (value & mask);
        }
    }
}

bool QNImageData32::CopyRect(const QNImageData32& source, const QNRect& rect, const QNPoint& point) {
    if (!pixels || !source.pixels) return false;
    const int sx = static_cast<int>(rect.x()), sy = static_cast<int>(rect.y());
    const int w = static_cast<int>(rect.width()), h = static_cast<int>(rect.height());
    const int dx = static_cast<int>(point.x), dy = static_cast<int>(point.y);
    if (dx < 0 || dy < 0 || sx < 0 || sy < 0 || w < 0 || h < 0) return false;
    if (dx + w > static_cast<int>(size.width) || dy + h > static_cast<int>(size.height)) return false;
    if (sx + w > static_cast<int>(source.size.width) || sy + h > static_cast<int>(source.size.height)) return false;
    const std::size_t bytes = static_cast<std::size_t>(w) * 4;
    auto copyRow = [&](int i) { std::memmove(row(dy + i) + dx, source.row(sy + i) + sx, bytes); };
    if (dy > sy) {
        for (int i = h - 1; i >= 0; --i) copyRow(i);
    } else {
        for (int i = 0; i < h; ++i) copyRow(i);
    }
    return true;
}

bool QNImageData32::UpdateRect(const QNRect& rect, const void* data, int64_t dataRowBytes) {
    if (!pixels || !data) return false;
    const int x = static_cast<int>(rect.x()), y = static_cast<int>(rect.y());
    const int w = static_cast<int>(rect.width()), h = static_cast<int>(rect.height());
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > static_cast<int>(size.width) || y + h > static_cast<int>(size.height))
        return false;
    for (int i = 0; i < h; ++i)
        std::memcpy(row(y + i) + x, static_cast<const char*>(data) + i * dataRowBytes, static_cast<std::size_t>(w) * 4);
    return true;
}

bool QNImageData32::Scroll(int dx, int dy) {
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    if (std::abs(dx) > w || std::abs(dy) > h) return true;
    const QNRect kept(static_cast<float>(std::max(0, -dx)), static_cast<float>(std::max(0, -dy)),
                      static_cast<float>(w - std::abs(dx)), static_cast<float>(h - std::abs(dy)));
    return CopyRect(*this, kept, QNPoint(static_cast<float>(std::max(0, dx)), static_cast<float>(std::max(0, dy))));
}

// ---- Images ----

QNImage::~QNImage() = default;
QNImage* QNImage::Create() { return new QNImage_Cairo; }

bool QNImage::DecDefer(const QNDrawingContext* ctx) {
    if (--deferCount == 0) return DoDeferedCreate(ctx);
    return true;
}

QNImage_Cairo::~QNImage_Cairo() { Free(); }

QNImageData32 QNImage_Cairo::view() const {
    QNImageData32 v;
    v.pixels = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(buffer.data()));
    v.size = size;
    v.rowBytes = rowBytes;
    return v;
}

bool QNImage_Cairo::Allocate(const QNDrawingContext* ctx, QNSize s, QNImageType t) {
    if (type == t && size == s && (t == kImageNone || !buffer.empty())) return true;
    return Allocate(ctx, s, t, nullptr, 0);
}

bool QNImage_Cairo::Allocate(const QNDrawingContext* ctx, QNSize s, QNImageType t, const void* data, int64_t dataRowBytes) {
    Free();
    const int w = std::max(0, static_cast<int>(s.width)), h = std::max(0, static_cast<int>(s.height));
    size = s;
    type = t;
    if (t == kImageRGB || t == kImageARGB) rowBytes = int64_t{w} * 4;
    else if (t == kImageBits) rowBytes = int64_t{(w + kBitsPerWord - 1) / kBitsPerWord} * 4;
    else rowBytes = 0;
    buffer.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h), 0);
    if (!buffer.empty()) return UpdateRect(ctx, QNRect(0, 0, static_cast<float>(w), static_cast<float>(h)), data, dataRowBytes);
    return deferCount != 0 || platformImage != nullptr;
}

void QNImage_Cairo::copyBits(const QNRect& rect, const void* data, int64_t dataRowBytes) {
    const int x = static_cast<int>(rect.x()), y = static_cast<int>(rect.y());
    const int w = static_cast<int>(rect.width()), rows = static_cast<int>(rect.height());
    const int words = static_cast<int>(rowBytes / 4);
    for (int r = 0; r < rows && y + r < static_cast<int>(size.height); ++r) {
        auto* dst = reinterpret_cast<uint32_t*>(buffer.data() + (y + r) * rowBytes);
        const auto* src = reinterpret_cast<const uint8_t*>(data) + r * dataRowBytes;
        for (int i = 0; i < w; ++i) {
            const int sx = i, dxp = x + i;
            if (dxp < 0 || dxp / kBitsPerWord >= words) continue;
            uint32_t srcWord;
            std::memcpy(&srcWord, src + (sx / kBitsPerWord) * 4, sizeof srcWord);
            const bool bit = (srcWord >> (31 - sx % kBitsPerWord)) & 1;
            uint32_t& word = dst[dxp / kBitsPerWord];
            const uint32_t mask = 1u << (31 - dxp % kBitsPerWord);
            word = bit ? (word | mask) : (word & ~mask);
        }
    }
}

bool QNImage_Cairo::UpdateRect(const QNDrawingContext*, const QNRect& rect, const void* data, int64_t dataRowBytes) {
    if (data && static_cast<int>(rect.height()) > 0 && !buffer.empty()) {
        if (type == kImageBits) {
            copyBits(rect, data, dataRowBytes);
        } else {
            QNImageData32 v = view();
            v.UpdateRect(rect, data, dataRowBytes);
        }
    }
    if (platformImage) {
        cairo_surface_destroy(platformImage);
        platformImage = nullptr;
    }
    if (deferCount == 0) buildPlatformImage();
    return deferCount != 0 || platformImage != nullptr;
}

// Type 1 draws from the buffer itself; type 2 from a premultiplied copy; type 3 from a copy of
// black and white pixels whose width is a whole number of words.
void QNImage_Cairo::buildPlatformImage() {
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    if (buffer.empty() || w <= 0 || h <= 0) return;
    if (type == kImageRGB) {
        platformImage = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_RGB24, w, h, static_cast<int>(rowBytes));
        return;
    }
    const int width = type == kImageBits ? static_cast<int>(rowBytes / 4) * kBitsPerWord : w;
    platformImage = cairo_image_surface_create(type == kImageARGB ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, h);
    if (cairo_surface_status(platformImage) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(platformImage);
        platformImage = nullptr;
        return;
    }
    cairo_surface_flush(platformImage);
    unsigned char* data = cairo_image_surface_get_data(platformImage);
    const int stride = cairo_image_surface_get_stride(platformImage);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(data + y * stride);
        const auto* in = reinterpret_cast<const uint32_t*>(buffer.data() + y * rowBytes);
        for (int x = 0; x < width; ++x) {
            if (type == kImageARGB) out[x] = premultiplied(in[x]);
            else out[x] = (in[x / kBitsPerWord] >> (31 - x % kBitsPerWord)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    cairo_surface_mark_dirty(platformImage);
}

bool QNImage_Cairo::DoDeferedCreate(const QNDrawingContext* ctx) {
    return UpdateRect(ctx, QNRect(0, 0, size.width, size.height), nullptr, 0);
}

bool QNImage_Cairo::Lock(QNImageData32* imageData, bool, int* token) {
    if (imageData) *imageData = QNImageData32();
    if (token) *token = 0;
    if ((type != kImageRGB && type != kImageARGB) || buffer.empty()) return false;
    if (imageData) *imageData = view();
    if (token) *token = 1;
    return true;
}

void QNImage_Cairo::Unlock(QNImageData32* imageData, int* token) {
    if (!token || *token != 1) return;
    *token = 0;
    if (imageData) *imageData = QNImageData32();
    UpdateRect(nullptr, QNRect(0, 0, size.width, size.height), nullptr, 0);
}

bool QNImage_Cairo::CopyRect(const QNDrawingContext*, const QNImage* source, const QNRect& rect, const QNPoint& point) {
    const auto* other = dynamic_cast<const QNImage_Cairo*>(source);
    if (!other || !CanCopyRect() || !other->CanCopyRect()) return false;
    QNImageData32 v = view();
    return v.CopyRect(other->view(), rect, point);
}

bool QNImage_Cairo::Scroll(int dx, int dy) {
    if (type == kImageNone) return true;
    if (type == kImageBits) return false;
    QNImageData32 v = view();
    return v.Scroll(dx, dy);
}

void QNImage_Cairo::Free() {
    if (platformImage) {
        cairo_surface_destroy(platformImage);
        platformImage = nullptr;
        size = QNSize(0, 0);
        type = kImageNone;
    }
    buffer.clear();
    buffer.shrink_to_fit();
    rowBytes = 0;
}

}  // namespace Vimbo::Neutral
