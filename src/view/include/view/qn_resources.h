#pragma once
// Drawing resources of the overlay layer: pens, brushes, 8 x 8 two-colour patterns, the shared
// stock pens and brushes, and off-screen images with their pixel views. Colours are 0xAARRGGBB
// with 0xFF opaque. The back end is cairo: each pen and brush holds a cairo source, each image
// a cairo surface built from its pixels.
#include <cstdint>
#include <vector>

#include "view/qn_geometry.h"

typedef struct _cairo_pattern cairo_pattern_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Vimbo::Neutral {

class QNDrawingContext;

// What the stock resources read of the preferences and the marquee (defaults: black, phase 0).
struct OverlayHost {
    uint32_t (*shape_path_color)() = nullptr;
    uint32_t (*shape_wing_color)() = nullptr;
    uint32_t (*shape_selected_point_color)() = nullptr;
    int (*tick_org)() = nullptr;
};
void SetOverlayHost(const OverlayHost& host);

inline constexpr uint32_t kQNWhite = 0xFFFFFFFF;
inline constexpr uint32_t kQNBlack = 0xFF000000;
inline constexpr int kPatternSide = 8;

class QNDashStyle {
public:
    QNDashStyle() = default;
    QNDashStyle(std::vector<double> dashes, int32_t offset) : dashes(std::move(dashes)), offset(offset) {}
    const std::vector<double>& Dashes() const { return dashes; }
    int32_t DashOffset() const { return offset; }
    bool IsDashed() const { return !dashes.empty(); }
    bool IsSolid() const { return dashes.empty(); }

private:
    std::vector<double> dashes;
    int32_t offset = 0;
};

struct QNBrushPattern {
    uint32_t words[kPatternSide * kPatternSide];
    void WipeTo(uint32_t c);
    void Checkered(uint32_t c0, uint32_t c1, int n);
    // Row y: `bits` rotated left by (start + y * step) mod 8; bit 7 is column 0 and gives c1.
    void Pattern(uint32_t c0, uint32_t c1, uint8_t bits, int start, int step);
    void Set(int x, int y, uint32_t c);
    uint32_t Fetch(int x, int y) const { return words[(y & 7) * kPatternSide + (x & 7)]; }
};

class QNBrush {
public:
    enum Kind : int32_t { kSolid = 0, kPattern = 1 };
    explicit QNBrush(uint32_t c) : kind(kSolid), color(c) {}
    explicit QNBrush(QNBrushPattern&) : kind(kPattern), color(0) {}
    virtual ~QNBrush();

    static QNBrush* Create(uint32_t color);
    static QNBrush* Create(QNBrushPattern& pattern);
    // The cairo source it fills with (null for a neutral brush).
    virtual cairo_pattern_t* source() const { return nullptr; }

    static QNBrush* BlackBrush();
    static QNBrush* WhiteBrush();
    static QNBrush* TransparentBrush();
    static QNBrush* MidGrayBrush();
    static QNBrush* ShapeControlPointSelectedBrush();
    static QNBrush* Checkered1Brush();
    static QNBrush* Checkered2Brush();
    static QNBrush* Checkered4Brush();
    static QNBrush* ZebraBrush();
    static QNBrush* TightZebraBrush();
    static QNBrush* OddBrush();

    int32_t kind;
    uint32_t color;
};

class QNPen {
public:
    QNPen(uint32_t c, float w) : color(c), width(w) {}
    virtual void SetDashStyle(const QNDashStyle& style) { dashStyle = style; }
    virtual QNDashStyle GetDashStyle() const { return dashStyle; }
    virtual ~QNPen();

    static QNPen* Create(uint32_t color, float width);
    // Strokes with the brush's source; null without a brush of the back end.
    static QNPen* Create(const QNBrush* brush, float width);
    virtual cairo_pattern_t* source() const { return nullptr; }

    static QNPen* BlackPen();
    static QNPen* WhitePen();
    static QNPen* TransparentPen();
    static QNPen* ShapePathPen();
    static QNPen* ShapeWingPen();
    static QNPen* Checkered1Pen();
    static QNPen* Checkered2Pen();
    static QNPen* Checkered4Pen();
    static QNPen* ZebraPen();
    static QNPen* TightZebraPen();
    static QNPen* OddPen();

    uint32_t color;
    float width;
    QNDashStyle dashStyle;
};

// The channels a pattern fill writes.
enum QNImgDataLocation : int { kAllChannels = 0, kColourChannels = 1, kRed = 2, kGreen = 3, kBlue = 4, kAlpha = 5 };

// A view of 32-bit pixels; owned pixels are released by Free.
struct QNImageData32 {
    uint32_t* pixels = nullptr;
    QNSize size{0, 0};
    int64_t rowBytes = 0;
    bool owned = false;

    QNImageData32() = default;
    explicit QNImageData32(QNSize size);
    explicit QNImageData32(QNBrushPattern& pattern);
    void Free();
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(pixels) + y * rowBytes); }
    void SolidFill(uint32_t c);
    void PatternFill(const QNBrushPattern& pattern, int location, bool mix);
    static uint32_t MixDestAlpha(uint32_t s, uint32_t d);
    bool CopyRect(const QNImageData32& source, const QNRect& rect, const QNPoint& point);
    bool UpdateRect(const QNRect& rect, const void* data, int64_t dataRowBytes);
    bool Scroll(int dx, int dy);
};

enum QNImageType : uint8_t { kImageNone = 0, kImageRGB = 1, kImageARGB = 2, kImageBits = 3 };

class QNImage {
public:
    virtual ~QNImage();
    virtual QNImage* CreateOfSameType() const = 0;
    virtual bool Allocate(const QNDrawingContext* ctx, QNSize size, QNImageType type) = 0;
    virtual bool Allocate(const QNDrawingContext* ctx, QNSize size, QNImageType type, const void* data,
                          int64_t rowBytes) = 0;
    virtual bool UpdateRect(const QNDrawingContext* ctx, const QNRect& rect, const void* data, int64_t rowBytes) = 0;
    virtual bool CopyRect(const QNDrawingContext*, const QNImage*, const QNRect&, const QNPoint&) { return false; }
    virtual bool CanCopyRect() const { return false; }
    virtual bool Lock(QNImageData32* imageData, bool writable, int* token) = 0;
    virtual void Unlock(QNImageData32* imageData, int* token) = 0;
    virtual void Free() = 0;
    virtual bool Scroll(int, int) { return false; }
    virtual bool DoDeferedCreate(const QNDrawingContext*) { return true; }
    bool DecDefer(const QNDrawingContext* ctx);

    // A new image of the back end.
    static QNImage* Create();

    QNImageType type = kImageNone;
    QNSize size{0, 0};
    int32_t deferCount = 0;
};

// The cairo image: the pixels in a buffer of its own and a cairo surface drawn from them.
class QNImage_Cairo : public QNImage {
public:
    ~QNImage_Cairo() override;
    QNImage* CreateOfSameType() const override { return new QNImage_Cairo; }
    bool Allocate(const QNDrawingContext* ctx, QNSize size, QNImageType type) override;
    bool Allocate(const QNDrawingContext* ctx, QNSize size, QNImageType type, const void* data,
                  int64_t rowBytes) override;
    bool UpdateRect(const QNDrawingContext* ctx, const QNRect& rect, const void* data, int64_t rowBytes) override;
    bool CopyRect(const QNDrawingContext* ctx, const QNImage* source, const QNRect& rect, const QNPoint& point) override;
    bool CanCopyRect() const override { return type == kImageRGB || type == kImageARGB; }
    bool Lock(QNImageData32* imageData, bool writable, int* token) override;
    void Unlock(QNImageData32* imageData, int* token) override;
    void Free() override;
    bool Scroll(int dx, int dy) override;
    bool DoDeferedCreate(const QNDrawingContext* ctx) override;

    // The surface to draw (null while deferred or without pixels); the caller does not own it.
    cairo_surface_t* surface() const { return platformImage; }
    int64_t bytesPerRow() const { return rowBytes; }

private:
    QNImageData32 view() const;
    void buildPlatformImage();
    void copyBits(const QNRect& rect, const void* data, int64_t dataRowBytes);

    std::vector<uint8_t> buffer;
    int64_t rowBytes = 0;
    cairo_surface_t* platformImage = nullptr;
};

}  // namespace Vimbo::Neutral
