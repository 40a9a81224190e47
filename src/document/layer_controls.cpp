#include "document/layer_controls.h"

#include <cstdio>
#include <string>

#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/script_tokens.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_records.h"

namespace DB = Vimbo::Tessary::DataBinding;

FloaterOpacity floater_opacity;
int32_t floater_feather = 0;
int32_t old_feather = 0;
int32_t local_lineWidth = 0;
bool is_fill_on = false;

namespace {

constexpr short kOpacityToken = 98;
constexpr short kFeatherToken = 97;
constexpr short kLineWidthToken = 213;
constexpr short kFillToken = 210;
// Entry kinds and codes of the attribute changes.
constexpr short kShapeAttributesKind = 32;
constexpr short kOpacityKind = 18;
constexpr short kFeatherKind = 19;
// Stop alerts.
constexpr short kFeatherRefusedAlert = 348;
constexpr short kNoUndoAlert = 249;

canvas* document() { return canvas::main_buffer; }

void changed(canvas* doc, cruiser* item) {
    GetLayerHost().inval_floating_selection(doc, item, nullptr);
    doc->changed = true;
}

}  // namespace

// ---- Opacity ----

FloaterOpacity::FloaterOpacity() : source("layer-opacity", 0xFFFF, false) { setDataSource(&source); }

FloaterOpacity::~FloaterOpacity() { setDataSource(nullptr); }

FloaterOpacity& FloaterOpacity::operator=(int const& value) {
    assigning = true;
    if (value != source.getValue()) source.setValue(value, nullptr);
    assigning = false;
    return *this;
}

void FloaterOpacity::onSourceChanged(const DB::IDataSource*) {
    if (!assigning) opacity_floating_respond_proc();
}

uint16_t stored_opacity(int value) {
    if (value >= 0x10000) return 0xFFFF;
    if (value < 0) return 0;
    return static_cast<uint16_t>(value);
}

bool set_floater_opacity(int value) {
    if (value == static_cast<int>(floater_opacity)) return false;
    floater_opacity = value;
    GetLayerHost().update_fixed_dispatcher(kLayerOpacityCategory, value, false);
    return true;
}

// Undo and redo set the current item's opacity through here (the default of their door); the
// answer of set_floater_opacity is of no use to them.
void undo_set_floater_opacity(int value) { set_floater_opacity(value); }

void opacity_floating_changeproc() {
    GetLayerHost().update_fixed_dispatcher(kLayerOpacityCategory, static_cast<int>(floater_opacity), true);
}

namespace {
void apply_opacity_to_selection(canvas* doc) {
    if (count_selected_shapes(doc) > 0) init_other_undo(doc, kShapeAttributesKind, 212, false);
    for_all_selected_shapes(change_opacity_proc);
}
}  // namespace

void opacity_floating_respond_proc() {
    canvas* doc = document();
    if (!doc) return;
    apply_opacity_to_selection(doc);
    record_token_long(nullptr, kOpacityToken, 0, static_cast<int32_t>(floater_opacity));
}

void change_opacity_proc(cruiser* item) {
    if (!item) return;
    if (item->kind == kItemGroup) {
        for_all_floaters_in_group(static_cast<cruiser_group*>(item), change_opacity_proc);
        return;
    }
    if (item->kind == kItemShape) add_shape_attr_swap(static_cast<shape*>(item));
    new_opacity_value(item, static_cast<int>(floater_opacity));
}

void new_opacity_value(cruiser* item, int value) {
    canvas* doc = document();
    if (!item || !doc) return;
    if (value != static_cast<int>(floater_opacity)) set_floater_opacity(value);
    if (item->kind == kItemShape) {
        static_cast<shape*>(item)->fill_opacity = stored_opacity(value);
    } else if (item->kind != kItemGroup && item->kind != kItemText) {
        if (auto* p = dynamic_cast<picture*>(item)) {
            if (init_other_undo(doc, kOpacityKind, kOpacityToken, false))
                if (undo_stack_entry* e = newest_undo_entry(doc)) {
                    e->neighbour = p;
                    e->saved_value_1 = static_cast<int16_t>(p->opacity);
                }
            p->opacity = stored_opacity(value);
        }
    }
    changed(doc, item);
}

// ---- Feather ----

void feather_floating_changeproc() { GetLayerHost().update_fixed_dispatcher(kFeatherCategory, floater_feather, true); }

void set_floater_feather(int value) {
    floater_feather = value;
    GetLayerHost().update_fixed_dispatcher(kFeatherCategory, value, true);
}

void feather_floating_respond_proc() {
    canvas* doc = document();
    const LayerHost& host = GetLayerHost();
    switch (host.pointer_subtool_index()) {
        case 1:
            host.feather_selection(floater_feather);
            return;
        case 0:
            if (!doc || !doc->selected_cruiser || doc->selected_cruiser->kind != kItemRaster) return;
            new_feather_value(doc->floating_picture(), floater_feather, true);
            record_token_long(nullptr, kFeatherToken, 0, floater_feather);
            return;
        default:
            return;
    }
}

namespace {
void refuse_feather(short alert) {
    GetDocumentHost().stop_alert(alert);
    set_floater_feather(old_feather);
}
}  // namespace

void new_feather_value(picture* p, int value, bool with_undo) {
    canvas* doc = document();
    if (!p || !doc) return;
    if (p->mask_present || emptyqueue(&p->friskets)) {
        refuse_feather(kFeatherRefusedAlert);
        return;
    }
    if (with_undo) {
        if (!init_other_undo(doc, kFeatherKind, kFeatherToken, false)) {
            refuse_feather(kNoUndoAlert);
            return;
        }
        if (undo_stack_entry* e = newest_undo_entry(doc)) {
            e->neighbour = p;
            e->saved_int = p->feather;
        }
    }
    p->feather = value;
    p->paths_changed = 1;
    const UndoHost& undo_host = GetUndoHost();
    undo_host.clear_friskets(p);
    GetLayerHost().set_queue_feather(&p->friskets, value);
    undo_host.render_frisket_queue(p, &p->friskets, &p->frisket_rect);
    GetDocumentHost().set_cursor(-1);
    p->mask_from_paths = 1;
    p->mask_present = 0;
    old_feather = value;
    changed(doc, p);
}

// ---- Stroke width ----

void linewidth_shape_changeproc() { GetLayerHost().update_fixed_dispatcher(kLineWidthCategory, local_lineWidth, true); }

void set_shape_linewidth(int value) {
    local_lineWidth = value;
    GetLayerHost().update_fixed_dispatcher(kLineWidthCategory, value, false);
}

namespace {
void apply_linewidth(canvas* doc) {
    init_other_undo(doc, kShapeAttributesKind, kLineWidthToken, false);
    for_all_selected_shapes(change_linewidth_proc);
}
}  // namespace

void linewidth_shape_respond_proc() {
    canvas* doc = document();
    if (!doc) return;
    apply_linewidth(doc);
    record_token_long(nullptr, kLineWidthToken, 0, local_lineWidth);
}

void change_linewidth_proc(cruiser* item) {
    if (!item || item->kind != kItemShape) return;
    add_shape_attr_swap(static_cast<shape*>(item));
    new_linewidth_value(item, local_lineWidth);
}

void new_linewidth_value(cruiser* item, int value) {
    canvas* doc = document();
    if (!item || !doc) return;
    if (value != local_lineWidth) set_shape_linewidth(value);
    if (item->kind == kItemShape) {
        auto* s = static_cast<shape*>(item);
        GetLayerHost().inval_shape_with_wings(s);
        s->stroke_width() = value;
        if (value > 0)
            s->flags |= CRUISER_SHAPE_STROKE;
        else
            s->flags &= ~static_cast<uint32_t>(CRUISER_SHAPE_STROKE);
        GetUndoHost().shape_bounds(s);
    }
    changed(doc, item);
}

// ---- Fill ----

void shape_fill_changeproc(short, bool fill_on) {
    canvas* doc = document();
    if (!doc || !doc->selected_cruiser) return;
    init_other_undo(doc, kShapeAttributesKind, kFillToken, false);
    is_fill_on = fill_on;
    for_all_selected_floaters(change_fill_proc);
    GetLayerHost().update_bool_dispatcher(kFillCategory, fill_on, false);
    doc->changed = true;
    record_token_short(nullptr, kFillToken, 0, fill_on ? 1 : 0);
    GetUndoHost().menu_update();
}

void change_fill_proc(cruiser* item) {
    if (!item || item->kind != kItemShape) return;
    auto* s = static_cast<shape*>(item);
    GetLayerHost().inval_shape_with_wings(s);
    add_shape_attr_swap(s);
    if (is_fill_on)
        s->flags |= CRUISER_SHAPE_FILL;
    else
        s->flags &= ~static_cast<uint32_t>(CRUISER_SHAPE_FILL);
}

// ---- Script tokens ----

namespace {

// A token whose payload is one 16.16 value, read in its text form clamped to [0, max].
struct FixedToken {
    short token;
    const char* keyword;
    double max;
    short label;
    short flags;
    void (*play)(int32_t value);
};

// Playback conditions: 2 an open document, 4 a current layer.
constexpr short kNeedsDocument = 2;
constexpr short kNeedsDocumentAndLayer = 6;
// Script-editor rows.
constexpr short kShortRow = 0;
constexpr short kFixedRow = 1;
constexpr int kPayloadOffset = 8;

bool read_payload_long(session_channel* channel, int32_t* value) {
    return GetLayerHost().session_get_bytes(channel, value, 4, kTokenLong) == 0;
}

bool fixed_token(const FixedToken& t, ScriptTokenProc self, short mode, session_channel* channel, char** text) {
    const UndoHost& u = GetUndoHost();
    switch (mode) {
        case 0:
            u.register_keyword(t.keyword, self);
            u.register_token(t.token, self, t.flags);
            return true;
        case 1: {
            int32_t v = 0;
            if (!read_fixed(text, 0.0, t.max, &v) || !at_line_end(text)) return false;
            record_token_long(channel, t.token, 0, v);
            return true;
        }
        case 2: {
            int32_t v = 0;
            if (!read_payload_long(channel, &v)) return false;
            char line[96];
            std::snprintf(line, sizeof line, "%s %10.5f", t.keyword, v / 65536.0);
            u.script_output(line);
            return true;
        }
        case 3: {
            int32_t v = 0;
            if (!read_payload_long(channel, &v)) return false;
            t.play(v);
            return true;
        }
        case 4:
            GetLayerHost().add_sl_row(kFixedRow, t.label, kPayloadOffset, 0, static_cast<int>(t.max * 65536.0));
            return true;
        default:
            return true;
    }
}

void play_opacity(int32_t v) {
    canvas* doc = document();
    if (!doc || v == static_cast<int>(floater_opacity)) return;
    floater_opacity = v;
    GetLayerHost().update_fixed_dispatcher(kLayerOpacityCategory, v, false);
    apply_opacity_to_selection(doc);
    record_token_long(nullptr, kOpacityToken, 0, v);
}

void play_feather(int32_t v) {
    canvas* doc = document();
    if (!doc) return;
    new_feather_value(doc->floating_picture(), v, true);
    record_token_long(nullptr, kFeatherToken, 0, v);
}

void play_linewidth(int32_t v) {
    canvas* doc = document();
    if (!doc) return;
    local_lineWidth = v;
    GetLayerHost().update_fixed_dispatcher(kLineWidthCategory, v, false);
    apply_linewidth(doc);
    record_token_long(nullptr, kLineWidthToken, 0, v);
}

const FixedToken kOpacity{kOpacityToken, "floating_opacity", 1.0, 119, kNeedsDocumentAndLayer, play_opacity};
const FixedToken kFeather{kFeatherToken, "floating_feather", 50.0, 120, kNeedsDocumentAndLayer, play_feather};
const FixedToken kLineWidth{kLineWidthToken, "shape_linewidth", 100.0, 120, kNeedsDocumentAndLayer, play_linewidth};

}  // namespace

bool proc_floatwin_opacity(short mode, session_channel* channel, token_header*, char** text, bool) {
    return fixed_token(kOpacity, proc_floatwin_opacity, mode, channel, text);
}

bool proc_floatwin_feather(short mode, session_channel* channel, token_header*, char** text, bool) {
    return fixed_token(kFeather, proc_floatwin_feather, mode, channel, text);
}

bool proc_floatwin_linewidth(short mode, session_channel* channel, token_header*, char** text, bool) {
    return fixed_token(kLineWidth, proc_floatwin_linewidth, mode, channel, text);
}

bool proc_shape_fill(short mode, session_channel* channel, token_header*, char** text, bool) {
    const UndoHost& u = GetUndoHost();
    switch (mode) {
        case 0:
            u.register_keyword("shape_fill", proc_shape_fill);
            u.register_token(kFillToken, proc_shape_fill, kNeedsDocument);
            return true;
        case 1: {
            int32_t v = 0;
            if (!read_keyword(text, "is_on") || !read_fixed(text, 0.0, 1.0, &v) || !at_line_end(text)) return false;
            record_token_short(channel, kFillToken, 0, v >= 0x8000 ? 1 : 0);
            return true;
        }
        case 2: {
            int16_t v = 0;
            if (GetLayerHost().session_get_bytes(channel, &v, 2, kTokenShort) != 0) return false;
            char line[48];
            std::snprintf(line, sizeof line, "shape_fill is_on %d", v);
            u.script_output(line);
            return true;
        }
        case 3: {
            int16_t v = 0;
            if (GetLayerHost().session_get_bytes(channel, &v, 2, kTokenShort) != 0) return false;
            shape_fill_changeproc(0, v != 0);
            return true;
        }
        case 4:
            GetLayerHost().add_sl_row(kShortRow, 106, kPayloadOffset, 0, 1);
            return true;
        default:
            return true;
    }
}
