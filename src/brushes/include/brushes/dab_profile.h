#pragma once
// The dab profile: the classic tips of "Brush Tip" (codes 1-7) and the oil and deformable
// bristle tips of "Artists' Oils Brush Tip" (codes 8-13) in one code space kept in "profile"
// and "oil-profile"; the values both controls show, their changes and script parameters.
#include <cstdint>

struct session_channel;
struct token_header;

inline constexpr short kBrushTipCategory = 86;
inline constexpr short kOilBrushTipCategory = 398;
inline constexpr short kBrushTipParameter = 32;
inline constexpr short kOilBrushTipParameter = 178;
// What a tip control shows when none of its tips applies.
inline constexpr short kNoTipShown = 7;

short get_profile_value();
short get_oil_profile_value();
void external_set_profile(short value);
void external_set_oil_profile(short value);
bool proc_tip(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_oil_tip(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
