#pragma once
// libmypaint as the peer of the stroke benchmarks: its default brush with a given radius,
// hardness, full opacity and dab spacing paints a list of points on its fixed tiled surface, and
// every dab it lays is counted.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef TESSARY_HAVE_MYPAINT
extern "C" {
#include <libmypaint/mypaint-brush.h>
#include <libmypaint/mypaint-fixed-tiled-surface.h>
}
#endif

namespace bench {

struct PeerPoint {
  double x, y;
};

// How the peer's dabs reach its surface: one atomic section (the surface's tile work) per input
// event or one per stroke.
enum class PeerAtomic { PerEvent, PerStroke };

class MyPaintPeer {
 public:
  // `interval`: the seconds between two input events.
  MyPaintPeer(int width, int height, double radius, double hardness, double advance, double interval = 0.01)
      : width_(width), height_(height), radius_(radius), hardness_(hardness), advance_(advance), interval_(interval) {}

  static constexpr bool available() {
#ifdef TESSARY_HAVE_MYPAINT
    return true;
#else
    return false;
#endif
  }

  // Paints the strokes on a fresh surface; the seconds the strokes took (not the surface's
  // making nor the first touch of its memory) and, in `dabs`, the dabs laid.
  double paint(const std::vector<std::vector<PeerPoint>>& strokes, long& dabs,
               PeerAtomic atomic = PeerAtomic::PerEvent) {
#ifdef TESSARY_HAVE_MYPAINT
    count() = 0;
    MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(width_, height_);
    MyPaintSurface* face = mypaint_fixed_tiled_surface_interface(surface);
    real_draw_dab() = face->draw_dab;
    touch(face);
    face->draw_dab = [](MyPaintSurface* self, float x, float y, float radius, float r, float g, float b, float opaque,
                        float hardness, float eraser, float aspect, float angle, float lock_alpha, float colorize) {
      ++count();
      return real_draw_dab()(self, x, y, radius, r, g, b, opaque, hardness, eraser, aspect, angle, lock_alpha, colorize);
    };
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& stroke : strokes) {
      MyPaintBrush* brush = new_brush();
      const bool per_event = atomic == PeerAtomic::PerEvent;
      if (!per_event) mypaint_surface_begin_atomic(face);
      for (const PeerPoint& p : stroke) {
        if (per_event) mypaint_surface_begin_atomic(face);
        mypaint_brush_stroke_to(brush, face, static_cast<float>(p.x), static_cast<float>(p.y), 1.0f, 0.0f, 0.0f,
                                interval_);
        if (per_event) mypaint_surface_end_atomic(face, nullptr);
      }
      if (!per_event) mypaint_surface_end_atomic(face, nullptr);
      mypaint_brush_unref(brush);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    mypaint_surface_unref(face);
    dabs = count();
    return seconds;
#else
    (void)strokes;
    (void)atomic;
    dabs = 0;
    return 0.0;
#endif
  }

 private:
#ifdef TESSARY_HAVE_MYPAINT
  static long& count() {
    static long n = 0;
    return n;
  }
  static MyPaintSurfaceDrawDabFunction& real_draw_dab() {
    static MyPaintSurfaceDrawDabFunction f = nullptr;
    return f;
  }
  // Writes every tile of a fresh surface once (clear), so that its pages are mapped and warm
  // before the timed strokes, as our surface's are.
  void touch(MyPaintSurface* face) const {
    auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(face);  // the surface interface is its first member
    const int n = MYPAINT_TILE_SIZE;
    for (int ty = 0; ty < (height_ + n - 1) / n; ++ty)
      for (int tx = 0; tx < (width_ + n - 1) / n; ++tx) {
        MyPaintTileRequest request;
        mypaint_tile_request_init(&request, 0, tx, ty, FALSE);
        mypaint_tiled_surface_tile_request_start(tiled, &request);
        if (request.buffer) std::memset(request.buffer, 0, sizeof(uint16_t) * 4 * n * n);
        mypaint_tiled_surface_tile_request_end(tiled, &request);
      }
  }
  MyPaintBrush* new_brush() const {
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, static_cast<float>(std::log(radius_)));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, static_cast<float>(hardness_));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE, 1.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS, static_cast<float>(1.0 / advance_));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SLOW_TRACKING, 0.0f);
    return brush;
  }
#endif
  int width_, height_;
  double radius_, hardness_, advance_, interval_;
};

}  // namespace bench
