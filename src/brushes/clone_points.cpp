#include "brushes/clone_points.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brushes/brush_controls_door.h"
#include "brushes/current_brush.h"
#include "brushes/stroke_playback.h"
#include "document/document_host.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/host_tables.h"
#include "host/door_ledger.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

int16_t clone_max = 0;
int16_t clone_cnt = 0;
int16_t clone_awaiting = 0;
int16_t clone_org_h[4] = {}, clone_org_v[4] = {};
int16_t clone_dest_h[4] = {}, clone_dest_v[4] = {};
double clone_src[8] = {};
double clone_dest[8] = {};
int16_t clone_delta_h = 0, clone_delta_v = 0;
int16_t master_clone_delta_h = 0, master_clone_delta_v = 0;
bool clone_movie = false;
bool clone_marker_onscreen = false;
Point last_clone_marker{0, 0};
Point last_clone_marker_ps{0, 0};

namespace {

CloneControlDoor g_clone_door;

constexpr int kClonePoints = 4;
constexpr int16_t kPairsOfType[kCloneTypeCount] = {0, 1, 2, 2, 2, 2, 3, 4, 4};
constexpr int kCloningMethodsCategory = 5;
constexpr int kRubberStampToolId = 27;
constexpr int kCloneCursorId = 2;
constexpr int kMovieFramesPlayback = 3; // a script applied to every frame of a movie
constexpr double kCloneMoveLimit = 64000.0;
constexpr double kFixedOne = 65536.0;
constexpr int kPointTokenLength = 12, kMoveTokenLength = 36;

// Update categories the type change pushes.
constexpr short kCloneTypeCategory = 101, kObeySourceCategory = 243, kCopySourceCategory = 113,
                k4PtTilingCategory = 0;
// Labels of the script editor's list (string list 24).
constexpr short kListX = 152, kListY = 153, kListIsSource = 421, kListIndex = 422, kListDx = 423,
                kListDy = 424, kListCloneType = 562, kListObey = 411, kListCopy = 412, kListTiling = 413;

picture* source() {
    return clone_source;
}
canvas* current_document() {
    return canvas::main_buffer;
}
bool stroke_preview() {
    return glbFunc.IsDoingStrokePreview && glbFunc.IsDoingStrokePreview();
}
picture* current_pattern() {
    return g_clone_door.current_pattern ? g_clone_door.current_pattern() : nullptr;
}
void refresh_points() {
    brush_controls::refresh_category(kClonePointsCategory);
}
void redo_windows_menu() {
    if (g_clone_door.redo_windows_menu) g_clone_door.redo_windows_menu();
}

void clear_offsets() {
    clone_delta_h = clone_delta_v = master_clone_delta_h = master_clone_delta_v = 0;
}

void set_source_point(int i, int16_t h, int16_t v, double x, double y) {
    clone_org_h[i] = h;
    clone_org_v[i] = v;
    clone_src[2 * i] = x;
    clone_src[2 * i + 1] = y;
}

void set_dest_point(int i, int16_t h, int16_t v, double x, double y) {
    clone_dest_h[i] = h;
    clone_dest_v[i] = v;
    clone_dest[2 * i] = x;
    clone_dest[2 * i + 1] = y;
}

void copy_sources_to_dests() {
    for (int i = 0; i < kClonePoints; ++i)
        set_dest_point(i, clone_org_h[i], clone_org_v[i], clone_src[2 * i], clone_src[2 * i + 1]);
}

// A far corner coordinate of a pattern source, scaled down by the pattern's scale.
void pattern_far_corner(int extent, int32_t scale, int16_t& coordinate, double& exact) {
    const double s = scale > 0 ? scale : kFixedOne;
    const int64_t q = static_cast<int64_t>(std::trunc((extent - 1) * kFixedOne / s * kFixedOne));
    coordinate = static_cast<int16_t>(((q + 32768) >> 16) - 1);
    exact = static_cast<double>(q) / kFixedOne - 1.0;
}

// The corner reset's steps with a source: every source point on a corner, and the awaited
// destination points on the same places.
void put_sources_on_corners(picture* from) {
    clone_cnt = clone_max;
    const int w = from->width, h = from->height;
    int16_t right = static_cast<int16_t>(w - 1), bottom = static_cast<int16_t>(h - 1);
    double right_x = w - 1, bottom_y = h - 1;
    if (from == current_pattern()) {
        const int32_t scale =
            g_clone_door.pattern_scale ? g_clone_door.pattern_scale() : static_cast<int32_t>(kFixedOne);
        pattern_far_corner(w, scale, right, right_x);
        pattern_far_corner(h, scale, bottom, bottom_y);
    }
    set_source_point(0, 0, 0, 0.0, 0.0);
    set_source_point(1, right, 0, right_x, 0.0);
    set_source_point(2, right, bottom, right_x, bottom_y);
    set_source_point(3, 0, bottom, 0.0, bottom_y);
    if (clone_awaiting == 0) return;
    clone_awaiting = 0;
    copy_sources_to_dests();
}

void forget_points() {
    clone_cnt = 0;
    clone_awaiting = clone_max;
    clear_offsets();
}

// The type change's steps that store the type: the pair count (with the points reset when it
// changes), the type itself, the offsets and the mapping.
void apply_clone_type(int type) {
    const int16_t pairs = clone_pairs_of_type(type);
    if (type < 0 || type >= kCloneTypeCount) type = 0;
    const int16_t old_pairs = clone_max;
    clone_max = pairs;
    if (pairs != old_pairs) {
        if (picture* from = source())
            put_sources_on_corners(from);
        else
            forget_points();
        refigure_clone_mapping();
        refresh_points();
        copy_sources_to_dests();
    }
    bdef.clone_type = static_cast<uint8_t>(type);
    clear_offsets();
    refigure_clone_mapping();
    refresh_points();
}

void push_clone_controls() {
    using namespace brush_controls;
    push_short(kCloneTypeCategory, bdef.clone_type, false);
    push_bool(kObeySourceCategory, (bdef.clone_flags & kCloneObeySourceSelection) != 0, false);
    push_bool(kCopySourceCategory, (bdef.clone_flags & kCloneCopySourceSelection) != 0, false);
    push_bool(k4PtTilingCategory, (bdef.clone_flags & kClone4PtTiling) != 0, false);
    const bool cloning = methods_category() == kCloningMethodsCategory || bdef.clone_sample;
    enable_category(k4PtTilingCategory, cloning && clone_max == kClonePoints);
}

void set_clone_flag(uint8_t bit, bool on, short parameter, short category) {
    if (on)
        bdef.clone_flags |= bit;
    else
        bdef.clone_flags &= static_cast<uint8_t>(~bit);
    rec_short_parameter_change(parameter, on ? 1 : 0);
    brush_controls::push_bool(category, on, false);
}

// ---- Token records ----

void clone_token_put(session_channel* channel, const void* data, short n, short type) {
    if (channel)
        token_put_inner(channel, static_cast<const char*>(data), n, type);
    else
        token_put(static_cast<const char*>(data), n, type);
}

void write_point_token(session_channel* channel, short token, int16_t x, int16_t y) {
    token_header h{token, 0, kPointTokenLength};
    clone_token_put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
    const int16_t xy[2] = {x, y};
    clone_token_put(channel, xy, sizeof xy, kPayloadShorts);
}

void write_move_token(session_channel* channel, int16_t is_source, int16_t index, double dx, double dy) {
    token_header h{kCloneMoveToken, 0, kMoveTokenLength};
    clone_token_put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
    const int16_t which[2] = {is_source, index};
    clone_token_put(channel, which, sizeof which, kPayloadShorts);
    clone_token_put(channel, &dx, sizeof dx, kPayloadExtended);
    clone_token_put(channel, &dy, sizeof dy, kPayloadExtended);
}

bool clone_token_get(session_channel* channel, void* out, short n, short type) {
    return session_get_bytes(channel, static_cast<char*>(out), n, type) == kReadOk;
}

int16_t clamp16(double v) {
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

} // namespace

int16_t clone_pairs_of_type(int type) {
    return type >= 0 && type < kCloneTypeCount ? kPairsOfType[type] : 0;
}

void SetCloneControlDoor(const CloneControlDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCloneControlDoor");
    g_clone_door = door;
}

void set_clone_type(int type, bool quiet, bool force) {
    if (stroke_preview()) return;
    const bool unchanged = type == bdef.clone_type;
    if (unchanged && !force) {
        bdef.clone_type = static_cast<uint8_t>(type);
        refresh_points();
    } else {
        apply_clone_type(type);
    }
    if (!(unchanged && quiet)) rec_short_parameter_change(kCloneTypeParameter, bdef.clone_type);
    push_clone_controls();
}

void toggle_obey_source_selection(bool on) {
    set_clone_flag(kCloneObeySourceSelection, on, kObeySourceSelectionParameter, kObeySourceCategory);
}
void toggle_copy_source_selection(bool on) {
    set_clone_flag(kCloneCopySourceSelection, on, kCopySourceSelectionParameter, kCopySourceCategory);
}
void toggle_4_pt_tiling(bool on) {
    set_clone_flag(kClone4PtTiling, on, k4PtTilingParameter, k4PtTilingCategory);
}

void reset_clone_cp() {
    if (!stroke_preview()) forget_points();
}

void set_clone_src_cp_to_corners() {
    if (picture* from = source())
        put_sources_on_corners(from);
    else if (!stroke_preview())
        forget_points();
    refigure_clone_mapping();
    refresh_points();
}

void add_clone_src_cp(Point p) {
    if (bdef.clone_type == 0 && !stroke_preview()) {
        apply_clone_type(1);
        push_clone_controls();
        rec_short_parameter_change(kCloneTypeParameter, 1);
    }
    int c = clone_cnt;
    if (c == 1 && bdef.clone_type == 1) clone_awaiting = 1;
    if (c >= clone_max) c = clone_cnt = 0;
    if (c == 0 && source() && source()->is_document) rec_set_clone_source(source()->name.c_str());
    c = std::clamp(c, 0, kClonePoints - 1);
    set_source_point(c, p.h, p.v, p.h, p.v);
    clone_cnt = static_cast<int16_t>(c + 1);
    refigure_clone_mapping();
    refresh_points();
}

void add_clone_dest_cp(Point p) {
    if (bdef.clone_type == 0) {
        clear_offsets();
        clone_awaiting = 0;
        clone_cnt = 0;
        return;
    }
    const int awaiting = clone_awaiting != 0 ? clone_awaiting : clone_max;
    const int index = clone_max - awaiting;
    // A type whose pair count was never taken (clone_max 0) has no point to place.
    if (awaiting <= 0 || index < 0 || index >= kClonePoints) return;
    set_dest_point(index, p.h, p.v, p.h, p.v);
    clone_awaiting = static_cast<int16_t>(awaiting - 1);
    refigure_clone_mapping();
    refresh_points();
}

void clone_src_down(canvas* clicked, Point picture_point) {
    const StrokePlaybackDoor& substitution = GetStrokePlaybackDoor();
    if (substitution.switch_to_substitution) substitution.switch_to_substitution();
    GetDocumentHost().set_cursor(kCloneCursorId);
    add_clone_src_cp(picture_point);
    clone_source = brush_controls::current_tool() == kRubberStampToolId ? current_document() : clicked;
    clone_movie = false;
    if (g_clone_door.enable_point_to_point_cloning) g_clone_door.enable_point_to_point_cloning();
    redo_windows_menu();
    write_point_token(nullptr, kCloneSrcAddToken, picture_point.h, picture_point.v);
    if (substitution.switch_to_main) substitution.switch_to_main();
}

void clone_dest_down(canvas*, Point picture_point) {
    const StrokePlaybackDoor& substitution = GetStrokePlaybackDoor();
    if (substitution.switch_to_substitution) substitution.switch_to_substitution();
    GetDocumentHost().set_cursor(kCloneCursorId);
    add_clone_dest_cp(picture_point);
    redo_windows_menu();
    write_point_token(nullptr, kCloneDestAddToken, picture_point.h, picture_point.v);
    if (substitution.switch_to_main) substitution.switch_to_main();
}

bool move_clone_point(int is_source, int index, double dx, double dy) {
    if (index < 0 || index >= kClonePoints || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    int16_t* h = is_source == 1 ? clone_org_h : clone_dest_h;
    int16_t* v = is_source == 1 ? clone_org_v : clone_dest_v;
    double* xy = is_source == 1 ? clone_src : clone_dest;
    h[index] = clamp16(h[index] + std::trunc(dx));
    v[index] = clamp16(v[index] + std::trunc(dy));
    xy[2 * index] += dx;
    xy[2 * index + 1] += dy;
    refigure_clone_mapping();
    refresh_points();
    if (g_clone_door.inval_all_buffers) g_clone_door.inval_all_buffers();
    rec_clone_move(is_source, index, dx, dy);
    return true;
}

namespace {

constexpr int kPickUpDistance = 10;

int near_point(const int16_t* h, const int16_t* v, int count, Point p) {
    for (int i = 0; i < std::min(count, kClonePoints); ++i) {
        const int dh = h[i] - p.h, dv = v[i] - p.v;
        if (dh * dh + dv * dv <= kPickUpDistance * kPickUpDistance) return i;
    }
    return -1;
}

bool shows_source(canvas* doc) {
    picture* from = source();
    return doc && from && (static_cast<picture*>(doc) == from || doc->source_picture == from);
}

} // namespace

int clone_marker_down(canvas* clicked, Point picture_point, bool destination) {
    if (destination) {
        const int placed = clone_awaiting != 0 ? clone_max - clone_awaiting : clone_max;
        const int near = near_point(clone_dest_h, clone_dest_v, placed, picture_point);
        if (near >= 0) return near;
        const int index = clone_max - (clone_awaiting != 0 ? clone_awaiting : clone_max);
        clone_dest_down(clicked, picture_point);
        return bdef.clone_type != 0 && index >= 0 && index < kClonePoints ? index : -1;
    }
    if (shows_source(clicked)) {
        const int near = near_point(clone_org_h, clone_org_v, clone_cnt, picture_point);
        if (near >= 0) return near;
    } else {
        clone_source = clicked;
        clone_cnt = 0;
    }
    clone_src_down(clicked, picture_point);
    return clone_cnt > 0 ? clone_cnt - 1 : -1;
}

void clone_marker_drag(int index, bool destination, Point picture_point) {
    if (index < 0 || index >= kClonePoints) return;
    if (destination)
        set_dest_point(index, picture_point.h, picture_point.v, picture_point.h, picture_point.v);
    else
        set_source_point(index, picture_point.h, picture_point.v, picture_point.h, picture_point.v);
    refigure_clone_mapping();
    refresh_points();
}

void clone_marker_up(int index, bool destination, double dx, double dy) {
    if (index < 0 || index >= kClonePoints) return;
    refigure_clone_mapping();
    refresh_points();
    rec_clone_move(destination ? 0 : 1, index, dx, dy);
}

void rec_clone_move(int is_source, int index, double dx, double dy) {
    write_move_token(nullptr, static_cast<int16_t>(is_source), static_cast<int16_t>(index), dx, dy);
}

void rec_set_clone_source(const char* name) {
    unsigned char text[256] = {};
    const size_t n = name ? std::min<size_t>(std::strlen(name), 255) : 0;
    text[0] = static_cast<unsigned char>(n);
    if (n) std::memcpy(text + 1, name, n);
    rec_pascal_string(kSetCloneSourceToken, text);
}

// ---- The clone marker ----

namespace {

void move_marker(Point window_point, Point picture_point) {
    if (g_clone_door.move_clone_marker) g_clone_door.move_clone_marker(window_point, picture_point);
    last_clone_marker = window_point;
    last_clone_marker_ps = picture_point;
}

bool window_point_of(canvas* doc, Point p, Point* out) {
    return doc && g_clone_door.picture_point_to_window_point &&
           g_clone_door.picture_point_to_window_point(doc, p, out);
}

} // namespace

void init_clone_marker() {
    clone_marker_onscreen = false;
    move_marker(last_clone_marker, last_clone_marker_ps);
}

void remove_clone_marker() {
    init_clone_marker();
}

void update_clone_marker(short h, short v, bool same_point) {
    picture* from = source();
    if (!from || !from->is_document) return;
    canvas* doc = current_document();
    canvas* shown = dynamic_cast<canvas*>(from);
    if (doc && doc->clone_reference && clone_image_cloning_on()) shown = doc->clone_reference;
    const Point picture_point{v, h};
    Point window_point{0, 0};
    if (!window_point_of(shown, picture_point, &window_point)) {
        const bool embedded = doc && shown && static_cast<picture*>(shown) == doc->source_picture;
        if (!embedded || same_point || !window_point_of(doc, picture_point, &window_point)) return;
    }
    clone_marker_onscreen = true;
    move_marker(window_point, picture_point);
}

bool clone_image_cloning_on() {
    return g_clone_door.is_image_cloning_on && g_clone_door.is_image_cloning_on();
}

bool can_use_tracing_paper(canvas* document) {
    canvas* doc = document ? document : current_document();
    if (!doc || !source()) return false;
    if (doc->frame_stack) return true;
    if (source() == current_pattern()) return false;
    return doc->source_picture != nullptr;
}

void attach_clone_host(TessaryGlobalContext& context) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("attach_clone_host");
    context.clone_src = clone_src;
    context.clone_dest = clone_dest;
    context.clone_org_h = clone_org_h;
    context.clone_org_v = clone_org_v;
    context.clone_dest_h = clone_dest_h;
    context.clone_dest_v = clone_dest_v;
    context.clone_awaiting = &clone_awaiting;
    context.clone_delta_h = &clone_delta_h;
    context.clone_delta_v = &clone_delta_v;
    context.master_clone_delta_h = &master_clone_delta_h;
    context.master_clone_delta_v = &master_clone_delta_v;
    context.clone_cnt = &clone_cnt;
    context.clone_max = &clone_max;
    context.clone_source = &clone_source;
}

// ---- Script handlers ----

namespace {

enum class ClonePointKind { Click, Source, Destination };

bool parse_point_token(session_channel* channel, char** text, short token) {
    short x = 0, y = 0;
    // No range: the lower bound above the upper one.
    if (!kw_short(text, "X", &x, 1, 0) || !kw_short(text, "Y", &y, 1, 0) || !assure_eol(text)) return false;
    write_point_token(channel, token, x, y);
    return true;
}

void tracing_paper_off() {
    if (g_clone_door.is_tracing_paper_on && g_clone_door.is_tracing_paper_on() &&
        g_clone_door.toggle_tracing_paper)
        g_clone_door.toggle_tracing_paper(false, false);
}

void play_source_point(int16_t x, int16_t y, bool older_click) {
    const bool movie_frames = global_pbs && global_pbs->mode == kMovieFramesPlayback;
    if (movie_frames && clone_movie && source() != current_document()) return;
    if (older_click && bdef.clone_type >= 2) set_clone_type(0, false, true);
    add_clone_src_cp(Point{y, x});
    clone_source = current_document();
    if (!movie_frames) clone_movie = false;
    if (g_clone_door.impasto_new_clone) g_clone_door.impasto_new_clone();
    tracing_paper_off();
    redo_windows_menu();
    write_point_token(nullptr, kCloneSrcAddToken, x, y);
}

void play_destination_point(int16_t x, int16_t y) {
    add_clone_dest_cp(Point{y, x});
    tracing_paper_off();
    redo_windows_menu();
    write_point_token(nullptr, kCloneDestAddToken, x, y);
}

const char* point_keyword(ClonePointKind kind) {
    switch (kind) {
    case ClonePointKind::Click:
        return "clone_click";
    case ClonePointKind::Source:
        return "clone_src_add";
    default:
        return "clone_dest_add";
    }
}

short point_token(ClonePointKind kind) {
    switch (kind) {
    case ClonePointKind::Click:
        return kCloneClickToken;
    case ClonePointKind::Source:
        return kCloneSrcAddToken;
    default:
        return kCloneDestAddToken;
    }
}

bool point_handler(ClonePointKind kind, script_proc self, short mode, session_channel* channel, char** text) {
    const short token = point_token(kind);
    if (mode == kScriptRegister) {
        register_keyword(point_keyword(kind), self);
        register_token(token, self, TOKEN_NEEDS_DOCUMENT);
        return true;
    }
    if (mode == kScriptParse) return parse_point_token(channel, text, token);
    int16_t xy[2] = {0, 0};
    if (mode == kScriptList) {
        const int at = get_session_offset(channel);
        add_sl_short(kListX, at, 1, 0);
        add_sl_short(kListY, at + 2, 1, 0);
    }
    if (mode != kScriptPrint && mode != kScriptPlay && mode != kScriptList) return true;
    if (!clone_token_get(channel, xy, sizeof xy, kPayloadShorts)) return false;
    if (mode == kScriptPrint) {
        char line[96];
        std::snprintf(line, sizeof line, "%s X %d Y %d\n", point_keyword(kind), xy[0], xy[1]);
        script_output(line);
    } else if (mode == kScriptPlay) {
        if (kind == ClonePointKind::Destination)
            play_destination_point(xy[0], xy[1]);
        else
            play_source_point(xy[0], xy[1], kind == ClonePointKind::Click);
    }
    return true;
}

// The short parameters: the clone type and the three flags.
struct CloneParameter {
    short number;
    const char* keyword;
    short list_label;
    bool check_box;
    void (*play)(short value);
};

void play_type(short value) {
    set_clone_type(value, false, true);
}
void play_obey(short value) {
    toggle_obey_source_selection(value != 0);
}
void play_copy(short value) {
    toggle_copy_source_selection(value != 0);
}
void play_tiling(short value) {
    toggle_4_pt_tiling(value != 0);
}

constexpr CloneParameter kTypeParameter{kCloneTypeParameter, "clone_type", kListCloneType, false, play_type};
constexpr CloneParameter kObeyParameter{kObeySourceSelectionParameter, "obey_source_selection", kListObey,
                                        true, play_obey};
constexpr CloneParameter kCopyParameter{kCopySourceSelectionParameter, "copy_source_selection", kListCopy,
                                        true, play_copy};
constexpr CloneParameter kTilingParameter{k4PtTilingParameter, "do_4_pt_tiling", kListTiling, true,
                                          play_tiling};

bool parameter_handler(const CloneParameter& p, script_proc self, short mode, session_channel* channel,
                       char** text) {
    switch (mode) {
    case kScriptRegister:
        register_keyword(p.keyword, self);
        register_parameter_number(p.number, self, false);
        return true;
    case kScriptParse:
        input_short_parameter(channel, *text, p.number);
        return true;
    case kScriptList:
        if (p.check_box)
            add_sl_check_box(p.list_label, get_session_offset(channel));
        else
            add_sl_short(p.list_label, get_session_offset(channel), 0, kCloneTypeCount - 1);
        break;
    case kScriptPrint:
    case kScriptPlay:
        break;
    default:
        return true;
    }
    int16_t value = 0;
    if (!clone_token_get(channel, &value, sizeof value, kPayloadShorts)) return false;
    if (mode == kScriptPrint) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %d\n", p.keyword, value);
        script_output(line);
    } else if (mode == kScriptPlay) {
        p.play(value);
    }
    return true;
}

bool parse_move(session_channel* channel, char** text) {
    short is_source = 0, index = 0;
    double dx = 0.0, dy = 0.0;
    if (!kw_short(text, "is_source", &is_source, 0, 1) ||
        !kw_short(text, "index", &index, 0, kClonePoints - 1) ||
        !kw_double(text, "dx", &dx, -kCloneMoveLimit, kCloneMoveLimit) ||
        !kw_double(text, "dy", &dy, -kCloneMoveLimit, kCloneMoveLimit) || !assure_eol(text))
        return false;
    write_move_token(channel, is_source, index, dx, dy);
    return true;
}

} // namespace

bool proc_clone_click(short mode, session_channel* channel, token_header*, char** text, bool) {
    return point_handler(ClonePointKind::Click, proc_clone_click, mode, channel, text);
}
bool proc_clone_src_add(short mode, session_channel* channel, token_header*, char** text, bool) {
    return point_handler(ClonePointKind::Source, proc_clone_src_add, mode, channel, text);
}
bool proc_clone_dest_add(short mode, session_channel* channel, token_header*, char** text, bool) {
    return point_handler(ClonePointKind::Destination, proc_clone_dest_add, mode, channel, text);
}

bool proc_clone_move(short mode, session_channel* channel, token_header*, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("clone_move", proc_clone_move);
        register_token(kCloneMoveToken, proc_clone_move, TOKEN_NEEDS_DOCUMENT);
        return true;
    }
    if (mode == kScriptParse) return parse_move(channel, text);
    if (mode != kScriptPrint && mode != kScriptPlay && mode != kScriptList) return true;
    if (mode == kScriptList) {
        const int at = get_session_offset(channel);
        add_sl_short(kListIsSource, at, 0, 1);
        add_sl_short(kListIndex, at + 2, 0, kClonePoints - 1);
        add_sl_double(kListDx, at + 4, -kCloneMoveLimit, kCloneMoveLimit);
        add_sl_double(kListDy, at + 16, -kCloneMoveLimit, kCloneMoveLimit);
    }
    int16_t which[2] = {0, 0};
    double dx = 0.0, dy = 0.0;
    if (!clone_token_get(channel, which, sizeof which, kPayloadShorts) ||
        !clone_token_get(channel, &dx, sizeof dx, kPayloadExtended) ||
        !clone_token_get(channel, &dy, sizeof dy, kPayloadExtended))
        return false;
    if (mode == kScriptPrint) {
        char line[160];
        std::snprintf(line, sizeof line, "clone_move is_source %d index %d dx %f dy %f\n", which[0], which[1],
                      dx, dy);
        script_output(line);
    } else if (mode == kScriptPlay) {
        return move_clone_point(which[0], which[1], dx, dy);
    }
    return true;
}

bool proc_clone_type(short mode, session_channel* channel, token_header*, char** text, bool) {
    return parameter_handler(kTypeParameter, proc_clone_type, mode, channel, text);
}
bool proc_obey_source_selection(short mode, session_channel* channel, token_header*, char** text, bool) {
    return parameter_handler(kObeyParameter, proc_obey_source_selection, mode, channel, text);
}
bool proc_copy_source_selection(short mode, session_channel* channel, token_header*, char** text, bool) {
    return parameter_handler(kCopyParameter, proc_copy_source_selection, mode, channel, text);
}
bool proc_4_pt_tiling(short mode, session_channel* channel, token_header*, char** text, bool) {
    return parameter_handler(kTilingParameter, proc_4_pt_tiling, mode, channel, text);
}
