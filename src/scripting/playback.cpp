#include "scripting/playback.h"

#include <cmath>
#include <cstring>

#include "core/fixed_point.h"
#include "core/memory_blocks.h"
#include "core/qd_point.h"
#include "core/queue.h"
#include "core/rect.h"
#include "host/door_ledger.h"
#include "host/ticks.h"
#include "platform/file_types.h"
#include "platform/kv_string.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"

playback_state* global_pbs = nullptr;
bool in_playback_stop = false;
bool single_stepping = false;
bool single_stepping_continue = false;
bool play_paused = false;
bool save_frames_on_playback = false;
int32_t frame_time_delta = 60;
bool record_state = true;
int16_t session_storage_type = 0;
bool playback_suspend_broadcasting = false;

namespace {

bool sFullPlayback = false;
PlaybackEnd g_last_end = PlaybackEnd::kNotStarted;
int16_t g_failed_token = 0;  // the token whose handler refused, for the caller's report
PlaybackEnd g_step_end = PlaybackEnd::kScriptEnd;

constexpr unsigned long long kStepRoom = 300000;
constexpr double kTwoToMinus16 = 0.0000152587890625;
constexpr int16_t kStrokeTokens[] = {2, 3, 53, 295, 296, 334, 335};
constexpr int16_t kTokenClose = 57;

const ScriptingHost& host() { return scripting_host(); }

void restore_symmetry_and_invalidate() {
    void* document = scripting_current_document();
    if (!document) return;
    host().restore_symmetry();
    host().invalidate_document(document);
}

void capture_thumbnail_if_blank(playback_state* top) {
    if (!scripting_current_document() || !top->channel || top->channel->kind != kChannelLibrary) return;
    if (host().needs_thumbnail(top->channel)) save_session_thumbnail(top->channel, nullptr);
}

void pop_one() {
    playback_state* top = global_pbs;
    // A script that stops inside a played stroke (stopped, refused, or ended early) closes the
    // stroke first, so its painting, undo entry and locked layer are not left open.
    if (top->stroke_active) host().stroke_end_playback();
    session_term(top->channel);
    playback_suspend_broadcasting = top->saved_suspend;
    if (save_frames_on_playback) host().frame_page_up();
    global_pbs = top->enclosing;
    if (!global_pbs) {
        sFullPlayback = false;
        aborted = 0;
    }
    session_free(top->channel);
    DisposePtr(reinterpret_cast<Ptr>(top));
}

// Steps 3 to 7 of a stop: pops one or every level.
bool stop_levels(bool all) {
    in_playback_stop = true;
    capture_thumbnail_if_blank(global_pbs);
    const bool result = aborted == 0;
    do {
        pop_one();
    } while ((all || aborted != 0) && global_pbs);
    in_playback_stop = false;
    if (!global_pbs && host().suppress_stroke_preview) host().suppress_stroke_preview(false);
    return result;
}

playback_state* new_state(short mode) {
    host().save_symmetry();
    auto* state = reinterpret_cast<playback_state*>(NewPtrClear(sizeof(playback_state)));
    if (!state) return nullptr;
    state->target_canvas = scripting_current_document();
    state->mode = mode;
    return state;
}

bool finish_push(playback_state* state, session_channel* channel, unsigned char* name) {
    host().suppress_stroke_preview(true);
    state->enclosing = global_pbs;
    state->channel = channel;
    global_pbs = state;
    aborted = 0;
    sFullPlayback = true;
    rec_playback(name);
    state->saved_suspend = playback_suspend_broadcasting;
    playback_suspend_broadcasting = true;
    state->last_frame_ticks = static_cast<uint32_t>(TickCount());
    if (!save_frames_on_playback) return true;
    if (!state->target_canvas) {
        stop_alert(kAlertNeedsDocument);
        stop_levels(true);
        return false;
    }
    bool marquee = false;
    if (scripting_is_selection(state->target_canvas, &marquee) && marquee) state->mapped = 1;
    if (!host().start_frame_output()) {
        stop_levels(true);
        return false;
    }
    return true;
}

bool advance_frame(playback_state* state) {
    void* doc = state->target_canvas;
    if (!save_frames_on_playback || !doc || !host().document_changed(doc)) return false;
    const uint32_t now = static_cast<uint32_t>(TickCount());
    if (now < state->last_frame_ticks + static_cast<uint32_t>(frame_time_delta)) return false;
    return true;
}

enum class Check { kPlay, kSkip, kAbort };

Check check_preconditions(uint16_t flags, void* doc) {
    if ((flags & TOKEN_NEEDS_DOCUMENT) && !doc) {
        stop_alert(kAlertNeedsDocument);
        aborted = 1;
        return Check::kAbort;
    }
    const ScriptingHost& h = host();
    const auto floating = [&] { return doc && h.is_floating(doc); };
    bool marquee = false;
    if ((flags & TOKEN_NEEDS_FLOATING) && !floating()) return Check::kSkip;
    if ((flags & TOKEN_NEEDS_SELECTION_OR_FLOATING) && !scripting_is_selection(doc, &marquee) && !floating())
        return Check::kSkip;
    if ((flags & TOKEN_NEEDS_SELECTION) && !(scripting_is_selection(doc, &marquee) && !marquee)) return Check::kSkip;
    if ((flags & TOKEN_NEEDS_CLIPBOARD) && (h.clipboard_empty())) return Check::kSkip;
    if ((flags & TOKEN_NEEDS_LAYERS) && (!doc || h.layers_empty(doc))) return Check::kSkip;
    if ((flags & TOKEN_NEEDS_WATERCOLOR_LAYER) &&
        (!doc || !h.current_layer_is_watercolour(doc)))
        return Check::kSkip;
    return Check::kPlay;
}

// A header or payload that the stream cannot hold: a scripting error, and every level ends.
bool damaged_stream() {
    error_scripting(kScriptErrorDamagedToken);
    g_step_end = PlaybackEnd::kTokenFailed;
    aborted = 1;
    return false;
}

bool is_stroke_token(int16_t token) {
    for (int16_t t : kStrokeTokens)
        if (t == token) return true;
    return false;
}

bool on_stack(const playback_state* state) {
    for (playback_state* s = global_pbs; s; s = s->enclosing)
        if (s == state) return true;
    return false;
}

// A handler that said yes must have read exactly its payload; anything else is a damaged stream.
bool consumed_exactly(playback_state* state, session_channel* channel, int expected_end) {
    if (!on_stack(state)) return true;
    if (get_session_offset(channel) == expected_end) return true;
    return damaged_stream();
}

bool play_parameter(playback_state* state, token_header* header) {
    const DispatchTarget target = dispatch_target(*header);
    if (target.simple) {
        const SimpleParameterDoor& door = simple_parameters();
        if (door.playback && door.playback(target.param, state->channel, state, header)) return true;
        g_step_end = PlaybackEnd::kTokenFailed;
        return false;
    }
    if (!target.proc) {
        g_step_end = PlaybackEnd::kTokenFailed;
        if (target.param >= 0 && target.param < kParamCount && !pn_table[target.param].proc) skip_token(state->channel, header);
        return false;
    }
    return target.proc(kScriptPlay, state->channel, header, reinterpret_cast<char**>(state), false);
}

bool play_token(playback_state* state, token_header* header, const to_table_entry* entry) {
    const uint16_t extra = entry ? entry->extra_flags : 0;
    if (extra & TOKEN_CHANGES_DOCUMENT) {
        const short refusal = state->mode == 3 ? kAlertMovieChangesDocument
                              : save_frames_on_playback ? kAlertFramesChangeDocument
                                                        : 0;
        if (refusal) {
            stop_alert(refusal);
            aborted = 1;
            return false;
        }
    }
    if (header->token == kTokenClose && test_abort()) return false;
    if (!entry || !entry->proc) {
        skip_token(state->channel, header);
        g_step_end = PlaybackEnd::kTokenFailed;
        return false;
    }
    if (!entry->proc(kScriptPlay, state->channel, header, reinterpret_cast<char**>(state), false)) {
        g_step_end = PlaybackEnd::kTokenFailed;
        return false;
    }
    if ((extra & TOKEN_CHANGES_DOCUMENT) && (extra & TOKEN_NEW_DOCUMENT) && on_stack(state)) state->mapped = 0;
    if (on_stack(state)) state->target_canvas = scripting_current_document();
    return true;
}

}  // namespace

// ---- Sessions ----

session_channel* session_init(short kind, short script_no, short mode, unsigned char* name_out) {
    auto* ch = reinterpret_cast<session_channel*>(NewPtrClear(sizeof(session_channel)));
    if (!ch) return nullptr;
    ch->kind = kind;
    if (kind != kChannelLibrary) return ch;
    const ScriptLibraryStorage& storage = script_library_storage();
    ScriptLibrary* library = script_library_available() ? storage.current() : nullptr;
    if (!library || !storage.allocate(ch)) {
        session_free(ch);
        return nullptr;
    }
    ch->library = library;
    bool ok;
    if (always_chan && script_no == -1 && mode == -1) ok = storage.clone_writer && storage.clone_writer(always_chan, ch);
    else ok = storage.playinit && storage.playinit(library, ch, script_no, name_out);
    if (!ok) {
        session_term(ch);
        session_free(ch);
        return nullptr;
    }
    return ch;
}

bool playback_init(short script_no, short mode) {
    if (!script_library_available()) return false;
    playback_state* state = new_state(mode);
    if (!state) return false;
    unsigned char name[256] = {};
    session_channel* ch = session_init(session_storage_type, script_no, mode, name);
    if (!ch) {
        DisposePtr(reinterpret_cast<Ptr>(state));
        return false;
    }
    host().layers_initialize();
    return finish_push(state, ch, name);
}

bool playback_init(const unsigned char* bytes, unsigned long length, TKVStringUTF8& name) {
    playback_state* state = new_state(1);
    if (!state) return false;
    session_channel* ch = session_init(session_storage_type, bytes, length);
    if (!ch) {
        DisposePtr(reinterpret_cast<Ptr>(state));
        return false;
    }
    unsigned char pname[256] = {};
    if (!name.ToPPtr(pname)) pname[0] = 0;
    return finish_push(state, ch, pname);
}

bool playback_step(playback_state* state, bool pump_events) {
    if (!state) return false;
    g_step_end = PlaybackEnd::kScriptEnd;
    bool frame_advanced = false;
    if (advance_frame(state)) {
        if (!host().frame_page_up()) return false;
        if (state->mapped && host().new_frame_select_all) host().new_frame_select_all();
        state->last_frame_ticks = static_cast<uint32_t>(TickCount());
        frame_advanced = true;
    }
    CallMemoryPrep(kStepRoom);
    if (pump_events) {
        host().pump_events();
        if (test_abort()) return false;
    }
    if (in_playback_stop || !global_pbs) return false;
    token_header header;
    const short read = session_get_bytes(state->channel, reinterpret_cast<char*>(&header), 8, kPayloadHeader);
    if (read == kReadBad || (read == kReadEnd && session_bytes_left(state->channel) > 0)) return damaged_stream();
    if (read != kReadOk) {
        if (state != global_pbs || !state->enclosing) return false;
        return stop_levels(false);
    }
    const int32_t payload = header.length - kTokenHeaderBytes;
    const int32_t left = session_bytes_left(state->channel);
    if (left >= 0 && payload > left) return damaged_stream();
    const int expected_end = get_session_offset(state->channel) + payload;
    if (frame_advanced && is_stroke_token(header.token) && host().start_undo_for_painting)
        host().start_undo_for_painting();
    const to_table_entry* entry = to_table && static_cast<uint16_t>(header.token) < kTokenCount ? &to_table[header.token] : nullptr;
    switch (check_preconditions(entry ? entry->flags : 0, state->target_canvas)) {
    case Check::kAbort: return false;
    case Check::kSkip: return skip_token(state->channel, &header);
    case Check::kPlay: break;
    }
    single_stepping_continue = entry && (entry->flags & TOKEN_CONTINUE_STEP);
    session_channel* channel = state->channel;
    const bool ok = is_parameter_change(header.token) ? play_parameter(state, &header) : play_token(state, &header, entry);
    if (!ok) {
        g_failed_token = header.token;
        return false;
    }
    return consumed_exactly(state, channel, expected_end);
}

bool playback_stop(bool all) {
    restore_symmetry_and_invalidate();
    if (in_playback_stop || !global_pbs) return true;
    return stop_levels(all);
}

namespace {

bool run_synchronously(playback_state* remembered, bool pump_events, bool stop_first) {
    while (playback_step(global_pbs, pump_events)) {
    }
    const bool was_aborted = aborted != 0;
    g_last_end = was_aborted ? PlaybackEnd::kAborted : g_step_end;
    if (stop_first) restore_symmetry_and_invalidate();
    if (in_playback_stop || !global_pbs) {
        global_pbs = remembered;
        return true;
    }
    stop_levels(true);
    global_pbs = remembered;
    if (remembered) sFullPlayback = true;
    return !was_aborted;
}

}  // namespace

bool playback_session(short script_no, short mode, bool pump_events) {
    playback_state* remembered = global_pbs;
    global_pbs = nullptr;
    g_last_end = PlaybackEnd::kNotStarted;
    if (!playback_init(script_no, mode)) {
        global_pbs = remembered;
        return false;
    }
    return run_synchronously(remembered, pump_events, global_pbs && !in_playback_stop);
}

bool playback_session(const unsigned char* bytes, unsigned long length, TKVStringUTF8& name, bool pump_events) {
    playback_state* remembered = global_pbs;
    global_pbs = nullptr;
    g_last_end = PlaybackEnd::kNotStarted;
    g_failed_token = 0;
    if (!playback_init(bytes, length, name)) {
        global_pbs = remembered;
        return false;
    }
    return run_synchronously(remembered, pump_events, true);
}

PlaybackEnd last_playback_end() { return g_last_end; }
int16_t last_failed_token() { return g_failed_token; }

namespace {

void after_step_or_stop() {
    if (!global_pbs) {
        host().session_finished();
    } else if (single_stepping && !single_stepping_continue) {
        host().session_exit_playback_single_step();
    }
}

}  // namespace

bool handleScriptStepEvent() {
    if (!sFullPlayback) return false;
    host().erase_ghost();
    if (!playback_step(global_pbs, false)) {
        restore_symmetry_and_invalidate();
        if (!in_playback_stop && global_pbs) stop_levels(true);
    }
    after_step_or_stop();
    return true;
}

void handleScriptStopEvent() {
    restore_symmetry_and_invalidate();
    if (!in_playback_stop && global_pbs) stop_levels(true);
    after_step_or_stop();
}

void setFullPlayback(bool on) { sFullPlayback = on; }
bool isFullPlayback() { return sFullPlayback; }
int script_idle_entry() { return handleScriptStepEvent() ? 0 : -1; }

int playback_depth() {
    int depth = 0;
    for (playback_state* s = global_pbs; s; s = s->enclosing) ++depth;
    return depth;
}

// ---- Coordinate mapping ----

namespace {

int32_t map_fixed(int32_t x, int32_t origin, int32_t scale, int32_t target) {
    return saturating_round(static_cast<double>(x - origin) * scale * kTwoToMinus16, Rounding::kTowardZero) + target;
}

int16_t map_pixel(int16_t h, int32_t origin, int32_t scale, int32_t target) {
    const int32_t f = map_fixed(static_cast<int32_t>(h) * 65536, origin, scale, target) + 0x8000;
    const int32_t mapped = f >> 16;
    return static_cast<int16_t>(mapped < 0 ? 0 : mapped);
}

int16_t map_delta(int16_t d, int32_t scale) {
    const int32_t t = saturating_round(static_cast<double>(d) * 65536.0 * scale * kTwoToMinus16, Rounding::kTowardZero);
    return static_cast<int16_t>((t + 0x8000) >> 16);
}

}  // namespace

void xform_fixed_pnt(playback_state* s, int* p) {
    p[0] = map_fixed(p[0], s->ref_origin_x, s->scale_x, s->target_origin_x);
    p[1] = map_fixed(p[1], s->ref_origin_y, s->scale_y, s->target_origin_y);
}

void xform_pnt(playback_state* s, Point* p) {
    p->h = map_pixel(p->h, s->ref_origin_x, s->scale_x, s->target_origin_x);
    p->v = map_pixel(p->v, s->ref_origin_y, s->scale_y, s->target_origin_y);
}

void xform_Rect(playback_state* s, Rect* r) {
    r->left = map_pixel(r->left, s->ref_origin_x, s->scale_x, s->target_origin_x);
    r->top = map_pixel(r->top, s->ref_origin_y, s->scale_y, s->target_origin_y);
    r->right = map_pixel(r->right, s->ref_origin_x, s->scale_x, s->target_origin_x);
    r->bottom = map_pixel(r->bottom, s->ref_origin_y, s->scale_y, s->target_origin_y);
}

void xform_delta_x(playback_state* s, short* dx) { *dx = map_delta(*dx, s->scale_x); }
void xform_delta_y(playback_state* s, short* dy) { *dy = map_delta(*dy, s->scale_y); }

void xform_double_pnt(playback_state* s, double* p) {
    const int32_t x16 = saturating_fixed(p[0], Rounding::kHalfUpTowardZero);
    const int32_t y16 = saturating_fixed(p[1], Rounding::kHalfUpTowardZero);
    p[0] = map_fixed(x16, s->ref_origin_x, s->scale_x, s->target_origin_x) * kTwoToMinus16;
    p[1] = map_fixed(y16, s->ref_origin_y, s->scale_y, s->target_origin_y) * kTwoToMinus16;
}

namespace {
FrisketDoor g_frisket;
}

void SetFrisketDoor(const FrisketDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetFrisketDoor");
    g_frisket = door;
}

void xform_frisket(playback_state* s, frisket* path) {
    if (!path || !g_frisket.point_count || !g_frisket.points) return;
    const short lock = g_frisket.lock ? g_frisket.lock(path) : 0;
    const int count = g_frisket.point_count(path);
    int* points = count >= 0 ? g_frisket.points(path) : nullptr;
    if (points) {
        for (int i = 0; i <= count; ++i) xform_fixed_pnt(s, points + 2 * i);
    }
    if (g_frisket.unlock) g_frisket.unlock(path, lock);
    queue* subpaths = g_frisket.subpaths ? g_frisket.subpaths(path) : nullptr;
    if (!subpaths || emptyqueue(subpaths)) return;
    for (queue* q = subpaths->next; q != subpaths; q = q->next) xform_frisket(s, reinterpret_cast<frisket*>(q));
}

void xform_frisket_queue(playback_state* s, queue* paths) {
    if (!paths || emptyqueue(paths) || !g_frisket.flags) return;
    for (queue* q = paths->next; q != paths; q = q->next) {
        auto* path = reinterpret_cast<frisket*>(q);
        if (g_frisket.flags(path) & kFrisketMappedFlag) xform_frisket(s, path);
    }
}

// ---- Layer paths ----

namespace {

constexpr short kAlertNotAGroup = 243;
constexpr short kAlertBadPathCharacter = 244;
constexpr short kAlertNoSuchItem = 245;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The item with a path number in a group's list, or null.
void* find_item(void* group, int16_t number, const LayerPathDoor& door) {
    const int count = door.count(group);
    for (int position = 0; position < count; ++position) {
        const int n = position == 0 ? 0 : count - position;
        if (static_cast<int16_t>(n) == number) return door.item(group, position);
    }
    return nullptr;
}

bool select_in(void* group, const char* text, const LayerPathDoor& door) {
    if (*text != '/') return false;
    ++text;
    if (!is_digit(*text)) return false;
    for (;;) {
        int32_t value = 0;
        while (is_digit(*text)) {
            value = (value * 10 + (*text - '0')) & 0xFFFF;  // compared as a 16-bit item number
            ++text;
        }
        void* item = find_item(group, static_cast<int16_t>(value), door);
        if (!item) {
            stop_alert(kAlertNoSuchItem);
            return false;
        }
        if (*text == '/') {
            if (!door.is_group || !door.is_group(item)) {
                stop_alert(kAlertNotAGroup);
                return false;
            }
            if (door.open_group) door.open_group(item);
            return select_in(item, text, door);
        }
        if (door.select) door.select(item);
        if (*text == 0) return true;
        if (*text == ',') {
            ++text;
            if (!is_digit(*text)) return false;
            continue;
        }
        stop_alert(kAlertBadPathCharacter);
        return false;
    }
}

}  // namespace

bool float_select_path(void* group, char* text) {
    const LayerPathDoor& door = layer_path_door();
    if (!text || !door.count || !door.item) return false;
    const bool result = select_in(group, text, door);
    if (door.refresh) door.refresh();
    return result;
}

bool set_float_path(char* text) {
    const LayerPathDoor& door = layer_path_door();
    if (door.clear_selection) door.clear_selection();
    bool result;
    if (!text || *text == 0) result = true;
    else if (!door.count || !door.item) result = false;
    else result = select_in(nullptr, text, door);
    if (door.refresh) door.refresh();
    return result;
}

// ---- Paths inside scripts ----

namespace {

// Inside a name, ":" and "/" trade places, as the platform's path conversion does, so a name
// that holds a colon survives the trip.
std::string swap_separators(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '/') c = ':';
        else if (c == ':') c = '/';
    }
    return out;
}

}  // namespace

TKVStringUTF8 pathname_to_script_encoded_path(const TKVStringUTF8& path) {
    return TKVStringUTF8(swap_separators(path.GetUTF8()).c_str());
}

TKVStringUTF8 script_encoded_path_to_pathname(const TKVStringUTF8& encoded) {
    std::string text = encoded.GetUTF8();
    if (text.empty()) return encoded;
    std::string posix = swap_separators(text);
    if (posix[0] != '/') posix.insert(posix.begin(), '/');
    return TKVStringUTF8(posix.c_str());
}

// ---- Script options ----

void session_options_set_data(short interval, bool record_initial_state, bool save_frames) {
    frame_time_delta = interval * 6;
    record_state = record_initial_state;
    save_frames_on_playback = save_frames;
}

int session_options_get_SecData() { return frame_time_delta / 6; }
bool session_options_get_SaveFramesOnPlayback() { return save_frames_on_playback; }
bool session_options_get_RecordInitialState() { return record_state; }
