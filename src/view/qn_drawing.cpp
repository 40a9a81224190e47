#include "view/qn_drawing.h"

#include <cairo.h>

#include <cmath>
#include <cwchar>
#include <numbers>
#include <vector>

#include "platform/font_list.h"
#include "platform/kv_string.h"

namespace Vimbo::Neutral {

namespace {

constexpr double kPixelCentre = 0.5;
constexpr double kItalicObliqueness = 0.2;
constexpr double kBoldStrokePercent = 3.0;

class QNFont_Cairo : public QNFont {
public:
    explicit QNFont_Cairo(std::string family) : family(std::move(family)) {}
    std::string family;
};

void setFont(cairo_t* cr, const QNFont_Cairo& font) {
    cairo_select_font_face(cr, font.family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t m;
    cairo_matrix_init(&m, font.size, 0, font.italic ? -kItalicObliqueness * font.size : 0, font.size, 0, 0);
    cairo_set_font_matrix(cr, &m);
}

}  // namespace

QNDrawingSurface::~QNDrawingSurface() = default;
QNFont::~QNFont() = default;

QNDrawingSurface_Cairo::QNDrawingSurface_Cairo(int width, int height)
    : mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 0), std::max(height, 0))) {}

QNDrawingSurface_Cairo::~QNDrawingSurface_Cairo() { cairo_surface_destroy(mSurface); }

uint32_t QNDrawingSurface_Cairo::pixel(int x, int y) const {
    cairo_surface_flush(mSurface);
    const int w = cairo_image_surface_get_width(mSurface), h = cairo_image_surface_get_height(mSurface);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(mSurface))[x];
}

// ---- The neutral part ----

QNDrawingContext::~QNDrawingContext() { userData.clear(); }

void QNDrawingContext::PixelToARGBf(uint32_t color, float& a, float& r, float& g, float& b) {
    a = static_cast<float>(color >> 24) / 255.0f;
    r = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    g = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    b = static_cast<float>(color & 0xFF) / 255.0f;
}

void QNDrawingContext::FillCircle(const QNPoint& c, float radius) {
    FillOval(QNRect(c.x - radius, c.y - radius, 2 * radius, 2 * radius));
}
void QNDrawingContext::DrawCircle(const QNPoint& c, float radius) {
    DrawOval(QNRect(c.x - radius, c.y - radius, 2 * radius, 2 * radius));
}
void QNDrawingContext::FillCircle(const QNPoint& c, const QNPoint& rim) { FillCircle(c, std::hypot(rim.x - c.x, rim.y - c.y)); }
void QNDrawingContext::DrawCircle(const QNPoint& c, const QNPoint& rim) { DrawCircle(c, std::hypot(rim.x - c.x, rim.y - c.y)); }

void* QNDrawingContext::QueryUserData(const std::string& key) const {
    auto it = userData.find(key);
    return it == userData.end() ? nullptr : it->second;
}

// ---- The cairo back end ----

QNDrawingContext_Cairo::QNDrawingContext_Cairo(QNDrawingSurface* s) : QNDrawingContext(s) {
    auto* target = dynamic_cast<QNDrawingSurface_Cairo*>(s);
    if (!target) return;
    cr = cairo_create(target->surface());
    const int height = cairo_image_surface_get_height(target->surface());
    size = QNSize(static_cast<float>(cairo_image_surface_get_width(target->surface())), static_cast<float>(height));
    // Platform coordinates: origin at the bottom left, y up.
    cairo_translate(cr, 0, height);
    cairo_scale(cr, 1, -1);
}

QNDrawingContext_Cairo::~QNDrawingContext_Cairo() {
    if (cr) cairo_destroy(cr);
}

void QNDrawingContext_Cairo::SetRenderingModeHighQuality() {
    if (cr) cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}
void QNDrawingContext_Cairo::SetRenderingModeHighSpeed() {
    if (cr) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
}

QNFont* QNDrawingContext_Cairo::CreateFont(const wchar_t* name, float fontSize, bool bold, bool italic) {
    if (!name) return nullptr;
    const std::string utf8 = static_cast<std::string>(TKVStringUTF8(std::wstring(name)));
    TKVFont* found = nullptr;
    TFontList* list = TFontList::GetFontList();
    if (!list || list->FindFont(TKVStringUTF8(utf8), found) <= 0) return nullptr;
    auto* font = new QNFont_Cairo(utf8);
    std::wcsncpy(font->name, name, kFontNameChars - 1);
    font->name[kFontNameChars - 1] = L'\0';
    font->size = fontSize;
    font->bold = bold;
    font->italic = italic;
    return font;
}

void QNDrawingContext_Cairo::SetPen(const QNPen* p) {
    if (!p) p = QNPen::BlackPen();
    if (p->source()) pen = p;
}

void QNDrawingContext_Cairo::SetBrush(const QNBrush* b) {
    if (!b) b = QNBrush::BlackBrush();
    if (b->source()) brush = b;
}

QNPoint QNDrawingContext_Cairo::strokePoint(const QNPoint& p) const {
    const QNPoint f = size.flip(p);
    return QNPoint(static_cast<float>(f.x + kPixelCentre), static_cast<float>(f.y + kPixelCentre));
}

QNRect QNDrawingContext_Cairo::strokeRect(const QNRect& r) const {
    const QNRect f = size.flip(r);
    return QNRect(static_cast<float>(f.x() + kPixelCentre), static_cast<float>(f.y() + kPixelCentre), f.width(), f.height());
}

void QNDrawingContext_Cairo::strokeWith(bool dashes, bool penWidth) {
    const QNPen* p = pen ? pen : QNPen::BlackPen();
    cairo_set_source(cr, p->source());
    cairo_set_line_width(cr, penWidth ? p->width : 1.0);
    // Butt caps, which are also cairo's default.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const QNDashStyle style = p->GetDashStyle();
    if (dashes && style.IsDashed()) {
        cairo_set_dash(cr, style.Dashes().data(), static_cast<int>(style.Dashes().size()),
                       static_cast<double>(static_cast<float>(style.DashOffset())));
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_stroke(cr);
}

void QNDrawingContext_Cairo::DrawLine(const QNPoint& a, const QNPoint& b) {
    if (!cr) return;
    const QNPoint pa = strokePoint(a), pb = strokePoint(b);
    cairo_move_to(cr, pa.x, pa.y);
    cairo_line_to(cr, pb.x, pb.y);
    strokeWith(true, true);
}

void QNDrawingContext_Cairo::DrawRect(const QNRect& r) {
    if (!cr) return;
    const QNRect p = strokeRect(r);
    cairo_rectangle(cr, p.x(), p.y(), p.width(), p.height());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    strokeWith(true, true);
}

void QNDrawingContext_Cairo::ovalPath(const QNRect& r) {
    if (r.width() == 0 || r.height() == 0) return;
    cairo_save(cr);
    cairo_translate(cr, r.x() + r.width() / 2.0, r.y() + r.height() / 2.0);
    cairo_scale(cr, r.width() / 2.0, r.height() / 2.0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
}

void QNDrawingContext_Cairo::DrawOval(const QNRect& r) {
    if (!cr) return;
    ovalPath(strokeRect(r));
    strokeWith(true, true);
}

void QNDrawingContext_Cairo::FillRect(const QNRect& r) {
    if (!cr) return;
    const QNRect p = size.flip(r);
    cairo_rectangle(cr, p.x(), p.y(), p.width(), p.height());
    cairo_set_source(cr, (brush ? brush : QNBrush::BlackBrush())->source());
    cairo_fill(cr);
}

void QNDrawingContext_Cairo::FillOval(const QNRect& r) {
    if (!cr) return;
    ovalPath(size.flip(r));
    cairo_set_source(cr, (brush ? brush : QNBrush::BlackBrush())->source());
    cairo_fill(cr);
}

void QNDrawingContext_Cairo::DrawPoly(const QNPoint* points, int count, bool closed, bool stroke, bool fill) {
    if (!cr || !points || count < 1 || (!stroke && !fill)) return;
    for (int i = 0; i < count; ++i) {
        const QNPoint p = strokePoint(points[i]);
        if (i == 0) cairo_move_to(cr, p.x, p.y);
        else cairo_line_to(cr, p.x, p.y);
    }
    if (closed) cairo_close_path(cr);
    if (fill) {
        cairo_set_source(cr, (brush ? brush : QNBrush::BlackBrush())->source());
        cairo_fill(cr);
        return;
    }
    strokeWith(false, false);
}

void QNDrawingContext_Cairo::DrawCurve(const QNCurve& c) {
    if (!cr) return;
    const QNPoint s = strokePoint(c.start), c1 = strokePoint(c.control1), c2 = strokePoint(c.control2),
                  e = strokePoint(c.end);
    cairo_move_to(cr, s.x, s.y);
    cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    strokeWith(false, true);
}

void QNDrawingContext_Cairo::DrawImage(QNImage* image, const QNPoint& p, bool blend) {
    auto* cairoImage = dynamic_cast<QNImage_Cairo*>(image);
    if (!cr || !cairoImage || !cairoImage->surface()) return;
    // The image's rows run downward like the view's, so it is placed in device space.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, blend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, cairoImage->surface(), p.x, p.y);
    cairo_rectangle(cr, p.x, p.y, image->size.width, image->size.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    renderingIntent = 0;
}

bool QNDrawingContext_Cairo::textReady(std::string& utf8, const wchar_t* text) {
    if (!cr || !font || !brush || !text) return false;
    auto* f = dynamic_cast<QNFont_Cairo*>(font);
    if (!f) return false;
    utf8 = static_cast<std::string>(TKVStringUTF8(std::wstring(text)));
    setFont(cr, *f);
    return true;
}

void QNDrawingContext_Cairo::DrawText(const wchar_t* text, const QNPoint& p, float angle) {
    std::string utf8;
    if (!cr) return;
    cairo_save(cr);
    if (!textReady(utf8, text)) {
        cairo_restore(cr);
        return;
    }
    cairo_identity_matrix(cr);
    cairo_translate(cr, p.x, p.y);
    cairo_rotate(cr, angle * std::numbers::pi / 180.0);
    cairo_move_to(cr, kPixelCentre, kPixelCentre);
    cairo_text_path(cr, utf8.c_str());
    cairo_set_source(cr, brush->source());
    if (font->bold) {
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, font->size * kBoldStrokePercent / 100.0);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

QNRect QNDrawingContext_Cairo::MeasureText(const wchar_t* text) {
    std::string utf8;
    if (!cr) return QNRect::ZeroRect;
    cairo_save(cr);
    if (!textReady(utf8, text)) {
        cairo_restore(cr);
        return QNRect::ZeroRect;
    }
    cairo_identity_matrix(cr);
    cairo_text_extents_t t;
    cairo_font_extents_t f;
    cairo_text_extents(cr, utf8.c_str(), &t);
    cairo_font_extents(cr, &f);
    cairo_restore(cr);
    return QNRect(0, 0, static_cast<float>(t.x_advance), static_cast<float>(f.ascent + f.descent));
}

}  // namespace Vimbo::Neutral
