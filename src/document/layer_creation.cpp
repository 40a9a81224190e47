#include "document/layer_creation.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "document/current_layer.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_duplicate.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "layer_rasters.h"
#include "document/picture_factory.h"
#include "document/script_tokens.h"
#include "document/undo.h"
#include "document/undo_records.h"

std::string pre_num_str;
std::string post_num_str;
uint64_t largest_name_index = 0;
bool convert_to_floater_undo_going = false;

namespace {

constexpr short kCreateToken = 288;
constexpr short kConvertToken = 195;
constexpr short kNameList = 1;
constexpr short kProgressTitle = 230;
constexpr short kCreateFailedAlert = 590;
constexpr short kConvertFailedAlert = 568;
constexpr int kLayerMargin = 50;
// Longest run of digits read as a layer number; longer ones are no number we can continue.
constexpr size_t kMaxNameDigits = 18;

bool name_template_for(int16_t kind, std::string& out) {
    short index = 0;
    switch (kind) {
        case kItemRaster: index = kRasterNameTemplate; break;
        case kItemWatercolor: index = kWatercolorNameTemplate; break;
        case kItemLiquidInk: index = kLiquidInkNameTemplate; break;
        default: return false;
    }
    return GetLayerHost().index_string(kNameList, index, out);
}

// The number in the middle of a name: an optional sign and digits at its start (0 when there
// are none). Negative numbers and numbers too long to continue do not count.
uint64_t name_number(const std::string& middle) {
    size_t i = 0;
    bool negative = false;
    if (i < middle.size() && (middle[i] == '+' || middle[i] == '-')) negative = middle[i++] == '-';
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < middle.size() && middle[i] >= '0' && middle[i] <= '9'; ++i, ++digits) {
        if (digits == kMaxNameDigits) return 0;
        v = v * 10 + static_cast<uint64_t>(middle[i] - '0');
    }
    return negative ? 0 : v;
}

// Splits a template at its first "%d"; false when it has none.
bool split_template(const std::string& name_template) {
    const size_t at = name_template.find("%d");
    if (at == std::string::npos) return false;
    pre_num_str = name_template.substr(0, at);
    post_num_str = name_template.substr(at + 2);
    return true;
}

std::string numbered_name(const std::string& name_template) {
    const uint64_t next = largest_name_index + 1;
    const size_t at = name_template.find("%d");
    return name_template.substr(0, at) + std::to_string(next) + name_template.substr(at + 2);
}

}  // namespace

void find_largest_name2_proc(cruiser* item) {
    if (!item) return;
    const std::string& n = item->name;
    if (n.size() < pre_num_str.size() + post_num_str.size()) return;
    if (n.compare(0, pre_num_str.size(), pre_num_str) != 0) return;
    if (n.compare(n.size() - post_num_str.size(), post_num_str.size(), post_num_str) != 0) return;
    const uint64_t v = name_number(n.substr(pre_num_str.size(), n.size() - pre_num_str.size() - post_num_str.size()));
    if (v > largest_name_index) largest_name_index = v;
}

void set_cruiser_name_to_highest_number(cruiser_group* group, const std::string& name_template, std::string& name) {
    if (!split_template(name_template)) return;
    largest_name_index = 0;
    for_all_floaters_including_group(group, find_largest_name2_proc);
    name = numbered_name(name_template);
}

void name_this_layer(cruiser* item, canvas* doc) {
    if (!item || !doc) return;
    std::string name_template;
    if (!name_template_for(item->kind, name_template) || !split_template(name_template)) return;
    set_cruiser_name_to_highest_number(doc, name_template, item->name);
}

// ---- New layers ----

namespace {

// Gives a fresh layer the fields of a new raster or watercolour layer over `r`.
void set_up_new_layer(layer* l, const Rect& r, bool watercolour) {
    l->kind = kItemRaster;
    l->level = 1;
    l->bounds = r;
    l->origin_h = static_cast<int16_t>(r.left - l->content_h);
    l->origin_v = static_cast<int16_t>(r.top - l->content_v);
    l->floater_flag = 1;
    l->opacity = 0xFFFF;
    l->item_protect = 1;
    if (!watercolour) return;
    // The wet module made it with its wet rasters, all dry.
    l->kind = kItemWatercolor;
    l->composite_method = 1;
}

// The picture of a new layer over `r`. A watercolour layer is the wet module's own kind, with the
// rasters its brushes and simulation work in; the module makes it through its door.
layer* make_layer_picture(canvas* doc, const Rect& r, bool watercolour, uint32_t colour, bool clear, int margin_h,
                          int margin_v, bool busy_cursor) {
    if (watercolour) return GetLayerCopyHost().create_watercolor_layer(doc, r);
    return make_floating_picture(doc, r, colour, clear, margin_h, margin_v, busy_cursor);
}

// Writes token 288 with its four values (into one session when `channel` is set).
void write_create_token(session_channel* channel, short argument, int x, int y, int w, int h) {
    const LayerHost& host = GetLayerHost();
    const token_header_fields header{kCreateToken, argument, 16};
    const int16_t values[4] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                               static_cast<int16_t>(h)};
    if (channel) {
        host.token_put_inner(channel, &header, 8, kTokenHeader);
        for (int16_t v : values) host.token_put_inner(channel, &v, 2, kTokenShort);
    } else {
        host.token_put(&header, 8, kTokenHeader);
        for (int16_t v : values) host.token_put(&v, 2, kTokenShort);
    }
}

// Links, records and shows a layer made by one of the creators.
void insert_new(canvas* doc, layer* l, const Rect& r, const NewLayerOptions& o) {
    if (o.name_it) name_this_layer(l, doc);
    if (o.with_undo) init_operations_undo(kCreateToken, doc);
    GetLayerHost().create_layer(doc, l, o.above_current);
    if (o.with_undo) {
        add_undo_insert(l, nullptr, doc);
        if (o.record) write_create_token(nullptr, o.watercolour ? 1 : 0, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (o.select) {
        GetLayerHost().select_floater(doc, l, true, false, o.with_undo);
        if (o.invalidate) GetLayerHost().inval_floating_selection(doc, l, nullptr);
        GetUndoHost().menu_update();
    }
}

}  // namespace

layer* create_floater(canvas* doc, int left, int top, int width, int height, const NewLayerOptions& o) {
    if (!doc || width < 1 || height < 1) return nullptr;
    GetUndoHost().wet_finalize();
    const Rect r{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(top + height),
                 static_cast<int16_t>(left + width)};
    layer* l = make_layer_picture(doc, r, o.watercolour, o.colour, o.clear, o.margin_h, o.margin_v, o.busy_cursor);
    if (!l) return nullptr;
    set_up_new_layer(l, r, o.watercolour);
    insert_new(doc, l, r, o);
    return l;
}

cruiser* do_new_floater(bool watercolour, bool above_current, uint32_t colour) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    Rect r{0, 0, doc->height, doc->width};
    Rect selection;
    if (GetLayerHost().selection_bounds(doc, &selection)) r = selection;
    GetUndoHost().wet_finalize();
    layer* l = make_layer_picture(doc, r, watercolour, colour, false, kLayerMargin, kLayerMargin, true);
    if (!l) {
        GetDocumentHost().stop_alert(kCreateFailedAlert);
        return nullptr;
    }
    set_up_new_layer(l, r, watercolour);
    NewLayerOptions o;
    o.watercolour = watercolour;
    o.above_current = above_current;
    insert_new(doc, l, r, o);
    return l;
}

// ---- Convert to Layer ----

namespace {

// The operation code of converting an item (0: the item is not converted).
short conversion_code(cruiser* item) {
    switch (item->kind) {
        case kItemGroup: return 136;
        case kItemShape: {
            auto* s = static_cast<shape*>(item);
            const bool fill = item->flags & CRUISER_SHAPE_FILL;
            const bool stroke = (item->flags & CRUISER_SHAPE_STROKE) && s->stroke_width() > 0;
            return s->point_count >= 2 && (fill || stroke) ? 195 : 0;
        }
        case kItemPlugin: case kItemWatercolor: case kItemLiquidInk: return 284;
        case kItemText: return 312;
        default: return 0;
    }
}

}  // namespace

void convert_to_floater_proc(cruiser* item) {
    if (!item || item->kind == kItemRaster) return;
    const short code = conversion_code(item);
    if (code == 0) return;
    if (!convert_to_floater_undo_going) {
        init_operations_undo(code, nullptr);
        convert_to_floater_undo_going = true;
    }
    const LayerHost& host = GetLayerHost();
    bool ok = true;
    switch (item->kind) {
        case kItemGroup: host.collapse_group(canvas::main_buffer, static_cast<cruiser_group*>(item)); return;
        case kItemShape: ok = host.shape_to_floater(static_cast<shape*>(item)); break;
        case kItemPlugin: ok = host.pf_to_floater(item, true); break;
        case kItemWatercolor: case kItemLiquidInk: ok = host.commit_wet_layer(static_cast<layer*>(item)); break;
        case kItemText: host.convert_text_to_layers(static_cast<text_cruiser*>(item), false); return;
    }
    if (!ok) GetDocumentHost().stop_alert(kConvertFailedAlert);
}

void convert_to_floater() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->selected_cruiser) return;
    convert_to_floater_undo_going = false;
    for_all_selected_floaters(convert_to_floater_proc);
    doc->changed = true;
    record_token(nullptr, kConvertToken, 0);
    GetUndoHost().redo_floating_picture();
}

// ---- A layer from the whole document ----

namespace {

struct RowCopy {
    std::vector<unsigned>& row;
    int32_t done;
    int32_t total;
};

// Copies the rows of `bounds` from one raster to another, each placed by its picture's origin;
// false when the user cancelled.
bool copy_rows(IPictureDatabase* from, const picture* src, IPictureDatabase* to, const picture* dst, const Rect& b,
               RowCopy& progress) {
    const int w = b.right - b.left;
    for (int y = b.top; y < b.bottom; ++y) {
        from->pb_get(static_cast<short>(y - src->origin_v), static_cast<short>(b.left - src->origin_h),
                     static_cast<short>(w), progress.row.data());
        to->pb_put(static_cast<short>(y - dst->origin_v), static_cast<short>(b.left - dst->origin_h),
                   static_cast<short>(w), progress.row.data());
        ++progress.done;
        const int32_t fraction = static_cast<int32_t>((int64_t{progress.done} << 16) / progress.total);
        if (GetLayerHost().wk_fraction(fraction)) return false;
    }
    return true;
}

}  // namespace

bool copy_picture_rasters(const picture* from, picture* to, const Rect& b) {
    const int w = b.right - b.left, rows = b.bottom - b.top;
    if (w <= 0 || rows <= 0) return true;
    // The auxiliary rasters in the order they are copied: second, fourth, fifth, third.
    picture_database picture::*const aux[4] = {&picture::wd, &picture::fd, &picture::td, &picture::dd};
    int rasters = 1;
    for (auto slot : aux)
        if ((from->*slot).valid()) ++rasters;
    std::vector<unsigned> row;
    try {
        row.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const LayerHost& host = GetLayerHost();
    std::string title;
    host.index_string(kNameList, kProgressTitle, title);
    host.wk_start(title);
    RowCopy progress{row, 0, rows * rasters};
    bool ok = copy_rows(from->pd.get(), from, to->pd.get(), to, b, progress);
    for (auto slot : aux) {
        if (!ok) break;
        const picture_database& source = from->*slot;
        if (!source.valid()) continue;
        picture_database& own = to->*slot;
        if (!own.valid()) {
            if (own.ref) dispose_handle(own);
            picture_database::new_database(own, to, to->width, to->height, source);
            own.flag = source.flag;
        }
        if (own.valid()) ok = copy_rows(source.get(), from, own.get(), to, b, progress);
    }
    host.wk_done();
    return ok;
}

void copy_marquee_and_paths(const picture* from, picture* to) {
    // Both pictures show the same bounds, so their pixel positions differ by their origins.
    const int dh = from->origin_h - to->origin_h, dv = from->origin_v - to->origin_v;
    to->marquee_rect = from->marquee_rect;
    if (from->marquee_rect.top < from->marquee_rect.bottom && from->marquee_rect.left < from->marquee_rect.right) {
        Rect& m = to->marquee_rect;
        m = Rect{static_cast<int16_t>(m.top + dv), static_cast<int16_t>(m.left + dh), static_cast<int16_t>(m.bottom + dv),
                 static_cast<int16_t>(m.right + dh)};
    }
    const DocumentHost& dhost = GetDocumentHost();
    dhost.copy_frisket_queue(&to->friskets, const_cast<queue*>(&from->friskets));
    dhost.translate_frisket_queue(&to->friskets, dh * 65536, dv * 65536);
}

picture* create_layer_from_canvas(canvas* doc) {
    if (!doc || !doc->pd.valid()) return nullptr;
    const Rect b = doc->bounds;
    const int w = b.right - b.left, rows = b.bottom - b.top;
    if (w <= 0 || rows <= 0) return nullptr;
    layer* l = make_floating_picture(canvas::main_buffer, b, doc->pd->background, false, kLayerMargin, kLayerMargin, true);
    if (!l) return nullptr;
    l->kind = doc->kind;
    l->bounds = b;
    l->origin_h = static_cast<int16_t>(b.left - l->content_h);
    l->origin_v = static_cast<int16_t>(b.top - l->content_v);
    if (!copy_picture_rasters(doc, l, b)) {
        dispose_picture_scrap(l);
        return nullptr;
    }
    l->item_inverted = l->item_protect = 0;
    l->opacity = 0;
    l->depth_method = 0;
    l->composite_method = 8;
    l->image_protect = doc->image_protect;
    l->image_inverted = doc->image_inverted;
    l->mask_present = doc->mask_present;
    copy_marquee_and_paths(doc, l);
    l->reference_kind = 0;
    if (!doc->note.empty()) l->note = doc->note;
    l->bounds = doc->bounds;
    l->name = doc->name;
    return l;
}

// ---- Script tokens ----

namespace {

constexpr short kNeedsDocument = 2;
constexpr short kCreateExtraFlags = 2;
constexpr short kShortRow = 0;

bool read_create_text(char** text, long v[4]) {
    static const char* const keys[4] = {"x", "y", "width", "height"};
    static const long mins[4] = {-32767, -32767, 1, 1};
    for (int i = 0; i < 4; ++i)
        if (!read_keyword(text, keys[i]) || !read_long_in(text, mins[i], 32767, &v[i])) return false;
    return at_line_end(text);
}

void play_create(short argument) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    do_new_floater((argument & 1) != 0, false, 0xFF000000u);
}

}  // namespace

bool proc_create_floater(short mode, session_channel* channel, token_header* token, char** text, bool alternate_keyword) {
    const UndoHost& u = GetUndoHost();
    const LayerHost& host = GetLayerHost();
    switch (mode) {
        case 0:
            u.register_keyword("create_floater", proc_create_floater);
            host.register_keyword_alternate("create_water_color", proc_create_floater, true);
            u.register_token(kCreateToken, proc_create_floater, kNeedsDocument);
            host.register_token_flags(kCreateToken, kCreateExtraFlags);
            return true;
        case 1: {
            long v[4];
            if (!read_create_text(text, v)) return false;
            // While text is read there is no token yet: the keyword that matched says the argument.
            write_create_token(channel, alternate_keyword ? 1 : 0, static_cast<int>(v[0]), static_cast<int>(v[1]),
                               static_cast<int>(v[2]), static_cast<int>(v[3]));
            return true;
        }
        case 2: {
            int16_t v[4];
            for (int16_t& x : v)
                if (host.session_get_bytes(channel, &x, 2, kTokenShort) != 0) return false;
            char line[128];
            std::snprintf(line, sizeof line, "%s x %d y %d width %d height %d\n",
                          (host.token_argument(token) & 1) ? "create_water_color" : "create_floater", v[0], v[1], v[2],
                          v[3]);
            u.script_output(line);
            return true;
        }
        case 3: {
            int16_t v[4];
            for (int16_t& x : v)
                if (host.session_get_bytes(channel, &x, 2, kTokenShort) != 0) return false;
            play_create(host.token_argument(token));
            return true;
        }
        case 4: {
            static const short labels[4] = {188, 189, 325, 326};
            for (int i = 0; i < 4; ++i)
                host.add_sl_row(kShortRow, labels[i], 8 + 2 * i, i < 2 ? -32767 : 1, 32767);
            return true;
        }
        default:
            return true;
    }
}

bool proc_convert_to_floater(short mode, session_channel* channel, token_header*, char** text, bool) {
    const UndoHost& u = GetUndoHost();
    switch (mode) {
        case 0:
            u.register_keyword("convert_to_floater", proc_convert_to_floater);
            u.register_token(kConvertToken, proc_convert_to_floater, kNeedsDocument);
            return true;
        case 1:
            if (!at_line_end(text)) return false;
            record_token(channel, kConvertToken, 0);
            return true;
        case 2:
            u.script_output("convert_to_floater\n");
            return true;
        case 3:
            convert_to_floater();
            return true;
        default:
            return true;
    }
}
