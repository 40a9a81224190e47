#pragma once
// Colour variability: the type (HSV, RGB, gradient, colour set) and the three ranges of the
// current brush, their sliders (relabelled for HSV and RGB, disabled otherwise) and their
// script parameters. The colour variability panel and the colour display are reached through
// ColorVariabilityDoor, whose slots default to doing nothing.
#include <cstdint>
#include <string>

#include "brushes/parameter_controls.h"

inline constexpr short kColorVariabilityTypeCategory = 110;
inline constexpr short kColorVariabilityTypeParameter = 108;

// X(letter, global, field, category, parameter, keyword, editor label, panel slider index)
#define BRUSH_COLOR_VARIABILITY_RANGES(X)                                                     \
  X(h, global_h_jitter, h_jitter, 148, 35, "hue_variability_slider", 67, 0)                  \
  X(s, global_s_jitter, s_jitter, 149, 36, "saturation_variability_slider", 68, 1)           \
  X(v, global_v_jitter, v_jitter, 150, 34, "value_variability_slider", 69, 2)

struct ColorVariabilityDoor {
  // The panel (its type and its three sliders, 0 to 2).
  void (*set_type)(short type) = nullptr;
  void (*set_slider_value)(int slider, int32_t value) = nullptr;
  void (*set_slider_label)(int slider, const std::string& text) = nullptr;
  void (*set_slider_tooltip)(int slider, const std::string& text) = nullptr;
  // The legacy sliders of an update category.
  void (*set_slider_title_in_updt_cat)(short category, const std::string& text) = nullptr;
  void (*set_slider_tt_in_updt_cat)(short category, const std::string& text) = nullptr;
  // The colour display.
  void (*color_squares_update)(bool first, bool second) = nullptr;
};
void SetColorVariabilityDoor(const ColorVariabilityDoor& door);

void set_color_variability_type(short type);
void update_color_variability_labels();
bool proc_color_variability_type(short mode, session_channel* channel, token_header* header, char** text,
                                 bool alternate);

#define BRUSH_COLOR_VARIABILITY_DECLARE(l, ...)                                                          \
  void set_cvar_##l(int value);                                                                          \
  void cvar_##l##_respond();                                                                             \
  int32_t* pp_cvar_##l##_stuffer(slider* control);                                                       \
  bool proc_##l##_jitter(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
BRUSH_COLOR_VARIABILITY_RANGES(BRUSH_COLOR_VARIABILITY_DECLARE)
#undef BRUSH_COLOR_VARIABILITY_DECLARE
