#include "brushes/brush_options.h"

#include "brush_script_support.h"
#include "brushes/brush_controls_door.h"
#include "brushes/current_brush.h"
#include "scripting/recording.h"

using namespace brush_controls;

namespace {

// A check box's field: a byte of bdef holding 1 or 0, or one bit of "behavior-flags".
struct OptionField {
  uint8_t BrushDefinition::*byte = nullptr;
  uint32_t bit = 0;
};
constexpr OptionField option_field(uint8_t BrushDefinition::*byte) { return {byte, 0}; }
constexpr OptionField option_field(uint32_t bit) { return {nullptr, bit}; }
constexpr short option_label(int entry) { return static_cast<short>(entry); }
constexpr short option_label(const char*) { return 0; }
constexpr const char* option_key(int) { return nullptr; }
constexpr const char* option_key(const char* key) { return key; }

struct CheckBox {
  OptionField field;
  short category;
  OptionShows shows;
  brush_script::ShortScript script;
};

#define BRUSH_CHECK_BOX_ROW(setter, changeproc, handler, number, keyword, category, field, shows, label, control) \
  const CheckBox check_box_##handler{option_field(field), category, OptionShows::shows,                          \
                                     {keyword, number, brush_script::ShortForm::CheckBox, option_label(label),   \
                                      option_key(label), 0}};
BRUSH_CHECK_BOXES(BRUSH_CHECK_BOX_ROW)
#undef BRUSH_CHECK_BOX_ROW

void write_option(const CheckBox& box, bool on) {
  if (box.field.byte) {
    bdef.*box.field.byte = on ? 1 : 0;
  } else if (on) {
    bdef.behavior_flags |= box.field.bit;
  } else {
    bdef.behavior_flags &= ~box.field.bit;
  }
}

bool option_state(const CheckBox& box) {
  return box.field.byte ? bdef.*box.field.byte != 0 : (bdef.behavior_flags & box.field.bit) != 0;
}

// The setter's store and show, shared with playback.
void set_option(const CheckBox& box, short value) {
  write_option(box, value != 0);
  if (box.shows == OptionShows::GivenValue)
    push_short(box.category, value, false);
  else
    push_bool(box.category, option_state(box), false);
}

void change_option(const CheckBox& box, bool on) {
  write_option(box, on);
  rec_short_parameter_change(box.script.number, on ? 1 : 0);
  push_bool(box.category, option_state(box), false);
  variant_preview();
}

// Playback shows and records the value as read and leaves the variant preview alone.
bool option_handler(const CheckBox& box, script_proc handler, short mode, session_channel* channel, char** text) {
  int16_t value = 0;
  bool play = false;
  const bool ok = brush_script::short_mode(box.script, handler, mode, channel, text, value, play);
  if (!play) return ok;
  set_option(box, value);
  rec_short_parameter_change(box.script.number, value);
  return true;
}

}  // namespace

#define BRUSH_CHECK_BOX_DEFINE(setter, changeproc, handler, ...)                           \
  void setter(short value) { set_option(check_box_##handler, value); }                     \
  void changeproc(short, bool on) { change_option(check_box_##handler, on); }              \
  bool handler(short mode, session_channel* channel, token_header*, char** text, bool) {   \
    return option_handler(check_box_##handler, handler, mode, channel, text);              \
  }
BRUSH_CHECK_BOXES(BRUSH_CHECK_BOX_DEFINE)
#undef BRUSH_CHECK_BOX_DEFINE
