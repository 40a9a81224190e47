#pragma once
// The drawing context of the overlay layer: everything drawn over the canvas (tool overlays,
// rulers, ghosts, the marquee, the display cache's copy of the picture) goes through it in the
// float geometry of the view (top-left origin, y down). The cairo back end draws into a 32-bit
// image in bottom-left platform coordinates: the flip is applied once, inside the back end, and
// stroked geometry sits on pixel centres (+0.5).
#include <map>
#include <string>

#include "view/qn_geometry.h"
#include "view/qn_resources.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace Vimbo::Tessary::Document {
class EditArea;
}

namespace Vimbo::Neutral {

inline constexpr int kFontNameChars = 128;

class QNDrawingSurface {
public:
    virtual ~QNDrawingSurface();
};

// A 32-bit image surface to draw into (owned).
class QNDrawingSurface_Cairo : public QNDrawingSurface {
public:
    QNDrawingSurface_Cairo(int width, int height);
    ~QNDrawingSurface_Cairo() override;
    cairo_surface_t* surface() const { return mSurface; }
    // The ARGB word at a pixel of the top-left coordinates (0 outside).
    uint32_t pixel(int x, int y) const;

private:
    cairo_surface_t* mSurface;
};

class QNFont {
public:
    virtual ~QNFont();
    wchar_t name[kFontNameChars] = {};
    float size = 0;
    bool bold = false;
    bool italic = false;
};

class QNDrawingContext {
public:
    explicit QNDrawingContext(QNDrawingSurface* s) : surface(s) {}
    virtual ~QNDrawingContext();

    virtual void SetRenderingModeHighQuality() = 0;
    virtual void SetRenderingModeHighSpeed() = 0;
    virtual QNFont* CreateFont(const wchar_t* name, float size, bool bold, bool italic) = 0;
    virtual void SetPen(const QNPen* pen) = 0;
    virtual void SetBrush(const QNBrush* brush) = 0;
    virtual QNImage* CreateImage(bool) = 0;
    virtual void DrawImage(QNImage* image, const QNPoint& p, bool blend) = 0;
    virtual void DrawLine(const QNPoint& a, const QNPoint& b) = 0;
    virtual void DrawRect(const QNRect& r) = 0;
    virtual void DrawOval(const QNRect& r) = 0;
    virtual void FillRect(const QNRect& r) = 0;
    virtual void FillOval(const QNRect& r) = 0;
    virtual void DrawPoly(const QNPoint* points, int count, bool closed, bool stroke, bool fill) = 0;
    virtual void DrawCurve(const QNCurve& c) = 0;
    virtual void SetFont(QNFont* font) = 0;
    virtual void DrawText(const wchar_t* text, const QNPoint& p, float angle) = 0;
    virtual QNRect MeasureText(const wchar_t* text) = 0;

    static void PixelToARGBf(uint32_t color, float& a, float& r, float& g, float& b);
    void FillCircle(const QNPoint& centre, float radius);
    void DrawCircle(const QNPoint& centre, float radius);
    void FillCircle(const QNPoint& centre, const QNPoint& rim);
    void DrawCircle(const QNPoint& centre, const QNPoint& rim);
    void SetUserData(const std::string& key, void* value) { userData[key] = value; }
    void* QueryUserData(const std::string& key) const;
    void RemoveUserData(const std::string& key) { userData.erase(key); }

    QNDrawingSurface* surface;
    QNSize size{0, 0};
    QNRect updateRect{0, 0, 0, 0};
    const QNPen* pen = nullptr;
    const QNBrush* brush = nullptr;

private:
    std::map<std::string, void*> userData;
};

class QNDrawingContext_Cairo : public QNDrawingContext {
public:
    // Bound only over a cairo surface; otherwise it draws nothing.
    explicit QNDrawingContext_Cairo(QNDrawingSurface* surface);
    ~QNDrawingContext_Cairo() override;

    void SetRenderingModeHighQuality() override;
    void SetRenderingModeHighSpeed() override;
    QNFont* CreateFont(const wchar_t* name, float size, bool bold, bool italic) override;
    void SetPen(const QNPen* pen) override;
    void SetBrush(const QNBrush* brush) override;
    QNImage* CreateImage(bool) override { return new QNImage_Cairo; }
    void DrawImage(QNImage* image, const QNPoint& p, bool blend) override;
    void DrawLine(const QNPoint& a, const QNPoint& b) override;
    void DrawRect(const QNRect& r) override;
    void DrawOval(const QNRect& r) override;
    void FillRect(const QNRect& r) override;
    void FillOval(const QNRect& r) override;
    void DrawPoly(const QNPoint* points, int count, bool closed, bool stroke, bool fill) override;
    void DrawCurve(const QNCurve& c) override;
    void SetFont(QNFont* f) override { font = f; }
    void DrawText(const wchar_t* text, const QNPoint& p, float angle) override;
    QNRect MeasureText(const wchar_t* text) override;
    void UseColorManagement(void* space, int intent) {
        colorSpace = space;
        renderingIntent = intent;
    }
    void* ColorSpace() const { return colorSpace; }

private:
    QNPoint strokePoint(const QNPoint& p) const;
    QNRect strokeRect(const QNRect& r) const;
    void strokeWith(bool dashes, bool penWidth);
    void ovalPath(const QNRect& platformRect);
    bool textReady(std::string& utf8, const wchar_t* text);

    cairo_t* cr = nullptr;
    QNFont* font = nullptr;
    void* colorSpace = nullptr;
    int renderingIntent = 0;
};

// A drag in the edit area keeps the pointer; nothing to do on this platform.
inline void LockMouseToWindow(Tessary::Document::EditArea&) {}
inline void ReleaseMouse(Tessary::Document::EditArea&) {}

}  // namespace Vimbo::Neutral
