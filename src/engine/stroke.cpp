// The stroke pipeline and dab output: mirrored copies, dab spacing along the path with the
// stylus values interpolated, the choice of the prebuilt dab, the expressions of one dab, the
// paint well, and the store at the dab's position and its wrap-around aliases.
#include "engine/stroke.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/door.h"
#include "core/fixed_point.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/brush_definition.h"
#include "engine/brush_object.h"
#include "engine/brush_suite.h"
#include "engine/clone_mapping.h"
#include "engine/dab_store.h"
#include "engine/digital_wet.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/image_hose.h"
#include "engine/paint_well.h"
#include "engine/pixel_well.h"
#include "engine/pure_airbrush.h"
#include "engine/random_data.h"
#include "host/door_ledger.h"
#include "host/ticks.h"
#include "raster/raster_color.h"

BrushSavePnt lastpoint[kStrokeCopies];
int32_t last_v[kStrokeCopies];
int32_t phase[kStrokeCopies];
bool phase_init[kStrokeCopies];
int32_t total_dist[kStrokeCopies];
float stroke_resat[kStrokeCopies];
float stroke_direction = 100.0f;
int32_t stroke_pressure = 0;
int32_t backwards[4] = {0x10000, 0, 0, 0x10000};
PointSmoother thePointSmoother[kStrokeCopies];
FirstPointProc firstpointproc = nullptr;
NextPointProc nextpointproc = nullptr;
EndStrokeProc endproc = nullptr;
LocationModifyProc locmodifyproc = nullptr;
RakePointProc rake_first_point = nullptr;
RakePointProc rake_next_point = nullptr;
BrushSavePnt last_bsp[kStrokeCopies];
BrushTrackingState last_bts[kStrokeCopies];
BrushSavePnt g_pLastBrushPoint[kStrokeCopies];
void* pDeformableBitmapBrush[kStrokeCopies] = {};

namespace {

constexpr int kUnit = 65536;
constexpr int32_t kNoDirection = 0x640000;  // 100.0: no move yet
constexpr double kLongestMove = 2147483648.0;  // 16.16 lengths from 32,768 pixels on do not fit

BrushDefinition& def() { return *glbTessary.bdef; }
BrushStateRec& state() { return *glbTessary.BSR; }
picture* drawing_picture() { return glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr; }
canvas* drawing_document() { return glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr; }
bool classic_dab() { return def().dab_type < 5 || def().dab_type == kDabComputedElliptic; }
bool behavior(int bit) { return (def().behavior_flags >> bit) & 1u; }

int step_index(int32_t f, int steps) {
  if (steps <= 1) return 0;
  const int i = (trunc_to_int(f / 65536.0 * (steps * 65536.0 - 65536.0)) + 0x8000) >> 16;
  return std::clamp(i, 0, steps - 1);
}

// The mode fields of the state at the start of a stroke.
void set_stroke_modes() {
  BrushStateRec& s = state();
  const BrushDefinition& d = def();
  canvas* doc = drawing_document();
  picture* pic = drawing_picture();
  s.drawing_mode = 1;
  if (doc && doc->frisket_obey) s.drawing_mode = doc->frisket_outside ? 3 : 2;
  mask_entry* m = glbTessary.main_drawing_mask ? *glbTessary.main_drawing_mask : nullptr;
  const bool channel = m && m->type >= 2 && m->type <= 4;
  if (s.drawing_mode == 1) s.use_mask = 0;
  else s.use_mask = (!pic || pic == static_cast<picture*>(doc)) ? channel : 1;
  s.z_drawing_mask = channel ? 1 : static_cast<uint8_t>(d.z_drawing_mask);
  s.z_drawing_type = static_cast<uint8_t>(d.z_drawing_type);
  s.clone_color = d.clone_sample ? 1 : 0;
  s.random_clone_lookup = behavior(4) ? 1 : 0;
  s.smoothing = round_fixed(d.smoothing);
  s.smoothing_8_8 = static_cast<uint16_t>(s.smoothing >> 8);
}

bool picture_has_depth(picture* p) { return p && p->dd.valid(); }

WetAreaUniter g_wet_area_uniter = nullptr;

// Dab types 19 ("WaterColorCamelHair") to 23 ("WaterColorAirbrush") paint wet whatever the flag.
constexpr int kFirstWatercolorDab = 19, kLastWatercolorDab = 23;

bool wet_brush() {
  return def().wet || (def().dab_type >= kFirstWatercolorDab && def().dab_type <= kLastWatercolorDab);
}

struct StoreContext {
  short count;
  Handle dab;
  Rect* grow = nullptr;  // one dab outside a stroke: the changed area grows instead of being reported
};

void sww_proc(picture* pic, Point pixel, int* position, void* context) {
  auto* c = static_cast<StoreContext*>(context);
  pen_header* dab = dab_header(c->dab);
  Rect r;
  get_pen_rect(dab, pixel, &r);
  int16_t rows = 0, cols = 0;
  glbFunc.zubGetPictureSize(pic, &rows, &cols);
  if (r.top >= rows || r.bottom <= 0 || r.left >= cols || r.right <= 0) return;
  Rect clipped{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min<int16_t>(r.bottom, rows),
               std::min<int16_t>(r.right, cols)};
  const BrushStateRec& s = state();
  const bool depth = impastovectorproc && picture_has_depth(pic) && (def().z_drawing_mask & 2);
  const bool color = !depth || (def().z_drawing_mask & 1);
  state().dab_x = position[0];
  state().dab_y = position[1];
  (void)s;
  if (color)
    if (StoreProc store = current_store_proc()) store(dab, pixel, position, pic, &state());
  if (depth && impastostoreproc) impastostoreproc(dab, pixel, position, pic, &state());
  if (c->grow) {
    if (g_wet_area_uniter && pic->kind == kItemWatercolor && wet_brush()) g_wet_area_uniter(pic, clipped);
    Rect& g = *c->grow;
    g = Rect{std::min(g.top, clipped.top), std::min(g.left, clipped.left), std::max(g.bottom, clipped.bottom),
             std::max(g.right, clipped.right)};
    return;
  }
  if (glbFunc.output_point_update) glbFunc.output_point_update(&clipped, c->count, false);
}

// The grain and opacity fields of the state from a 16.16 value, without the grain's mapping.
void store_grain_forms(BrushStateRec& s, int32_t g) {
  const ScaledForms f = scaled_forms(g);
  s.grain = g;
  s.grain_m16447 = f.m16447;
  s.grain_m516 = f.m516;
  s.grain_m258 = f.m258;
  s.grain_u16 = f.u16;
  s.grain_m257 = f.m257;
}

void apply_color_modify(BrushTrackingState* ts) {
  ColorModifyProc proc = glbTessary.colormodifyproc ? *glbTessary.colormodifyproc : nullptr;
  if (!proc || !proc(2, ts, nullptr)) return;
  if (proc(1, ts, nullptr)) {
    proc(3, ts, glbTessary.cur_color_hsv);
    state().cur_color = RIP_hsv2rgb(*glbTessary.cur_color_hsv);
  } else {
    proc(3, ts, glbTessary.cur_color_rgb);
    state().cur_color = *glbTessary.cur_color_rgb;
  }
}

int32_t expression(int animator, int invert_bit, float direction, BrushTrackingState* ts, BrushController c) {
  return get_animation_fraction(animator, behavior(invert_bit), direction, kTreatScalar, ts, c);
}

}  // namespace

bool compute_image_hose_animators(BrushTrackingState* ts, ih_data* item) {
  const BrushDefinition& d = def();
  const int8_t animators[3] = {d.rank1_animator, d.rank2_animator, d.rank3_animator};
  if (ts->speed == 0xA0000 && std::find(animators, animators + 3, kAnimatorAngle) != animators + 3) return false;
  int* ranks[3] = {&item->rank1, &item->rank2, &item->rank3};
  for (int r = 0; r < 3; ++r) {
    if (animators[r] == kAnimatorSequential) {
      *ranks[r] = kSequentialRank;
      continue;
    }
    const int32_t f = get_animation_fraction(animators[r], behavior(17 + r), d.direction_rank, kTreatFullTurn, ts,
                                             static_cast<BrushController>(kControlRank1 + r));
    *ranks[r] = f == 0x10000 ? 0xFFFF : f;
  }
  int32_t a = 0;
  if (d.angle_animator != kAnimatorNone || d.base_angle != 0) {
    const int32_t f = get_animation_fraction(d.angle_animator, behavior(11), d.direction_angle, kTreatFullTurn, ts,
                                             kControlAngle);
    a = trunc_to_int(static_cast<double>(f) * trunc_to_int(d.delta_angle / (2 * M_PI) * 65536.0 + 0.5) / 65536.0);
    if (2 * M_PI * d.min_angle > 0.001) {
      const double D = d.min_angle / (2 * M_PI);
      a = trunc_to_int(std::floor((a & 0xFFFF) / 65536.0 / D + 0.5) * D * 65536.0 + 0.5);
    }
    a += trunc_to_int(d.base_angle / (2 * M_PI) * 65536.0 + 0.5);
  }
  if (canvas* doc = drawing_document(); doc && doc->view_angle != 0)
    a -= saturating_round(doc->view_angle / 65536.0 / (2 * M_PI) * 65536.0, Rounding::kHalfAway);
  item->angle = a;
  const int32_t f = expression(d.radius_animator, 3, d.direction_size, ts, kControlSize);
  const int s = item->params ? (item->params->item_width + item->params->item_height) / 2 : 0;
  item->scale = s < 1 ? 0x10000
                      : trunc_to_int(d.radius * 2 * (d.min_radius_fraction + (1 - d.min_radius_fraction) * f / 65536.0) /
                                         s * 65536.0 + 0.5);
  return true;
}

namespace {

// One nozzle item at one alias position, reported for redraw.
void ihs_proc(picture* pic, int* position, void* context) {
  auto* item = static_cast<ih_data*>(context);
  Rect changed{0, 0, 0, 0};
  if (!structured_clone_store(pic, position, item->rank1, item->rank2, item->rank3, item->angle, item->scale, &changed,
                              true, *item->params))
    return;
  if (glbFunc.output_point_update) glbFunc.output_point_update(&changed, 1, false);
}

}  // namespace

double PointSmoother::GetSmoothPointParam(double v) {
  if (count_ < kValues) {
    values_[count_++] = v;
    return v;
  }
  std::memmove(values_, values_ + 1, sizeof(double) * (kValues - 1));
  values_[kValues - 1] = v;
  double sum = 0;
  for (double x : values_) sum += x;
  return sum / kValues;
}

aa_pen* evaluate_pen(int copy, BrushTrackingState* ts) {
  const BrushDefinition& d = def();
  const bool prebuilt = d.stroke_type != 3 && *glbTessary.pen_vector;
  const int n_rad = *glbTessary.n_rad_steps, n_ang = *glbTessary.n_ang_steps, n_sq = *glbTessary.n_squeeze_steps;
  int size = 0, angle = 0, squeeze = 0;
  if (n_rad > 1 || !prebuilt) {
    const int32_t f = expression(d.radius_animator, 3, d.direction_size, ts, kControlSize);
    size = step_index(f, n_rad);
    if (!prebuilt)
      *glbTessary.cur_radius = trunc_to_int((d.min_radius_fraction + f / 65536.0 * (1 - d.min_radius_fraction)) *
                                                65536.0 * d.radius + 0.5);
  }
  if (n_ang > 1) {
    if (d.angle_animator == kAnimatorAngle && ts->dir_x == 0 && ts->dir_y == 0) return nullptr;
    const int32_t f = get_animation_fraction(d.angle_animator, behavior(11), d.direction_angle, kTreatDabAngle, ts,
                                             kControlAngle);
    angle = step_index(f, n_ang);
  }
  if (n_sq > 1 && ts->point) {
    const double tilt = thePointSmoother[copy].GetSmoothPointParam(ts->point->tilt / 65536.0);
    const double mapped = glbFunc.GetMappedTiltHelper ? glbFunc.GetMappedTiltHelper(static_cast<float>(tilt)) : tilt;
    squeeze = std::clamp(trunc_to_int(mapped * (n_sq - 1)), 0, n_sq - 1);
  }
  if (!prebuilt) {
    std::memcpy(backwards, pdef_backwards, sizeof(backwards));
    return nullptr;
  }
  aa_pen* pen = pen_at(size, angle, squeeze);
  if (pen && n_ang > 1) std::memcpy(backwards, pen->backwards, sizeof(backwards));
  return pen;
}

void output_point(int copy, BrushTrackingState* ts, StrokeParams& params, StructuredCloneParams& nozzle) {
  const BrushDefinition& d = def();
  BrushSavePnt* p = ts->point;
  const bool translate = params.replaying && params.playback;
  if (translate) p->x += params.origin_x, p->y += params.origin_y;
  const uint32_t saved_color = state().cur_color, saved_hsv = *glbTessary.cur_color_hsv,
                 saved_rgb = *glbTessary.cur_color_rgb;
  auto restore = [&] {
    state().cur_color = saved_color;
    *glbTessary.cur_color_hsv = saved_hsv;
    *glbTessary.cur_color_rgb = saved_rgb;
    if (translate) p->x -= params.origin_x, p->y -= params.origin_y;
  };
  const bool image_hose = d.stroke_type == 3;
  aa_pen* pen = evaluate_pen(copy, ts);
  if (!pen && !image_hose) return restore();
  if (pen) *glbTessary.cur_radius = pen->radius;
  int position[2] = {p->x, p->y};
  const bool live = !params.replaying || (params.playback && d.stroke_type != 1);
  if (live) {
    if (d.clone_sample) {
      if (!glbTessary.clone_source || !*glbTessary.clone_source) return restore();
      clone_sample_color(position);
    }
    if (locmodifyproc) locmodifyproc(position, ts);
    apply_color_modify(ts);
    if (!d.clone_sample && glbFunc.printable_color_check) glbFunc.printable_color_check(&state());
  } else {
    position[0] += trunc_to_int(static_cast<double>(*glbTessary.cur_radius) * params.offset_x / 65536.0);
    position[1] += trunc_to_int(static_cast<double>(*glbTessary.cur_radius) * params.offset_y / 65536.0);
    ColorModifyProc proc = glbTessary.colormodifyproc ? *glbTessary.colormodifyproc : nullptr;
    if ((proc && proc(2, ts, nullptr)) || d.clone_sample) state().cur_color = params.color;
  }
  const int32_t g = expression(d.grain_animator, 9, d.direction_grain, ts, kControlGrain);
  set_brush_state_grain(trunc_to_int(static_cast<double>(g) * round_fixed(d.grain) / 65536.0));
  const int32_t o = expression(d.opacity_animator, 8, d.direction_opacity, ts, kControlOpacity);
  set_brush_state_opacity(trunc_to_int(static_cast<double>(o) * round_fixed(d.opacity) / 65536.0));
  const int32_t z = expression(d.depth_animator, 16, d.direction_depth, ts, kControlDepth);
  state().depth = trunc_to_int(static_cast<double>(z) * round_fixed(d.depth) / 65536.0);
  state().depth_8_8 = static_cast<uint16_t>(state().depth >> 8);

  if (image_hose) {
    ih_data item;
    item.params = &nozzle;
    picture* pic = drawing_picture();
    if (pic && compute_image_hose_animators(ts, &item)) enumerate_pattern_symmetries_fixed(pic, position, &item, ihs_proc);
    return restore();
  }
  const PickedDab picked = pick_dab(pen, position[0], position[1]);
  if (!picked.dab) return restore();
  const Point pixel{static_cast<int16_t>(picked.row), static_cast<int16_t>(picked.column)};
  const bool pixel_well = use_pixel_well(), depth_well = use_pixel_well_depth();
  pen_header* header = dab_header(picked.dab);
  if (pixel_well) pixel_well_preproc(copy, pixel, header);
  else well_preproc(pixel, *glbTessary.cur_radius, *glbTessary.last_dab_color, stroke_resat[copy], ts);
  if (depth_well) pixel_well_depth_preproc(copy, pixel, header);
  StoreContext context{1, picked.dab};
  if (picture* pic = drawing_picture()) enumerate_pattern_symmetries(pic, pixel, position, &context, sww_proc);
  if (pixel_well) pixel_well_postproc(copy, pixel, header);
  else *glbTessary.last_dab_color = well_postproc(ts);
  if (depth_well) pixel_well_depth_postproc(copy, pixel, header);
  restore();
}

void aa_brush_coerce(int* position, aa_pen* pen, Point* pixel, pen_header*** dab) {
  const PickedDab picked = pen ? pick_dab(pen, position[0], position[1]) : PickedDab{};
  *pixel = pen ? Point{static_cast<int16_t>(picked.row), static_cast<int16_t>(picked.column)}
               : Point{static_cast<int16_t>(position[1] >> 16), static_cast<int16_t>(position[0] >> 16)};
  *dab = reinterpret_cast<pen_header**>(picked.dab);
}

void SetWetAreaUniter(WetAreaUniter unite) { g_wet_area_uniter = unite; }

void EndStroke() {
  picture* p = drawing_picture();
  if (p && p->digital_wet && (def().pen_type == 44 || def().pen_type == 45)) DigitalWet::DryMarker(p);
}

void store_with_wrap(pen_header** dab, int* position, Point pixel, short count) {
  StoreContext context{count, reinterpret_cast<Handle>(dab)};
  if (picture* pic = drawing_picture()) enumerate_pattern_symmetries(pic, pixel, position, &context, sww_proc);
}

void dab_max_rect(Rect* rect, short right, short bottom) {
  aa_pen** vec = *glbTessary.pen_vector;
  if (def().stroke_type == 3 || !vec) {
    *rect = Rect{0, 0, bottom, right};
    return;
  }
  Rect r{0, 0, 0, 0};
  for (int i = 0; i < *glbTessary.nvector; ++i) {
    if (!vec[i]) continue;
    const int B = std::clamp<int>(vec[i]->subsamples, 1, kMaxSubsamples);
    for (int k = 0; k < B * B; ++k) {
      if (!vec[i]->dabs[k]) continue;
      const pen_header& h = *dab_header(vec[i]->dabs[k]);
      r.top = std::min<int16_t>(r.top, static_cast<int16_t>(-h.org_v));
      r.left = std::min<int16_t>(r.left, static_cast<int16_t>(-h.org_h));
      r.bottom = std::max<int16_t>(r.bottom, static_cast<int16_t>(h.height - h.org_v));
      r.right = std::max<int16_t>(r.right, static_cast<int16_t>(h.width - h.org_h));
    }
  }
  *rect = r;
}

// ---- The pipeline ----

void give_picture_digital_wet(picture* pic) {
  const BrushDefinition& d = def();
  if (!pic || d.pen_type < 41 || d.pen_type > 45 || d.stroke_type == 3) return;
  if (!pic->digital_wet) {
    pic->digital_wet = new DigitalWet(pic, kDigitalWetUndoCode, false);
    return;
  }
  const picture_database& db = d.pen_type >= 44 ? pic->td : pic->fd;
  if (!db.valid()) pic->digital_wet->CreateWetDB(pic, false);
}

namespace {

// The copy's brush object of the current dab type; none paints nothing.
CBrush* brush_object(int copy) {
  CBrushGlobals* globals = glbTessary.fBrushGlobals ? *glbTessary.fBrushGlobals : nullptr;
  return globals ? globals->current[copy] : nullptr;
}

// The point as the brush object sees it: played strokes are moved by the playback origin.
BrushSavePnt object_point(const BrushSavePnt& point, const StrokeParams& params) {
  BrushSavePnt p = point;
  if (params.playback) p.x += params.origin_x, p.y += params.origin_y;
  return p;
}

void first_object_point(int copy, BrushSavePnt* point, StrokeParams& params, bool flag) {
  const BrushDefinition& d = def();
  update_clone_offsets(Point{static_cast<int16_t>((point->y + 0x8000) >> 16), static_cast<int16_t>((point->x + 0x8000) >> 16)},
                       false);
  picture* pic = drawing_picture();
  cbrush_do_depth = picture_has_depth(pic) && (d.z_drawing_mask & 2);
  cbrush_do_color = !cbrush_do_depth || (d.z_drawing_mask & 1);
  BrushTrackingState ts{point, 0, 0, 0};
  const int32_t z = expression(d.depth_animator, 16, d.direction_depth, &ts, kControlDepth);
  state().depth = trunc_to_int(static_cast<double>(z) * round_fixed(d.depth) / 65536.0);
  state().depth_8_8 = static_cast<uint16_t>(state().depth >> 8);
  CBrush* brush = brush_object(copy);
  if (!brush) return;
  brush->SetUpStroke(pic, drawing_document(), glbTessary.main_drawing_mask ? *glbTessary.main_drawing_mask : nullptr);
  last_bsp[copy] = object_point(*point, params);
  last_bts[copy] = BrushTrackingState{&last_bsp[copy], 0, 0, 0};
  brush->PaintVector(nullptr, &last_bts[copy], true, kBlendMix, flag);
}

void next_object_point(int copy, BrushSavePnt* point, StrokeParams& params, bool flag, const BrushTrackingState& ts) {
  const BrushDefinition& d = def();
  BrushSavePnt local = object_point(*point, params);
  BrushTrackingState now{&local, ts.speed, ts.dir_x, ts.dir_y};
  const BrushSavePnt& last = g_pLastBrushPoint[copy];
  const double moved = std::hypot((point->x - last.x) / 65536.0, (point->y - last.y) / 65536.0);
  if (moved > d.radius * 0.25 * d.boost || d.continuous_time_deposition) {
    if (CBrush* brush = brush_object(copy)) brush->PaintVector(&last_bts[copy], &now, false, kBlendMix, flag);
    g_pLastBrushPoint[copy] = *point;
  }
  last_bsp[copy] = local;
  last_bts[copy] = BrushTrackingState{&last_bsp[copy], ts.speed, ts.dir_x, ts.dir_y};
}

}  // namespace

namespace {

constexpr DeformableBrushDoor kNoDeformableMedia{kDoNothing, kDoNothing, kDoNothing};
DeformableBrushDoor g_deformable = kNoDeformableMedia;
bool g_stroke_preview = false;

bool valid_copy(int copy) { return copy >= 0 && copy < kStrokeCopies; }

}  // namespace

void SetDeformableBrushDoor(const DeformableBrushDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetDeformableBrushDoor");
    g_deformable.create = door.create ? door.create : kNoDeformableMedia.create;
    g_deformable.update = door.update ? door.update : kNoDeformableMedia.update;
    g_deformable.terminate = door.terminate ? door.terminate : kNoDeformableMedia.terminate;
}

bool UseDeformableBitmapBrush() {
  return !firstpointproc && !nextpointproc && !endproc && classic_dab() && use_deformable_brush();
}

void InitializeDeformableBitmapBrush(int copy, BrushSavePnt* point) {
  if (!valid_copy(copy)) return;
  TerminateDeformableBitmapBrush(copy);  // one left from a stroke that never ended
  void* brush = g_deformable.create(copy, def());
  pDeformableBitmapBrush[copy] = brush;
  if (brush && point) g_deformable.update(brush, *point, true);
}

void UpdateDeformableBitmapBrush(int copy, BrushSavePnt* point) {
  if (valid_copy(copy) && pDeformableBitmapBrush[copy] && point)
    g_deformable.update(pDeformableBitmapBrush[copy], *point, false);
}

void TerminateDeformableBitmapBrush(int copy) {
  if (!valid_copy(copy) || !pDeformableBitmapBrush[copy]) return;
  g_deformable.terminate(pDeformableBitmapBrush[copy]);
  pDeformableBitmapBrush[copy] = nullptr;
}

void BrushEngineSetDoingStrokePreview(bool previewing) { g_stroke_preview = previewing; }
bool GetDoingStrokePreview() { return g_stroke_preview; }

void brush_first_point(int copy, BrushSavePnt* point, StrokeParams& params, StructuredCloneParams& nozzle, bool flag) {
  const BrushDefinition& d = def();
  if (UseDeformableBitmapBrush()) InitializeDeformableBitmapBrush(copy, point);
  if (params.direction) *params.direction = kNoDirection;
  stroke_direction = 100.0f;
  stroke_pressure = point->pressure;
  set_stroke_modes();
  give_picture_digital_wet(drawing_picture());
  if (d.stroke_type == 2) {  // rake strokes belong to the bristle brushes
    if (rake_first_point) rake_first_point(copy, point, params);
    lastpoint[copy] = *point;
    return;
  }
  if (copy == 0 && d.stroke_type != 1 && !params.stroking_selections && glbFunc.start_undo_stroke_start)
    glbFunc.start_undo_stroke_start();
  stroke_resat[copy] = d.resat;
  if (d.tapering_resat) total_dist[copy] = 0;
  animation_start();
  BrushTrackingState ts{point, 0, 0, 0};
  last_v[copy] = 0;
  if (firstpointproc) firstpointproc(drawing_picture(), &ts);
  else if (classic_dab()) output_point(copy, &ts, params, nozzle);
  else first_object_point(copy, point, params, flag);
  lastpoint[copy] = *point;
  g_pLastBrushPoint[copy] = *point;
  phase[copy] = 0;
  phase_init[copy] = false;
  std::memcpy(backwards, pdef_backwards, sizeof(backwards));
}

namespace {

struct Rates {
  int32_t pressure, tilt, wheel, bearing, rotation, speed;
};

int32_t rate(int32_t diff, int32_t d) { return d ? trunc_to_int(static_cast<double>(diff) / d * 65536.0) : 0; }

// The short way round a turn for bearing and rotation: moves the stored last value.
int32_t turn_rate(int32_t now, int32_t& last, int32_t d) {
  int32_t diff = now - last;
  if (diff > 0x8000) last += 0x10000, diff -= 0x10000;
  else if (diff < -0x8000) last -= 0x10000, diff += 0x10000;
  return rate(diff, d);
}

int32_t spacing_step(int32_t ux, int32_t uy, int32_t A) {
  const double bx = (static_cast<double>(backwards[0]) * ux + static_cast<double>(backwards[2]) * uy) / 65536.0;
  const double by = (static_cast<double>(backwards[1]) * ux + static_cast<double>(backwards[3]) * uy) / 65536.0;
  const double L = std::sqrt(bx * bx + by * by);
  const int32_t S = trunc_to_int(L / 65536.0 * A);
  return S;
}

int32_t step_from(int32_t S) {
  const int32_t minimum = round_fixed(def().min_advance);
  return std::max(minimum, trunc_to_int(*glbTessary.cur_radius / 65536.0 * S));
}

}  // namespace

void brush_next_point(int copy, BrushSavePnt* point, StrokeParams& params, StructuredCloneParams& nozzle, bool flag) {
  const BrushDefinition& d = def();
  if (UseDeformableBitmapBrush()) UpdateDeformableBitmapBrush(copy, point);
  BrushSavePnt& last = lastpoint[copy];
  const int64_t dx64 = int64_t{point->x} - last.x, dy64 = int64_t{point->y} - last.y;
  if (std::hypot(static_cast<double>(dx64), static_cast<double>(dy64)) >= kLongestMove) {
    last = *point;  // a move beyond the 16.16 range lays nothing; the stroke goes on from here
    return;
  }
  const auto dx = static_cast<int32_t>(dx64), dy = static_cast<int32_t>(dy64);
  const int32_t dist = trunc_to_int(std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
  if (dist == 0 && !d.continuous_time_deposition) {
    if (glbFunc.finish_batch_draw &&
        static_cast<uint32_t>(TickCount()) > *glbTessary.draw_extents_timestamp + 5)
      glbFunc.finish_batch_draw();
    return;
  }
  const int32_t direction = (dx || dy) ? FixATan2(dx, dy) : 0;
  if (params.direction) *params.direction = direction;
  stroke_direction = static_cast<float>(direction / 65536.0);
  if (stroke_direction < 0) stroke_direction += static_cast<float>(2 * M_PI);
  stroke_pressure = point->pressure;
  if (*glbTessary.clone_following) clone_following_amount = point->pressure * 10;
  if (d.stroke_type == 2) {
    last = *point;
    if (rake_next_point) rake_next_point(copy, point, params);
    return;
  }
  if (d.tapering_resat) {
    total_dist[copy] += dist;
    const float L = d.resat_taper_dist;
    if (total_dist[copy] >= round_fixed(L)) stroke_resat[copy] = 0.0f;
    else if (L > 0) stroke_resat[copy] = (L - total_dist[copy] / 65536.0f) / L * d.resat;
  }
  Rates r{};
  r.pressure = rate(point->pressure - last.pressure, dist);
  r.tilt = rate(point->tilt - last.tilt, dist);
  r.wheel = rate(point->wheel - last.wheel, dist);
  r.bearing = turn_rate(point->bearing, last.bearing, dist);
  r.rotation = turn_rate(point->rotation, last.rotation, dist);
  r.speed = dist ? rate(dist - last_v[copy], dist) : 0;
  const int32_t ux = dist ? rate(dx, dist) : 0, uy = dist ? rate(dy, dist) : 0;
  BrushTrackingState ts{point, dist, ux, uy};
  if (nextpointproc) {
    nextpointproc(&ts);
  } else if (!classic_dab()) {
    next_object_point(copy, point, params, flag, ts);
  } else {
    const int32_t A = round_fixed(d.advance);
    int32_t step = step_from(spacing_step(ux, uy, A));
    if (!phase_init[copy]) {
      phase[copy] = step;
      phase_init[copy] = true;
    }
    if (dist == 0) {
      BrushTrackingState at{&last, last_v[copy], ux, uy};
      output_point(copy, &at, params, nozzle);
      phase[copy] = step;
    } else if (dist < phase[copy]) {
      phase[copy] -= dist;
    } else {
      int32_t remaining = dist;
      const int32_t S_kept = spacing_step(ux, uy, A);
      for (;;) {
        const double t = phase[copy] / 65536.0;
        last.x += trunc_to_int(ux * t);
        last.y += trunc_to_int(uy * t);
        last.pressure += trunc_to_int(r.pressure * t);
        last.tilt += trunc_to_int(r.tilt * t);
        last.bearing += trunc_to_int(r.bearing * t);
        last.rotation += trunc_to_int(r.rotation * t);
        last.wheel += trunc_to_int(r.wheel * t);
        last_v[copy] += r.speed;
        BrushTrackingState at{&last, last_v[copy], ux, uy};
        output_point(copy, &at, params, nozzle);
        int32_t S = S_kept;
        if (*glbTessary.n_ang_steps > 1) S = spacing_step(ux, uy, A);
        step = step_from(S);
        remaining -= phase[copy];
        if (remaining >= step && step > 0) {
          phase[copy] = step;
          continue;
        }
        phase[copy] = step - remaining;
        break;
      }
    }
  }
  last = *point;
  last_v[copy] = dist;
}

void mirror_point(int* position, int& bearing, int& rotation, StrokeParams& params, double a, double* centre) {
  const double tx = params.playback ? params.origin_x / 65536.0 : 0.0;
  const double ty = params.playback ? params.origin_y / 65536.0 : 0.0;
  picture* pic = drawing_picture();
  const double ox = pic && glbFunc.GetOrgX ? glbFunc.GetOrgX(pic) : 0, oy = pic && glbFunc.GetOrgY ? glbFunc.GetOrgY(pic) : 0;
  const double x = position[0] / 65536.0 + tx + ox, y = position[1] / 65536.0 + ty + oy;
  const double dx = x - centre[0], dy = y - centre[1];
  const double c = std::cos(a), s = std::sin(a);
  // Rotate by -a, negate the first coordinate, rotate back by a.
  const double u = -(c * dx + s * dy), v = -s * dx + c * dy;
  const double rx = c * u - s * v + centre[0], ry = s * u + c * v + centre[1];
  position[0] = saturating_fixed(rx - tx - ox, Rounding::kHalfUp);
  position[1] = saturating_fixed(ry - ty - oy, Rounding::kHalfUp);
  const BrushDefinition& d = def();
  const bool classic_angle = classic_dab() && d.dab_type != 1 && d.dab_type != 2;
  const int32_t base = trunc_to_int(d.base_angle / (2 * M_PI) * 65536.0 + 0.5);
  auto reflect = [&](int& turn, bool add_base) {
    if (add_base) turn += base;
    double w = 3 * M_PI - 2 * a - turn / 65536.0 * 2 * M_PI;
    if (w < 0) w += 2 * M_PI;
    else if (w > 2 * M_PI) w -= 2 * M_PI;
    turn = saturating_round(w / (2 * M_PI) * 65536.0, Rounding::kHalfAway);
    if (add_base) turn -= base;
  };
  reflect(bearing, classic_angle && d.angle_animator == kAnimatorBearing);
  reflect(rotation, classic_angle && d.angle_animator == kAnimatorRotation);
}

namespace {

using CopyStep = void (*)(int, BrushSavePnt*, StrokeParams&, StructuredCloneParams&, bool);

void paint_copies(CopyStep step, BrushSavePnt* point, StrokeParams& params, StructuredCloneParams& nozzle, bool flag,
                  int n, double* angles, double base, double* centre) {
  if (n < 0 || n > kMaxMirrorLines || (n > 0 && (!angles || !centre))) return;
  const BrushSavePnt saved = *point;
  step(0, point, params, nozzle, flag);
  int position[2];
  auto reflect = [&](int line) {
    position[0] = point->x;
    position[1] = point->y;
    mirror_point(position, point->bearing, point->rotation, params, angles[line] - base, centre);
    point->x = position[0];
    point->y = position[1];
  };
  for (int i = 0; i < n; ++i) {
    reflect(i);
    step(i + 1, point, params, nozzle, flag);
  }
  for (int j = 0; n > 1 && j < n - 1; ++j) {
    reflect(j);
    step(n + 1 + j, point, params, nozzle, flag);
  }
  point->x = saved.x;
  point->y = saved.y;
  point->bearing = saved.bearing;
  point->rotation = saved.rotation;
}

}  // namespace

void BrushEngine_brush_first_point(BrushSavePnt* point, StrokeParams& params, StructuredCloneParams& nozzle, bool flag,
                                   int n, double* angles, double base, double* centre) {
  smoothJitterHelper.Advance(1.618f);
  // Every stroke draws its dither noise from the same place, so a recorded stroke played back
  // lays the same pixels as it did live.
  if (beRandomHelper) beRandomHelper->RewindCursors();
  paint_copies(brush_first_point, point, params, nozzle, flag, n, angles, base, centre);
}

void BrushEngine_brush_next_point(BrushSavePnt* point, StrokeParams& params, StructuredCloneParams& nozzle, bool flag,
                                  int n, double* angles, double base, double* centre) {
  paint_copies(brush_next_point, point, params, nozzle, flag, n, angles, base, centre);
}

void BrushEngine_brush_draw_end(int n) {
  const int copies = n <= 0 ? 1 : std::min(2 * n, kStrokeCopies);
  if (UseDeformableBitmapBrush())
    for (int c = 0; c < copies; ++c) TerminateDeformableBitmapBrush(c);
  for (int c = 0; c < copies; ++c) thePointSmoother[c].Clear();
  if (endproc) {
    endproc();
    return;
  }
  if (!classic_dab()) {
    for (int c = 0; c < copies; ++c) {
      CBrush* brush = brush_object(c);
      if (!brush) continue;
      CRect changed{0, 0, 0, 0};
      brush->EndStroke(changed);
      CBrush::Update(changed, true);
    }
    return;
  }
  EndStroke();
}

namespace {

// One nozzle item outside a stroke: the item's extent grows by what was stored.
void ihd_proc(picture* pic, int* position, void* context) {
  auto* item = static_cast<ih_data*>(context);
  Rect r{0, 0, 0, 0};
  if (!structured_clone_store(pic, position, item->rank1, item->rank2, item->rank3, item->angle, item->scale, &r, true,
                              *item->params) ||
      !item->extent)
    return;
  Rect& g = *item->extent;
  g = Rect{std::min(g.top, r.top), std::min(g.left, r.left), std::max(g.bottom, r.bottom), std::max(g.right, r.right)};
}

// The clone source's luminance under a position, 0 to 1.0, averaged over the current radius;
// -1 without a source.
int32_t source_luminance(const int* position) {
  picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  if (!source) return -1;
  picture* pic = drawing_picture();
  const bool layer = pic && pic != static_cast<picture*>(drawing_document());
  Point in{static_cast<int16_t>((position[1] >> 16) + (layer ? glbFunc.GetOrgY(pic) : 0)),
           static_cast<int16_t>((position[0] >> 16) + (layer ? glbFunc.GetOrgX(pic) : 0))};
  Point at = in;
  map_clone_point(&in, &at);
  const int32_t radius = *glbTessary.cur_radius;
  uint32_t p = 0;
  if (source->is_document) {
    if (!glbFunc.load_averaged_pixel_composited) return -1;  // the host cannot average: values stay
    p = glbFunc.load_averaged_pixel_composited(static_cast<canvas*>(source), at.h, at.v, radius);
  } else {
    if (!glbFunc.load_averaged_pixel) return -1;
    p = glbFunc.load_averaged_pixel(source, at.h, at.v, radius);
  }
  const int L = (30 * static_cast<int>((p >> 16) & 255) + 59 * static_cast<int>((p >> 8) & 255) +
                 11 * static_cast<int>(p & 255) + 50) / 100;
  return std::clamp(L * 257, 0, 0x10000);
}

int32_t times_luminance(int32_t v, int32_t L, bool clone_driven) {
  return clone_driven && L >= 0 ? trunc_to_int(static_cast<double>(v) * L / 65536.0) : v;
}

}  // namespace

void dab_of_paint(int* position, Rect* changed, int size, int angle, int grain, int opacity, int rank1, int rank2,
                  int rank3, bool keep_angle, StructuredCloneParams& nozzle) {
  const BrushDefinition& d = def();
  BrushStateRec& s = state();
  const uint32_t saved_color = s.cur_color, saved_hsv = *glbTessary.cur_color_hsv,
                 saved_rgb = *glbTessary.cur_color_rgb;
  auto restore = [&] {
    s.cur_color = saved_color;
    *glbTessary.cur_color_hsv = saved_hsv;
    *glbTessary.cur_color_rgb = saved_rgb;
  };
  *changed = Rect{0, 0, 0, 0};
  const bool clone_drives = (d.radius_animator == kAnimatorClone && *glbTessary.n_rad_steps > 1) ||
                            (d.angle_animator == kAnimatorClone && *glbTessary.n_ang_steps > 1) ||
                            d.grain_animator == kAnimatorClone || d.opacity_animator == kAnimatorClone;
  const int32_t L = clone_drives ? source_luminance(position) : -1;
  if (L >= 0 && d.radius_animator == kAnimatorClone) size = L;
  if (L >= 0 && d.angle_animator == kAnimatorClone && !keep_angle) angle = L;
  const bool prebuilt = d.stroke_type != 3 && *glbTessary.pen_vector;
  aa_pen* pen = nullptr;
  if (prebuilt) {
    pen = pen_at(step_index(size, *glbTessary.n_rad_steps), step_index(angle, *glbTessary.n_ang_steps), 0);
    if (pen) *glbTessary.cur_radius = pen->radius;
  } else {
    *glbTessary.cur_radius = trunc_to_int((d.min_radius_fraction + size / 65536.0 * (1 - d.min_radius_fraction)) *
                                          65536.0 * d.radius + 0.5);
  }
  BrushSavePnt point;
  point.x = position[0];
  point.y = position[1];
  point.pressure = 0x10000;
  BrushTrackingState ts{&point, 0, 0, 0};
  if (d.clone_sample) {
    if (!glbTessary.clone_source || !*glbTessary.clone_source) return restore();
    clone_sample_color(position);
  }
  apply_color_modify(&ts);
  if (!d.clone_sample && glbFunc.printable_color_check) glbFunc.printable_color_check(&s);
  set_stroke_modes();
  picture* pic = drawing_picture();
  const bool layer = pic && pic != static_cast<picture*>(drawing_document());
  s.alter_transparency = layer && !(glbTessary.preserve_transparency && *glbTessary.preserve_transparency);
  s.pick_up_color = layer && glbTessary.pick_up_underlying_color && *glbTessary.pick_up_underlying_color;
  store_grain_forms(s, times_luminance(trunc_to_int(static_cast<double>(round_fixed(d.grain)) * grain / 65536.0), L,
                                       d.grain_animator == kAnimatorClone));
  set_brush_state_opacity(times_luminance(trunc_to_int(static_cast<double>(round_fixed(d.opacity)) * opacity / 65536.0), L,
                                          d.opacity_animator == kAnimatorClone));
  s.depth = times_luminance(round_fixed(d.depth), L, d.depth_animator == kAnimatorClone);
  s.depth_8_8 = static_cast<uint16_t>(s.depth >> 8);
  give_picture_digital_wet(pic);
  if (d.stroke_type == 3) {
    const Point rounded{static_cast<int16_t>((position[1] + 0x8000) >> 16),
                        static_cast<int16_t>((position[0] + 0x8000) >> 16)};
    *changed = Rect{rounded.v, rounded.h, rounded.v, rounded.h};
    auto rank = [&](int v, int8_t animator) {
      if (animator == kAnimatorSequential) return kSequentialRank;
      const int32_t r = times_luminance(v, L, animator == kAnimatorClone);
      return r == 0x10000 ? 0xFFFF : r;
    };
    ih_data item;
    item.rank1 = rank(rank1, d.rank1_animator);
    item.rank2 = rank(rank2, d.rank2_animator);
    item.rank3 = rank(rank3, d.rank3_animator);
    item.angle = angle;
    item.scale = size;
    item.extent = changed;
    item.params = &nozzle;
    int moved[2] = {position[0], position[1]};
    if (pic) enumerate_pattern_symmetries_fixed(pic, moved, &item, ihd_proc);
    return restore();
  }
  const PickedDab picked = pen ? pick_dab(pen, position[0], position[1]) : PickedDab{};
  const Point pixel{static_cast<int16_t>(position[1] >> 16), static_cast<int16_t>(position[0] >> 16)};
  if (!picked.dab || !pic) {
    *changed = Rect{pixel.v, pixel.h, pixel.v, pixel.h};
    return restore();
  }
  const Point at{static_cast<int16_t>(picked.row), static_cast<int16_t>(picked.column)};
  get_pen_rect(dab_header(picked.dab), at, changed);
  if (glbTessary.replaying_stroke) *glbTessary.replaying_stroke = true;
  const bool pixel_well = use_pixel_well(), depth_well = use_pixel_well_depth();
  if (pixel_well) {
    pixel_well_init(at, 0, 0);
    pixel_well_preproc(0, at, dab_header(picked.dab));
  }
  if (depth_well) {
    pixel_well_depth_init(at, 0, 0);
    pixel_well_depth_preproc(0, at, dab_header(picked.dab));
  }
  StoreContext context{1, picked.dab, changed};
  int moved[2] = {position[0], position[1]};
  enumerate_pattern_symmetries(pic, at, moved, &context, sww_proc);
  if (pixel_well) pixel_well_postproc(0, at, dab_header(picked.dab));
  if (depth_well) pixel_well_depth_postproc(0, at, dab_header(picked.dab));
  if (glbTessary.replaying_stroke) *glbTessary.replaying_stroke = false;
  restore();
}
