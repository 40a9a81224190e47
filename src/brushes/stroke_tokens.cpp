#include "brushes/stroke_tokens.h"

#include "brushes/stroke_playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fixed_point.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

BrushSavePnt rec_point_queue[kStrokeQueuePoints];
int16_t nrecpoint = 0;

namespace {

constexpr int kHeaderBytes = 8;
constexpr int32_t kOne = 0x10000;
constexpr int32_t kMaxStep = 8388606;  // widest difference the 1/256-pixel steps carry
constexpr int kStepShift = 8;
constexpr int kMaxTimeStep = 255;
enum ColumnFlag : uint16_t { kWideX = 0x01, kWideY = 0x02, kTilt = 0x04, kBearing = 0x08, kWheel = 0x10, kRotation = 0x20 };
constexpr int kFirstPointBytes9 = 32;
// The longest payload a multipoint token can have: 32767 points of 16 bytes.
constexpr size_t kMaxPayload = 2 + kFirstPointBytes9 + size_t{32766} * 16;

// ---- Big-endian bytes ----

void put16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}
void put32(std::vector<unsigned char>& out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v);
}

// A cursor over a payload that never reads past its end.
struct Reader {
  const unsigned char* p;
  size_t left;
  bool ok = true;
  uint32_t take(int bytes) {
    if (!ok || left < static_cast<size_t>(bytes)) return ok = false, 0;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    p += bytes;
    left -= bytes;
    return v;
  }
  int32_t s32() { return static_cast<int32_t>(take(4)); }
  int16_t s16() { return static_cast<int16_t>(take(2)); }
};

// The eight stored fields of a point, in token order.
void put_point(std::vector<unsigned char>& out, const BrushSavePnt& p) {
  for (int32_t v : {p.x, p.y, static_cast<int32_t>(p.time), p.pressure, p.tilt, p.bearing, p.wheel, p.rotation})
    put32(out, static_cast<uint32_t>(v));
}

// The first `fields` stored fields; older tokens lack wheel (1.0) and rotation (0).
BrushSavePnt read_point(Reader& r, int fields) {
  BrushSavePnt p;
  p.x = r.s32();
  p.y = r.s32();
  p.time = static_cast<uint32_t>(r.s32());
  p.pressure = r.s32();
  p.tilt = r.s32();
  p.bearing = r.s32();
  p.wheel = fields >= 7 ? r.s32() : kOne;
  p.rotation = fields >= 8 ? r.s32() : 0;
  return p;
}

uint16_t column_flags(const BrushSavePnt* p, int n) {
  uint16_t flags = 0;
  for (int i = 1; i < n; ++i) {
    const int64_t dx = int64_t{p[i].x} - p[i - 1].x, dy = int64_t{p[i].y} - p[i - 1].y;
    if (dx < -kMaxStep || dx > kMaxStep) flags |= kWideX;
    if (dy < -kMaxStep || dy > kMaxStep) flags |= kWideY;
    if (p[i].tilt != p[0].tilt) flags |= kTilt;
    if (p[i].bearing != p[0].bearing) flags |= kBearing;
    if (p[i].wheel != p[0].wheel) flags |= kWheel;
    if (p[i].rotation != p[0].rotation) flags |= kRotation;
  }
  return flags;
}

int point_size(uint16_t flags) {
  int size = (flags & kWideX ? 4 : 2) + (flags & kWideY ? 4 : 2) + 2;
  for (uint16_t column : {kTilt, kBearing, kWheel, kRotation})
    if (flags & column) size += 2;
  return size;
}

uint32_t column_code(int32_t v) { return v >= kOne ? 0xFFFFu : static_cast<uint32_t>(v) & 0xFFFFu; }

// One coordinate: the wide difference, or a 1/256-pixel step from the value the reader rebuilds.
void put_coordinate(std::vector<unsigned char>& out, int32_t value, int32_t& running, bool wide) {
  if (wide) {
    put32(out, static_cast<uint32_t>(value - running));
    running = value;
    return;
  }
  const int32_t step = static_cast<int32_t>((int64_t{value} - running) >> kStepShift);
  put16(out, static_cast<uint32_t>(step));
  running += step * (1 << kStepShift);
}

void put_packed(std::vector<unsigned char>& out, const BrushSavePnt* p, int n, uint16_t flags) {
  int32_t x = p[0].x, y = p[0].y;
  for (int i = 1; i < n; ++i) {
    put_coordinate(out, p[i].x, x, flags & kWideX);
    put_coordinate(out, p[i].y, y, flags & kWideY);
    int time = static_cast<int16_t>(p[i].time - p[i - 1].time);
    if (time > kMaxTimeStep) time = kMaxTimeStep;
    out.push_back(static_cast<unsigned char>(time));
    out.push_back(p[i].pressure >= kOne ? 0xFF : static_cast<unsigned char>(p[i].pressure >> 8));
    if (flags & kTilt) put16(out, column_code(p[i].tilt));
    if (flags & kBearing) put16(out, column_code(p[i].bearing));
    if (flags & kRotation) put16(out, column_code(p[i].rotation));
    if (flags & kWheel) put16(out, column_code(p[i].wheel));
  }
}

int32_t column_value(uint32_t code) { return code == 0xFFFFu ? kOne : static_cast<int32_t>(code); }

bool decode_multipoint(int fields, uint16_t flags, Reader& r, std::vector<BrushSavePnt>& points) {
  const int16_t n = r.s16();
  if (!r.ok || n < 1) return false;
  BrushSavePnt running = read_point(r, fields);
  if (!r.ok) return false;
  const size_t expected = static_cast<size_t>(n - 1) * point_size(flags);
  if (r.left != expected) return false;
  points.push_back(running);
  for (int i = 1; i < n; ++i) {
    running.x += flags & kWideX ? r.s32() : r.s16() * (1 << kStepShift);
    running.y += flags & kWideY ? r.s32() : r.s16() * (1 << kStepShift);
    running.time += r.take(1);
    const uint32_t pressure = r.take(1);
    running.pressure = pressure == 255 ? kOne : static_cast<int32_t>(pressure << 8);
    if (flags & kTilt) running.tilt = column_value(r.take(2));
    if (flags & kBearing) running.bearing = column_value(r.take(2));
    if (flags & kRotation) running.rotation = column_value(r.take(2));
    if (flags & kWheel) running.wheel = column_value(r.take(2));
    points.push_back(running);
  }
  return r.ok;
}

int fields_of(short token) {
  switch (token) {
#define STROKE_FIELDS(number, handler, keyword, flags, fields, kind) \
  case number:                                                       \
    return fields;
    STROKE_TOKENS(STROKE_FIELDS)
#undef STROKE_FIELDS
    default:
      return 0;
  }
}

bool is_multipoint(short token) { return token == 53 || token == 296 || token == 335; }

void put_header(std::vector<unsigned char>& out, short token, uint16_t arg, uint32_t length) {
  put16(out, static_cast<uint16_t>(token));
  put16(out, arg);
  put32(out, length);
}

// Writes stored bytes to every recording session, or to one.
void write_stored(session_channel* channel, const std::vector<unsigned char>& bytes) {
  token_header h{};
  h.token = static_cast<int16_t>(bytes[0] << 8 | bytes[1]);
  h.arg = static_cast<int16_t>(bytes[2] << 8 | bytes[3]);
  h.length = static_cast<int32_t>(bytes.size());
  const char* payload = reinterpret_cast<const char*>(bytes.data()) + kHeaderBytes;
  const short n = static_cast<short>(bytes.size() - kHeaderBytes);
  if (channel) {
    token_put_inner(channel, reinterpret_cast<char*>(&h), kHeaderBytes, kPayloadHeader);
    if (n) token_put_inner(channel, const_cast<char*>(payload), n, kPayloadRaw);
  } else {
    token_put(reinterpret_cast<char*>(&h), kHeaderBytes, kPayloadHeader);
    if (n) token_put(const_cast<char*>(payload), n, kPayloadRaw);
  }
}

void flush_queue(session_channel* channel) {
  if (nrecpoint <= 0) return;
  write_stored(channel, encode_stroke_points(rec_point_queue, nrecpoint));
}

void queue_point(const BrushSavePnt& point, session_channel* channel) {
  rec_point_queue[nrecpoint++] = point;
  if (nrecpoint < kStrokeQueuePoints) return;
  flush_queue(channel);
  nrecpoint = 0;
}

// ---- Text ----

// 16.16 from a decimal, rounded to nearest for negative values too.
int32_t fixed_of(double v) { return saturating_fixed(v, Rounding::kHalfUp); }

// A value with the fewest decimals (two at least) that reads back as the same 16.16 value.
void format_fixed(char* out, size_t size, const char* width_format, int32_t value) {
  const double v = value / 65536.0;
  std::snprintf(out, size, width_format, v);
  for (int decimals = 3; decimals <= 6 && fixed_of(std::atof(out)) != value; ++decimals)
    std::snprintf(out, size, "%.*f", decimals, v);
}

bool line_ended(char* q) {
  while (*q == ' ' || *q == '\t') ++q;
  return *q == '\0' || *q == '\r' || *q == '\n';
}

bool read_fraction(char** q, const char* name, int32_t& out) {
  double v = 0.0;
  if (!kw_double(q, name, &v, 1.0, 0.0)) return false;
  const int32_t f = fixed_of(v);
  out = f < 0 ? 0 : f > kOne ? kOne : f;
  return true;
}

// One "pnt" line into a point; false, with the reader's error code, on anything malformed.
bool parse_point(char** q, BrushSavePnt& p) {
  int x = 0, y = 0;
  int time = 0;
  // A position beyond what 16.16 holds is refused by the reader, not wrapped.
  if (!kw_fixed(q, "x", &x, 1.0, 0.0) || !kw_fixed(q, "y", &y, 1.0, 0.0) || !kw_long(q, "time", &time, 1, 0))
    return false;
  p = BrushSavePnt{};
  p.x = x;
  p.y = y;
  p.time = static_cast<uint32_t>(time);
  p.pressure = kOne;
  if (!line_ended(*q) && !read_fraction(q, "prs", p.pressure)) return false;
  if (!line_ended(*q) && (!read_fraction(q, "tlt", p.tilt) || !read_fraction(q, "brg", p.bearing))) return false;
  if (!line_ended(*q) && !read_fraction(q, "whl", p.wheel)) return false;
  if (!line_ended(*q) && !read_fraction(q, "rot", p.rotation)) return false;
  return assure_eol(q);
}

// ---- Handlers ----

bool read_payload(session_channel* channel, const token_header* header, std::vector<unsigned char>& payload) {
  if (!header || header->length < kHeaderBytes) return false;
  const size_t size = static_cast<size_t>(header->length) - kHeaderBytes;
  if (size > kMaxPayload) return false;
  payload.resize(size);
  for (size_t done = 0; done < size;) {
    const short n = static_cast<short>(std::min<size_t>(size - done, kPayloadChunk));
    if (session_get_bytes(channel, reinterpret_cast<char*>(payload.data() + done), n, kPayloadRaw) != kReadOk)
      return false;
    done += n;
  }
  return true;
}

bool register_stroke_token(short token, script_proc handler, const char* keyword, short flags) {
  register_token(token, handler, flags);
  if (keyword) register_keyword(keyword, handler);
  return true;
}

bool points_token(short token, short mode, session_channel* channel, token_header* header, char** text) {
  if (mode == kScriptParse) {
    BrushSavePnt point;
    if (!parse_point(text, point)) return false;
    queue_point(point, channel);
    return true;
  }
  if (mode != kScriptPrint && mode != kScriptPlay && mode != kScriptList) return true;
  std::vector<unsigned char> payload;
  std::vector<BrushSavePnt> points;
  if (!read_payload(channel, header, payload) ||
      !decode_stroke_points(token, static_cast<uint16_t>(header->arg), payload.data(), payload.size(), points))
    return false;
  if (mode == kScriptPlay)
    return stroke_points_playback(reinterpret_cast<playback_state*>(text), points.data(), static_cast<int>(points.size()));
  if (mode == kScriptPrint)
    for (BrushSavePnt& p : points) output_stroke_point(&p);
  return true;
}

bool start_token(short mode, session_channel* channel, char** text) {
  switch (mode) {
    case kScriptParse:
      if (!assure_eol(text)) return false;
      nrecpoint = 0;
      rec_token_direct(channel, kTokenStrokeStart);
      return true;
    case kScriptPrint:
      script_output("stroke_start\n");
      return true;
    case kScriptPlay:
      return stroke_start_playback(reinterpret_cast<playback_state*>(text));
    default:
      return true;
  }
}

bool end_token(short mode, session_channel* channel, char** text) {
  switch (mode) {
    case kScriptParse:
      if (!assure_eol(text)) return false;
      flush_stroke_buffer_direct(channel);
      rec_token_direct(channel, kTokenStrokeEnd);
      return true;
    case kScriptPrint:
      script_output("stroke_end\n");
      return true;
    case kScriptPlay:
      return stroke_end_token_playback(reinterpret_cast<playback_state*>(text));
    default:
      return true;
  }
}

enum class Kind { Start, Point, Multipoint, End };

bool stroke_token(Kind kind, short token, script_proc handler, const char* keyword, short flags, short mode,
                  session_channel* channel, token_header* header, char** text) {
  if (mode == kScriptRegister) return register_stroke_token(token, handler, keyword, flags);
  switch (kind) {
    case Kind::Start: return start_token(mode, channel, text);
    case Kind::End: return end_token(mode, channel, text);
    default: return points_token(token, mode, channel, header, text);
  }
}

}  // namespace

std::vector<unsigned char> encode_stroke_points(const BrushSavePnt* p, int n) {
  std::vector<unsigned char> out;
  if (n <= 0) return out;
  if (n == 1) {
    put_header(out, kTokenPoint9, 0, kHeaderBytes + kFirstPointBytes9);
    put_point(out, p[0]);
    return out;
  }
  const uint16_t flags = column_flags(p, n);
  put_header(out, kTokenMultipoint9, flags, static_cast<uint32_t>(42 + (n - 1) * point_size(flags)));
  put16(out, static_cast<uint16_t>(n));
  put_point(out, p[0]);
  put_packed(out, p, n, flags);
  return out;
}

bool decode_stroke_points(short token, short flags, const unsigned char* payload, size_t size,
                          std::vector<BrushSavePnt>& points) {
  points.clear();
  const int fields = fields_of(token);
  if (!fields) return false;
  Reader r{payload, size};
  if (is_multipoint(token)) {
    if (static_cast<uint16_t>(flags) & ~0x3Fu) return false;
    if (decode_multipoint(fields, static_cast<uint16_t>(flags), r, points)) return true;
    points.clear();
    return false;
  }
  const BrushSavePnt p = read_point(r, fields);
  if (!r.ok || r.left != 0) return false;
  points.push_back(p);
  return true;
}

void rec_stroke_start() {
  nrecpoint = 0;
  rec_token(kTokenStrokeStart);
}

void rec_point(BrushSavePnt* point) {
  if (point) queue_point(*point, nullptr);
}

void flush_stroke_buffer() { flush_queue(nullptr); }
void flush_stroke_buffer_direct(session_channel* channel) { flush_queue(channel); }

void rec_stroke_end() {
  flush_stroke_buffer();
  rec_token(kTokenStrokeEnd);
}

void output_stroke_point(BrushSavePnt* p) {
  char x[32], y[32], fields[5][32];
  format_fixed(x, sizeof x, "%7.2f", p->x);
  format_fixed(y, sizeof y, "%7.2f", p->y);
  const int32_t values[5] = {p->pressure, p->tilt, p->bearing, p->wheel, p->rotation};
  for (int i = 0; i < 5; ++i) format_fixed(fields[i], sizeof fields[i], "%4.2f", values[i]);
  char line[512];
  std::snprintf(line, sizeof line, "pnt x %s y %s time %d prs %s tlt %s brg %s whl %s rot %s\n", x, y,
                static_cast<int32_t>(p->time), fields[0], fields[1], fields[2], fields[3], fields[4]);
  script_output(line);
}

#define STROKE_DEFINE(number, handler, keyword, flags, fields, kind)                                     \
  bool handler(short mode, session_channel* channel, token_header* header, char** text, bool) {          \
    return stroke_token(Kind::kind, number, handler, keyword, flags, mode, channel, header, text);       \
  }
STROKE_TOKENS(STROKE_DEFINE)
#undef STROKE_DEFINE
