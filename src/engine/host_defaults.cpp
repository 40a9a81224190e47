// The default filling of the two host tables, for hosts without an application shell (tests,
// benchmarks, tools): context slots point into one DefaultHostGlobals, function slots call the
// document's services where they exist and otherwise do the least their caller needs.
#include <algorithm>

#include "core/door.h"
#include "document/combine_setup.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/undo.h"
#include "engine/default_host.h"
#include "raster/combine.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

// The largest brush radius when no preference supplies one.
constexpr float kDefaultMaxBrushRadius = 1000.0f;

IPictureDatabase* database_at(picture* p, int layer_type, int16_t column, int16_t row) {
  if (!p || column < 0 || row < 0 || column >= p->width || row >= p->height) return nullptr;
  picture_database* handle = p->database_of(layer_type);
  return handle && handle->valid() ? handle->get() : nullptr;
}

uint32_t load_pixel_layer(picture* p, int layer_type, int16_t column, int16_t row) {
  IPictureDatabase* db = database_at(p, layer_type, column, row);
  if (!db) return 0;
  unsigned value = 0;
  db->pb_get(row, column, 1, &value);
  return value;
}

void save_pixel_layer(picture* p, int layer_type, int16_t column, int16_t row, uint32_t value) {
  IPictureDatabase* db = database_at(p, layer_type, column, row);
  if (!db) return;
  unsigned v = value;
  db->pb_put(row, column, 1, &v);
}

uint32_t load_pixel(picture* p, int16_t column, int16_t row) { return load_pixel_layer(p, kLayerPD, column, row); }

uint32_t load_pixel_mask(picture* p, int16_t column, int16_t row) {
  return load_pixel_layer(p, kLayerWD, column, row);
}

uint32_t picture_pixel(picture* p, int layer_type, int16_t column, int16_t row) {
  return load_pixel_layer(p, layer_type, column, row);
}

enum class Edge { Zero, Clamp };

// The colour at a 16.16 position, pixel centres at half pixels, bilinear between the four
// nearest pixels; outside the picture 0, or the nearest edge pixel.
uint32_t bilinear_pixel(picture* p, int32_t x, int32_t y, Edge edge) {
  const int32_t fx = x - 32768, fy = y - 32768;
  const int c0 = fx >> 16, r0 = fy >> 16;
  const uint32_t wx = fx & 0xFFFF, wy = fy & 0xFFFF;
  auto at = [&](int c, int r) {
    if (edge == Edge::Clamp && p) {
      c = std::clamp(c, 0, std::max(0, p->width - 1));
      r = std::clamp(r, 0, std::max(0, p->height - 1));
    }
    return load_pixel(p, static_cast<int16_t>(c), static_cast<int16_t>(r));
  };
  const uint32_t q[4] = {at(c0, r0), at(c0 + 1, r0), at(c0, r0 + 1), at(c0 + 1, r0 + 1)};
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    auto ch = [&](int k) { return static_cast<uint64_t>((q[k] >> shift) & 0xFF); };
    const uint64_t top = ch(0) * (65536 - wx) + ch(1) * wx, bottom = ch(2) * (65536 - wx) + ch(3) * wx;
    const uint64_t v = (top * (65536 - wy) + bottom * wy + (uint64_t{1} << 31)) >> 32;
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

uint32_t picture_pixel_interp(picture* p, int32_t x, int32_t y) { return bilinear_pixel(p, x, y, Edge::Zero); }
uint32_t tmap_alpha(picture* p, int32_t x, int32_t y) { return bilinear_pixel(p, x, y, Edge::Clamp); }

void picture_size(picture* p, int16_t* rows, int16_t* columns) {
  if (rows) *rows = p ? p->height : 0;
  if (columns) *columns = p ? p->width : 0;
}

void picture_row(picture* p, int16_t row, int16_t column, int16_t count, uint32_t* out) {
  IPictureDatabase* db = database_at(p, kLayerPD, column, row);
  if (db && count > 0) db->pb_get(row, column, count, reinterpret_cast<unsigned*>(out));
}

void put_picture_row(picture* p, int16_t row, int16_t column, int16_t count, uint32_t* in) {
  IPictureDatabase* db = database_at(p, kLayerPD, column, row);
  if (db && count > 0) db->pb_put(row, column, count, reinterpret_cast<unsigned*>(in));
}

picture* origin_picture(picture* p) {
  if (p) return p;
  return glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr;
}
int org_x(picture* p) {
  p = origin_picture(p);
  return p ? p->origin_h : 0;
}
int org_y(picture* p) {
  p = origin_picture(p);
  return p ? p->origin_v : 0;
}

bool memory_prep(uint64_t bytes) {
  ITileManager* manager = RIP_instance()->GetTileManager();
  return manager ? manager->memory_prep(bytes) : false;
}

float max_brush_radius() { return kDefaultMaxBrushRadius; }

bool save_floating(canvas* doc, Rect* r, short code) { return save_floating_for_undo(doc, r, code); }

// The document's flattening compositor and combine set-up in the slots' shapes; a refused span
// leaves the caller's buffer as it was.
void composited_row(canvas* doc, int16_t row, int16_t column, int16_t count, uint32_t* out) {
  pb_get_composited(doc, row, column, count, out);
}
void composited_row_below(canvas* doc, cruiser* item, int16_t row, int16_t column, int16_t count, uint32_t* out) {
  pb_get_composited_below_floater(doc, item, row, column, count, out);
}
void combine_setup(layer* item) { float_combine_setup(item, false, false); }

}  // namespace

DefaultHostGlobals& default_host_globals() {
  static DefaultHostGlobals globals;
  return globals;
}

void FillDefaultHostTables(TessaryGlobalContext& context, TessaryGlobalFunctions& functions) {
  DefaultHostGlobals& g = default_host_globals();
  context.clone_src = g.clone_src;
  context.clone_dest = g.clone_dest;
  context.clone_org_h = g.clone_org_h;
  context.clone_org_v = g.clone_org_v;
  context.clone_dest_h = g.clone_dest_h;
  context.clone_dest_v = g.clone_dest_v;
#define POINT_AT(name) context.name = &g.name;
  POINT_AT(clone_awaiting) POINT_AT(clone_delta_h) POINT_AT(clone_delta_v) POINT_AT(master_clone_delta_h)
  POINT_AT(master_clone_delta_v) POINT_AT(clone_cnt) POINT_AT(clone_max) POINT_AT(clone_following)
  POINT_AT(grain_x_offset) POINT_AT(grain_y_offset) POINT_AT(sGrainCols) POINT_AT(sGrainRows)
  POINT_AT(sGrainTiledCols) POINT_AT(sGrainRowOrg) POINT_AT(sGrainColOrg) POINT_AT(sGrainMin) POINT_AT(sGrainMax)
  POINT_AT(sGrainMedian) POINT_AT(penpic_nrows) POINT_AT(penpic_ncols) POINT_AT(n_rad_steps) POINT_AT(n_ang_steps)
  POINT_AT(n_squeeze_steps) POINT_AT(clone_buf_height) POINT_AT(clone_buf_width) POINT_AT(wellbuf_rect)
  POINT_AT(cur_color_hsv) POINT_AT(cur_color_rgb) POINT_AT(bkg_color_rgb) POINT_AT(nvector)
  POINT_AT(draw_extents_timestamp) POINT_AT(main_rsrcid) POINT_AT(application_rsrcid)
  POINT_AT(preserve_transparency) POINT_AT(pick_up_underlying_color) POINT_AT(cur_radius) POINT_AT(last_dab_color)
  POINT_AT(stroke_direc) POINT_AT(sample_ramp) POINT_AT(standard_colormodifyproc) POINT_AT(colormodifyproc)
  POINT_AT(storeproc) POINT_AT(fBrushGlobals) POINT_AT(pen_vector) POINT_AT(sGrainBody) POINT_AT(fBrushes)
  POINT_AT(clone_source) POINT_AT(main_drawing_picture) POINT_AT(main_drawing_buffer) POINT_AT(main_buffer)
  POINT_AT(main_drawing_mask) POINT_AT(main_drawing_undo) POINT_AT(BSR) POINT_AT(bdef) POINT_AT(built_bdef)
  POINT_AT(replaying_stroke) POINT_AT(vpower) POINT_AT(vscale) POINT_AT(gMulticoreEnabled)
#undef POINT_AT
  context.onColorVarialityChanged = kDoNothing;

#define LEAST(slot, name, type) functions.name = kDoNothing;
  TESSARY_FUNCTION_SLOTS(LEAST)
#undef LEAST
  functions.zubGetPictureSize = picture_size;
  functions.zubGetPictureRow = picture_row;
  functions.zubPutPictureRow = put_picture_row;
  functions.zubGetPicturePixel = picture_pixel;
  functions.zubGetPicturePixelInterp = picture_pixel_interp;
  functions.pb_get_tmap_alpha = tmap_alpha;
  functions.fc_max_mask_flat = RIP_fc_max_mask_flat;
  functions.fc_max_mask_norm = RIP_fc_max_mask_norm;
  functions.fc_max_mask_inv = RIP_fc_max_mask_inv;
  functions.fc_opacity_mask_flat = RIP_fc_opacity_mask_flat;
  functions.fc_opacity_mask_norm = RIP_fc_opacity_mask_norm;
  functions.fc_opacity_mask_inv = RIP_fc_opacity_mask_inv;
  functions.load_pixel_layer = load_pixel_layer;
  functions.load_pixel = load_pixel;
  functions.load_pixel_mask = load_pixel_mask;
  functions.save_pixel_layer = save_pixel_layer;
  functions.GetOrgX = org_x;
  functions.GetOrgY = org_y;
  functions.save_for_undo = save_for_undo;
  functions.save_floating_for_undo = save_floating;
  functions.done_with_undo = done_with_undo;
  functions.touch_tile = touch_tile;
  functions.RIP_memory_prep = memory_prep;
  functions.ValueForMaxBrushRadius = max_brush_radius;
  functions.get_latest_undo = newest_undo_entry;
  functions.pb_get_composited = composited_row;
  functions.pb_get_composited_below_floater = composited_row_below;
  functions.composite_start = composite_start;
  functions.float_combine_setup = combine_setup;
}
