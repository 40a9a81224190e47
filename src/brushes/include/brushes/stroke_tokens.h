#pragma once
// Strokes in scripts: the stroke-start, point, multipoint and stroke-end tokens, the queue that
// packs up to 20 points into one delta-coded multipoint token, the recording operations the
// live strokes call, and the "pnt" text form. Played tokens go to the stroke playback.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/brush_records.h"

struct session_channel;
struct token_header;

// X(token, handler, keyword or null, registration flags, stored fields of the first point, kind)
#define STROKE_TOKENS(X)                                                 \
  X(1, proc_stroke_start, "stroke_start", 0x102, 0, Start)               \
  X(2, proc_point, "pnt", 0x102, 6, Point)                               \
  X(295, proc_point_6, "pnt6", 0x102, 7, Point)                          \
  X(334, proc_point_9, "pnt9", 0x102, 8, Point)                          \
  X(53, proc_stroke_multipoint, nullptr, 0x102, 6, Multipoint)           \
  X(296, proc_stroke_multipoint_6, nullptr, 0x102, 7, Multipoint)        \
  X(335, proc_stroke_multipoint_9, nullptr, 0x102, 8, Multipoint)        \
  X(3, proc_stroke_end, "stroke_end", 0x02, 0, End)

#define STROKE_TOKEN_HANDLER(token, handler, keyword, flags, fields, kind) \
  bool handler(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
STROKE_TOKENS(STROKE_TOKEN_HANDLER)
#undef STROKE_TOKEN_HANDLER

inline constexpr int kStrokeQueuePoints = 20;
inline constexpr short kTokenStrokeStart = 1;
inline constexpr short kTokenStrokeEnd = 3;
inline constexpr short kTokenPoint9 = 334;
inline constexpr short kTokenMultipoint9 = 335;

extern BrushSavePnt rec_point_queue[kStrokeQueuePoints];
extern int16_t nrecpoint;

void rec_stroke_start();
void rec_point(BrushSavePnt* point);
void flush_stroke_buffer();
void flush_stroke_buffer_direct(session_channel* channel);
void rec_stroke_end();
void output_stroke_point(BrushSavePnt* point);

// The stored bytes of a token 334 (one point) or 335 (two or more), header included.
std::vector<unsigned char> encode_stroke_points(const BrushSavePnt* points, int count);
// The points of a point or multipoint token's payload; false for a payload that is cut short,
// inconsistent with its header or carries no point.
bool decode_stroke_points(short token, short flags, const unsigned char* payload, size_t size,
                          std::vector<BrushSavePnt>& points);
