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

Point to_point(const CFixedPoint2& p) { return {fixed_to_pixel(p.y), fixed_to_pixel(p.x)}; }

void rect_to_rect4(const COffsetAffine2D& m, const Rect& r, rect4& out) {
    CFixedPoint2 c[4] = {to_fixed({r.top, r.left}), to_fixed({r.top, r.right}), to_fixed({r.bottom, r.left}),
                         to_fixed({r.bottom, r.right})};
    for (auto& p : c) m.Transform(p);
    out = {c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y};
}

}  // namespace

void CanvasTransforms::Init(const CFixedPoint2& P, const CFixedPoint2& W, int32_t z, const int32_t m[4]) {
    const double zd = z;
    picture_to_window.Init(through_float(m[0] * zd / 65536.0), through_float(m[2] * zd / 65536.0),
                           through_float(m[1] * zd / 65536.0), through_float(m[3] * zd / 65536.0), W.x, W.y, P.x,
                           P.y);
    // A zero zoom would divide by zero; the inverse then collapses to nothing.
    auto inv = [zd](int32_t v) { return zd == 0.0 ? 0 : through_float(v / zd * 65536.0); };
    window_to_picture.Init(inv(m[0]), inv(m[1]), inv(m[2]), inv(m[3]), P.x, P.y, W.x, W.y);
}

void CanvasTransforms::picture_fixed_to_window_fixed(const CFixedPoint2* in, CFixedPoint2* out) const {
    CFixedPoint2 p = *in;
    picture_to_window.Transform(p);
    *out = p;
}
void CanvasTransforms::picture_fixed_to_window_fixed_vector(const CFixedVector2* in, CFixedVector2* out) const {
    CFixedVector2 v = *in;
    picture_to_window.VecTransform(v);
    *out = v;
}
void CanvasTransforms::picture_point_to_window_fixed(const Point* in, CFixedPoint2* out) const {
    CFixedPoint2 p = to_fixed(*in);
    picture_to_window.Transform(p);
    *out = p;
}
void CanvasTransforms::picture_fixed_to_window_point(const CFixedPoint2* in, Point* out) const {
    CFixedPoint2 p = *in;
    picture_to_window.Transform(p);
    *out = to_point(p);
}
void CanvasTransforms::picture_point_to_window_point(const Point* in, Point* out) const {
    CFixedPoint2 p = to_fixed(*in);
    picture_to_window.Transform(p);
    *out = to_point(p);
}
void CanvasTransforms::picture_rect_to_window_rect4(const Rect* in, rect4* out) const {
    rect4 r;
    rect_to_rect4(picture_to_window, *in, r);
    *out = r;
}
void CanvasTransforms::picture_rect_to_window_rect(const Rect* in, Rect* out) const {
    rect4 r;
    rect_to_rect4(picture_to_window, *in, r);
    Rect4Bounds(&r, out);
}
void CanvasTransforms::picture_fixed_to_window_real64(const CFixedPoint2* in, double out[2]) const {
    double p[2] = {static_cast<double>(in->x), static_cast<double>(in->y)};
    picture_to_window.Transform(p);
    out[0] = p[0];
    out[1] = p[1];
}

void CanvasTransforms::window_fixed_to_picture_fixed(const CFixedPoint2* in, CFixedPoint2* out) const {
    CFixedPoint2 p = *in;
    window_to_picture.Transform(p);
    *out = p;
}
void CanvasTransforms::window_fixed_to_picture_fixed_vector(const CFixedVector2* in, CFixedVector2* out) const {
    CFixedVector2 v = *in;
    window_to_picture.VecTransform(v);
    *out = v;
}
void CanvasTransforms::window_fixed_to_picture_point(const CFixedPoint2* in, Point* out) const {
    CFixedPoint2 p = *in;
    window_to_picture.Transform(p);
    *out = to_point(p);
}
void CanvasTransforms::window_point_to_picture_fixed(const Point* in, CFixedPoint2* out) const {
    CFixedPoint2 p = to_fixed(*in);
    window_to_picture.Transform(p);
    *out = p;
}
void CanvasTransforms::window_point_to_picture_point(const Point* in, Point* out) const {
    CFixedPoint2 p = to_fixed(*in);
    window_to_picture.Transform(p);
    *out = to_point(p);
}
void CanvasTransforms::window_rect_to_picture_rect4(const Rect* in, rect4* out) const {
    rect4 r;
    rect_to_rect4(window_to_picture, *in, r);
    *out = r;
}
void CanvasTransforms::window_rect_to_picture_rect(const Rect* in, Rect* out) const {
    rect4 r;
    rect_to_rect4(window_to_picture, *in, r);
    Rect4Bounds(&r, out);
}

void Rect4Bounds(const rect4* r, Rect* out) {
    int32_t xs[4] = {r->x0, r->x1, r->x2, r->x3}, ys[4] = {r->y0, r->y1, r->y2, r->y3};
    int32_t minx = *std::min_element(xs, xs + 4), maxx = *std::max_element(xs, xs + 4);
    int32_t miny = *std::min_element(ys, ys + 4), maxy = *std::max_element(ys, ys + 4);
    Rect o;
    o.top = fixed_to_pixel(miny);
    o.left = fixed_to_pixel(minx);
    o.bottom = static_cast<int16_t>(static_cast<uint16_t>(fixed_to_pixel(maxy)) + 1u);
    o.right = static_cast<int16_t>(static_cast<uint16_t>(fixed_to_pixel(maxx)) + 1u);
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
