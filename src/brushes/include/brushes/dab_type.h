#pragma once
// The three selectors that decide how the brush makes its dabs (dab type, brush source, stroke
// type), with the control groups that follow a change, the fallback of a dab type that cannot
// be built, and their script parameters 57, 107 and 58.
#include <cstdint>

struct session_channel;
struct token_header;

inline constexpr short kDabTypeParameter = 57;
inline constexpr short kStrokeTypeParameter = 58;
inline constexpr short kBrushSourceParameter = 107;
inline constexpr short kDabTypeCategory = 154;
inline constexpr short kBrushSourceCategory = 84;
inline constexpr short kStrokeTypeCategory = 308;

void set_dab_type(short type);
void set_brush_source(short source);
void set_stroke_type(short type);
void update_dab_types_menu();
bool proc_dab_type(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_brush_source(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_stroke_type(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
