#include "brushes/modified_fields.h"

#include <cmath>

#include "brushes/brush_controls_door.h"
#include "core/fixed_point.h"
#include "engine/brush_definition.h"
#include "scripting/recording.h"

namespace {

// Where the differences go: one channel, or every recording session.
struct ModifiedFieldSink {
  session_channel* channel;
  bool build_needed = false;

  void put_long(short parameter, int32_t value) const {
    if (channel)
      rec_long_parameter_change_direct(channel, parameter, value);
    else
      rec_long_parameter_change(parameter, value);
  }
  void put_short(short parameter, int16_t value) const {
    if (channel)
      rec_short_parameter_change_direct(channel, parameter, value);
    else
      rec_short_parameter_change(parameter, value);
  }
  void put_name(unsigned char* counted) const {
    if (channel)
      rec_pascal_string_direct(channel, kPluginMethodToken, counted);
    else
      rec_pascal_string(kPluginMethodToken, counted);
  }
};

// Each returns whether it recorded.
bool encode_Fixed(ModifiedFieldSink& sink, short parameter, float mine, float theirs, uint32_t) {
  if (mine == theirs) return false;  // a NaN never equals, so it is always recorded
  sink.put_long(parameter, round_fixed(mine));
  return true;
}

template <class T>
bool encode_Value(ModifiedFieldSink& sink, short parameter, T mine, T theirs, uint32_t) {
  if (mine == theirs) return false;
  sink.put_short(parameter, static_cast<int16_t>(mine));
  return true;
}

bool encode_ShortFixed(ModifiedFieldSink& sink, short parameter, int16_t mine, int16_t theirs, uint32_t) {
  if (mine == theirs) return false;
  sink.put_long(parameter, static_cast<int32_t>(mine) * 65536);
  return true;
}

bool encode_Bool(ModifiedFieldSink& sink, short parameter, uint8_t mine, uint8_t theirs, uint32_t) {
  if (mine == theirs) return false;
  sink.put_short(parameter, mine != 0 ? 1 : 0);
  return true;
}

template <class T>
bool encode_Bit(ModifiedFieldSink& sink, short parameter, T mine, T theirs, uint32_t bit) {
  const bool on = (mine & bit) != 0;
  if (on == ((theirs & bit) != 0)) return false;
  sink.put_short(parameter, on ? 1 : 0);
  return true;
}

bool encode_Animator(ModifiedFieldSink& sink, short parameter, int8_t mine, int8_t theirs, uint32_t highest) {
  const int8_t other = theirs >= 1 && theirs <= static_cast<int>(highest) ? theirs : 1;
  return encode_Value<int8_t>(sink, parameter, mine, other, 0);
}

// A method below 100 by number; a plug-in method by its brush's name, or as method 2 without one.
void encode_method(ModifiedFieldSink& sink, int16_t mine, int16_t theirs) {
  if (mine == theirs) return;
  if (mine < kFirstPluginMethod) {
    sink.put_short(kModifiedMethodParameter, mine);
    return;
  }
  const BrushControlsDoor& door = brush_controls_door();
  if (door.update_plugin_brushes) door.update_plugin_brushes();
  unsigned char name[256] = {};
  if (door.plugin_brush_name && door.plugin_brush_name(name))
    sink.put_name(name);
  else
    sink.put_short(kModifiedMethodParameter, 2);
}

}  // namespace

void encode_modified_fields(const BrushDefinition& self, const BrushDefinition& other, session_channel* channel) {
  ModifiedFieldSink sink{channel};
  if (self.radius != other.radius || self.min_radius_fraction != other.min_radius_fraction) {
    sink.put_long(kModifiedRadiusParameter, round_fixed(self.radius));
    sink.put_long(kModifiedMinRadiusFractionParameter, round_fixed(self.min_radius_fraction));
    sink.build_needed = true;
  }
#define BRUSH_ENCODE_FIELD(parameter, how, field, extra) \
  sink.build_needed |= encode_##how(sink, parameter, self.field, other.field, extra);
  BRUSH_MODIFIED_SHAPE_FIELDS(BRUSH_ENCODE_FIELD)
  if (sink.build_needed) sink.put_short(kModifiedBuildParameter, 0);
#undef BRUSH_ENCODE_FIELD
#define BRUSH_ENCODE_FIELD(parameter, how, field, extra) encode_##how(sink, parameter, self.field, other.field, extra);
  BRUSH_MODIFIED_EARLY_FIELDS(BRUSH_ENCODE_FIELD)
  encode_method(sink, self.pen_type, other.pen_type);
  BRUSH_MODIFIED_LATE_FIELDS(BRUSH_ENCODE_FIELD)
#undef BRUSH_ENCODE_FIELD
}
