#pragma once
// The function suite through which plug-in brushes reach the engine: read and replace the
// store, span, colour-modify and location-modify procedures, install their own stroke
// procedures, walk the spans of a dab, sample grain and clone sources and read the brush
// parameters. The plug-in host allocates the suite, fills its own three slots and hands it to
// BrushEngine_zubBrushInit, which fills the rest.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/qd_point.h"
#include "core/rect.h"
#include "engine/dab_store.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/paint_well.h"
#include "engine/stroke.h"

class picture;
class canvas;

// The four-character answer of a suite call with a bad argument.
inline constexpr int32_t kSuiteBadParameter = ('P' << 24) | ('A' << 16) | ('R' << 8) | 'M';

// The second argument of set_vector_proc: which store and tile procedures go with the span
// procedure. kOtherProcVectorOnly changes neither.
enum BrushOtherProcTypes : int {
  kOtherProcPlain = 1,
  kOtherProcGrain = 2,
  kOtherProcClone = 3,
  kOtherProcGrainClone = 4,
  kOtherProcWet = 5,
  kOtherProcMask = 6,
  kOtherProcGrainMask = 7,
  kOtherProcVectorOnly = 8,
};

// The brush parameters handed to a plug-in: a little-endian record with 2-byte packing,
// written field by field (offsets in brush_suite.cpp).
inline constexpr size_t kBrushParamsSize = 138;
struct BrushParams {
  unsigned char bytes[kBrushParamsSize];
};

// Redraws a changed area of a picture.
using PictureUpdateProc = void (*)(canvas* doc, Rect* rect);
extern PictureUpdateProc updateproc;

using FixedSymmetryProc = void (*)(picture* pic, int* position, void* context);
using AddBrushProc = int32_t (*)(void* brush);
using TrackProc = int32_t (*)(void* data);
using SetBrushEnablesProc = int32_t (*)(int32_t enables);

// X(slot, name, function type). Slots 0, 29 and 31 are the plug-in host's; the expression and
// paint-well slots carry the engine's own functions as they are.
#define BRUSH_SUITE_SLOTS(X)                                                                           \
  X(0, add_brush, int32_t(void*))                                                                      \
  X(1, get_vector_proc, int32_t(VectorProc*))                                                          \
  X(2, set_vector_proc, int32_t(VectorProc, int))                                                      \
  X(3, get_store_proc, int32_t(DabStoreProc*))                                                         \
  X(4, set_store_proc, int32_t(DabStoreProc))                                                          \
  X(5, get_color_modify_proc, int32_t(ColorModifyProc*))                                               \
  X(6, set_color_modify_proc, int32_t(ColorModifyProc))                                                \
  X(7, get_loc_modify_proc, int32_t(LocationModifyProc*))                                              \
  X(8, set_loc_modify_proc, int32_t(LocationModifyProc))                                               \
  X(9, get_general_procs, int32_t(FirstPointProc*, NextPointProc*, EndStrokeProc*))                    \
  X(10, set_general_procs, int32_t(FirstPointProc, NextPointProc, EndStrokeProc))                      \
  X(11, get_pen_rect, int32_t(pen_header*, Point, Rect*))                                              \
  X(12, set_wet_undo_context, int32_t(void*))                                                          \
  X(13, get_clone_info, int32_t(picture**, short*, short*, bool*))                                     \
  X(14, get_brush_buffers, int32_t(uint32_t**, short*, short*, unsigned char**, short*, short))        \
  X(15, brush_get_grain, unsigned char*(short, short, short))                                          \
  X(16, get_brush_radius, int32_t())                                                                   \
  X(17, get_stroke_direction, int32_t())                                                               \
  X(18, update_grain_offsets, int32_t())                                                               \
  X(19, update_clone_offsets, int32_t(Point, bool))                                                    \
  X(20, for_all_pen_spans, int32_t(pen_header*, Point, Rect*, void*, PenRectProc, PenRowProc,          \
                                   PenSpanProc, PenThreadInit))                                        \
  X(21, animation_start, decltype(::animation_start))                                                 \
  X(22, get_animation_fraction, decltype(::get_animation_fraction))                                     \
  X(23, well_init, decltype(::well_init))                                                       \
  X(24, well_preproc, decltype(::well_preproc))                                               \
  X(25, well_postproc, decltype(::well_postproc))                                              \
  X(26, clone_sample_color, decltype(::clone_sample_color))                                         \
  X(27, enumerate_pattern_symmetries, int32_t(picture*, Point, int*, void*, SymmetryProc))             \
  X(28, enumerate_pattern_symmetries_fixed, int32_t(picture*, int*, void*, FixedSymmetryProc))         \
  X(29, track, int32_t(void*))                                                                         \
  X(30, zubGetBrushParams, int32_t(BrushParams*))                                                      \
  X(31, zubSetBrushEnables, int32_t(int32_t))                                                          \
  X(32, zubGetPictureUpdateProc, int32_t(PictureUpdateProc*))                                          \
  X(33, zubSetPictureUpdateProc, int32_t(PictureUpdateProc))

struct AIBrushSuite {
#define BRUSH_SUITE_MEMBER(slot, name, type) std::add_pointer_t<type> name;
  BRUSH_SUITE_SLOTS(BRUSH_SUITE_MEMBER)
#undef BRUSH_SUITE_MEMBER
};
static_assert(sizeof(AIBrushSuite) == 34 * sizeof(void*));

// Fills every slot but the plug-in host's own three.
void BrushEngine_zubBrushInit(AIBrushSuite* suite);

// The suite's own functions, also callable directly.
namespace brush_suite {
int32_t set_vector_proc(VectorProc proc, int type);
int32_t get_clone_info(picture** source, short* delta_h, short* delta_v, bool* pattern);
int32_t get_brush_buffers(uint32_t** clone, short* height, short* width, unsigned char** composite,
                          short* composite_width, short thread);
int32_t zubGetBrushParams(BrushParams* params);
}  // namespace brush_suite

// The wrap-around walk on the 16.16 position alone.
bool next_wrap_around_alias_2(short* index, int* position, picture* pic);
void enumerate_pattern_symmetries_fixed(picture* pic, int* position, void* context, FixedSymmetryProc proc);
