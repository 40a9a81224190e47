#include "brushes/build_brush.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "brushes/current_brush.h"
#include "core/fixed_point.h"
#include "engine/pen_set.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

bool g_BuildBrushEnabled = true;
BuildBrushDoor g_door;

constexpr double kShapeTolerance = 0.001;
constexpr short kReportFormatList = 1, kAngleReportFormat = 373;

// The engine's own build of the pen set (a captured dab comes from the penpic body).
int default_build(unsigned char* penpic, bool) {
  unsigned char* captured = penpic;
  return build_brush(penpic ? &captured : nullptr, nullptr);
}

int build(bool interactive) {
  unsigned char* penpic = g_door.penpic_body ? g_door.penpic_body() : nullptr;
  const int result = g_door.build_brush ? g_door.build_brush(penpic, interactive) : default_build(penpic, interactive);
  if (interactive && g_door.reset_cursor) g_door.reset_cursor();
  return result;
}

// The dab-shaping floats in the order they are compared; "profile" and "dab-type" come after
// "thinness" and are compared exactly.
constexpr float BrushDefinition::*kShapeFloatsBefore[] = {
    &BrushDefinition::min_radius_fraction, &BrushDefinition::radius, &BrushDefinition::radius_log,
    &BrushDefinition::base_angle, &BrushDefinition::delta_angle, &BrushDefinition::min_angle,
    &BrushDefinition::thinness};
constexpr float BrushDefinition::*kShapeFloatsAfter[] = {
    &BrushDefinition::factor, &BrushDefinition::rand_rad, &BrushDefinition::speckle_scale,
    &BrushDefinition::scale_size, &BrushDefinition::min_x_squeeze, &BrushDefinition::min_y_squeeze,
    &BrushDefinition::max_x_squeeze, &BrushDefinition::max_y_squeeze, &BrushDefinition::squeeze_log,
    &BrushDefinition::hardness, &BrushDefinition::dab_opacity};

bool differs(float BrushDefinition::*field) {
  const float difference = bdef.*field - built_bdef.*field;
  return std::fabs(static_cast<double>(difference)) > kShapeTolerance;
}

bool read_value(session_channel* channel) {
  int16_t value = 0;
  return session_get_bytes(channel, reinterpret_cast<char*>(&value), 2, kPayloadShorts) == kReadOk;
}

}  // namespace

void SetBuildBrushDoor(const BuildBrushDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetBuildBrushDoor");
    g_door = door;
}

int16_t build_current_dab() { return static_cast<int16_t>(build(false)); }

bool pdef_modified() {
  if (bdef.is_computed_brush()) return false;
  if (bdef.stroke_type == 3) return false;
  for (auto field : kShapeFloatsBefore)
    if (differs(field)) return true;
  if (bdef.profile != built_bdef.profile || bdef.dab_type != built_bdef.dab_type) return true;
  for (auto field : kShapeFloatsAfter)
    if (differs(field)) return true;
  return false;
}

int16_t standard_build_test(bool interactive, bool force) {
  if (!g_BuildBrushEnabled) return 1;
  if (!force && !pdef_modified()) return 0;
  const int result = build(interactive);
  if (result == 0) rec_short_parameter_change(kBuildParameter, 0);
  return static_cast<int16_t>(result);
}

void build_btn_proc() {
  build(true);
  if (pdef_modified()) return;
  rec_short_parameter_change(kBuildParameter, 0);
  standard_build_test(true, false);
}

bool get_build_brush_enabled() { return g_BuildBrushEnabled; }
void set_build_brush_enabled(bool enabled) { g_BuildBrushEnabled = enabled; }

bool proc_build(short mode, session_channel* channel, token_header*, char**, bool) {
  switch (mode) {
    case kScriptRegister:
      register_keyword("build", proc_build);
      register_parameter_number(kBuildParameter, proc_build, false);
      return true;
    case kScriptParse:
      rec_short_parameter_change_direct(channel, kBuildParameter, 0);
      return true;
    case kScriptPrint:
      if (!read_value(channel)) return false;
      script_output("build\n");
      return true;
    case kScriptPlay:
      if (!read_value(channel)) return false;
      build(true);
      rec_short_parameter_change(kBuildParameter, 0);
      return true;
    case kScriptList:
      add_sl_short(kBuildScriptLabel, get_session_offset(channel), 1, 0);
      return read_value(channel);
    default:
      return true;
  }
}

void angle_report_proc(int value, unsigned char* out, bool localized) {
  // 3754925 / 65536 is the program's degrees-per-radian factor (57.2956); kept as it is.
  const int32_t degrees16 = saturating_round(static_cast<double>(value) * 3754925.0 * (1.0 / 65536.0), Rounding::kTowardZero);
  const int degrees = (degrees16 + 32768) >> 16;
  char text[512];
  std::string format = "%3d";
  if (localized) {
    TKVStringUTF8 indexed;
    if (IndexStringExists(kReportFormatList, kAngleReportFormat) &&
        GetIndexString(indexed, kReportFormatList, kAngleReportFormat) == 1)
      format = indexed.GetUTF8();
  }
  std::snprintf(text, sizeof text, format.c_str(), degrees);
  const char* start = text;
  while (*start == ' ') ++start;
  const size_t n = std::strlen(start) > 255 ? 255 : std::strlen(start);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, start, n);
}
