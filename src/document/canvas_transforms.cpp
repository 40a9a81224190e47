#include "document/canvas_transforms.h"

#include "document/document_host.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Through single precision on purpose: entries above 2^24 lose their low bits as the view's
// matrices always have.
int32_t through_float(double v) {
    // Saturated at the 32-bit range (a zoom or matrix that large has no meaningful view; the
    // plain conversions would be undefined).
    v = std::trunc(v);
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v > 2147483647.0) return INT32_MAX;
    const float f = static_cast<float>(static_cast<int32_t>(v));
    if (f >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(f);
}

CFixedPoint2 to_fixed(const Point& p) {
    return {static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(p.h)) << 16),
            static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(p.v)) << 16)};
}


void rect_to_rect4(const COffsetAffine2D& m, const Rect& r, rect4& out) {
    CFixedPoint2 c[4] = {to_fixed({r.top, r.left}), to_fixed({r.top, r.right}), to_fixed({r.bottom, r.left}),
                         to_fixed({r.bottom, r.right})};
    for (auto& p : c) m.Transform(p);
    out = {c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y};
}

// The affine map of a fixed point in double precision, truncated as the 32-bit form does but
// without its wrap-around, so far-off corners stay far off.
void exact_transform(const COffsetAffine2D& m, double x, double y, double& ox, double& oy) {
    const double u = x - m.srcX, w = y - m.srcY;
    ox = std::trunc((m.a * u + m.c * w) / 65536.0) + m.destX;
    oy = std::trunc((m.b * u + m.d * w) / 65536.0) + m.destY;
}

int16_t clamp16(double v) { return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)); }
int16_t pixel_of(double fixed) { return clamp16(std::floor((fixed + 15.0) / 65536.0)); }

// Bounding pixel rectangle of the four transformed corners; edges clamp to 16 bits.
void clamped_bounds(const COffsetAffine2D& m, const Rect& r, Rect* out) {
    const double xs[2] = {r.left * 65536.0, r.right * 65536.0}, ys[2] = {r.top * 65536.0, r.bottom * 65536.0};
    double minx = 0, maxx = 0, miny = 0, maxy = 0;
    for (int i = 0; i < 4; ++i) {
        double x, y;
        exact_transform(m, xs[i & 1], ys[i >> 1], x, y);
        if (i == 0 || x < minx) minx = x;
        if (i == 0 || x > maxx) maxx = x;
        if (i == 0 || y < miny) miny = y;
        if (i == 0 || y > maxy) maxy = y;
    }
    *out = Rect{pixel_of(miny), pixel_of(minx), clamp16(std::floor((maxy + 15.0) / 65536.0) + 1),
                clamp16(std::floor((maxx + 15.0) / 65536.0) + 1)};
}

Point point_via(const COffsetAffine2D& m, double x, double y) {
    double ox, oy;
    exact_transform(m, x, y, ox, oy);
    return Point{pixel_of(oy), pixel_of(ox)};
}

}  // namespace

void CanvasTransforms::Init(const CFixedPoint2& P, const CFixedPoint2& W, int32_t z, const int32_t m[4]) {
    const double zd = z;
    to_window.Init(through_float(m[0] * zd / 65536.0), through_float(m[2] * zd / 65536.0),
                           through_float(m[1] * zd / 65536.0), through_float(m[3] * zd / 65536.0), W.x, W.y, P.x,
                           P.y);
    // A zero zoom would divide by zero; the inverse then collapses to nothing.
    auto inv = [zd](int32_t v) { return zd == 0.0 ? 0 : through_float(v / zd * 65536.0); };
    to_picture.Init(inv(m[0]), inv(m[1]), inv(m[2]), inv(m[3]), P.x, P.y, W.x, W.y);
}

void CanvasTransforms::picture_fixed_to_window_fixed(const CFixedPoint2* in, CFixedPoint2* out) const {
    CFixedPoint2 p = *in;
    to_window.Transform(p);
    *out = p;
}
void CanvasTransforms::picture_fixed_to_window_fixed_vector(const CFixedVector2* in, CFixedVector2* out) const {
    CFixedVector2 v = *in;
    to_window.VecTransform(v);
    *out = v;
}
void CanvasTransforms::picture_point_to_window_fixed(const Point* in, CFixedPoint2* out) const {
    CFixedPoint2 p = to_fixed(*in);
    to_window.Transform(p);
    *out = p;
}
void CanvasTransforms::picture_fixed_to_window_point(const CFixedPoint2* in, Point* out) const {
    *out = point_via(to_window, in->x, in->y);
}
void CanvasTransforms::picture_point_to_window_point(const Point* in, Point* out) const {
    *out = point_via(to_window, in->h * 65536.0, in->v * 65536.0);
}
void CanvasTransforms::picture_rect_to_window_rect4(const Rect* in, rect4* out) const {
    rect4 r;
    rect_to_rect4(to_window, *in, r);
    *out = r;
}
void CanvasTransforms::picture_rect_to_window_rect(const Rect* in, Rect* out) const {
    clamped_bounds(to_window, *in, out);
}
void CanvasTransforms::picture_fixed_to_window_real64(const CFixedPoint2* in, double out[2]) const {
    double p[2] = {static_cast<double>(in->x), static_cast<double>(in->y)};
    to_window.Transform(p);
    out[0] = p[0];
    out[1] = p[1];
}

void CanvasTransforms::window_fixed_to_picture_fixed(const CFixedPoint2* in, CFixedPoint2* out) const {
    CFixedPoint2 p = *in;
    to_picture.Transform(p);
    *out = p;
}
void CanvasTransforms::window_fixed_to_picture_fixed_vector(const CFixedVector2* in, CFixedVector2* out) const {
    CFixedVector2 v = *in;
    to_picture.VecTransform(v);
    *out = v;
}
void CanvasTransforms::window_fixed_to_picture_point(const CFixedPoint2* in, Point* out) const {
    *out = point_via(to_picture, in->x, in->y);
}
void CanvasTransforms::window_point_to_picture_fixed(const Point* in, CFixedPoint2* out) const {
    CFixedPoint2 p = to_fixed(*in);
    to_picture.Transform(p);
    *out = p;
}
void CanvasTransforms::window_point_to_picture_point(const Point* in, Point* out) const {
    *out = point_via(to_picture, in->h * 65536.0, in->v * 65536.0);
}
void CanvasTransforms::window_rect_to_picture_rect4(const Rect* in, rect4* out) const {
    rect4 r;
    rect_to_rect4(to_picture, *in, r);
    *out = r;
}
void CanvasTransforms::window_rect_to_picture_rect(const Rect* in, Rect* out) const {
    clamped_bounds(to_picture, *in, out);
}

void Rect4Bounds(const rect4* r, Rect* out) {
    int32_t xs[4] = {r->x0, r->x1, r->x2, r->x3}, ys[4] = {r->y0, r->y1, r->y2, r->y3};
    int32_t minx = *std::min_element(xs, xs + 4), maxx = *std::max_element(xs, xs + 4);
    int32_t miny = *std::min_element(ys, ys + 4), maxy = *std::max_element(ys, ys + 4);
    Rect o;
    o.top = fixed_to_pixel(miny);
    o.left = fixed_to_pixel(minx);
    o.bottom = clamp16(fixed_to_pixel(maxy) + 1.0);
    o.right = clamp16(fixed_to_pixel(maxx) + 1.0);
    *out = o;
}

void longrect4Bounds(const rect4* r, long_rect* out) {
    int32_t xs[4] = {r->x0, r->x1, r->x2, r->x3}, ys[4] = {r->y0, r->y1, r->y2, r->y3};
    *out = {*std::min_element(ys, ys + 4), *std::min_element(xs, xs + 4), *std::max_element(ys, ys + 4),
            *std::max_element(xs, xs + 4)};
}

void OrientRect4(const rect4* in, rect4* out) {
    CFixedPoint2 c[4] = {{in->x0, in->y0}, {in->x1, in->y1}, {in->x2, in->y2}, {in->x3, in->y3}};
    for (int i = 1; i < 4; ++i) {
        CFixedPoint2 k = c[i];
        int j = i - 1;
        while (j >= 0 && (c[j].y > k.y || (c[j].y == k.y && c[j].x > k.x))) {
            c[j + 1] = c[j];
            --j;
        }
        c[j + 1] = k;
    }
    *out = {c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y};
}

void convert_to_global(canvas* document, Point* point) {
    if (!document || !point) return;
    GetDocumentHost().local_to_global(document, point);
}
