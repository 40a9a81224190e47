#pragma once
// The brush size in logarithmic form: the maximum-size log, mean and variance, the smallest size
// as a fraction and the size step; the conversions to the pixel radius of the current brush,
// the rounding of the radius, the rescaling of the feature size, the slider procedures of
// "Brush Size", "Brush Size Plus Minus" and "Brush Size Step", and their script parameters.
#include <cstdint>

#include "brushes/parameter_controls.h"

inline constexpr short kBrushSizeCategory = 80;
inline constexpr short kBrushSizePlusMinusCategory = 81;
inline constexpr short kBrushSizeStepCategory = 82;
inline constexpr short kRadiusParameter = 25;
inline constexpr short kRadiusDeltaParameter = 26;
inline constexpr short kRadiusLogParameter = 27;
inline constexpr short kFeatureSizeParameter = 103;
inline constexpr short kMaxRadiusParameter = 105;
inline constexpr short kMinRadiusFractionParameter = 106;

extern Vimbo::Tessary::SubstitutionValue subst_max_radius_log;

// The radius stored for a maximum-size log: printed with "%5.2f", read back and taken through
// 16.16 again, so the radius is one the size controls can show.
float rounded_radius(int32_t max_log);

void set_radius(int meanLog);
void set_max_radius(int radius);
void set_max_radius_log(int maxLog);
void set_min_radius_fraction(int fraction);
void set_radius_log(int step);
void change_radius(bool mayRescale);

void size_changeproc();
void size_respond_proc();
int32_t* size_stuffer(slider* control);
void plus_minus_size_changeproc();
void plus_minus_size_respond_proc();
int32_t* plus_minus_size_stuffer(slider* control);
void size_delta_changeproc();
void size_delta_respond_proc();
int32_t* size_delta_stuffer(slider* control);

bool proc_radius_slider(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_max_radius_slider(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_rdelta_slider(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_min_radius_fraction_slider(short mode, session_channel* channel, token_header* header, char** text,
                                     bool alternate);
bool proc_radius_log_slider(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
