// The document's coordinate conversions between picture, window and view raster coordinates.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/items.h"
#include "document/layer_host.h"

namespace {

CFixedPoint2 fixed_of(const int* in) { return CFixedPoint2(in[0], in[1]); }
void store(const CFixedPoint2& p, int* out) {
    out[0] = p.x;
    out[1] = p.y;
}

// The 24.8 offset of the centre of a size: (n / 2) x 256, in 64 bits (the raster extent of a view
// zoomed in far reaches 2^31, and its half x 256 does not fit in 32).
int64_t half(int32_t n) { return static_cast<int64_t>(n / 2) * 256; }

int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// floor(v / 256) of a 24.8 value.
int32_t floor256(int64_t v) { return clamp32(v >= 0 ? v / 256 : -((-v + 255) / 256)); }

}  // namespace

void canvas::_picture_point_to_window_point(Point* in, Point* out) { transforms.picture_point_to_window_point(in, out); }
void canvas::_window_point_to_picture_point(Point* in, Point* out) { transforms.window_point_to_picture_point(in, out); }

void canvas::_picture_point_to_window_fixed(Point* in, int* out) {
    CFixedPoint2 p;
    transforms.picture_point_to_window_fixed(in, &p);
    store(p, out);
}
void canvas::_window_point_to_picture_fixed(Point* in, int* out) {
    CFixedPoint2 p;
    transforms.window_point_to_picture_fixed(in, &p);
    store(p, out);
}
void canvas::_picture_fixed_to_window_fixed(int* in, int* out) {
    const CFixedPoint2 i = fixed_of(in);
    CFixedPoint2 p;
    transforms.picture_fixed_to_window_fixed(&i, &p);
    store(p, out);
}
void canvas::_window_fixed_to_picture_fixed(int* in, int* out) {
    const CFixedPoint2 i = fixed_of(in);
    CFixedPoint2 p;
    transforms.window_fixed_to_picture_fixed(&i, &p);
    store(p, out);
}
void canvas::_picture_fixed_to_window_point(int* in, Point* out) {
    const CFixedPoint2 i = fixed_of(in);
    transforms.picture_fixed_to_window_point(&i, out);
}
void canvas::_window_fixed_to_picture_point(int* in, Point* out) {
    const CFixedPoint2 i = fixed_of(in);
    transforms.window_fixed_to_picture_point(&i, out);
}
void canvas::_window_fixed_to_picture_fixed_vector(int* in, int* out) {
    const CFixedVector2 i(in[0], in[1]);
    CFixedVector2 v;
    transforms.window_fixed_to_picture_fixed_vector(&i, &v);
    out[0] = v.x;
    out[1] = v.y;
}
void canvas::_picture_rect_to_window_rect(Rect* in, Rect* out) { transforms.picture_rect_to_window_rect(in, out); }
void canvas::_window_rect_to_picture_rect(Rect* in, Rect* out) { transforms.window_rect_to_picture_rect(in, out); }

void canvas::_picture_rect_to_window_rect4(Rect* in, int* out) {
    rect4 r;
    transforms.picture_rect_to_window_rect4(in, &r);
    const int32_t v[8] = {r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3};
    std::copy(v, v + 8, out);
}
void canvas::_window_rect_to_picture_rect4(Rect* in, int* out) {
    rect4 r;
    transforms.window_rect_to_picture_rect4(in, &r);
    const int32_t v[8] = {r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3};
    std::copy(v, v + 8, out);
}

void canvas::_screen_bounding_rect_noclip(Rect* in, Rect* out) {
    Rect whole{0, 0, height, width};
    transforms.picture_rect_to_window_rect(in ? in : &whole, out);
}

void canvas::_screen_bounding_rect(Rect* in, Rect* out) {
    Rect r;
    _screen_bounding_rect_noclip(in, &r);
    Rect c{std::max(r.top, window_rect.top), std::max(r.left, window_rect.left),
           std::min(r.bottom, window_rect.bottom), std::min(r.right, window_rect.right)};
    if (c.top >= c.bottom || c.left >= c.right) c = Rect{0, 0, 0, 0};
    *out = c;
}

int canvas::_window_scale(int v) { return clamp32(static_cast<int64_t>(v) * zoom / 65536); }
int canvas::_picture_scale(int v) { return zoom == 0 ? 0 : clamp32(static_cast<int64_t>(v) * 65536 / zoom); }
int canvas::_one_pixel() const { return zoom == 0 ? 0 : clamp32((int64_t{65536} * 65536) / zoom); }
int canvas::_at_least_one_pixel() { return zoom >= 65536 ? 65536 : _one_pixel(); }

void canvas::_picture_to_window_pair(short* h, short* v) {
    // Rounded halves up; computed wide and clamped where 32 bits would overflow.
    auto scale = [this](short x) { return clamp16((static_cast<int64_t>(x) * zoom + 32768) >> 16); };
    *h = scale(*h);
    *v = scale(*v);
}

namespace {

// The linear part of a transform applied to a 24.8 vector.
void linear(const COffsetAffine2D& m, int64_t x, int64_t y, int64_t& ox, int64_t& oy) {
    ox = static_cast<int64_t>(std::trunc((m.a * static_cast<double>(x) + m.c * static_cast<double>(y)) / 65536.0));
    oy = static_cast<int64_t>(std::trunc((m.b * static_cast<double>(x) + m.d * static_cast<double>(y)) / 65536.0));
}

}  // namespace

void canvas::_picture_fixed_to_raster_fixed24(int* in, int* out) {
    int64_t wx, wy;
    linear(transforms.to_window, (in[0] >> 8) - half(width), (in[1] >> 8) - half(height), wx, wy);
    out[0] = clamp32(wx + half(raster_rect.right));
    out[1] = clamp32(wy + half(raster_rect.bottom));
}

void canvas::_picture_fixed_to_raster_long(int* in, long_point* out) {
    int64_t wx, wy;
    linear(transforms.to_window, (in[0] >> 8) - half(width), (in[1] >> 8) - half(height), wx, wy);
    out->h = floor256(wx + half(raster_rect.right) + 128);
    out->v = floor256(wy + half(raster_rect.bottom) + 128);
}

void canvas::_raster_fixed24_to_picture_fixed(int* in, int* out) {
    int64_t px, py;
    linear(transforms.to_picture, static_cast<int64_t>(in[0]) - half(raster_rect.right),
           static_cast<int64_t>(in[1]) - half(raster_rect.bottom), px, py);
    out[0] = clamp32((px + half(width)) * 256);
    out[1] = clamp32((py + half(height)) * 256);
}

void canvas::_raster_long_to_picture_fixed(long_point* in, int* out) {
    int fixed24[2] = {clamp32(static_cast<int64_t>(in->h) * 256), clamp32(static_cast<int64_t>(in->v) * 256)};
    _raster_fixed24_to_picture_fixed(fixed24, out);
}

namespace {
// A picture pixel corner in the raster, rounded to whole raster pixels.
long_point corner_to_raster(canvas* doc, int x, int y) {
    int64_t wx, wy;
    linear(doc->transforms.to_window, static_cast<int64_t>(x) * 256 - half(doc->width),
           static_cast<int64_t>(y) * 256 - half(doc->height), wx, wy);
    return long_point{floor256(wy + half(doc->raster_rect.bottom) + 128),
                      floor256(wx + half(doc->raster_rect.right) + 128)};
}
}  // namespace

void canvas::_raster_bounding_longrect(Rect* in, long_rect* out) {
    const Rect r = in ? *in : Rect{0, 0, height, width};
    long_point c[4] = {corner_to_raster(this, r.left, r.top), corner_to_raster(this, r.right, r.top),
                       corner_to_raster(this, r.left, r.bottom), corner_to_raster(this, r.right, r.bottom)};
    long_rect b{c[0].v, c[0].h, c[0].v, c[0].h};
    for (const long_point& p : c) {
        b.top = std::min(b.top, p.v);
        b.left = std::min(b.left, p.h);
        b.bottom = std::max(b.bottom, p.v);
        b.right = std::max(b.right, p.h);
    }
    *out = b;
}

void canvas::_picture_rect_to_raster_longrect4(Rect* in, int* out) {
    if (!in) return;
    const long_point c[4] = {corner_to_raster(this, in->left, in->top), corner_to_raster(this, in->right, in->top),
                             corner_to_raster(this, in->left, in->bottom),
                             corner_to_raster(this, in->right, in->bottom)};
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = c[i].h;
        out[2 * i + 1] = c[i].v;
    }
}

void canvas::SnapToGrid(Point* point, int* fixed_out, int* snapped_copy) {
    _window_point_to_picture_fixed(point, fixed_out);
    GetLayerHost().snap_point_to_grid(fixed_out);
    if (snapped_copy) {
        snapped_copy[0] = fixed_out[0];
        snapped_copy[1] = fixed_out[1];
    }
    _picture_fixed_to_window_point(fixed_out, point);
}
