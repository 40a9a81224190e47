// The plug-in brush suite: thin accessors over the engine's procedure slots and services, and
// the brush parameter record written byte by byte in little-endian order.
#include "engine/brush_suite.h"

#include <cmath>
#include <cstring>

#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/brush_records.h"

PictureUpdateProc updateproc = nullptr;

namespace {

const BrushDefinition& def() { return *glbTessary.bdef; }

// ---- Procedure slots ----
int32_t get_vector_proc(VectorProc* out) {
  *out = vectorproc;
  return 0;
}
int32_t get_store_proc(DabStoreProc* out) {
  *out = current_store_proc();
  return 0;
}
int32_t set_store_proc(DabStoreProc proc) {
  install_store_proc(proc);
  return 0;
}
int32_t get_color_modify_proc(ColorModifyProc* out) {
  *out = *glbTessary.colormodifyproc;
  return 0;
}
int32_t set_color_modify_proc(ColorModifyProc proc) {
  *glbTessary.colormodifyproc = proc;
  return 0;
}
int32_t get_loc_modify_proc(LocationModifyProc* out) {
  *out = locmodifyproc;
  return 0;
}
int32_t set_loc_modify_proc(LocationModifyProc proc) {
  locmodifyproc = proc;
  return 0;
}
int32_t get_general_procs(FirstPointProc* first, NextPointProc* next, EndStrokeProc* end) {
  *first = firstpointproc;
  *next = nextpointproc;
  *end = endproc;
  return 0;
}
int32_t set_general_procs(FirstPointProc first, NextPointProc next, EndStrokeProc end) {
  firstpointproc = first;
  nextpointproc = next;
  endproc = end;
  return 0;
}
int32_t zubGetPictureUpdateProc(PictureUpdateProc* out) {
  *out = updateproc ? updateproc : glbFunc.draw_picture;
  return 0;
}
int32_t zubSetPictureUpdateProc(PictureUpdateProc proc) {
  updateproc = proc;
  return 0;
}

// ---- Services ----
int32_t suite_get_pen_rect(pen_header* dab, Point pixel, Rect* rect) {
  get_pen_rect(dab, pixel, rect);
  return 0;
}
int32_t set_wet_undo_context(void*) { return 0; }
int32_t get_brush_radius() { return *glbTessary.cur_radius; }
int32_t get_stroke_direction() { return *glbTessary.stroke_direc; }
int32_t suite_update_grain_offsets() {
  update_grain_offsets();
  return 0;
}
int32_t suite_update_clone_offsets(Point pixel, bool clone) {
  update_clone_offsets(pixel, clone);
  return 0;
}
int32_t suite_enumerate(picture* pic, Point pixel, int* position, void* context, SymmetryProc proc) {
  enumerate_pattern_symmetries(pic, pixel, position, context, proc);
  return 0;
}
int32_t suite_enumerate_fixed(picture* pic, int* position, void* context, FixedSymmetryProc proc) {
  enumerate_pattern_symmetries_fixed(pic, position, context, proc);
  return 0;
}

// ---- The parameter record ----
class ParamWriter {
 public:
  explicit ParamWriter(BrushParams* p) : bytes_(p->bytes) { std::memset(bytes_, 0, kBrushParamsSize); }
  void u8(size_t at, unsigned v) { bytes_[at] = static_cast<unsigned char>(v); }
  void u16(size_t at, uint32_t v) {
    u8(at, v & 0xFF);
    u8(at + 1, (v >> 8) & 0xFF);
  }
  void u32(size_t at, uint32_t v) {
    u16(at, v & 0xFFFF);
    u16(at + 2, v >> 16);
  }
  // A definition float as 16.16, rounded half up and truncated.
  void fixed(size_t at, float v) { u32(at, static_cast<uint32_t>(to_fixed(v))); }
  static int32_t to_fixed(double v) {
    const double f = std::trunc(v * 65536.0 + 0.5);
    if (!(f > -2147483648.0)) return INT32_MIN;  // NaN and huge values stay inside the field
    if (f > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(f);
  }

 private:
  unsigned char* bytes_;
};

struct FixedParam {
  size_t offset;
  float BrushDefinition::*field;
};
const FixedParam kFixedParams[] = {
    {26, &BrushDefinition::radius_log},   {30, &BrushDefinition::base_angle},  {34, &BrushDefinition::thinness},
    {42, &BrushDefinition::delta_angle},  {46, &BrushDefinition::min_angle},   {50, &BrushDefinition::factor},
    {54, &BrushDefinition::rand_rad},     {58, &BrushDefinition::speckle_scale}, {62, &BrushDefinition::scale_size},
    {68, &BrushDefinition::advance},      {72, &BrushDefinition::min_advance}, {76, &BrushDefinition::jitter},
    {80, &BrushDefinition::h_jitter},     {84, &BrushDefinition::s_jitter},    {88, &BrushDefinition::v_jitter},
    {116, &BrushDefinition::wet_fringe},  {124, &BrushDefinition::contact_angle}, {128, &BrushDefinition::bristle_scale},
    {132, &BrushDefinition::turn},
};

// Bytes 92 to 102, in this order.
int8_t BrushDefinition::* const kAnimatorParams[] = {
    &BrushDefinition::radius_animator,   &BrushDefinition::jitter_animator, &BrushDefinition::grain_animator,
    &BrushDefinition::graduation_animator, &BrushDefinition::opacity_animator, &BrushDefinition::angle_animator,
    &BrushDefinition::bleed_animator,    &BrushDefinition::resat_animator,  &BrushDefinition::rank1_animator,
    &BrushDefinition::rank2_animator,    &BrushDefinition::rank3_animator,
};
constexpr size_t kAnimatorOffset = 92;

}  // namespace

namespace brush_suite {

int32_t set_vector_proc(VectorProc proc, int type) {
  struct Pair {
    DabStoreProc store;
    DabTileProc tile;
  };
  static const Pair kByType[] = {
      {pen_store, regular_tile},      {pen_store, grain_tile},       {clone_store, regular_clone_tile},
      {clone_store, grain_clone_tile}, {wet_store, grain_wet_tile},  {pen_mask_store, regular_mask_tile},
      {pen_mask_store, grain_mask_tile},
  };
  if (type < kOtherProcPlain || type > kOtherProcVectorOnly) return kSuiteBadParameter;
  if (type != kOtherProcVectorOnly) {
    install_store_proc(kByType[type - 1].store);
    tileproc = kByType[type - 1].tile;
  }
  if (!proc) return kSuiteBadParameter;
  vectorproc = proc;
  return 0;
}

int32_t get_clone_info(picture** source, short* delta_h, short* delta_v, bool* pattern) {
  picture* s = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  *source = s;
  *delta_h = *glbTessary.clone_delta_h;
  *delta_v = *glbTessary.clone_delta_v;
  *pattern = s && s->is_pattern;
  return 0;
}

int32_t get_brush_buffers(uint32_t** clone, short* height, short* width, unsigned char** composite,
                          short* composite_width, short thread) {
  const BrushBuffers& b = brush_buffers;
  const bool known = thread >= 0 && thread < b.thread_slots;
  *clone = known && b.clone_buffers ? b.clone_buffers[thread] : nullptr;
  *composite = known && b.clone_composite_buffers ? b.clone_composite_buffers[thread] : nullptr;
  *height = *glbTessary.clone_buf_height;
  *width = *glbTessary.clone_buf_width;
  *composite_width = *glbTessary.clone_buf_width;
  return known ? 0 : kSuiteBadParameter;
}

int32_t zubGetBrushParams(BrushParams* params) {
  const BrushStateRec& s = *glbTessary.BSR;
  const BrushDefinition& d = def();
  ParamWriter w(params);
  w.u32(0, s.cur_color);
  w.u32(4, s.bkg_color);
  w.u32(8, s.paper_color);
  w.u32(12, static_cast<uint32_t>(s.grain));
  w.u16(16, static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(s.drawing_mode))));
  w.u32(18, static_cast<uint32_t>(s.opacity));
  w.u8(22, s.wet_mode);
  w.u8(23, d.clone_sample ? 1 : 0);
  w.u8(24, s.random_clone_lookup);
  for (const FixedParam& f : kFixedParams) w.fixed(f.offset, d.*f.field);
  w.u16(38, static_cast<uint32_t>(d.profile) & 0xFFFF);
  w.u8(40, d.clone_type);
  w.u8(41, d.clone_flags);
  w.u16(66, d.behavior_flags & 0xFFFF);
  for (size_t k = 0; k < std::size(kAnimatorParams); ++k)
    w.u8(kAnimatorOffset + k, static_cast<uint8_t>(d.*kAnimatorParams[k]));
  w.u16(104, static_cast<uint16_t>(d.clone_jitter_amount));
  w.u16(106, static_cast<uint16_t>(d.clone_jitter_time_threshold));
  w.u16(108, static_cast<uint16_t>(d.njitter));
  w.u16(110, d.resat <= 0 ? 0xFFFF : static_cast<uint32_t>(ParamWriter::to_fixed(1.0 - d.resat)) & 0xFFFF);
  w.u16(112, d.bleed >= 1 ? 0xFFFF : static_cast<uint32_t>(ParamWriter::to_fixed(d.bleed)) & 0xFFFF);
  w.u8(114, d.pressure_radius ? 1 : 0);
  w.u8(115, d.wet ? 1 : 0);
  w.u16(120, static_cast<uint16_t>(d.post_diffuse));
  w.u16(122, d.tapering_resat ? 1 : 0);
  w.u16(136, static_cast<uint16_t>(d.stroke_type));
  return 0;
}

}  // namespace brush_suite

bool next_wrap_around_alias_2(short* index, int* position, picture* pic) {
  Point pixel{0, 0};
  return next_wrap_around_alias(index, &pixel, position, pic);
}

void enumerate_pattern_symmetries_fixed(picture* pic, int* position, void* context, FixedSymmetryProc proc) {
  proc(pic, position, context);
  short index = 0;
  while (next_wrap_around_alias_2(&index, position, pic)) proc(pic, position, context);
}

void BrushEngine_zubBrushInit(AIBrushSuite* suite) {
  suite->get_vector_proc = get_vector_proc;
  suite->set_vector_proc = brush_suite::set_vector_proc;
  suite->get_store_proc = get_store_proc;
  suite->set_store_proc = set_store_proc;
  suite->get_color_modify_proc = get_color_modify_proc;
  suite->set_color_modify_proc = set_color_modify_proc;
  suite->get_loc_modify_proc = get_loc_modify_proc;
  suite->set_loc_modify_proc = set_loc_modify_proc;
  suite->get_general_procs = get_general_procs;
  suite->set_general_procs = set_general_procs;
  suite->get_pen_rect = suite_get_pen_rect;
  suite->set_wet_undo_context = set_wet_undo_context;
  suite->get_clone_info = brush_suite::get_clone_info;
  suite->get_brush_buffers = brush_suite::get_brush_buffers;
  suite->brush_get_grain = brush_get_grain;
  suite->get_brush_radius = get_brush_radius;
  suite->get_stroke_direction = get_stroke_direction;
  suite->update_grain_offsets = suite_update_grain_offsets;
  suite->update_clone_offsets = suite_update_clone_offsets;
  suite->for_all_pen_spans = for_all_pen_spans;
  suite->animation_start = animation_start;
  suite->get_animation_fraction = get_animation_fraction;
  suite->well_init = well_init;
  suite->well_preproc = well_preproc;
  suite->well_postproc = well_postproc;
  suite->clone_sample_color = clone_sample_color;
  suite->enumerate_pattern_symmetries = suite_enumerate;
  suite->enumerate_pattern_symmetries_fixed = suite_enumerate_fixed;
  suite->zubGetBrushParams = brush_suite::zubGetBrushParams;
  suite->zubGetPictureUpdateProc = zubGetPictureUpdateProc;
  suite->zubSetPictureUpdateProc = zubSetPictureUpdateProc;
}
