// Runs of clone source pixels for runs of destination pixels: the source's own pixels (fills,
// effects, plug-ins), the same with black past the source's edges (luminance effects), and the
// composited document (the clone stores and the pixel wells, which have offset the run already).
#include <algorithm>

#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/host_tables.h"

namespace {

constexpr uint32_t kAllBits = 0xFFFFFFFFu;  // white and fully transparent
constexpr int kPerspectiveCloneType = 8;
constexpr short kAffineMaxFirst = 2, kAffineMaxLast = 3, kQuadMax = 4;

enum class Fetch { Source, Luminance, Composited };

// Where the run's pixels come from and what goes where the source has none.
struct FetchPlan {
  picture* source = nullptr;
  bool composited = false;  // the whole document, through the host's compositor
  bool fill = true;         // false: positions off the source are left as they are
  uint32_t fill_value = kAllBits;
};

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int wrap(int a, int n) { return a - floor_div(a, n) * n; }

uint32_t paper_of(const picture* p) {
  return p && p->is_document ? static_cast<uint32_t>(static_cast<const canvas*>(p)->paper_colour) : kAllBits;
}

canvas* current_document() { return glbTessary.main_buffer ? *glbTessary.main_buffer : nullptr; }

FetchPlan plan_for(Fetch kind, picture* source) {
  FetchPlan plan;
  plan.source = source;
  plan.composited = kind == Fetch::Composited && source->is_document;
  plan.fill = kind != Fetch::Composited;
  plan.fill_value = kind == Fetch::Luminance ? 0u : paper_of(source);
  return plan;
}

void read_run(const FetchPlan& plan, int row, int column, int count, unsigned* out) {
  if (count <= 0) return;
  const auto r = static_cast<int16_t>(row), c = static_cast<int16_t>(column), n = static_cast<int16_t>(count);
  if (plan.composited) {
    if (glbFunc.pb_get_composited) glbFunc.pb_get_composited(static_cast<canvas*>(plan.source), r, c, n, out);
    return;
  }
  if (IPictureDatabase* db = plan.source->pd.get()) db->pb_get(r, c, n, out);
}

// A repeating source: the start reduced into the pattern by its kind, then the run read along
// the pattern row, wrapping at its right edge (kind 3 steps up by the shift at every wrap).
void read_pattern(const FetchPlan& plan, int row, int column, int count, unsigned* out) {
  const picture& p = *plan.source;
  const int R = p.height, C = p.width, s = p.pattern_offset, kind = p.pattern_type;
  if (R <= 0 || C <= 0 || kind < 1 || kind > 3) return;
  if (kind == 1) {
    row = wrap(row, R), column = wrap(column, C);
  } else if (kind == 2) {
    const int q = floor_div(row, R);
    row -= q * R, column = wrap(column - q * s, C);
  } else {
    const int q = floor_div(column, C);
    row = wrap(row - q * s, R), column -= q * C;
  }
  const int first = std::min(count, C - column);
  read_run(plan, row, column, first, out);
  const unsigned* piece = nullptr;  // the first piece from column 0 (kinds 1 and 2 copy it)
  for (int done = first; done < count;) {
    const int n = std::min(C, count - done);
    if (kind == 3) {
      row = wrap(row - s, R);
      read_run(plan, row, 0, n, out + done);
    } else if (piece) {
      std::copy(piece, piece + n, out + done);
    } else {
      read_run(plan, row, 0, n, out + done);
      piece = out + done;
    }
    done += n;
  }
}

// A source that ends: off its rows or columns the run takes the fill, or is left alone.
void read_bounded(const FetchPlan& plan, int row, int column, int count, unsigned* out) {
  const picture& p = *plan.source;
  const int R = p.height, C = p.width, end = column + count;
  if (row < 0 || row >= R || end <= 0 || column >= C) {
    if (plan.fill) std::fill(out, out + count, plan.fill_value);
    return;
  }
  const int left = std::max(0, column), right = std::min(C, end);
  if (plan.fill) {
    std::fill(out, out + (left - column), plan.fill_value);
    std::fill(out + (right - column), out + count, plan.fill_value);
  }
  read_run(plan, row, left, right - left, out + (left - column));
}

// The transformed clone types: the document's paper everywhere, then the span operation
// resamples the source over the pixels that map onto it.
void fetch_transformed(short max, short row, short column, short count, unsigned* out) {
  const canvas* doc = current_document();
  std::fill(out, out + count, doc ? static_cast<uint32_t>(doc->paper_colour) : kAllBits);
  if (max >= kAffineMaxFirst && max <= kAffineMaxLast) {
    get_affine_clone_span(column, row, count, out);
  } else if (max == kQuadMax) {
    if (glbTessary.bdef->clone_type == kPerspectiveCloneType)
      get_perspective_clone_span(column, row, count, out);
    else
      get_bilinear_clone_span(column, row, count, out);
  }
}

void fetch(Fetch kind, short row, short column, short count, unsigned* out) {
  picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  if (!source || !out || count <= 0) return;
  const short max = *glbTessary.clone_max;
  if (max > 1) return fetch_transformed(max, row, column, count, out);
  short h = column, v = row;
  if (kind != Fetch::Composited) map_clone_short_short(column, row, &h, &v);
  const FetchPlan plan = plan_for(kind, source);
  if (source->is_pattern)
    read_pattern(plan, v, h, count, out);
  else
    read_bounded(plan, v, h, count, out);
}

}  // namespace

void clone_get(short row, short column, short count, unsigned* pixels) {
  fetch(Fetch::Source, row, column, count, pixels);
}

void clone_get_lum(short row, short column, short count, unsigned* pixels) {
  fetch(Fetch::Luminance, row, column, count, pixels);
}

void clone_get_composited(short row, short column, short count, unsigned* pixels) {
  fetch(Fetch::Composited, row, column, count, pixels);
}
