#include "engine/clone_mapping.h"

#include <cmath>
#include <cstring>

#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"
#include "engine/warp_lib.h"

double clone_lxf[6] = {1, 0, 0, 1, 0, 0};
double coef1[9];
double coef2[9];
int bilinear_ccw = 0;
VectorProc warpproc = nullptr;

namespace {

constexpr int kBilinearClone = 7;
constexpr int kPerspectiveClone = 8;

short clone_max() { return *glbTessary.clone_max; }
int clone_type() {
  int t = glbTessary.bdef->clone_type;
  return t > 8 ? 0 : t;
}
bool tiling() { return (glbTessary.bdef->clone_flags & kClone4PtTiling) != 0; }

void clear_offsets() {
  *glbTessary.clone_delta_h = *glbTessary.clone_delta_v = 0;
  *glbTessary.master_clone_delta_h = *glbTessary.master_clone_delta_v = 0;
}

void identity_lxf() {
  static const double I[6] = {1, 0, 0, 1, 0, 0};
  std::memcpy(clone_lxf, I, sizeof(I));
}

// The affine map of the two- and three-point types from the destination points onto the
// source points; the two-point types make their third point by a quarter turn.
void solve_affine(int type, double* M) {
  const int16_t* dh = glbTessary.clone_dest_h;
  const int16_t* dv = glbTessary.clone_dest_v;
  const int16_t* sh = glbTessary.clone_org_h;
  const int16_t* sv = glbTessary.clone_org_v;
  double px0 = dh[0], py0 = dv[0], px1 = dh[1], py1 = dv[1];
  double sx0 = sh[0], sy0 = sv[0], sx1 = sh[1], sy1 = sv[1];
  double dx = px1 - px0, dy = py1 - py0, ex = sx1 - sx0, ey = sy1 - sy0;
  auto length = [](double x, double y) {
    double l = std::sqrt(x * x + y * y);
    return std::fabs(l) < 0.01 ? 1.0 : l;
  };
  switch (type) {
    case 2:
      find_affine_map(px0, py0, px1, py1, px0 + dy, py0 - dx, sx0, sy0, sx1, sy1, sx0 + ey, sy0 - ex, M);
      break;
    case 3: {
      double k = length(ex, ey) / length(dx, dy);
      find_affine_map(px0, py0, px1, py1, px0 + dy, py0 - dx, sx0, sy0, sx0 + k * dx, sy0 + k * dy, sx0 + k * dy,
                      sy0 - k * dx, M);
      break;
    }
    case 4: {
      double k = length(dx, dy) / length(ex, ey);
      find_affine_map(px0, py0, px1, py1, px0 + dy, py0 - dx, sx0, sy0, sx0 + k * ex, sy0 + k * ey, sx0 + k * ey,
                      sy0 - k * ex, M);
      break;
    }
    case 5: {
      double ld = length(dx, dy), ls = length(ex, ey);
      find_affine_map(px0, py0, px0 + dx / ld, py0 + dy / ld, px0 - dy / ld, py0 + dx / ld, sx0, sy0, sx0 + ex / ls,
                      sy0 + ey / ls, sx0 + ey / ls, sy0 - ex / ls, M);
      break;
    }
    default:
      find_affine_map(px0, py0, px1, py1, dh[2], dv[2], sx0, sy0, sx1, sy1, sh[2], sv[2], M);
      break;
  }
}

// The quadrilateral map of the clone type, plain or periodic.
void quad_map(const double* in, double* out) {
  bool wrap = tiling();
  if (clone_type() == kBilinearClone) {
    (wrap ? bilinear_quad_wrap_map : bilinear_quad_map)(coef1, coef2, in, out, bilinear_ccw);
  } else {
    (wrap ? perspective_quad_wrap_map : perspective_quad_map)(coef1, coef2, in, out);
  }
}

int truncate_fixed(double v) {
  double f = v * 65536.0 + 0.5;
  if (!(f > -2147483648.0)) return f != f ? 0 : INT32_MIN;
  if (f >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(f);
}

short truncate_short(double v) {
  if (!(v > -2147483648.0) || !(v < 2147483647.0)) return v > 0 ? -1 : 0;
  return static_cast<short>(static_cast<int32_t>(v));  // the low 16 bits
}

// One clone pixel at the 16.16 source position (U, V); outside a non-pattern source the pixel
// keeps its colour and becomes fully transparent.
void sample(picture* source, int U, int V, unsigned& pixel) {
  if (!source->is_pattern) {
    int col = U >> 16, row = V >> 16;
    if (col < 0 || row < 0 || col >= source->width || row >= source->height) {
      pixel |= 0xFF000000u;
      return;
    }
  }
  uint32_t top[2], bottom[2];
  uint16_t wx = 0, wy = 0;
  glbFunc.pb_get_tmap_neighborhood(source, 0, U, V, top, bottom, &wx, &wy, nullptr, 0);
  pixel = glbFunc.interpolate_neighborhood(top, bottom, wx, wy);
}

picture* source_picture() { return glbTessary.clone_source ? *glbTessary.clone_source : nullptr; }

template <typename Map>
void quad_span(short x, short y, short count, unsigned* out, Map) {
  picture* source = source_picture();
  if (count <= 0 || !source) return;
  for (int i = 0; i < count; ++i) {
    double p[2] = {x + 0.5 + i, y + 0.5}, q[2];
    quad_map(p, q);
    sample(source, truncate_fixed(q[0]), truncate_fixed(q[1]), out[i]);
  }
}

void warp(VectorBrushMessage* m, void (*span)(short, short, short, unsigned*)) {
  if (m->count <= 0) return;
  std::memcpy(m->clone, m->dst, sizeof(uint32_t) * m->count);
  if (!source_picture()) return;
  span(m->x, m->y, m->count, reinterpret_cast<unsigned*>(m->clone));
}

}  // namespace

void set_identity_mapping() {
  short max = clone_max();
  if (max <= 1) clear_offsets();
  else if (max <= 3) identity_lxf();
}

void refigure_clone_mapping() {
  short max = clone_max();
  if (*glbTessary.clone_awaiting != 0 || *glbTessary.clone_cnt < max) {
    set_identity_mapping();
    return;
  }
  if (*glbTessary.clone_cnt == 0 && max == 0) {
    clear_offsets();
    return;
  }
  int type = clone_type();
  double M[9];
  switch (type) {
    case 0:
      clear_offsets();
      break;
    case 1: {
      int16_t dh = static_cast<int16_t>(glbTessary.clone_org_h[0] - glbTessary.clone_dest_h[0]);
      int16_t dv = static_cast<int16_t>(glbTessary.clone_org_v[0] - glbTessary.clone_dest_v[0]);
      *glbTessary.clone_delta_h = *glbTessary.master_clone_delta_h = dh;
      *glbTessary.clone_delta_v = *glbTessary.master_clone_delta_v = dv;
      break;
    }
    case kBilinearClone:
      setup_bilinear_quad_mapping(glbTessary.clone_dest, coef1);
      setup_bilinear_quad_mapping(glbTessary.clone_src, coef2);
      bilinear_ccw = is_bilinear_ccw(glbTessary.clone_dest);
      break;
    case kPerspectiveClone:
      setup_perspective_quad_to_square_mapping(glbTessary.clone_dest, coef1);
      setup_perspective_square_to_quad_mapping(glbTessary.clone_src, coef2);
      break;
    default:
      solve_affine(type, M);
      if (max == 2 || max == 3) {
        const double form[6] = {M[0], M[1], M[3], M[4], M[6], M[7]};
        std::memcpy(clone_lxf, form, sizeof(form));
      }
      break;
  }
}

void map_clone_fixed(const int* in, int* out) {
  short max = clone_max();
  int x = in[0], y = in[1];
  if (max == 0) {
    out[0] = x, out[1] = y;
  } else if (max == 1) {
    out[0] = static_cast<int>(static_cast<uint32_t>(x) + static_cast<uint32_t>(*glbTessary.clone_delta_h) * 65536u);
    out[1] = static_cast<int>(static_cast<uint32_t>(y) + static_cast<uint32_t>(*glbTessary.clone_delta_v) * 65536u);
  } else if (max <= 3) {
    out[0] = lxf_x(x, y, clone_lxf);
    out[1] = lxf_y(x, y, clone_lxf);
  } else {
    double p[2] = {x / 65536.0, y / 65536.0}, q[2];
    quad_map(p, q);
    out[0] = truncate_fixed(q[0]);
    out[1] = truncate_fixed(q[1]);
  }
}

void map_clone_short_short(short h, short v, short* out_h, short* out_v) {
  short max = clone_max();
  if (max == 0) {
    *out_h = h, *out_v = v;
  } else if (max == 1) {
    *out_h = static_cast<short>(h + *glbTessary.clone_delta_h);
    *out_v = static_cast<short>(v + *glbTessary.clone_delta_v);
  } else if (max <= 3) {
    short x = lxf_x_short(h, v, clone_lxf), y = lxf_y_short(h, v, clone_lxf);
    *out_h = x, *out_v = y;
  } else {
    double p[2] = {static_cast<double>(h), static_cast<double>(v)}, q[2];
    quad_map(p, q);
    *out_h = truncate_short(q[0]);
    *out_v = truncate_short(q[1]);
  }
}

void map_clone_point(const Point* in, Point* out) {
  short h, v;
  map_clone_short_short(in->h, in->v, &h, &v);
  out->h = h, out->v = v;
}

void map_clone_short(short h, short v, Point* out) { map_clone_short_short(h, v, &out->h, &out->v); }

void get_affine_clone_span(short x, short y, short count, unsigned* out) {
  picture* source = source_picture();
  if (count <= 0 || !source) return;
  const double* f = clone_lxf;
  int U = truncate_fixed(f[0] * (x + 0.5) + f[2] * (y + 0.5) + f[4]);
  int V = truncate_fixed(f[1] * (x + 0.5) + f[3] * (y + 0.5) + f[5]);
  int dU = truncate_fixed(f[0]), dV = truncate_fixed(f[1]);
  for (int i = 0; i < count; ++i) {
    sample(source, U, V, out[i]);
    U = static_cast<int>(static_cast<uint32_t>(U) + static_cast<uint32_t>(dU));
    V = static_cast<int>(static_cast<uint32_t>(V) + static_cast<uint32_t>(dV));
  }
}

void get_bilinear_clone_span(short x, short y, short count, unsigned* out) { quad_span(x, y, count, out, 0); }
void get_perspective_clone_span(short x, short y, short count, unsigned* out) { quad_span(x, y, count, out, 0); }

void affine_warpproc(VectorBrushMessage* m, BrushStateRec*) { warp(m, get_affine_clone_span); }
void bilinear_warpproc(VectorBrushMessage* m, BrushStateRec*) { warp(m, get_bilinear_clone_span); }
void perspective_warpproc(VectorBrushMessage* m, BrushStateRec*) { warp(m, get_perspective_clone_span); }

namespace {
bool inside_owner(picture_database& db, const Rect* r) {
  picture* p = db.owner;
  return p && db.valid() && r->top >= 0 && r->left >= 0 && r->bottom <= p->height && r->right <= p->width;
}
}  // namespace

void pb_get_rect(picture_database& db, Rect* r, unsigned* pixels) {
  if (inside_owner(db, r)) db->pb_get_rect(r, pixels);
}
void pb_put_rect(picture_database& db, Rect* r, unsigned* pixels) {
  if (inside_owner(db, r)) db->pb_put_rect(r, pixels);
}
