#include "engine/mapped_stroke.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/fixed_point.h"
#include "core/random.h"
#include "core/span_composite.h"
#include "document/items.h"
#include "engine/bilinear_warp.h"
#include "engine/brush_definition.h"
#include "engine/brush_object.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "engine/pure_airbrush.h"
#include "engine/vector_procs.h"

namespace {

constexpr float kTolerance = 0.1f;
constexpr float kMinRadius = 0.5f;
constexpr float kTrapezoidWidening = 0.5f;
constexpr int kMaxFanSteps = 100;
constexpr float kMinEdge = 0.00001f;
constexpr int kLeft = 0, kRight = 1;
constexpr uint8_t kSubtractDepth = 8;
constexpr int kFullAmount = 65536;
constexpr int kMaxDepthWord = 65535;

CPoint2D operator+(CPoint2D a, CPoint2D b) { return {a.x + b.x, a.y + b.y}; }
CPoint2D operator-(CPoint2D a, CPoint2D b) { return {a.x - b.x, a.y - b.y}; }
CPoint2D operator*(float k, CPoint2D a) { return {k * a.x, k * a.y}; }
float dot(CPoint2D a, CPoint2D b) { return a.x * b.x + a.y * b.y; }
float norm(CPoint2D a) { return std::sqrt(dot(a, a)); }
// The left normal as the picture is seen (rows grow downwards).
CPoint2D left_of(CPoint2D d) { return {d.y, -d.x}; }
float side_sign(int side) { return side == kLeft ? 1.0f : -1.0f; }

const BrushDefinition& definition() { return *glbTessary.bdef; }
picture* texture_picture() { return glbTessary.clone_source ? *glbTessary.clone_source : nullptr; }

bool pattern_source(int source) {
  return source == kSourcePattern || source == kSourcePatternWithMask || source == kSourcePatternOpacity;
}

// The cross-section profile p (1 on the spine, 0 at the edges) shaped by the definition's
// "profile"; w is the half-width at the pixel.
float shape_profile(float p, float w) {
  switch (definition().profile) {
    case kProfileCusp: return p * p;
    case kProfileCubic: return 3 * p * p - 2 * p * p * p;
    case kProfileRounded: return 1 - (1 - p) * (1 - p);
    case kProfileWaterColor: return p < 1 / w ? p * w : (1 - p) * (1 - p);
    case kProfileTrapezoid: return p < 1 / w ? p * w : 1.0f;
    default: return p;
  }
}

uint8_t top_byte(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 24); }

}  // namespace

// The points of one joint, side by side (0 left, 1 right).
struct CMappedStroke::Joint {
  float angle = 0, radius = 0;
  CPoint2D bisector[2]{}, normal[2]{}, corner[2]{};
  bool round[2] = {false, false};
};

CMappedStroke* CMappedStroke::Create(picture* target, canvas* document, mask_entry* drawing_mask, CPixel colour) {
  auto* stroke = new (std::nothrow) CMappedStroke(target, document, drawing_mask, colour);
  if (!stroke) return nullptr;
  stroke->renderer = new (std::nothrow) CBilinearWarpRenderer;
  if (!stroke->renderer) {
    delete stroke;
    return nullptr;
  }
  stroke->renderer->SetContext(target, document, drawing_mask, stroke->tolerance);
  stroke->renderer->SetPixelProc(stroke, WritePixel, WritePixel8);
  return stroke;
}

CMappedStroke::CMappedStroke(picture*, canvas*, mask_entry*, CPixel colour) : color(colour), tolerance(kTolerance) {
  first_segment = true;
}

CMappedStroke::~CMappedStroke() { delete renderer; }

#define MAPPED_STROKE_SAVE(type, name) state.name = name;
#define MAPPED_STROKE_RESTORE(type, name) name = state.name;
void CMappedStroke::SaveState(TMappedStrokeState& state) { MAPPED_STROKE_STATE(MAPPED_STROKE_SAVE) }
void CMappedStroke::RestoreState(TMappedStrokeState& state) { MAPPED_STROKE_STATE(MAPPED_STROKE_RESTORE) }
#undef MAPPED_STROKE_SAVE
#undef MAPPED_STROKE_RESTORE

void CMappedStroke::RenderLine(const CPoint2D& a, const CPoint2D& b, float w0, float w1, float a0, float a1,
                               const CPixel& c0, const CPixel& c1, CRect& changed, bool depth) {
  changed.Nullify();
  CPoint2D d = b - a;
  const float L = norm(d);
  if (L == 0) return;
  d = (1 / L) * d;
  const BrushDefinition& def = definition();
  if (def.profile == kProfileTrapezoid) w0 += kTrapezoidWidening, w1 += kTrapezoidWidening;
  const float r0 = std::max(kMinRadius, w0), r1 = std::max(kMinRadius, w1);
  float k = 1 / (r0 + r1);
  picture* texture = texture_picture();
  if (texture && pattern_source(def.brush_source) && texture->width > 0)
    k = static_cast<float>(texture->height) / ((r0 + r1) * static_cast<float>(texture->width));
  Joint j;
  j.radius = r0;
  float s = 0;
  if (first_segment) {
    first_segment = false;
    if (def.brush_source == kSourcePatternOpacity) s = static_cast<float>(urand());
    j.corner[kLeft] = a + r0 * left_of(d);
    j.corner[kRight] = a - r0 * left_of(d);
  } else {
    s = texture1;
    const CPoint2D e = direction;
    CPoint2D bis = d + e;
    const float bl = norm(bis);
    if (bl > 0) bis = (1 / bl) * bis;
    const float theta = std::fabs(std::acos(std::clamp(dot(d, e), -1.0f, 1.0f)));
    const float turn = d.x * e.y - d.y * e.x;
    if (theta == 0 || turn == 0) {
      j.corner[kLeft] = a + r0 * left_of(bis);
      j.corner[kRight] = a - r0 * left_of(bis);
    } else {
      j.angle = theta;
      const double m = std::fabs(1.0 / std::cos(theta / 2.0));
      float inner = static_cast<float>(r0 * m);
      if (m > 2) inner = std::min({inner, L, length});
      const bool round = !(std::fabs(r1 - r0) > L / 4 && theta < 1);
      const int outer = turn < 0 ? kLeft : kRight, in = 1 - outer;
      const float so = side_sign(outer);
      j.corner[in] = a - so * inner * left_of(bis);
      j.round[outer] = round;
      if (round) {
        j.bisector[outer] = a + so * r0 * left_of(bis);
        j.normal[outer] = a + so * r0 * left_of(d);
      } else {
        j.corner[outer] = a + so * r0 * left_of(bis);
      }
    }
    DrawPending(j, false, changed, depth);
  }
  p0 = a, p1 = b;
  radius0 = r0, radius1 = r1;
  opacity0 = a0, opacity1 = a1;
  color0 = c0, color1 = c1;
  texture0 = s, texture1 = s + k * L;
  direction = d;
  length = L;
  join_angle = j.angle;
  left_bisector = j.bisector[kLeft], left_normal = j.normal[kLeft], left_corner = j.corner[kLeft];
  right_bisector = j.bisector[kRight], right_normal = j.normal[kRight], right_corner = j.corner[kRight];
  left_round = j.round[kLeft], right_round = j.round[kRight];
}

void CMappedStroke::RenderLineEnd(CRect& changed, bool depth) {
  changed.Nullify();
  if (first_segment) return;
  Joint flat;
  flat.radius = radius1;
  flat.corner[kLeft] = p1 + radius1 * left_of(direction);
  flat.corner[kRight] = p1 - radius1 * left_of(direction);
  DrawPending(flat, true, changed, depth);
  first_segment = true;
}

void CMappedStroke::DrawPending(const Joint& end, bool flat_end, CRect& changed, bool depth) {
  for (int side : {kLeft, kRight}) DrawSide(side, end, flat_end, changed, depth);
}

// One side of the pending segment: its start fan, its quadrilateral and its end fan, the side's
// texture range shared between them by their lengths.
void CMappedStroke::DrawSide(int side, const Joint& end, bool flat_end, CRect& changed, bool depth) {
  const float sign = side_sign(side), v_side = side == kLeft ? 0.0f : 1.0f;
  const bool clockwise = side == kLeft;
  const bool start_round = side == kLeft ? left_round : right_round;
  const bool end_round = !flat_end && end.round[side];
  const float a = start_round ? radius0 * join_angle / 2 : 0.0f;
  const float e = end_round ? end.radius * end.angle / 2 : 0.0f;
  const float total = a + length + e;
  const float ua = a / total, ub = flat_end ? 1.0f : (a + length) / total;
  CRect piece;
  CBounds2D fan_bounds;
  fan_bounds.SetEmpty();
  const CPoint2D bisector = side == kLeft ? left_bisector : right_bisector;
  const CPoint2D normal = side == kLeft ? left_normal : right_normal;
  const CPoint2D corner = side == kLeft ? left_corner : right_corner;
  if (start_round) {
    RenderCircularSection(p0, {0, 0.5f}, radius0, bisector, {0, v_side}, normal, {ua, v_side}, join_angle / 2,
                          clockwise, fan_bounds, piece, depth);
    changed.Add(piece);
  }
  const CPoint2D begin = start_round ? normal : corner;
  const CPoint2D square = p1 + sign * end.radius * left_of(direction);
  const CPoint2D finish = end_round ? square : end.corner[side];
  CPoint2D quad[4], tex[4];
  if (side == kLeft) {
    CPoint2D q[4] = {begin, finish, p1, p0}, t[4] = {{ua, 0}, {ub, 0}, {1, 0.5f}, {0, 0.5f}};
    std::copy(q, q + 4, quad), std::copy(t, t + 4, tex);
  } else {
    CPoint2D q[4] = {p0, p1, finish, begin}, t[4] = {{0, 0.5f}, {1, 0.5f}, {ub, 1}, {ua, 1}};
    std::copy(q, q + 4, quad), std::copy(t, t + 4, tex);
  }
  ComputeMipLevels(quad, tex);
  renderer->Render(quad, tex, piece, depth);
  changed.Add(piece);
  if (end_round) {
    RenderCircularSection(p1, {1, 0.5f}, end.radius, square, {ub, v_side}, end.bisector[side], {1, v_side},
                          end.angle / 2, clockwise, fan_bounds, piece, depth);
    changed.Add(piece);
  }
}

void CMappedStroke::RenderCircularSection(const CPoint2D& centre, const CPoint2D& centre_texture, float radius,
                                          const CPoint2D& start, const CPoint2D& start_texture, const CPoint2D& end,
                                          const CPoint2D& end_texture, float angle, bool clockwise,
                                          CBounds2D& bounds, CRect& changed, bool depth) {
  changed.Nullify();
  if (angle == 0) return;
  const float chord_step = 2 * std::acos(std::clamp(1 - tolerance / radius, -1.0f, 1.0f));
  const int n = chord_step > 0 ? std::clamp(trueround(angle / chord_step), 1, kMaxFanSteps) : kMaxFanSteps;
  const float phi0 = std::atan2(start.y - centre.y, start.x - centre.x);
  const float delta = (clockwise ? angle : -angle) / static_cast<float>(n);
  const CPoint2D tex_step = (1.0f / static_cast<float>(n)) * (end_texture - start_texture);
  // The first and last rim points are the given ones, which the neighbouring quadrilateral or
  // fan shares exactly: rotated copies differ in the last bits and leave a seam of pixels.
  auto rim = [&](int i) {
    if (i == 0) return start;
    if (i == n) return end;
    const float phi = phi0 + static_cast<float>(i) * delta;
    return CPoint2D{centre.x + radius * std::cos(phi), centre.y + radius * std::sin(phi)};
  };
  bounds.Add(CBounds2D{centre.x, centre.y, centre.x, centre.y});
  CPoint2D q = rim(0);
  CRect piece;
  for (int i = 0; i < n; ++i) {
    const CPoint2D next = rim(i + 1);
    bounds.Add(CBounds2D{q.x, q.y, q.x, q.y});
    bounds.Add(CBounds2D{next.x, next.y, next.x, next.y});
    renderer->RenderTriangle(q, next, centre, start_texture + static_cast<float>(i) * tex_step,
                             start_texture + static_cast<float>(i + 1) * tex_step, centre_texture, piece, depth);
    changed.Add(piece);
    q = next;
  }
}

void CMappedStroke::ComputeMipLevels(CPoint2D* quad, CPoint2D* texture_quad) {
  picture* texture = texture_picture();
  const float rows = texture ? static_cast<float>(texture->height) : 1.0f;
  auto level = [&](int i, int j) {
    const float D = norm(quad[i] - quad[j]), T = norm(texture_quad[i] - texture_quad[j]) * rows;
    return D < kMinEdge ? 0.0f : std::max(0.0f, std::log2(T / D));
  };
  mip_start = level(0, 3);
  mip_end = level(1, 2);
}

namespace {

// What a pixel of the pending segment gets: the colour, the 16.16 amount and, for
// "PatternOpacity", the texture sample.
struct RibbonPaint {
  CPixel colour = 0;
  int amount = 0;
  CPixel sample = 0;
  int source = kSourceColor;
};

RibbonPaint ribbon_paint(const CMappedStroke& s, float u, float v) {
  const float vc = std::clamp(v, 0.0f, 1.0f);
  const float w = s.radius0 + (s.radius1 - s.radius0) * u;
  const float p = shape_profile(1 - std::fabs(2 * (vc - 0.5f)), w);
  RibbonPaint paint;
  paint.amount = trueround(p * (s.opacity0 + (s.opacity1 - s.opacity0) * u) * kFullAmount);
  const float t = s.texture0 + (s.texture1 - s.texture0) * u;
  const float level = s.mip_start + (s.mip_end - s.mip_start) * u;
  paint.source = definition().brush_source;
  const int along = trueround(u * kFullAmount);
  switch (paint.source) {
    case kSourceGradient: paint.colour = GradientLookup(vc); break;
    case kSourceGradientRepeat: paint.colour = GradientLookup(t - std::floor(t)); break;
    case kSourcePattern: paint.colour = PatternLookup(vc, t, level); break;
    case kSourcePatternWithMask:
      paint.colour = PatternLookup(vc, t);
      paint.amount = (paint.amount * (255 - top_byte(paint.colour))) >> 8;
      break;
    case kSourcePatternOpacity:
      paint.colour = mix(s.color0, s.color1, along);
      paint.sample = PatternLookup(vc, t, level);
      break;
    default: paint.colour = mix(s.color0, s.color1, along); break;
  }
  return paint;
}

// The top byte of the document's pixel under (x, y), 0 without a document.
int selection_byte(picture* document, short x, short y, short ox, short oy) {
  if (!document || !glbFunc.load_pixel) return 0;
  return top_byte(glbFunc.load_pixel(document, static_cast<int16_t>(x + ox), static_cast<int16_t>(y + oy)));
}

// The amount limited by the selection when painting inside or outside it.
int selected_amount(int amount, picture* document, short x, short y, short ox, short oy) {
  const int mode = glbTessary.BSR->drawing_mode;
  if (!document || mode == MASK_NONE) return amount;
  int s = selection_byte(document, x, y, ox, oy);
  if (mode == MASK_INVERTED) s = 255 - s;
  const int64_t q = static_cast<int64_t>(amount) * s;
  return static_cast<int>((q + (q >> 8)) >> 8);
}

// "PatternOpacity": the texture's blue channel is the coverage of a one-pixel span through the
// method's vector procedure (colour), or raises or digs the depth word.
void pattern_opacity(const RibbonPaint& paint, void* dest, bool byte_dest, short x, short y, short ox, short oy,
                     picture* document, bool depth) {
  BrushStateRec& st = *glbTessary.BSR;
  uint8_t coverage = static_cast<uint8_t>(((255 - (paint.sample & 0xFF)) * static_cast<int64_t>(paint.amount)) >> 16);
  if (depth) {
    if (!cbrush_do_depth || coverage == 0 || byte_dest) return;
    const int s = selection_byte(document, x, y, ox, oy), c = coverage;
    int e = 0;
    if (st.drawing_mode == MASK_NORMAL) e = (st.depth_8_8 * ((s * 257 * c + 128) >> 8)) >> 15;
    else if (st.drawing_mode == MASK_INVERTED) e = (st.depth_8_8 * (((kMaxDepthWord - 257 * s) * c + 128) >> 8)) >> 15;
    else e = (st.depth_8_8 * 257 * c) >> 15;
    if (st.z_drawing_mask & kSubtractDepth) e = -e;
    auto* word = static_cast<uint32_t*>(dest);
    const int low = std::clamp(static_cast<int>(*word & 0xFFFF) + e, 0, kMaxDepthWord);
    *word = (*word & 0xFFFF0000u) | static_cast<uint32_t>(low);
    return;
  }
  if (!cbrush_do_color || !vectorproc) return;
  st.cur_color = paint.colour;
  uint8_t grain = grain_load_pixel(x, y);
  uint32_t sample = paint.sample;
  uint32_t selection = 0;
  VectorBrushMessage m;
  m.mode = st.drawing_mode & 0x0F;
  m.count = 1;
  m.dst = static_cast<uint32_t*>(dest);
  m.coverage = &coverage;
  m.grain = &grain;
  m.clone = &sample;
  m.mask = m.dst;
  if (document && st.use_mask && glbFunc.load_pixel) {
    selection = glbFunc.load_pixel(document, static_cast<int16_t>(x + ox), static_cast<int16_t>(y + oy));
    m.mask = &selection;
  }
  vectorproc(&m, &st);
}

}  // namespace

void CMappedStroke::WritePixel(void* stroke, unsigned* pixel, float u, float v, short x, short y, short ox, short oy,
                               picture* document, bool depth) {
  const RibbonPaint paint = ribbon_paint(*static_cast<CMappedStroke*>(stroke), u, v);
  if (paint.source == kSourcePatternOpacity) return pattern_opacity(paint, pixel, false, x, y, ox, oy, document, depth);
  const int amount = selected_amount(paint.amount, document, x, y, ox, oy);
  *pixel = NewBrushMix(paint.colour, *pixel, amount, depth, kBlendMix);
}

void CMappedStroke::WritePixel8(void* stroke, unsigned char* byte, float u, float v, short x, short y, short ox,
                                short oy, picture* document, bool depth) {
  const RibbonPaint paint = ribbon_paint(*static_cast<CMappedStroke*>(stroke), u, v);
  if (paint.source == kSourcePatternOpacity) return pattern_opacity(paint, byte, true, x, y, ox, oy, document, depth);
  const int amount = selected_amount(paint.amount, document, x, y, ox, oy);
  *byte = NewBrushMaskMix(static_cast<unsigned char>(paint.colour & 0xFF), *byte, amount);
}
