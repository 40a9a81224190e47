#include "scripting/recording.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "binding/data_source.h"
#include "core/random.h"
#include "core/rect.h"
#include "host/door_ledger.h"
#include "platform/date_time.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"

bool broadcasting_suspended = false;
session_channel* always_chan = nullptr;
session_channel* rec_chan = nullptr;
bool full_recording = false;
unsigned char personalize_string[256] = {};

namespace {

using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::IDataListener;
using Vimbo::Tessary::DataBinding::IDataSource;

ScriptLibraryDoor g_library;
LayerPathDoor g_layers;

constexpr int kMaxScriptName = 31;
constexpr uint32_t kSecondsPerDay = 86400;

bool channel_takes(const session_channel* ch, bool need_recording) {
    if (!ch->buffer || (ch->flags & SC_STOPPED)) return false;
    if (!need_recording) return true;
    return (ch->flags & (SC_WRITABLE | SC_RECORDING)) == (SC_WRITABLE | SC_RECORDING);
}

// Converts a transfer into stored bytes: in place in the caller's buffer for the runs, through a
// scratch buffer for the extended reals. Returns where the stored bytes are.
const unsigned char* to_stored(const char* data, short n, short type, unsigned char* scratch, int* count) {
    if (type == kPayloadExtended || type == kPayloadExtendedArray) {
        *count = payload_to_stored(data, n, type, scratch);
        return scratch;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(data));
    *count = payload_to_stored(data, n, type, bytes);
    return bytes;
}

void back_to_host(const char* data, short n, short type) {
    if (type == kPayloadExtended || type == kPayloadExtendedArray || n <= 0) return;
    auto* bytes = const_cast<char*>(data);
    payload_from_stored(reinterpret_cast<unsigned char*>(bytes), n, type, bytes);
}

void put_header(session_channel* ch, short token, short arg, int32_t length) {
    token_header h{token, arg, length};
    if (ch) token_put_inner(ch, reinterpret_cast<char*>(&h), 8, kPayloadHeader);
    else token_put(reinterpret_cast<char*>(&h), 8, kPayloadHeader);
}

void put_payload(session_channel* ch, const char* data, short n, short type) {
    if (ch) token_put_inner(ch, data, n, type);
    else token_put(data, n, type);
}

// Length-prefixed payload: the pad byte goes into the caller's 256-byte buffer.
short pascal_size(unsigned char* text) {
    const int length = text[0];
    if (length % 2 == 0) text[length + 1] = 0;
    return static_cast<short>((length + 2) & ~1);
}

void write_pascal(session_channel* ch, short token, unsigned char* text) {
    const short size = pascal_size(text);
    put_header(ch, token, 0, 8 + size);
    put_payload(ch, reinterpret_cast<char*>(text), size, kPayloadRaw);
}

// Terminated payload: text, a zero, and a second zero for an even text length.
void write_terminated(session_channel* ch, short token, short arg, std::string text) {
    if (text.size() > static_cast<size_t>(kPayloadChunk)) text.resize(kPayloadChunk);
    const size_t size = (text.size() + 2) & ~static_cast<size_t>(1);
    text.resize(size, '\0');
    put_header(ch, token, arg, static_cast<int32_t>(8 + size));
    put_payload(ch, text.data(), static_cast<short>(size), kPayloadRaw);
}

void write_date_token(session_channel* ch, short token) {
    DateTimeRec now;
    Vimbo::Tessary::Utility::DateTime::GetTime(&now);
    int16_t fields[7] = {now.year, now.month, now.day, now.hour, now.minute, now.second, now.dayOfWeek};
    put_header(ch, token, 0, 22);
    token_put_inner(ch, reinterpret_cast<char*>(fields), 14, kPayloadShorts);
}

void write_header_tokens(session_channel* ch) {
    rec_script_version_number_direct(ch, static_cast<short>(GetScriptVersionNumber()));
    write_pascal(ch, kTokenArtistName, personalize_string);
    write_date_token(ch, kTokenStartTime);
    void* document = scripting_current_document();
    bool marquee = false;
    if (document && scripting_is_selection(document, &marquee) && marquee) {
        Rect r{};
        scripting_host().selection_rect(document, &r);
        int16_t values[4] = {r.top, r.left, r.bottom, r.right};
        put_header(ch, kTokenReferenceRect, 0, 16);
        token_put_inner(ch, reinterpret_cast<char*>(values), 8, kPayloadShorts);
    }
}

void write_initial_state(session_channel* ch) {
    start_rnd();
    const ScriptingHost& host = scripting_host();
    int32_t seeds[2] = {seed, host.get_new_brush_seed()};
    put_header(ch, kTokenStartRandom, 0, 16);
    token_put_inner(ch, reinterpret_cast<char*>(seeds), 8, kPayloadLongs3);
    record_state_stuff_direct(ch);
    host.record_colours(ch);
    if (scripting_current_document() && host.record_symmetry) host.record_symmetry();
}

void close_storage(session_channel* ch) {
    token_end(ch);  // trims a memory buffer or saves the last page, then unlists
}

// Names the new script; false when the recording is to be discarded.
bool name_recording(session_channel* ch, bool ask_name) {
    for (;;) {
        std::wstring name;
        if (!ask_script_name(name, ask_name)) return false;
        if (!g_library.has_item || !g_library.has_item(ch)) return true;
        if (ch->kind == kChannelLibrary && g_library.lookup_named_script) {
            const short other = g_library.lookup_named_script(ch, name);
            if (other >= 0 && other != ch->script_no) {
                if (g_library.current_script && other == g_library.current_script()) {
                    stop_alert(583);
                    continue;
                }
                if (stop_alert(111, 83, TKVStringUTF8(""), 2) != 1) continue;
                if (g_library.delete_session) g_library.delete_session(name);
            }
        }
        if (ch->kind == kChannelLibrary && g_library.set_script_name) g_library.set_script_name(ch, name);
        return true;
    }
}

// The listener of the always-on recording option, under the names the stored layouts expect.
class Absolutely_Random_ClassName_2484gAlwaysRecordingChannel : public IDataListener {
public:
    void onSourceChanged(const IDataSource*) override;
};

DataSource<bool>& always_option() {
    static DataSource<bool> gAlwaysRecordingChannel("scripting-alway-recording", false);
    static Absolutely_Random_ClassName_2484gAlwaysRecordingChannel Absolutely_Random_Name_2484gAlwaysRecordingChannel;
    static bool attached = false;
    if (!attached) {
        attached = true;
        gAlwaysRecordingChannel.registerForChangeNotifications(&Absolutely_Random_Name_2484gAlwaysRecordingChannel, false);
    }
    return gAlwaysRecordingChannel;
}

void begin_always_recording() {
    always_chan = start_recording_session(true);
    if (!always_chan || always_chan->kind != kChannelLibrary) {
        stop_alert(11);
        return;
    }
    if (g_library.mark_automatic) g_library.mark_automatic(always_chan);
    always_chan->flags |= SC_ALWAYS;
}

void Absolutely_Random_ClassName_2484gAlwaysRecordingChannel::onSourceChanged(const IDataSource*) {
    if (!script_library_available()) return;
    if (!always_option().getValue()) {
        end_recording_session(always_chan, true);
        always_chan = nullptr;
    } else {
        begin_always_recording();
    }
}

}  // namespace

// ---- Core writers ----

void token_put(const char* data, short n, short type) {
    if (broadcasting_suspended || !session_channels_ready || emptyqueue(&session_channels)) return;
    for (queue* q = session_channels.next; q != &session_channels; q = q->next) {
        auto* ch = reinterpret_cast<session_channel*>(q);
        if (!channel_takes(ch, true)) continue;
        unsigned char scratch[kSaneArrayBytes];
        int count = 0;
        const unsigned char* stored = to_stored(data, n, type, scratch, &count);
        channel_write_stored(ch, stored, count);
        back_to_host(data, n, type);
    }
}

void token_put_inner(session_channel* ch, const char* data, short n, short type) {
    if (!ch || !channel_takes(ch, false)) return;
    unsigned char scratch[kSaneArrayBytes];
    int count = 0;
    const unsigned char* stored = to_stored(data, n, type, scratch, &count);
    channel_write_stored(ch, stored, count);
    back_to_host(data, n, type);
}

bool temp_suspend_broadcasting() {
    const bool previous = broadcasting_suspended;
    broadcasting_suspended = true;
    return previous;
}

void temp_resume_broadcasting(bool previous) { broadcasting_suspended = previous; }

// ---- Generic record writers ----

void rec_token(short token) { put_header(nullptr, token, 0, 8); }
void rec_token_and_flags(short token, short arg) { put_header(nullptr, token, arg, 8); }

void rec_long_parameter_change(short param, int value) { rec_long_parameter_change_direct(nullptr, param, value); }
void rec_short_parameter_change(short param, short value) { rec_short_parameter_change_direct(nullptr, param, value); }
void rec_pascal_string(short token, unsigned char* text) { write_pascal(nullptr, token, text); }
void rec_c_string(short token, std::string text) { write_terminated(nullptr, token, 0, std::move(text)); }
void rec_string(short param, std::string text) { write_terminated(nullptr, kTokenTextParam, param, std::move(text)); }

void rec_token_direct(session_channel* ch, short token) {
    if (ch) put_header(ch, token, 0, 8);
}
void rec_token_and_flags_direct(session_channel* ch, short token, short arg) {
    if (ch) put_header(ch, token, arg, 8);
}

void rec_long_parameter_change_direct(session_channel* ch, short param, int value) {
    put_header(ch, kTokenLongParam, param, 12);
    put_payload(ch, reinterpret_cast<char*>(&value), 4, kPayloadLongs3);
}

void rec_short_parameter_change_direct(session_channel* ch, short param, short value) {
    put_header(ch, kTokenShortParam, param, 10);
    put_payload(ch, reinterpret_cast<char*>(&value), 2, kPayloadShorts);
}

void rec_pascal_string_direct(session_channel* ch, short token, unsigned char* text) { write_pascal(ch, token, text); }

void rec_c_string_direct(session_channel* ch, short token, std::string text) {
    if (ch) write_terminated(ch, token, 0, std::move(text));
}

void rec_string_direct(session_channel* ch, short param, std::string text) {
    write_terminated(ch, kTokenTextParam, param, std::move(text));
}

void rec_script_version_number_direct(session_channel* ch, short version) {
    if (!ch) return;
    put_header(ch, kTokenScriptVersion, 0, 10);
    token_put_inner(ch, reinterpret_cast<char*>(&version), 2, kPayloadShorts);
}

void rec_playback(unsigned char*) {}

// ---- Recording sessions ----

session_channel* start_recording_session(bool record_initial_state) {
    // Without the script library's page storage, recordings are kept in memory.
    const short kind = script_library_available() ? session_storage_type : static_cast<short>(kChannelMemory);
    session_channel* ch = token_start(kind, 0);
    if (!ch) return nullptr;
    ch->flags |= SC_RECORDING;
    write_header_tokens(ch);
    if (record_initial_state) write_initial_state(ch);
    return ch;
}

void end_recording_session(session_channel* ch, bool ask_name) {
    if (!ch) return;
    const bool always = (ch->flags & SC_ALWAYS) != 0;
    write_date_token(ch, kTokenEndTime);
    close_storage(ch);
    if (!always && !name_recording(ch, ask_name)) {
        delete_last_recording(ch);
        session_term(ch);
        session_free(ch);
        return;
    }
    if (g_library.has_item && g_library.has_item(ch)) {
        if (ch->kind == kChannelLibrary) save_session_thumbnail(ch, nullptr);
        if (g_library.save_item) g_library.save_item(ch);
    }
    session_term(ch);
    session_free(ch);
}

bool ask_script_name(std::wstring& name, bool ask) {
    TKVStringUTF8 fallback;
    if (GetIndexString(fallback, 1, 6) == 1) name = static_cast<std::wstring>(fallback);
    else name = L"Script";
    if (!ask) return true;
    const ScriptingHost& host = scripting_host();
    for (;;) {
        std::wstring edited = name;
        if (host.run_name_dialog(edited) != 1) return false;
        if (edited.empty()) continue;
        if (edited.size() <= static_cast<size_t>(kMaxScriptName)) {
            name = edited;
            return true;
        }
        host.name_warning();
    }
}

void delete_last_recording(session_channel* ch) {
    if (ch && ch->kind == kChannelLibrary && script_library_storage().delete_script)
        script_library_storage().delete_script(ch);
}

void record_state_stuff() {
    scripting_host().record_state(nullptr);
}

void record_state_stuff_direct(session_channel* ch) {
    scripting_host().record_state(ch);
}

bool always_recording_option() { return always_option().getValue(); }
void set_always_recording_option(bool on) { always_option() = on; }

void start_always_recording() {
    if (!always_option().getValue()) return;
    begin_always_recording();
}

void terminate_scripts() {
    if (full_recording) {
        if (global_pbs && global_pbs->stroke_active)
            scripting_host().stroke_end_playback();
        end_recording_session(rec_chan, true);
        rec_chan = nullptr;
        full_recording = false;
    } else if (play_paused || isFullPlayback()) {
        if (global_pbs && global_pbs->stroke_active)
            scripting_host().stroke_end_playback();
        playback_stop(true);
        scripting_host().session_finished();
    }
    end_recording_session(always_chan, true);
    always_chan = nullptr;
    if (simple_parameters().terminate_all) simple_parameters().terminate_all();
}

void delete_expired_sessions() {
    if (!g_library.delete_expired) return;
    DateTimeRec now;
    Vimbo::Tessary::Utility::DateTime::GetTime(&now);
    unsigned seconds = 0;
    Vimbo::Tessary::Utility::DateTime::DateToSeconds(&now, &seconds);
    const int16_t days = scripting_host().auto_script_keep_days();
    g_library.delete_expired(seconds, static_cast<uint32_t>(std::max<int16_t>(days, 0)) * kSecondsPerDay);
}

void SetScriptLibraryDoor(const ScriptLibraryDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetScriptLibraryDoor");
    g_library = door;
}
const ScriptLibraryDoor& script_library_door() { return g_library; }

// ---- Layer paths ----

void SetLayerPathDoor(const LayerPathDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerPathDoor");
    g_layers = door;
}
const LayerPathDoor& layer_path_door() { return g_layers; }

namespace {

// Item numbers: the first of the list is 0, the others count from the last item (1) backwards.
int item_number(int position, int count) { return position == 0 ? 0 : count - position; }

bool write_at(char* text, unsigned long capacity, const char* format, int number) {
    const int written = std::snprintf(text, capacity, format, number);
    return written >= 0 && static_cast<unsigned long>(written) < capacity;
}

}  // namespace

bool get_float_path(void* group, char* text, unsigned long capacity) {
    if (!text || capacity == 0 || !g_layers.count || !g_layers.item) return false;
    text[0] = 0;
    const int count = g_layers.count(group);
    bool found = false;
    for (int position = count - 1; position >= 0 && count > 0; --position) {
        const int number = item_number(position, count);
        void* item = g_layers.item(group, position);
        const bool selected = g_layers.is_selected && g_layers.is_selected(item);
        if (!found) {
            write_at(text, capacity, "/%d", number);
            found = selected;
        } else if (selected) {
            char addition[16];
            std::snprintf(addition, sizeof addition, ",%d", number);
            if (std::strlen(text) + std::strlen(addition) < capacity) std::strcat(text, addition);
        }
    }
    if (found) return true;
    for (int position = count - 1; position >= 0; --position) {
        void* item = g_layers.item(group, position);
        if (!write_at(text, capacity, "/%d", item_number(position, count))) continue;
        if (g_layers.is_group && g_layers.is_group(item)) {
            const size_t used = std::strlen(text);
            if (get_float_path(item, text + used, capacity - used)) return true;
            text[used] = 0;
        }
    }
    text[0] = 0;
    return false;
}
