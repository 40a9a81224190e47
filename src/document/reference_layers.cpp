#include "document/reference_layers.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <new>
#include <vector>

#include "core/fixed_point.h"
#include "document/document_host.h"
#include "document/entry_frisket.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_transform.h"
#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "raster/tile.h"

namespace {

constexpr int32_t kOne = 65536, kHalf = 32768;
constexpr int32_t kQuarterTurn = 102944;  // pi / 2 in 16.16
constexpr double kFract = 1073741824.0;   // 2^30
constexpr uint32_t kClearFill = 0xFF000000u;
constexpr int kLayerMargin = 50;
constexpr uint16_t kClosedPolygonFlags = 0x2002;

// A 16.16 product truncated toward zero, formed in double precision.
int32_t mul(int32_t a, int32_t b) { return static_cast<int32_t>(std::trunc(static_cast<double>(a) * b / kOne)); }

int32_t floor_px(int32_t v) { return v >> 16; }
int32_t ceil_px(int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(v) + 65535) >> 16); }

// The layer and transform the path rebuild maps with (main thread only).
const ref_trans* global_rt = nullptr;
layer* global_p = nullptr;

void tr_point(int32_t* point) {
    reference_to_instance(global_rt, point);
    point[0] -= global_p->origin_h * kOne;
    point[1] -= global_p->origin_v * kOne;
}

picture* source_of(const layer* l) {
    return l->reference_kind == kReferenceLayer ? dynamic_cast<picture*>(l->reference_source) : nullptr;
}

// One reader per interpolation: a source pixel at a 16.16 position in its grid, inside it.
uint32_t nearest_at(IPictureDatabase* db, const picture* src, int32_t x, int32_t y) {
    int32_t c = (x + kHalf) >> 16, r = (y + kHalf) >> 16;
    c = c >= src->width ? src->width - 1 : c;
    r = r >= src->height ? src->height - 1 : r;
    unsigned v = 0;
    db->pb_get(static_cast<short>(r), static_cast<short>(c), 1, &v);
    return v;
}

// Bilinear with pixel centres at half pixels, edges clamped; each byte mixed on its own.
uint32_t bilinear_at(IPictureDatabase* db, const picture* src, int32_t x, int32_t y) {
    const int32_t fx = x - kHalf, fy = y - kHalf;
    const uint32_t wx = static_cast<uint32_t>(fx) & 0xFFFFu, wy = static_cast<uint32_t>(fy) & 0xFFFFu;
    auto clampc = [&](int32_t c) { return c < 0 ? 0 : c >= src->width ? src->width - 1 : c; };
    auto clampr = [&](int32_t r) { return r < 0 ? 0 : r >= src->height ? src->height - 1 : r; };
    const int32_t c0 = clampc(fx >> 16), c1 = clampc((fx >> 16) + 1), r0 = clampr(fy >> 16), r1 = clampr((fy >> 16) + 1);
    unsigned q[4];
    db->pb_get(static_cast<short>(r0), static_cast<short>(c0), 1, &q[0]);
    db->pb_get(static_cast<short>(r0), static_cast<short>(c1), 1, &q[1]);
    db->pb_get(static_cast<short>(r1), static_cast<short>(c0), 1, &q[2]);
    db->pb_get(static_cast<short>(r1), static_cast<short>(c1), 1, &q[3]);
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        auto mix = [](uint32_t a, uint32_t b, uint32_t w) { return a + ((static_cast<int32_t>(b - a) * static_cast<int32_t>(w)) >> 16); };
        const uint32_t top = mix((q[0] >> s) & 255, (q[1] >> s) & 255, wx);
        const uint32_t bottom = mix((q[2] >> s) & 255, (q[3] >> s) & 255, wx);
        out |= (mix(top, bottom, wy) & 255) << s;
    }
    return out;
}

// One row of the layer rendered from a source database by stepping the backward matrix.
void render_row(IPictureDatabase* from, const picture* src, const ref_trans& t, bool bilinear, int32_t x, int32_t y,
                int count, uint32_t* out) {
    const int64_t w = static_cast<int64_t>(src->width) * kOne, h = static_cast<int64_t>(src->height) * kOne;
    for (int i = 0; i < count; ++i) {
        const bool inside = x >= 0 && x < w && y >= 0 && y < h;
        out[i] = !inside ? from->background : bilinear ? bilinear_at(from, src, x, y) : nearest_at(from, src, x, y);
        x += t.backwards_xx;
        y += t.backwards_yx;
    }
}

// Two pictures exchange what two handles hold; each handle then belongs to its picture.
void exchange_databases(picture_database& a, picture* pa, picture_database& b, picture* pb) {
    std::swap(a.ref, b.ref);
    std::swap(a.flag, b.flag);
    a.owner = pa;
    b.owner = pb;
    database_new_picture(a, pa);
    database_new_picture(b, pb);
}

void rebuild_paths(layer* l, picture* src) {
    GetDocumentHost().free_frisket_queue(&l->friskets);
    initqueue(&l->friskets);
    const ref_trans t = get_ref_transform(l);
    if (ref_retain_mask(l)) {
        GetDocumentHost().copy_frisket_queue(&l->friskets, &src->friskets);
        // The source's paths are relative to its pixel origin: into reference space first.
        GetDocumentHost().translate_frisket_queue(&l->friskets, src->origin_h * kOne, src->origin_v * kOne);
        global_rt = &t;
        global_p = l;
        for (queue* q = l->friskets.next; q != &l->friskets; q = q->next) {
            process_frisket(frisket::FromQueue(q), tr_point);
            frisket_bounds(frisket::FromQueue(q));
        }
        global_rt = nullptr;
        global_p = nullptr;
        return;
    }
    auto* f = new (std::nothrow) frisket();
    if (!f) return;
    const int32_t w = src->width * kOne, h = src->height * kOne;
    const int32_t corners[5][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    for (const auto& c : corners) {
        // Source pixel corners into reference space, then onto the layer's pixel grid.
        int32_t p[2] = {c[0] + src->origin_h * kOne, c[1] + src->origin_v * kOne};
        reference_to_instance(&t, p);
        f->points.push_back({p[0] - l->origin_h * kOne, p[1] - l->origin_v * kOne});
    }
    f->flags = kClosedPolygonFlags;
    f->point_count = 4;
    f->name = next_frisket_name();
    frisket_bounds(f);
    insqueue(l->friskets.prev, f);
}

}  // namespace

ref_trans get_ref_transform(const layer* l) {
    ref_trans t;
    std::memcpy(&t, l->reference_transform, sizeof t);
    return t;
}

void set_ref_transform(layer* l, const ref_trans& t) { std::memcpy(l->reference_transform, &t, sizeof t); }

ref_trans identity_ref_trans(int32_t left, int32_t top) {
    return ref_trans{left * kOne, top * kOne, kOne, 0, 0, kOne, kOne, 0, 0, kOne, left * kOne, top * kOne};
}

bool ref_trans_inverse(ref_trans* t) {
    const double a = std::trunc(static_cast<double>(t->forwards_xy) * t->forwards_yx / kOne);
    const double d = std::trunc(static_cast<double>(t->forwards_xx) * t->forwards_yy / kOne);
    const double det = d - a;
    if (det == 0) return false;
    t->backwards_xx = static_cast<int32_t>(std::trunc(t->forwards_yy / det * kOne));
    t->backwards_xy = -static_cast<int32_t>(std::trunc(t->forwards_xy / det * kOne));
    t->backwards_yx = -static_cast<int32_t>(std::trunc(t->forwards_yx / det * kOne));
    t->backwards_yy = static_cast<int32_t>(std::trunc(t->forwards_xx / det * kOne));
    return true;
}

void reference_to_instance(const ref_trans* t, int32_t point[2]) {
    const int32_t dx = point[0] - t->source_x, dy = point[1] - t->source_y;
    point[0] = mul(t->forwards_xx, dx) + t->dest_x + mul(t->forwards_xy, dy);
    point[1] = mul(t->forwards_yx, dx) + t->dest_y + mul(t->forwards_yy, dy);
}

void instance_to_reference(const ref_trans* t, int32_t point[2]) {
    const int32_t dx = point[0] - t->dest_x, dy = point[1] - t->dest_y;
    point[0] = mul(t->backwards_xx, dx) + t->source_x + mul(t->backwards_xy, dy);
    point[1] = mul(t->backwards_yx, dx) + t->source_y + mul(t->backwards_yy, dy);
}

void ref_extents(const Rect* r, const ref_trans* t, int32_t out[4]) {
    const int32_t xs[2] = {r->left * kOne, r->right * kOne}, ys[2] = {r->top * kOne, r->bottom * kOne};
    for (int i = 0; i < 4; ++i) {
        int32_t p[2] = {xs[i & 1], ys[i >> 1]};
        reference_to_instance(t, p);
        if (i == 0 || p[0] < out[0]) out[0] = p[0];
        if (i == 0 || p[1] < out[1]) out[1] = p[1];
        if (i == 0 || p[0] > out[2]) out[2] = p[0];
        if (i == 0 || p[1] > out[3]) out[3] = p[1];
    }
}

bool ref_hull(const Rect* r, const ref_trans* t, Rect* out) {
    int32_t e[4];
    ref_extents(r, t, e);
    const int32_t top = floor_px(e[1]), left = floor_px(e[0]), bottom = ceil_px(e[3]), right = ceil_px(e[2]);
    auto fits = [](int32_t v) { return v >= -32768 && v <= 32767; };
    if (!fits(top) || !fits(left) || !fits(bottom) || !fits(right)) return false;
    *out = Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                static_cast<int16_t>(right)};
    return true;
}

void standard_xform_to_transform(const standard_xform* s, ref_trans* t) {
    const int32_t c = -s->angle;
    t->forwards_xx = static_cast<int32_t>(std::trunc(static_cast<double>(s->h_scale) * FracCos(c) / kFract));
    t->forwards_yx = static_cast<int32_t>(std::trunc(static_cast<double>(s->h_scale) * FracSin(c) / kFract));
    const int32_t turn = s->slant - s->angle + kQuarterTurn;
    const double cos_slant = FracCos(s->slant);
    const double vx = std::trunc(static_cast<double>(s->v_scale) * FracCos(turn) / kFract);
    const double vy = std::trunc(static_cast<double>(s->v_scale) * FracSin(turn) / kFract);
    t->forwards_xy = static_cast<int32_t>(std::trunc(vx / cos_slant * kFract));
    t->forwards_yy = static_cast<int32_t>(std::trunc(vy / cos_slant * kFract));
    ref_trans_inverse(t);
}

void transform_to_standard_xform(const ref_trans* t, standard_xform* s) {
    const int32_t c = FixATan2(t->forwards_xx, t->forwards_yx);
    s->angle = -c;
    s->h_scale = FixedVectorLength(t->forwards_xx, t->forwards_yx);
    const double scale = s->h_scale ? s->h_scale : 1;
    const int32_t ux = static_cast<int32_t>(std::trunc(t->forwards_xx / scale * kFract));
    const int32_t uy = -static_cast<int32_t>(std::trunc(t->forwards_yx / scale * kFract));
    s->v_scale = static_cast<int32_t>(std::trunc(static_cast<double>(t->forwards_yy) * ux / kFract) +
                                      std::trunc(static_cast<double>(t->forwards_xy) * uy / kFract));
    s->slant = FixATan2(t->forwards_xy, t->forwards_yy) - c - kQuarterTurn;
}

layer* create_reference(picture* source, const ref_trans* t, bool retain) {
    if (!source || !t) return nullptr;
    Rect hull;
    if (!ref_hull(&source->bounds, t, &hull)) return nullptr;
    layer* l = make_floating_picture(canvas::main_buffer, hull, kClearFill, false, kLayerMargin, kLayerMargin, true);
    if (!l) return nullptr;
    l->origin_h = static_cast<int16_t>(hull.left - l->content_h);
    l->origin_v = static_cast<int16_t>(hull.top - l->content_v);
    l->bounds = hull;
    set_ref_transform(l, *t);
    l->reference_kind = kReferenceLayer;
    l->reference_source = source;
    if (source->dd.valid()) GetLayerHost().create_impasto_db(l);
    // A picture starts with its count at 0, which Dispose treats like 1 (its own user): the
    // reference's use must bring it to 2, or releasing the reference would free a live picture.
    if (source->use_count < 1) source->use_count = 1;
    ++source->use_count;
    ref_retain_mask(l) = retain ? 1 : 0;
    ref_interpolation(l) = kReferenceNearest;
    l->item_protect = 1;
    render_reference(l);
    return l;
}

void render_reference(layer* l) {
    picture* src = l ? source_of(l) : nullptr;
    if (!src || !src->pd.valid() || !l->pd.valid()) return;
    GetDocumentHost().set_cursor(4);
    const Rect b = l->bounds;
    const int w = b.right - b.left;
    if (w <= 0) return;
    std::vector<uint32_t> row;
    try {
        row.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
        return;
    }
    const ref_trans t = get_ref_transform(l);
    const bool bilinear = ref_interpolation(l) == kReferenceBilinear;
    const bool depth = l->dd.valid() && src->dd.valid();
    int32_t start[2] = {b.left * kOne, b.top * kOne};
    instance_to_reference(&t, start);
    start[0] -= src->origin_h * kOne;
    start[1] -= src->origin_v * kOne;
    if (bilinear) {
        start[0] += kHalf;
        start[1] += kHalf;
    }
    for (int y = b.top; y < b.bottom; ++y) {
        const short r = static_cast<short>(y - l->origin_v), c = static_cast<short>(b.left - l->origin_h);
        render_row(src->pd.get(), src, t, bilinear, start[0], start[1], w, row.data());
        l->pd->pb_put(r, c, static_cast<short>(w), row.data());
        if (depth) {
            render_row(src->dd.get(), src, t, bilinear, start[0], start[1], w, row.data());
            l->dd->pb_put(r, c, static_cast<short>(w), row.data());
        }
        start[0] += t.backwards_xy;
        start[1] += t.backwards_yy;
    }
}

void redo_reference(layer* l) {
    picture* src = l ? source_of(l) : nullptr;
    if (!src) return;
    const ref_trans t = get_ref_transform(l);
    Rect hull;
    if (!ref_hull(&src->bounds, &t, &hull)) return;
    layer* fresh = make_floating_picture(canvas::main_buffer, hull, kClearFill, false, kLayerMargin, kLayerMargin, true);
    if (!fresh) return;
    l->height = fresh->height;
    l->width = fresh->width;
    if (l->dd.valid()) GetLayerHost().create_impasto_db(fresh);
    exchange_databases(l->pd, l, fresh->pd, fresh);
    if (fresh->dd.valid()) exchange_databases(l->dd, l, fresh->dd, fresh);
    l->content_h = fresh->content_h;
    l->content_v = fresh->content_v;
    dispose_picture(fresh);
    l->origin_h = static_cast<int16_t>(hull.left - l->content_h);
    l->origin_v = static_cast<int16_t>(hull.top - l->content_v);
    l->bounds = hull;
    render_reference(l);
    rebuild_paths(l, src);
}
