#pragma once
// Records that carry state between the stroke pipeline, the store procedures and the brush
// objects: the stroke point, the per-dab motion, the per-stroke host parameters, and the brush
// buffers sized after the largest dab.
#include <cstddef>
#include <cstdint>

#include "core/brush_state.h"

// One stroke point: x and y 16.16 document pixels, time in ticks, pressure and wheel 16.16
// (0 to 1.0), tilt a 16.16 fraction of 90 degrees, bearing and rotation 16.16 fractions of a
// full turn.
struct BrushSavePnt {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t time = 0;
  int32_t pressure = 0;
  int32_t tilt = 0;
  int32_t bearing = 0;
  int32_t rotation = 0;
  int32_t wheel = 0;
};

// The motion of one dab or point.
struct BrushTrackingState {
  BrushSavePnt* point = nullptr;
  int32_t speed = 0;  // 16.16 length of the last move; 0 at the first point
  int32_t dir_x = 0;  // 16.16 unit vector of the move; 0, 0 without motion
  int32_t dir_y = 0;
};

// Filled by the host's stroke driver for every call into the stroke entries.
struct StrokeParams {
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  uint32_t color = 0;
  int32_t* direction = nullptr;
  bool playback = false;
  bool replaying = false;
  bool stroking_selections = false;
};

// Number of mirrored copies a stroke is painted in.
inline constexpr int kStrokeCopies = 24;

// The brush buffers: scratch memory sized after the largest dab of the current variant.
struct BrushBuffers {
  uint32_t* wellbuf[kStrokeCopies] = {};
  uint32_t* wellbuf2[kStrokeCopies] = {};
  int32_t* wellbuf_depth[kStrokeCopies] = {};
  int32_t* wellbuf2_depth[kStrokeCopies] = {};
  uint32_t* clone_buf2 = nullptr;
  unsigned char* grain_buf_1 = nullptr;
  unsigned char* grain_buf_2 = nullptr;
  uint32_t** clone_buffers = nullptr;             // one per worker thread
  unsigned char** clone_composite_buffers = nullptr;
  unsigned char** grain_buffers = nullptr;
  int thread_slots = 0;                           // entries of the three arrays above
};
extern BrushBuffers brush_buffers;

// Setters that keep the derived fields of the state record consistent. The grain is mapped
// between the current definition's "min-grain" and "max-grain" first.
void set_brush_state_cur_color(uint32_t color);
void set_brush_state_bkg_color(uint32_t color);
void set_brush_state_grain(int32_t g);
void set_brush_state_opacity(int32_t o);
// The derived forms of a 16.16 value, as the two setters store them.
struct ScaledForms {
  uint16_t m16447, m516, m258, u16, m257;
};
ScaledForms scaled_forms(int32_t v);

// Called after the current colour changes.
void brush_color_change();

// Bytes the brush buffers will take (per-thread buffers not counted).
size_t compute_brush_buffers_size();
bool allocate_brush_buffers();
void deallocate_brush_buffers();
// False when the current variant and store procedure need buffers that are missing.
bool test_brush_buffers_allocated();
