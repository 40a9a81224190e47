// Edit > Fill: the effect entries, the effect run of a played step, the classic worker and the
// checkerboard of the stroke previews. The pixel work is the rectangle routines' (fill_region).
#include "edit/fill_operation.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/brush_state.h"
#include "core/color_math.h"
#include "core/fixed_point.h"
#include "document/channels.h"
#include "document/document_host.h"
#include "document/floating_items.h"
#include "document/items.h"
#include "document/layer_masks.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/seed_fill.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/fill_region.h"
#include "edit/paint_bucket.h"
#include "edit/paint_bucket_options.h"
#include "host/door_ledger.h"
#include "platform/file_types.h"
#include "raster/picture_database.h"

double fill_opacity = 1.0;

namespace {

constexpr uint32_t kLow24 = 0x00FFFFFFu;
constexpr int kFullOpacity = 65535;
constexpr int16_t kGradientSource = 2;

FillOperationHost gHost;

int16_t to_short(int v) { return static_cast<int16_t>(v); }
bool is_mask_entry(const mask_entry* e) {
    return e && (e->type == kMaskEntryChannel || e->type == kMaskEntryLayerChannel || e->type == kMaskEntryLayerMask);
}

// The brush state's colour.
uint32_t current_colour() {
    if (gHost.current_colour) return gHost.current_colour();
    return pBSR ? pBSR->cur_color : 0u;
}

void menu_update() {
    if (gHost.menu_update) gHost.menu_update();
    else if (GetPaintBucketHost().menu_update) GetPaintBucketHost().menu_update();
}

bool preserve_transparency() {
    const FillHost& h = GetFillHost();
    return h.preserve_transparency && h.preserve_transparency();
}

// Keeps the fill's preserve-transparency answer forced on until the fill ends.
class PreserveOverride {
public:
    PreserveOverride() : saved_(GetFillHost()) {}
    ~PreserveOverride() { SetFillHost(saved_); }
    void force_on() {
        FillHost h = saved_;
        h.preserve_transparency = [] { return true; };
        SetFillHost(h);
    }

private:
    FillHost saved_;
};

void set_seed_centre(const Rect& r) {
    totrect = r;
    gseedx = to_short((r.left + r.right) / 2);
    gseedy = to_short((r.top + r.bottom) / 2);
}

// The document's bounds in a layer's coordinates, clipped to the layer.
Rect whole_layer_rect(const canvas* doc, const picture* l) {
    Rect r{to_short(-l->origin_v), to_short(-l->origin_h), to_short(doc->height - l->origin_v), to_short(doc->width - l->origin_h)};
    r.top = std::max<int16_t>(r.top, 0);
    r.left = std::max<int16_t>(r.left, 0);
    r.bottom = std::min(r.bottom, l->height);
    r.right = std::min(r.right, l->width);
    return r;
}

// Steps shared by do_fill and fill_rect: the routine chosen by the selection state runs on
// `pb_picture` and `totrect`.
bool run_classic_fill(canvas* doc, bool preview, bool with_undo) {
    fill_pix = current_colour();
    set_seed_centre(totrect);
    bool plain = false, has_layer = false, channel = false, whole = false;
    is_selection_effect(doc, &plain, &has_layer, &channel, &whole, true);
    const short code = with_undo ? kUndoFill : 0;
    bool ok;
    if (plain || channel) {
        if (FillWith::gValue == kGradientSource && gHost.rectextents) gHost.rectextents(totrect);
        ok = channel ? fillmask(pb_picture, totrect, fill_opacity, preview, code, !plain)
                     : fillselection(pb_picture, totrect, fill_opacity, preview, code);
    } else {
        if (FillWith::gValue == kGradientSource && gHost.frisketextents) gHost.frisketextents();
        ok = fillfrisket(pb_picture, totrect, false, fill_opacity, preview, code);
    }
    if (!preview) {
        if (with_undo) done_with_undo();
        if (has_layer) inval_floating_selection(doc, doc->selected_cruiser, nullptr);
    }
    return ok;
}

// The current layer made ready for a classic fill; null to stop (a group, a declined commit).
picture* classic_fill_layer(canvas* doc, PreserveOverride& preserve) {
    cruiser* item = doc->selected_cruiser;
    if (!item || item->kind == kItemGroup) return nullptr;
    const auto* l = dynamic_cast<layer*>(item);
    const bool reference = item->kind == kItemRaster && l && l->reference_kind != 0;
    if (item->kind != kItemRaster || reference) {
        if (!GetLayerMaskHost().commit_to_floater_dialog(item)) return nullptr;
        item = doc->selected_cruiser;
        if (!item) return nullptr;
        preserve.force_on();
        if (item->kind != kItemRaster) return nullptr;
    }
    return dynamic_cast<picture*>(item);
}

void push_fill_with_change() {
    const BucketHost& h = GetBucketHost();
    if (h.update_long) h.update_long(kCategoryFillWith, FillWith::gValue, true);
    if (h.update_void) h.update_void(kCategoryFillPreview, true);
}

}  // namespace

void SetFillOperationHost(const FillOperationHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetFillOperationHost");
    gHost = host;
}
const FillOperationHost& GetFillOperationHost() { return gHost; }

int fill_opacity_word(double amount) { return std::min(saturating_fixed(amount, Rounding::kHalfUpTowardZero), kFullOpacity); }

void FillEffectArguments::init(picture* p) {
    IEffectArguments::init(p);
    target = p;
    document = canvas::main_buffer;
}

void FillEffectArguments::init(canvas* doc, bool mask) {
    IEffectArguments::init(doc);
    target = doc;
    document = doc;
    target_is_mask = mask ? 1 : 0;
    offset_h = offset_v = 0;
}

// ---- The effect entries ----

int fillFrisket(FillEffectArguments& args, Rect r) {
    if (!args.target) return 0;
    fillfrisket(args.target, r, false, args.amount, false, kUndoFillEffect);
    return 0;
}

int fillSelection(FillEffectArguments& args, Rect r) {
    if (!args.target) return 0;
    fillselection(args.target, r, args.amount, false, kUndoFillEffect);
    return 0;
}

int fillMask(FillEffectArguments& args, Rect r, bool keep_inside_selection) {
    if (!args.target) return 0;
    fillmask(args.target, r, args.amount, false, kUndoFillEffect, keep_inside_selection);
    return 0;
}

void fillStandartActions(uint32_t* d, const uint32_t* sel, int16_t count, uint16_t o, const FillEffectArguments& args,
                         const uint32_t* s) {
    const bool layer_rule = !args.target_is_document && !preserve_transparency();
    for (int i = 0; i < count; ++i) {
        const uint32_t m = sel[i] >> 24;
        if (m == 255 || o == 0) continue;
        if (!layer_rule) {
            const uint32_t x = o == kFullOpacity ? s[i] : mix_colors(s[i], d[i], static_cast<unsigned short>(65536 - o));
            d[i] = m == 0 ? x : mix_colors(d[i], x, static_cast<unsigned short>(65535 - 257 * m));
            continue;
        }
        const uint32_t n = o == kFullOpacity ? 255 - m : (static_cast<uint32_t>(o) * (255 - m) + 32768) >> 16;
        if (n == 255) d[i] = s[i] & kLow24;
        else if (n != 0) d[i] = composite_layer_pixel(d[i], s[i], n);
    }
}

bool FillEffect::execute(FillEffectArguments& args, Rect r, bool plain_area, bool keep_inside_selection) {
    // The setter keeps the paint bucket's choice (colour or clone source); the fill itself
    // paints the source asked for, gradient and weave included.
    FillWith::external_set_fill_with(args.fill_source);
    const int16_t kept = FillWith::gValue;
    FillWith::gValue = args.fill_source >= 0 && args.fill_source <= 3 ? args.fill_source : 0;
    fill_pix = args.fill_colour;
    set_seed_centre(r);
    if (plain_area || args.target_is_mask) {
        if (FillWith::gValue == kGradientSource && gHost.rectextents) gHost.rectextents(r);
        if (args.target_is_mask) fillMask(args, r, keep_inside_selection);
        else fillSelection(args, r);
    } else {
        if (FillWith::gValue == kGradientSource && gHost.frisketextents) gHost.frisketextents();
        fillFrisket(args, r);
    }
    FillWith::gValue = kept;
    return true;
}

void FillEffect::record(const FillEffectArguments& args) { rec_fill(args); }

bool EffectsManager::scriptEffect(const char* name, FillEffectArguments& args, short token) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !name || std::string_view(name) != "Fill") return false;
    bool plain = false, has_layer = false, channel = false, whole = false;
    is_selection_effect(doc, &plain, &has_layer, &channel, &whole, true);
    const bool mask_target = is_mask_entry(doc->current_mask);
    FillEffectArguments run = args;
    Rect r;
    picture* item = has_layer ? dynamic_cast<picture*>(doc->selected_cruiser) : nullptr;
    if (has_layer && !item) return false;
    if (mask_target) {
        run.init(doc, true);
        r = doc->selection_rect;
    } else if (item) {
        // Only pixels are filled: other kinds are committed by the dialog's road, not here.
        if (item->kind != kItemRaster && item->kind != kItemWatercolor && item->kind != kItemLiquidInk) return false;
        run.init(item);
        r = whole ? whole_layer_rect(doc, item) : doc->selection_local_rect;
    } else {
        run.init(doc);
        r = doc->selection_rect;
    }
    run.fill_source = args.fill_source;
    run.amount = args.amount;
    run.fill_colour = args.fill_colour;
    pb_buffer = doc;
    pb_picture = run.target;
    const bool keep = !plain || (has_layer && is_selection(doc));
    FillEffect effect;
    effect.execute(run, r, plain, keep);
    done_with_undo();
    if (item) inval_floating_selection(doc, item, nullptr);
    inval_picture_rect(doc, &doc->selection_rect);
    doc->changed = true;
    menu_update();
    (void)token;
    effect.record(run);
    return true;
}

// ---- The classic worker ----

void do_fill(int16_t source, bool preview, bool with_undo) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    PreserveOverride preserve;
    pb_buffer = doc;
    bool plain = false, has_layer = false, channel = false, whole = false;
    is_selection_effect(doc, &plain, &has_layer, &channel, &whole, true);
    if (has_layer) {
        picture* l = classic_fill_layer(doc, preserve);
        if (!l) return;
        pb_picture = l;
        totrect = whole && !channel ? whole_layer_rect(doc, l) : doc->selection_local_rect;
    } else {
        pb_picture = doc;
        totrect = doc->selection_rect;
    }
    const int16_t remembered = FillWith::gValue;
    if (source != -1) FillWith::gValue = source >= 0 && source <= 3 ? source : 0;
    const bool ok = run_classic_fill(doc, preview, with_undo);
    if (!ok) {
        if (aborted) aborted = 0;
        GetDocumentHost().stop_alert(kAlertFillNoMemory);
    } else if (!preview) {
        inval_picture_rect(doc, &doc->selection_rect);
        doc->changed = true;
        menu_update();
    }
    if (source != -1) FillWith::gValue = remembered;
    if (FillWith::gValue != remembered) push_fill_with_change();
}

bool fill_rect(picture* p, Rect r, bool preview, bool with_undo) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !p) return false;
    pb_buffer = doc;
    pb_picture = p;
    totrect = r;
    if (run_classic_fill(doc, preview, with_undo)) return true;
    if (aborted) aborted = 0;
    return false;
}

void fill_with_checkerboard(picture* p, int kind, uint32_t a, uint32_t b, int16_t size) {
    if (!p || size <= 0) return;
    auto word = [&](int x, int y) { return ((x + 1) / size) % 2 == ((y + 1) / size) % 2 ? a : b; };
    if (gHost.save_pixel_layer) {
        for (int x = 0; x < p->width; ++x)
            for (int y = 0; y < p->height; ++y) gHost.save_pixel_layer(p, kind, to_short(y), to_short(x), word(x, y));
        return;
    }
    if (kind != kLayerPD || !p->pd.valid()) return;
    std::vector<uint32_t> row(static_cast<size_t>(std::max<int16_t>(p->width, 0)));
    for (int y = 0; y < p->height; ++y) {
        for (int x = 0; x < p->width; ++x) row[static_cast<size_t>(x)] = word(x, y);
        p->pd->pb_put(to_short(y), 0, p->width, row.data());
    }
}
