#pragma once
// Storage for every host global the context table points at, for hosts without globals of
// their own (tests, benchmarks, tools). FillDefaultHostTables points the context slots here.
#include <cstdint>

#include "core/brush_state.h"
#include "core/rect.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"

struct DefaultHostGlobals {
  double clone_src[8] = {};
  double clone_dest[8] = {};
  int16_t clone_awaiting = 0;
  int16_t clone_delta_h = 0, clone_delta_v = 0;
  int16_t clone_org_h[4] = {}, clone_org_v[4] = {};
  int16_t clone_dest_h[4] = {}, clone_dest_v[4] = {};
  int16_t master_clone_delta_h = 0, master_clone_delta_v = 0;
  int16_t clone_cnt = 0, clone_max = 0;
  bool clone_following = false;
  int16_t grain_x_offset = 0, grain_y_offset = 0;
  int16_t sGrainCols = 0, sGrainRows = 0, sGrainTiledCols = 0, sGrainRowOrg = 0, sGrainColOrg = 0;
  int16_t sGrainMin = 0, sGrainMax = 255, sGrainMedian = 128;
  int16_t penpic_nrows = 0, penpic_ncols = 0;
  int16_t n_rad_steps = 1, n_ang_steps = 1, n_squeeze_steps = 1;
  int16_t clone_buf_height = 0, clone_buf_width = 0;
  Rect wellbuf_rect{0, 0, 0, 0};
  uint32_t cur_color_hsv = 0;
  uint32_t cur_color_rgb = 0;
  uint32_t bkg_color_rgb = 0x00FFFFFF;
  int16_t nvector = 0;
  uint32_t draw_extents_timestamp = 0;
  int16_t main_rsrcid = 0, application_rsrcid = 0;
  uint8_t preserve_transparency = 0;
  uint8_t pick_up_underlying_color = 0;
  int32_t cur_radius = 0;
  uint32_t last_dab_color = 0;
  int32_t stroke_direc = 0;
  uint32_t* sample_ramp = nullptr;
  ColorModifyProc standard_colormodifyproc = nullptr;
  ColorModifyProc colormodifyproc = nullptr;
  StoreProc storeproc = nullptr;
  CBrushGlobals* fBrushGlobals = nullptr;
  aa_pen** pen_vector = nullptr;
  unsigned char* sGrainBody = nullptr;
  CBrushRecord* fBrushes = nullptr;
  picture* clone_source = nullptr;
  picture* main_drawing_picture = nullptr;
  canvas* main_drawing_buffer = nullptr;
  canvas* main_buffer = nullptr;
  mask_entry* main_drawing_mask = nullptr;
  bool main_drawing_undo = false;
  BrushStateRec BSR;
  BrushDefinition bdef;
  BrushDefinition built_bdef;
  bool replaying_stroke = false;
  int32_t vpower = 0, vscale = 0;
  bool gMulticoreEnabled = true;
};
