// Allocating, measuring and freeing pen sets, the step counts they share with the build, and
// the bristle point set.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/fixed_point.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "host/resource.h"
#include "platform/string_table.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

SpecklePoint* pointbuf = nullptr;
short npoints = 0;
double avgmindist = 0.0;
double s_scale = 0.0;

namespace {

constexpr int kUnit = 65536;
constexpr long kRetryExtraBytes = 128000;

const BrushDefinition& def() { return *glbTessary.bdef; }

// Asks the tile engine to make room; without a tile engine there is no budget to respect.
bool prep_memory(unsigned long long bytes) {
  if (!rip) return true;
  return rip->GetTileManager()->memory_prep(bytes);
}

// The engine's full allocation: make room, try, and once more with extra room.
Handle full_new_handle(long bytes) {
  prep_memory(static_cast<unsigned long long>(bytes));
  if (Handle h = NewHandle(bytes)) return h;
  prep_memory(static_cast<unsigned long long>(bytes + kRetryExtraBytes));
  return NewHandle(bytes);
}

struct DabGeometry {
  pen_header header;
  bool ok = false;
};

DabGeometry dab_geometry(int32_t dab_type, int r, int sx, int sy, short B, int fx, int fy) {
  DabGeometry g;
  switch (dab_type) {
    case kDabCircular:
    case kDabCaptured:
    case kDabEraser: {
      const int N = (sx < kUnit || sy < kUnit) ? trunc_to_int(r / 65536.0 * std::max(sx, sy)) : r;
      const int n = 2 * (N >> 16) + 4;
      g.header = pen_header{static_cast<int16_t>(n), static_cast<int16_t>(n), static_cast<int16_t>(n / 2),
                            static_cast<int16_t>(n / 2)};
      break;
    }
    case kDabSinglePixel: g.header = pen_header{1, 1, 0, 0}; break;
    case kDabStaticBristle: {
      const double R = r / 65536.0, ax = -static_cast<double>(fx) / B, ay = -static_cast<double>(fy) / B;
      const int left = truefloor(ax - R) - 1, right = trueceiling(ax + R) + 1;
      const int top = truefloor(ay - R) - 1, bottom = trueceiling(ay + R) + 1;
      g.header = pen_header{static_cast<int16_t>(bottom - top), static_cast<int16_t>(right - left),
                            static_cast<int16_t>(-top), static_cast<int16_t>(-left)};
      break;
    }
    case kDabComputedElliptic: {
      const double R = r / 65536.0, h = def().hardness;
      int s = static_cast<int>(std::ceil((R + (R - R * h) * 0.75) * 2 - 0.0001) + 0.0001);
      if ((s & 1) != (static_cast<int>(2 * R + 0.5) & 1)) ++s;
      g.header = pen_header{static_cast<int16_t>(s), static_cast<int16_t>(s), static_cast<int16_t>(s / 2),
                            static_cast<int16_t>(s / 2)};
      break;
    }
    default: return g;
  }
  g.ok = g.header.height > 0 && g.header.width > 0;
  return g;
}

bool pens_possible() { return def().thinness != 0.0f && def().radius != 0.0f && dab_type_has_pens(def().dab_type); }

long bitmap_bytes(const pen_header& h) { return static_cast<long>(h.height) * h.width + kPenHeaderBytes; }

void free_bitmaps(aa_pen* pen) {
  const int B = std::clamp<int>(pen->subsamples, 1, kMaxSubsamples);
  for (int i = 0; i < B * B; ++i) {
    DisposeHandle(pen->dabs[i]);
    pen->dabs[i] = nullptr;
  }
}

}  // namespace

bool dab_type_has_pens(int32_t dab_type) { return (dab_type >= 0 && dab_type <= 4) || dab_type == kDabComputedElliptic; }

aa_pen* allocate_aa_pen(int r, int sx, int sy, short B, int& size) {
  size = 0;
  if (B < 1 || B > kMaxSubsamples) return nullptr;
  aa_pen* pen = new (std::nothrow) aa_pen;
  if (!pen) return nullptr;
  pen->subsamples = B;
  size = sizeof(aa_pen);
  const int32_t type = def().dab_type;
  auto fail = [&]() -> aa_pen* {
    free_bitmaps(pen);
    delete pen;
    size = 0;
    return nullptr;
  };
  for (int fy = 0; fy < B; ++fy) {
    for (int fx = 0; fx < B; ++fx) {
      if (!pens_possible()) return fail();
      const DabGeometry g = dab_geometry(type, r, sx, sy, B, fx, fy);
      if (!g.ok) return fail();
      const long bytes = bitmap_bytes(g.header);
      Handle dab;
      if (type == kDabStaticBristle || type == kDabComputedElliptic) {
        if (!prep_memory(static_cast<unsigned long long>(bytes - kPenHeaderBytes))) return fail();
        dab = NewHandle(bytes);
      } else if (type == kDabSinglePixel) {
        prep_memory(static_cast<unsigned long long>(bytes));
        dab = NewHandle(bytes);
      } else {
        if (!make_standard_dab()) return fail();
        dab = full_new_handle(bytes);
      }
      if (!dab) return fail();
      *dab_header(dab) = g.header;
      if (type == kDabSinglePixel) dab_bytes(dab)[0] = 255;
      pen->dabs[fy * B + fx] = dab;
      size += static_cast<int>(bytes);
    }
  }
  return pen;
}

void dispose_aa_pen(aa_pen* pen) {
  if (!pen) return;
  free_bitmaps(pen);
  delete pen;
}

void dispose_brush() {
  aa_pen** vec = *glbTessary.pen_vector;
  if (!vec) return;
  for (int i = 0; i < *glbTessary.nvector; ++i) dispose_aa_pen(vec[i]);
  delete[] vec;
  *glbTessary.pen_vector = nullptr;
}

void get_brush_fpu_size(short& height, short& width, int scale) {
  height = width = static_cast<short>(std::min(saturating_round(def().radius * scale / 65536.0 + 1, Rounding::kTowardZero), INT16_MAX));
}

// ---- Step counts ----

namespace {

// The log of a brush dimension in 16.16. A dimension of 0 (or less) has no log: it gives the most
// negative value that can still be negated, which the step counts read as no steps at all, or as
// more steps than a pen set may hold.
int fixed_log_of(double v) { return std::max(round_fixed(std::log(v)), -INT32_MAX); }

// A rounded count of steps of size `step` (16.16) over `span` (16.16); 0 for a step of 0 or less.
int rounded_steps(int span, int step) {
  if (step <= 0) return 0;
  const double n = static_cast<double>(span) / step * 65536.0;
  if (!(n < 2147450880.0 && n > -2147483648.0)) return kMaxPens + 1;
  return (static_cast<int>(n) + 32768) >> 16;
}

void radius_steps(const BrushDefinition& d, PenSetSteps& st) {
  const float product = d.radius * d.min_radius_fraction;
  st.rmin = round_fixed(product);
  st.below_one = product < 1.0f;
  if (d.min_radius_fraction == 1.0f) return;
  const int L = st.below_one ? fixed_log_of(d.radius) : -fixed_log_of(d.min_radius_fraction);
  const int n = rounded_steps(L, fixed_log_of(d.radius_log));
  if (n <= 0) return;
  if (n > kMaxPens) {
    st.refused = true;
    return;
  }
  st.n_rad = static_cast<short>(n + 1);
  st.ratio_log = FixLog(FixExp(trunc_to_int(static_cast<double>(L) / (n * 65536.0) * 65536.0)));
}

void angle_steps(const BrushDefinition& d, PenSetSteps& st) {
  if (d.delta_angle == 0.0f) return;
  const int D = round_fixed(d.delta_angle), A = std::max(round_fixed(d.min_angle), 2288);
  const int n = rounded_steps(D, A);
  if (n <= 0) return;
  if (n > kMaxPens) {
    st.refused = true;
    return;
  }
  st.n_ang = static_cast<short>(n + 1);
  st.angle_step = trunc_to_int(static_cast<double>(D) / (n * 65536.0) * 65536.0);
}

void squeeze_steps(const BrushDefinition& d, PenSetSteps& st) {
  st.max_x = round_fixed(d.max_x_squeeze);
  st.max_y = round_fixed(d.max_y_squeeze);
  if (round_fixed(d.min_x_squeeze) == st.max_x && round_fixed(d.min_y_squeeze) == st.max_y) {
    st.squeezed = st.max_x < kUnit || st.max_y < kUnit;
    return;
  }
  st.squeezed = true;
  const double dx = static_cast<float>(d.min_x_squeeze - d.max_x_squeeze);
  const double dy = static_cast<float>(d.min_y_squeeze - d.max_y_squeeze);
  const bool x_axis = std::fabs(dx) >= std::fabs(dy);
  const double l1 = x_axis ? d.min_x_squeeze : d.min_y_squeeze, l2 = x_axis ? d.max_x_squeeze : d.max_y_squeeze;
  const double lo = std::min(l1, l2), hi = std::max(l1, l2);
  const int S = fixed_log_of(d.squeeze_log);
  int n = 1;
  if (S > 0 && lo > 0 && hi > 0) {
    const int a = rounded_steps(-fixed_log_of(lo), S), b = rounded_steps(-fixed_log_of(hi), S);
    if (a - b > 0) n = a - b;
  }
  if (n > kMaxPens) {
    st.refused = true;
    return;
  }
  st.n_sq = static_cast<short>(n + 1);
  st.step_x = saturating_fixed(dx / n, Rounding::kHalfUpTowardZero);
  st.step_y = saturating_fixed(dy / n, Rounding::kHalfUpTowardZero);
}

}  // namespace

PenSetSteps pen_set_steps(const BrushDefinition& d) {
  PenSetSteps st;
  radius_steps(d, st);
  angle_steps(d, st);
  squeeze_steps(d, st);
  if (static_cast<long>(st.n_rad) * st.n_ang * st.n_sq > kMaxPens) st.refused = true;
  return st;
}

int pen_step_radius(const PenSetSteps& st, int k) {
  if (def().min_radius_fraction == 1.0f) return st.rmin;
  const int grown = k == 0 ? kUnit : FixExp(k * st.ratio_log);
  return st.below_one ? grown : trunc_to_int(st.rmin / 65536.0 * grown);
}

short pen_subsamples(int32_t dab_type, const PenSetSteps& st, int r, int sx, int sy) {
  if (dab_type == kDabComputedElliptic) return 1;
  if (dab_type == kDabStaticBristle) return 4;
  if (st.squeezed) {
    const int m = trunc_to_int(static_cast<double>(std::max(sx, sy)) * r / 65536.0);
    return m < 2 * kUnit ? 4 : (m < 10 * kUnit ? 2 : 1);
  }
  return r < 2 * kUnit ? 8 : (r < 10 * kUnit ? 4 : (r < 30 * kUnit ? 2 : 1));
}

void do_squeeze_step(short s, int rmin, int max_x, int max_y, bool below_one, int step_x, int step_y,
                     bool squeezed, int& sx, int& sy) {
  sx = max_x + s * step_x;
  sy = max_y + s * step_y;
  if (!squeezed) return;
  const int R = below_one ? kUnit : rmin;
  if (R <= 0) return;
  const int floor_factor = trunc_to_int(65536.0 / R * 65536.0) + 1;
  for (int* f : {&sx, &sy})
    if (trunc_to_int(static_cast<double>(*f) * R / 65536.0) < kUnit) *f = floor_factor;
}

uint64_t compute_brush_size(short& n_rad, short& n_ang, short& n_sq, short& max_width, short& max_height,
                            Rect& bounds) {
  const PenSetSteps st = pen_set_steps(def());
  n_rad = st.n_rad;
  n_ang = st.n_ang;
  n_sq = st.n_sq;
  const long pens = static_cast<long>(st.n_rad) * st.n_ang * st.n_sq;
  uint64_t bytes = 8ull * static_cast<uint64_t>(pens);
  if (st.refused) return bytes;
  for (int s = 0; s < st.n_sq; ++s) {
    int sx = 0, sy = 0;
    do_squeeze_step(static_cast<short>(s), st.rmin, st.max_x, st.max_y, st.below_one, st.step_x, st.step_y,
                    st.squeezed, sx, sy);
    for (int k = 0; k < st.n_rad; ++k) {
      const int r = pen_step_radius(st, k);
      const short B = pen_subsamples(def().dab_type, st, r, sx, sy);
      // Every angle step of one radius and squeeze has the same bitmaps.
      uint64_t pen_bytes = sizeof(aa_pen);
      for (int fy = 0; fy < B; ++fy) {
        for (int fx = 0; fx < B; ++fx) {
          if (!pens_possible()) continue;
          const DabGeometry g = dab_geometry(def().dab_type, r, sx, sy, B, fx, fy);
          if (!g.ok) continue;
          const pen_header& h = g.header;
          max_width = std::max(max_width, h.width);
          max_height = std::max(max_height, h.height);
          bounds.top = std::min<int16_t>(bounds.top, static_cast<int16_t>(-h.org_v));
          bounds.left = std::min<int16_t>(bounds.left, static_cast<int16_t>(-h.org_h));
          bounds.bottom = std::max<int16_t>(bounds.bottom, static_cast<int16_t>(h.height - h.org_v));
          bounds.right = std::max<int16_t>(bounds.right, static_cast<int16_t>(h.width - h.org_h));
          pen_bytes += static_cast<uint64_t>(bitmap_bytes(h));
        }
      }
      bytes += pen_bytes * static_cast<uint64_t>(st.n_ang);
    }
  }
  return bytes;
}

// ---- The bristle point set ----

namespace {

uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void forget_points() {
  delete[] pointbuf;
  pointbuf = nullptr;
  npoints = 0;
  avgmindist = 0.0;
  s_scale = 0.0;
}

}  // namespace

std::vector<unsigned char> point_set_bytes() {
  const int16_t app = glbTessary.application_rsrcid ? *glbTessary.application_rsrcid : 0;
  if (app > 0) {
    const ResFileRef saved = CurResFile();
    UseResFile(app);
    std::vector<unsigned char> out;
    if (ResError() == 0) {
      if (Handle h = Get1Resource(kPointSetType, kPointSetId))
        out.assign(reinterpret_cast<unsigned char*>(*h), reinterpret_cast<unsigned char*>(*h) + GetHandleSize(h));
    }
    UseResFile(saved);
    if (!out.empty()) return out;
  }
  std::string folder = Vimbo::Tessary::Utility::String::GetResourceFolder().GetUTF8();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::vector<ResourceRecord> records;
  if (ReadResourceFile((folder + kBrushEngineResourceName).c_str(), records) != 0) return {};
  for (ResourceRecord& r : records)
    if (r.type == kPointSetType && r.id == kPointSetId) return std::move(r.data);
  return {};
}

bool load_speckle_points(const unsigned char* bytes, long size) {
  forget_points();
  if (!bytes || size < 2) return false;
  const int count = (bytes[0] << 8) | bytes[1];
  if (count > 0x7FFF || size < 2 + 12L * count) return false;
  if (count == 0) return true;
  pointbuf = new (std::nothrow) SpecklePoint[count];
  if (!pointbuf) return false;
  double mind_sum = 0.0;
  for (int i = 0; i < count; ++i) {
    const unsigned char* rec = bytes + 2 + 12 * i;
    pointbuf[i].x = be32(rec) / 4294967296.0;
    pointbuf[i].y = be32(rec + 4) / 4294967296.0;
    mind_sum += std::sqrt(be32(rec + 8) / 4294967296.0);
  }
  npoints = static_cast<short>(count);
  avgmindist = mind_sum / count;
  s_scale = std::sqrt(static_cast<double>(count));
  return true;
}

bool install_speckle_fpu() {
  const std::vector<unsigned char> bytes = point_set_bytes();
  if (bytes.empty()) {
    forget_points();
    return false;
  }
  return load_speckle_points(bytes.data(), static_cast<long>(bytes.size())) && npoints > 0;
}
