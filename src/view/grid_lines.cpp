#include "view/grid_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/pixel_view.h"
#include "document/items.h"
#include "view/edit_area.h"
#include "view/grid.h"

namespace Vimbo::Tessary::Document {

namespace {

using Effects::global_grid_data;
using Effects::global_grid_read;
using Effects::grid_def;

constexpr int kOneFixed = 65536;
// Chords of the small circles drawn around the symmetry centre.
constexpr double kChordAngle = 0.39269908169872414;  // pi / 8
// Radius of the circle left free around the symmetry centre, in window pixels.
constexpr double kSymmetryNodeSize = 4.0;
constexpr int kDefaultPerspectiveSpacing = 10;
constexpr int kVanishingMark = 10;
constexpr char kNoPictureOverlaysFeature[] = "Duvoride-VO";

int toFixed(double v) { return static_cast<int>(v * kOneFixed + 0.5); }

void drawLine(GridLineProc proc, void* context, double x0, double y0, double x1, double y1, unsigned colour) {
    int p0[2] = {toFixed(x0), toFixed(y0)};
    int p1[2] = {toFixed(x1), toFixed(y1)};
    proc(context, p0, p1, colour, kOneFixed);
}

// Lines across the picture are long: the plain mapping's caller draws them in double precision.
GridLineProc longLineProc(GridLineProc proc) { return proc == render_line_proc ? render_line_proc_prgrid : proc; }

void drawMapped(GridLineContext& c, double x0, double y0, double x1, double y1, unsigned colour, int width) {
    if (x0 == x1 && y0 == y1) x1 += width;  // a point draws as a dot one width long
    constexpr float kToPixels = 1.0f / kOneFixed;
    c.line.LineTo(static_cast<float>(x0) * kToPixels, static_cast<float>(y0) * kToPixels,
                  static_cast<float>(x1) * kToPixels, static_cast<float>(y1) * kToPixels, static_cast<float>(width), colour);
}

// The perspective grid's depth rows: a point at near-edge x lies at this x in row j.
struct PerspectiveRows {
    int64_t vanishX, halfWidth, spacing;
    int64_t depth(int j) const { return halfWidth + int64_t{j} * spacing; }
    double x(int64_t nearX, int j) const {
        const int64_t d = depth(j);
        return d == 0 ? static_cast<double>(vanishX) : static_cast<double>(vanishX - (halfWidth * (vanishX - nearX)) / d);
    }
};

void plainGrid(const grid_def& g, void* context, const ::Rect& r, GridLineProc proc) {
    const double ox = g.horizontal_offset, oy = g.vertical_offset;
    const double sx = g.horizontal_spacing, sy = g.vertical_spacing;
    // A spacing of zero or less (or not a number) has no lines to step through.
    if (!(sx > 0.0) || !(sy > 0.0)) return;
    const double y0 = std::floor((r.top - oy) / sy) * sy + oy;
    const double x0 = std::floor((r.left - ox) / sx) * sx + ox;
    const unsigned colour = g.line_colour;
    const bool rows = g.kind == Effects::kGridRectangle || g.kind == Effects::kGridHorizontalLines;
    const bool columns = g.kind == Effects::kGridRectangle || g.kind == Effects::kGridVerticalLines;
    if (rows)
        for (double y = y0; y < r.bottom; y += sy) drawLine(proc, context, r.left, y, r.right, y, colour);
    if (columns)
        for (double x = x0; x < r.right; x += sx) drawLine(proc, context, x, r.top, x, r.bottom, colour);
    if (g.kind == Effects::kGridDots)
        for (double y = y0; y < r.bottom; y += sy)
            for (double x = x0; x < r.right; x += sx) drawLine(proc, context, x, y, x, y, colour);
}

void perspectiveFloor(const grid_def& g, const PerspectiveRows& rows, double rowCount, int64_t columns, int64_t horizonY,
                      int64_t nearY, void* context, GridLineProc proc) {
    const int64_t m = rows.spacing, W = rows.halfWidth * 2;
    const unsigned colour = g.horizontal_line_colour;
    double lastX0 = 0, lastX1 = 0, lastY = 0, firstX0 = 0, firstX1 = 0, firstY = 0;
    for (int64_t c = -columns; c < columns; ++c) {
        const int64_t X0 = m * c + (W - m) / 2, X1 = m * c + (W + m) / 2;
        for (int j = 0; j < rowCount; ++j) {
            const double y = static_cast<double>(nearY - (int64_t{j} * m * (nearY - horizonY)) / rows.depth(j));
            const double a = rows.x(X0, j), b = rows.x(X1, j);
            drawLine(proc, context, a, y, b, y, colour);
            if (j == 0) {
                firstX0 = a;
                firstX1 = b;
                firstY = y;
            }
            lastX0 = a;
            lastX1 = b;
            lastY = y;
        }
        if (c == -columns) drawLine(proc, context, lastX0, lastY, firstX0, firstY, colour);
        drawLine(proc, context, lastX1, lastY, firstX1, firstY, colour);
    }
}

void perspectiveWall(const grid_def& g, const PerspectiveRows& rows, double rowCount, int64_t wallRows, int64_t horizonY,
                     int64_t nearY, int64_t wallX, void* context, GridLineProc proc) {
    const int64_t m = rows.spacing, s = nearY < horizonY ? -1 : 1;
    const unsigned colour = g.vertical_line_colour;
    const double half = static_cast<double>(rows.halfWidth);
    for (int64_t k = 0; k < wallRows; ++k) {
        const int64_t ck = k * m * s;
        double firstX = 0, firstLow = 0, firstHigh = 0, lastX = 0, lastLow = 0, lastHigh = 0;
        for (int i = 0; i < rowCount; ++i) {
            const double x = rows.x(wallX, i), d = static_cast<double>(rows.depth(i));
            const double low = horizonY - static_cast<double>(ck + horizonY - nearY) * half / d;
            const double high = horizonY - static_cast<double>(ck + horizonY - nearY + m * s) * half / d;
            drawLine(proc, context, x, low, x, high, colour);
            if (i == 0) {
                firstX = x;
                firstLow = low;
                firstHigh = high;
            }
            lastX = x;
            lastLow = low;
            lastHigh = high;
        }
        if (k == 0) drawLine(proc, context, lastX, lastLow, firstX, firstLow, colour);
        drawLine(proc, context, lastX, lastHigh, firstX, firstHigh, colour);
    }
}

}  // namespace

void render_line_proc(void* context, int* p0, int* p1, unsigned colour, int width) {
    auto& c = *static_cast<GridLineContext*>(context);
    int a[2], b[2];
    c.area->picture_fixed_to_window_fixed(p0, a);
    c.area->picture_fixed_to_window_fixed(p1, b);
    const int dx = c.left * kOneFixed, dy = c.top * kOneFixed;
    drawMapped(c, a[0] - dx, a[1] - dy, b[0] - dx, b[1] - dy, colour, width);
}

void render_line_proc_prgrid(void* context, int* p0, int* p1, unsigned colour, int width) {
    auto& c = *static_cast<GridLineContext*>(context);
    const COffsetAffine2D& toWindow = c.area->GetCanvas().transforms.to_window;
    double a[2] = {static_cast<double>(p0[0]), static_cast<double>(p0[1])};
    double b[2] = {static_cast<double>(p1[0]), static_cast<double>(p1[1])};
    toWindow.Transform(a);
    toWindow.Transform(b);
    const double dx = static_cast<double>(c.left) * kOneFixed, dy = static_cast<double>(c.top) * kOneFixed;
    drawMapped(c, a[0] - dx, a[1] - dy, b[0] - dx, b[1] - dy, colour, width);
}

void enumerate_perspective_grid_lines(const EditArea& area, void* context, GridLineProc proc) {
    grid_def& g = global_grid_data();
    const canvas& doc = area.GetCanvas();
    const int64_t H = doc.height, W = doc.width;
    if (g.reset_positions) {
        g.vanishing_point = Point{static_cast<int16_t>(H / 4), static_cast<int16_t>(W / 4)};
        g.edge_point = Point{static_cast<int16_t>((H / 4) * 3), static_cast<int16_t>((W / 4) * 3)};
        g.reset_positions = 0;
    }
    const int64_t m = g.perspective_spacing ? g.perspective_spacing : kDefaultPerspectiveSpacing;
    const int64_t horizonY = g.vanishing_point.v, vanishX = g.vanishing_point.h;
    const int64_t nearY = g.edge_point.v, wallX = g.edge_point.h;
    const int64_t perRow = H / m;
    const double rowCount = static_cast<double>(perRow) * (perRow < 11 ? 3.5 : 2.5);
    const int64_t columns = (W / m) * 3;
    const PerspectiveRows rows{vanishX, W / 2, m};
    // The view's whole width in picture pixels, for the lines drawn across it.
    ::Rect view = *area.view_rect, seen;
    area.window_rect_to_picture_rect(&view, &seen);
    if (g.horizon_shown) {
        drawLine(proc, context, seen.left, static_cast<double>(horizonY), seen.right, static_cast<double>(horizonY),
                 g.horizontal_line_colour);
        const int64_t markEnd = nearY < horizonY ? horizonY + kVanishingMark : horizonY - kVanishingMark;
        drawLine(proc, context, static_cast<double>(vanishX), static_cast<double>(horizonY), static_cast<double>(vanishX),
                 static_cast<double>(markEnd), g.vertical_line_colour);
    }
    if (g.horizontal_lines_shown)
        perspectiveFloor(g, rows, rowCount, columns, horizonY, nearY, context, proc);
    else if (g.horizon_shown)
        drawLine(proc, context, seen.left, static_cast<double>(nearY), seen.right, static_cast<double>(nearY),
                 g.horizontal_line_colour);
    if (g.vertical_lines_shown && columns != 0)
        perspectiveWall(g, rows, rowCount, columns, horizonY, nearY, wallX, context, proc);
}

void draw_symmetry_planes(const EditArea& area, void* context, GridLineProc proc) {
    const canvas& doc = area.GetCanvas();
    const int count = std::min(doc.mirror_count, canvas::kMaxMirrorLines);
    if (count < 1) return;
    const double cx = doc.mirror_center[0], cy = doc.mirror_center[1];
    const double reach = std::hypot(static_cast<double>(doc.width), static_cast<double>(doc.height));
    const double zoom = *area.view_scale / static_cast<double>(kOneFixed);
    const double node = zoom > 0.0 ? kSymmetryNodeSize / zoom : kSymmetryNodeSize;
    const unsigned colour = doc.symmetry.planes_colour;
    for (int i = 0; i < count; ++i) {
        const double a = doc.mirror_angles[i] + doc.mirror_base_angle;
        const double s = std::sin(a), k = std::cos(a);
        drawLine(proc, context, cx - reach * s, cy - reach * k, cx - node * s, cy - node * k, colour);
        drawLine(proc, context, cx + reach * s, cy + reach * k, cx + node * s, cy + node * k, colour);
    }
    for (double t = 0.0; t < 2.0 * std::numbers::pi; t += kChordAngle) {
        const double a = doc.mirror_base_angle + t;
        drawLine(proc, context, cx + node * std::sin(a), cy + node * std::cos(a), cx + node * std::sin(a + kChordAngle),
                 cy + node * std::cos(a + kChordAngle), colour);
    }
}

void enumerate_grid_lines(const EditArea& area, void* context, ::Rect& pictureRect, GridLineProc proc) {
    const grid_def& g = global_grid_read();
    if (grid_tracing) {
        if (g.perspective)
            enumerate_perspective_grid_lines(area, context, longLineProc(proc));
        else
            plainGrid(g, context, pictureRect, proc);
    }
    const ViewHost& host = GetViewHost();
    if (host.feature(kNoPictureOverlaysFeature)) return;
    const GridLineProc longLines = longLineProc(proc);
    host.draw_layout_grid(area, context, longLines);
    host.draw_golden_grid(area, context, longLines);
    if (area.GetCanvas().symmetry.planes_visible) draw_symmetry_planes(area, context, longLines);
    if (host.perspective_guides_visible(&area.GetCanvas())) host.draw_perspective_guides(area, context, longLines);
}

void render_grid(EditArea& area, uint32_t* spanBuffer, const ::Rect& spanRect) {
    const int width = spanRect.right - spanRect.left, rows = spanRect.bottom - spanRect.top;
    if (!spanBuffer || width <= 0 || rows <= 0) return;
    ::Rect window = spanRect, picture;
    area.window_rect_to_picture_rect(&window, &picture);
    const canvas& doc = area.GetCanvas();
    picture = ::Rect{std::max<int16_t>(picture.top, 0), std::max<int16_t>(picture.left, 0),
                     std::min<int16_t>(picture.bottom, doc.height), std::min<int16_t>(picture.right, doc.width)};
    TKVPixelBucket bucket{};
    bucket.baseAddress = reinterpret_cast<char*>(spanBuffer);
    bucket.rowBytes = bucket.pixelRowBytes = bucket.rowStep = width * 4;
    bucket.width = width;
    bucket.height = rows;
    bucket.depth = bucket.storedDepth = 32;
    bucket.bytesPerPixel = 4;
    bucket.topDown = 1;
    bucket.valid = 1;
    CPicture target(&bucket);
    CRect clip(0, 0, rows, width);
    GridLineContext context;
    context.area = &area;
    context.top = spanRect.top;
    context.left = spanRect.left;
    context.line.clip = &clip;
    context.line.target = &target;
    enumerate_grid_lines(area, &context, picture, render_line_proc);
}

void view_host_default::render_grid(EditArea* area, uint32_t* pixels, const ::Rect& spanRect) {
    if (area) Document::render_grid(*area, pixels, spanRect);
}

}  // namespace Vimbo::Tessary::Document
