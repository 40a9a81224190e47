// The merged 2 x 2 neighbourhood of everything below an item at a 16.16 point: the plug-in
// interface's interpolated pixel read.
#include "document/combine_setup.h"
#include "document/composite_host.h"
#include "flatten_internal.h"
#include "raster/rip.h"

using namespace flatten;

namespace {

// The 2 x 2 pixels at (row, col) of a database, positions outside it reading its fill value.
void read_pairs(IPictureDatabase* db, int row, int col, uint32_t upper[2], uint32_t lower[2]) {
    db->pb_get_extended(static_cast<short>(row), static_cast<short>(col), 2, upper);
    db->pb_get_extended(static_cast<short>(row + 1), static_cast<short>(col), 2, lower);
}

// Wet paint over both pairs (two pixels per row).
void apply_wet_pairs(picture* p, WetApply how, int row, int col, uint32_t upper[2], uint32_t lower[2]) {
    const CompositeHost& host = GetCompositeHost();
    if (!host.has_wet(p, WetKind::Wet, WetTest::ContentOnly)) return;
    uint32_t wet[2];
    const int fringe = host.wet_fringe();
    host.read_wet_row(p, WetKind::Wet, row, col, 2, wet);
    host.apply_wet(p, how, upper, wet, 2, fringe);
    host.read_wet_row(p, WetKind::Wet, row + 1, col, 2, wet);
    host.apply_wet(p, how, lower, wet, 2, fringe);
}

// Combines a picture's neighbourhood at document pixel (row, col) into both pairs; `near_row`
// and `near_col` are the point rounded to whole pixels.
void combine_pairs(picture* p, int row, int col, int near_row, int near_col, uint32_t upper[2], uint32_t lower[2]) {
    if (!p->pd.valid()) return;
    uint32_t up[2], down[2];
    const int r = row - p->origin_v, c = col - p->origin_h;
    read_pairs(p->pd, r, c, up, down);
    apply_wet_pairs(p, p->is_document ? WetApply::Document : WetApply::Layer, r, c, up, down);
    float_combine_setup(p, false, false);
    IRIP* rip = RIP_instance();
    rip->SetCombineCoordinates(near_col - p->origin_h, near_row - p->origin_v);
    if (CombineProc proc = rip->GetFloatCombineProc()) {
        proc(upper, up, 2);
        proc(lower, down, 2);
    }
}

// A shape's rasters, made when a painted part lacks one; false when they cannot be made.
bool shape_rasters(shape* s) {
    const bool fill = s->flags & CRUISER_SHAPE_FILL;
    const bool stroke = (s->flags & CRUISER_SHAPE_STROKE) && s->values[0] > 0;
    if (!(fill || stroke) || s->point_count == 1) return false;
    if ((!fill || s->fill_raster) && (!stroke || s->stroke_raster)) return true;
    layer *f = nullptr, *k = nullptr;
    if (!GetCompositeHost().rasterize_shape(s, &f, &k)) return false;
    for (layer** old : {&s->fill_raster, &s->stroke_raster})
        if (*old) dispose_cruiser(*old);
    s->fill_raster = f;
    s->stroke_raster = k;
    return true;
}

}  // namespace

bool pb_get_tmap_comp_neighborhood_below_floater(canvas* doc, cruiser* item, int32_t x, int32_t y, uint32_t upper[2],
                                                 uint32_t lower[2], uint16_t* fx, uint16_t* fy) {
    if (!doc || !upper || !lower || !fx || !fy || !doc->pd.valid() || !ready()) return false;
    const int col = x >> 16, row = y >> 16;
    *fx = static_cast<uint16_t>(x & 0xFFFF);
    *fy = static_cast<uint16_t>(y & 0xFFFF);
    const int near_col = (x + 0x8000) >> 16, near_row = (y + 0x8000) >> 16;
    read_pairs(doc->pd, row, col, upper, lower);
    if (doc->mask_display) {
        for (uint32_t* p : {&upper[0], &upper[1], &lower[0], &lower[1]}) *p = (*p >> 24) * 0x010101u;
    } else {
        apply_wet_pairs(doc, WetApply::Document, row, col, upper, lower);
    }
    walk_items(doc, item, [&](cruiser* it) {
        if (it->hidden() || it->kind == kItemText) return true;
        if (it->kind == kItemShape) {
            auto* s = static_cast<shape*>(it);
            if (!shape_rasters(s)) return true;
            for (layer* raster : {s->fill_raster, s->stroke_raster})
                if (raster) combine_pairs(raster, row, col, near_row, near_col, upper, lower);
            return true;
        }
        if (auto* p = dynamic_cast<picture*>(it)) combine_pairs(p, row, col, near_row, near_col, upper, lower);
        return true;
    });
    return true;
}
