#include "scripting/tokens.h"

#include <algorithm>
#include <cstring>

#include "core/memory_blocks.h"
#include "host/extended80.h"
#include "platform/kv_string.h"
#include "scripting/scripting_host.h"

queue session_channels{nullptr, nullptr};
bool session_channels_ready = false;

namespace {

constexpr unsigned long long kOpenRoom = 131072;
ScriptLibraryStorage g_storage;

void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
void put32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t get32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Big-endian runs of 16- or 32-bit values; a trailing partial value stays raw.
void runs_to_stored(const char* data, int n, int width, unsigned char* stored) {
    const int values = n > 0 ? n / width : 0;
    for (int i = 0; i < values; ++i) {
        if (width == 2) {
            uint16_t v;
            std::memcpy(&v, data + 2 * i, 2);
            put16(stored + 2 * i, v);
        } else {
            uint32_t v;
            std::memcpy(&v, data + 4 * i, 4);
            put32(stored + 4 * i, v);
        }
    }
    if (n > values * width && data != reinterpret_cast<const char*>(stored))
        std::memmove(stored + values * width, data + values * width, n - values * width);
}

void runs_from_stored(const unsigned char* stored, int n, int width, char* dst) {
    const int values = n > 0 ? n / width : 0;
    for (int i = 0; i < values; ++i) {
        if (width == 2) {
            const uint16_t v = get16(stored + 2 * i);
            std::memcpy(dst + 2 * i, &v, 2);
        } else {
            const uint32_t v = get32(stored + 4 * i);
            std::memcpy(dst + 4 * i, &v, 4);
        }
    }
    if (n > values * width && dst != reinterpret_cast<const char*>(stored))
        std::memmove(dst + values * width, stored + values * width, n - values * width);
}

char* buffer_start(session_channel* c) { return c->buffer ? *c->buffer : const_cast<char*>(c->block); }

// Copies up to c stored bytes at the cursor of a memory channel; kReadEnd (position kept) when
// fewer are left.
short memory_read(session_channel* ch, unsigned char* dst, int c) {
    if (c < 0) return kReadBad;
    if (c > ch->readable) {
        if (dst && ch->readable > 0) std::memcpy(dst, ch->cursor, ch->readable);
        return kReadEnd;
    }
    if (dst && c > 0) std::memcpy(dst, ch->cursor, c);
    ch->cursor += c;
    ch->readable -= c;
    ch->space -= c;
    return kReadOk;
}

short channel_read(session_channel* ch, unsigned char* dst, int c) {
    if (!ch) return kReadEnd;
    if (ch->kind == kChannelLibrary && !ch->block) {
        if (!g_storage.get_bytes) return kReadEnd;
        return g_storage.get_bytes(ch, dst, c);
    }
    if (!buffer_start(ch)) return kReadEnd;
    return memory_read(ch, dst, c);
}

void release_buffer(session_channel* ch) {
    if (!ch->buffer) return;
    if (ch->kind == kChannelLibrary) {
        if (g_storage.flush_modified) g_storage.flush_modified(ch);
        if (g_storage.release_buffer) g_storage.release_buffer(ch);
        else DisposeHandle(ch->buffer);
    } else {
        DisposeHandle(ch->buffer);
    }
    ch->buffer = nullptr;
}

void clear_followers_of(session_channel* ch) {
    if (!session_channels_ready || emptyqueue(&session_channels)) return;
    for (queue* q = session_channels.next; q != &session_channels; q = q->next) {
        auto* listed = reinterpret_cast<session_channel*>(q);
        if (listed->follower == ch) listed->follower = nullptr;
    }
}

void ensure_channel_list() {
    if (!session_channels_ready) {
        initqueue(&session_channels);
        session_channels_ready = true;
    }
}

}  // namespace

// ---- Extended reals ----

void double_2_SANE(const double* value, SANE_double* out) {
    extended80 x;
    dtox80(value, &x);
    out->words[0] = x.exp;
    out->words[1] = x.exp;
    for (int i = 0; i < 4; ++i) out->words[2 + i] = x.man[i];
}

void SANE_2_double(const SANE_double* in, double* out) {
    extended80 x;
    x.exp = in->words[0];
    for (int i = 0; i < 4; ++i) x.man[i] = in->words[2 + i];
    *out = x80tod(&x);
}

void store_SANE(const SANE_double& value, unsigned char* out12) {
    for (int i = 0; i < 6; ++i) {
        out12[2 * i] = static_cast<unsigned char>(value.words[i]);
        out12[2 * i + 1] = static_cast<unsigned char>(value.words[i] >> 8);
    }
}

void load_SANE(const unsigned char* in12, SANE_double* value) {
    for (int i = 0; i < 6; ++i) value->words[i] = static_cast<uint16_t>(in12[2 * i] | (in12[2 * i + 1] << 8));
}

// ---- Payload types ----

int stored_count(short n, short type) {
    if (type == kPayloadExtended) return kSaneBytes;
    if (type == kPayloadExtendedArray) return kSaneArrayBytes;
    return n;
}

int payload_to_stored(const char* data, short n, short type, unsigned char* stored) {
    switch (type) {
    case kPayloadShorts: runs_to_stored(data, n, 2, stored); return n;
    case kPayloadLongs:
    case kPayloadLongs3:
    case kPayloadLongs4: runs_to_stored(data, n, 4, stored); return n;
    case kPayloadHeader: {
        if (n < kTokenHeaderBytes) break;
        token_header h;
        std::memcpy(&h.token, data, 2);
        std::memcpy(&h.arg, data + 2, 2);
        std::memcpy(&h.length, data + 4, 4);
        put16(stored, static_cast<uint16_t>(h.token));
        put16(stored + 2, static_cast<uint16_t>(h.arg));
        put32(stored + 4, static_cast<uint32_t>(h.length));
        if (n > kTokenHeaderBytes && data != reinterpret_cast<const char*>(stored))
            std::memmove(stored + 8, data + 8, n - 8);
        return n;
    }
    case kPayloadExtended: {
        double v;
        std::memcpy(&v, data, sizeof v);
        SANE_double s;
        double_2_SANE(&v, &s);
        store_SANE(s, stored);
        return kSaneBytes;
    }
    case kPayloadExtendedArray: {
        std::memset(stored, 0, kSaneArrayBytes);
        for (int i = 1; i < kSaneArrayDoubles; ++i) {
            double v;
            std::memcpy(&v, data + 8 * i, sizeof v);
            SANE_double s;
            double_2_SANE(&v, &s);
            store_SANE(s, stored + 8 + kSaneBytes * (i - 1));
        }
        return kSaneArrayBytes;
    }
    default: break;
    }
    if (n > 0 && data != reinterpret_cast<const char*>(stored)) std::memmove(stored, data, n);
    return n;
}

void payload_from_stored(const unsigned char* stored, short n, short type, char* dst) {
    switch (type) {
    case kPayloadShorts: runs_from_stored(stored, n, 2, dst); return;
    case kPayloadLongs:
    case kPayloadLongs3:
    case kPayloadLongs4: runs_from_stored(stored, n, 4, dst); return;
    case kPayloadHeader: {
        if (n < kTokenHeaderBytes) break;
        const int16_t token = static_cast<int16_t>(get16(stored));
        const int16_t arg = static_cast<int16_t>(get16(stored + 2));
        const int32_t length = static_cast<int32_t>(get32(stored + 4));
        std::memcpy(dst, &token, 2);
        std::memcpy(dst + 2, &arg, 2);
        std::memcpy(dst + 4, &length, 4);
        return;
    }
    case kPayloadExtended: {
        SANE_double s;
        load_SANE(stored, &s);
        double v;
        SANE_2_double(&s, &v);
        std::memcpy(dst, &v, sizeof v);
        return;
    }
    case kPayloadExtendedArray: {
        const double zero = 0.0;
        std::memcpy(dst, &zero, sizeof zero);
        for (int i = 1; i < kSaneArrayDoubles; ++i) {
            SANE_double s;
            load_SANE(stored + 8 + kSaneBytes * (i - 1), &s);
            double v;
            SANE_2_double(&s, &v);
            std::memcpy(dst + 8 * i, &v, sizeof v);
        }
        return;
    }
    default: break;
    }
    if (n > 0 && dst != reinterpret_cast<const char*>(stored)) std::memmove(dst, stored, n);
}

// ---- Library storage door ----

void SetScriptLibraryStorage(const ScriptLibraryStorage& storage) { g_storage = storage; }
const ScriptLibraryStorage& script_library_storage() { return g_storage; }
bool script_library_available() { return g_storage.current && g_storage.current() && g_storage.allocate; }

// ---- Opening and closing ----

session_channel* token_start(short kind, short /*extra*/) {
    CallMemoryPrep(kOpenRoom);
    auto* ch = reinterpret_cast<session_channel*>(NewPtrClear(sizeof(session_channel)));
    if (!ch) return nullptr;
    ch->flags = SC_WRITABLE | SC_UNWRITTEN | SC_BUFFER_READY;
    ch->kind = kind;
    if (kind == kChannelMemory) {
        ch->buffer = NewHandleClear(kChannelPageBytes);
        if (!ch->buffer) {
            DisposePtr(reinterpret_cast<Ptr>(ch));
            return nullptr;
        }
        ch->space = kChannelPageBytes;
        ch->cursor = *ch->buffer;
    } else {
        ScriptLibrary* library = script_library_available() ? g_storage.current() : nullptr;
        if (!library || !g_storage.allocate(ch) || !g_storage.recordinit || !g_storage.recordinit(library, ch)) {
            release_buffer(ch);
            DisposePtr(reinterpret_cast<Ptr>(ch));
            return nullptr;
        }
        ch->library = library;
    }
    ch->capacity = kChannelPageBytes;
    ensure_channel_list();
    insqueue(session_channels.prev, &ch->link);
    return ch;
}

void token_end(session_channel* ch) {
    if (!ch || !ch->buffer) return;
    if (ch->kind == kChannelMemory) {
        const int32_t written = static_cast<int32_t>(ch->cursor - *ch->buffer);
        SetHandleSize(ch->buffer, written);
        ch->capacity = written;
        ch->space = 0;
        ch->cursor = *ch->buffer + written;
    } else {
        if (g_storage.flush_modified) g_storage.flush_modified(ch);
        if (g_storage.clear_recording_flag) g_storage.clear_recording_flag(ch);
        release_buffer(ch);
    }
    if (ch->link.next) {
        remqueue(&ch->link);
        ch->link.next = ch->link.prev = nullptr;
    }
}

void session_term(session_channel* ch) {
    if (!ch) return;
    clear_followers_of(ch);
    release_buffer(ch);
}

session_channel* session_init(short kind, const unsigned char* bytes, unsigned long length) {
    auto* ch = reinterpret_cast<session_channel*>(NewPtrClear(sizeof(session_channel)));
    if (!ch) return nullptr;
    ch->kind = kind;
    ch->block = reinterpret_cast<const char*>(bytes);
    ch->cursor = const_cast<char*>(ch->block);
    const unsigned long limit = 0x7FFFFFFFul;
    ch->block_length = static_cast<int32_t>(length > limit ? limit : length);
    ch->readable = ch->block_length;
    ch->space = 0;
    ch->flags = SC_LAST_PAGE | SC_BUFFER_READY;
    return ch;
}

void session_free(session_channel* ch) { DisposePtr(reinterpret_cast<Ptr>(ch)); }

void kill_all_sessions() {
    if (!session_channels_ready) return;
    while (!emptyqueue(&session_channels)) {
        auto* ch = reinterpret_cast<session_channel*>(session_channels.next);
        remqueue(&ch->link);
        clear_followers_of(ch);
        release_buffer(ch);
        session_free(ch);
    }
    initqueue(&session_channels);
}

// ---- Reading ----

short session_get_header(session_channel* ch, token_header* header) {
    unsigned char raw[kTokenHeaderBytes];
    const short r = channel_read(ch, raw, kTokenHeaderBytes);
    if (r != kReadOk) return r;
    payload_from_stored(raw, kTokenHeaderBytes, kPayloadHeader, reinterpret_cast<char*>(header));
    if (static_cast<uint16_t>(header->token) >= kTokenCount) {
        error("session_get_bytes: bad token type");
        return kReadBad;
    }
    // Below the header's own size the payload would run backwards: bad data, like an odd length.
    const uint32_t length = static_cast<uint32_t>(header->length);
    if ((length & 0xFF000001u) != 0 || header->length < kTokenHeaderBytes) {
        error("session_get_bytes: bad token length");
        return kReadBad;
    }
    if (header->token == 0) return kReadBad;
    return kReadOk;
}

short session_get_bytes(session_channel* ch, char* dst, short n, short type) {
    if (type == kPayloadHeader) {
        if (!dst) return channel_read(ch, nullptr, kTokenHeaderBytes);
        return session_get_header(ch, reinterpret_cast<token_header*>(dst));
    }
    const int c = stored_count(n, type);
    if (c < 0) return kReadBad;
    if (!dst && type != kPayloadExtended && type != kPayloadExtendedArray) return channel_read(ch, nullptr, c);
    unsigned char scratch[kSaneArrayBytes];
    if (type == kPayloadExtended || type == kPayloadExtendedArray) {
        const short r = channel_read(ch, scratch, c);
        if (r == kReadOk && dst) payload_from_stored(scratch, n, type, dst);
        return r;
    }
    const short r = channel_read(ch, reinterpret_cast<unsigned char*>(dst), c);
    if (r == kReadOk) payload_from_stored(reinterpret_cast<unsigned char*>(dst), n, type, dst);
    return r;
}

short session_get_pstring(session_channel* ch, const token_header* header, unsigned char* dst) {
    const int32_t payload = header->length - kTokenHeaderBytes;
    if (payload < 0 || payload > kPStringBuffer) return kReadBad;
    return channel_read(ch, dst, payload);
}

short session_get_pstring2(session_channel* ch, TKVStringUTF8& out) {
    unsigned char length = 0;
    const short first = channel_read(ch, &length, 1);
    if (first != kReadOk) return first;
    char text[512] = {};
    const int count = (length % 2 == 0) ? length + 1 : length;
    const short r = channel_read(ch, reinterpret_cast<unsigned char*>(text), count);
    text[511] = 0;
    out.FromCPtr(text);
    return r;
}

short session_get_pstring2(session_channel* ch, unsigned char* out) {
    TKVStringUTF8 text;
    out[0] = 0;
    const short r = session_get_pstring2(ch, text);
    if (!text.ToPPtr(out)) out[0] = 0;
    return r;
}

bool skip_token(session_channel* ch, const token_header* header) {
    const int32_t payload = header->length - kTokenHeaderBytes;
    if (payload < 0) return false;
    return channel_read(ch, nullptr, payload) == kReadOk;
}

int get_session_offset(session_channel* ch) {
    if (!ch) return 0;
    if (ch->kind == kChannelLibrary && !ch->block) return g_storage.offset ? g_storage.offset(ch) : ch->offset;
    char* start = buffer_start(ch);
    return start ? static_cast<int>(ch->cursor - start) : 0;
}

int32_t session_bytes_left(const session_channel* ch) {
    if (!ch) return 0;
    return (ch->kind == kChannelMemory || ch->block) ? ch->readable : -1;
}

bool session_address(session_channel* ch, int position) {
    if (!ch) return false;
    if (ch->kind == kChannelLibrary && !ch->block) return g_storage.address && g_storage.address(ch, position);
    if (ch->buffer) {
        const Size size = GetHandleSize(ch->buffer);
        if (position < 0 || position > size) return false;
        ch->cursor = *ch->buffer + position;
        ch->readable = static_cast<int32_t>(size - position);
        ch->space = static_cast<int32_t>(size);
        return true;
    }
    if (ch->block) {  // a caller's bytes: kept inside them
        if (position < 0 || position > ch->block_length) return false;
        ch->cursor = const_cast<char*>(ch->block) + position;
        ch->readable = ch->block_length - position;
        return true;
    }
    return false;
}

short session_put_bytes(session_channel* ch, char* data, short n, short type) {
    if (!ch || ch->kind != kChannelLibrary) return 0;
    unsigned char scratch[kSaneArrayBytes];
    int count;
    const unsigned char* bytes;
    if (type == kPayloadExtended || type == kPayloadExtendedArray) {
        count = payload_to_stored(data, n, type, scratch);
        bytes = scratch;
    } else {
        count = payload_to_stored(data, n, type, reinterpret_cast<unsigned char*>(data));
        bytes = reinterpret_cast<unsigned char*>(data);
    }
    if (!(ch->flags & SC_WRITABLE)) {
        error_scripting(kScriptErrorNotWritable);
        return 0;
    }
    if (g_storage.put_bytes) g_storage.put_bytes(ch, bytes, count);
    return 0;
}

// ---- Writing stored bytes ----

namespace {

bool grow_memory_channel(session_channel* ch) {
    ch->flags &= ~SC_BUFFER_READY;
    const long offset = ch->cursor - *ch->buffer;
    const Size wanted = static_cast<Size>(ch->capacity) + kChannelPageBytes;
    SetHandleSize(ch->buffer, wanted);
    if (MemError() != 0) {
        CallMemoryPrep(kChannelPageBytes);
        SetHandleSize(ch->buffer, wanted);
    }
    if (MemError() != 0) {
        ch->flags |= SC_STOPPED | SC_OUT_OF_MEMORY | SC_BUFFER_READY;
        ch->cursor = *ch->buffer + offset;
        return false;
    }
    ch->capacity += kChannelPageBytes;
    ch->space += kChannelPageBytes;
    ch->flags |= SC_BUFFER_READY;
    ch->cursor = *ch->buffer + offset;
    return true;
}

}  // namespace

void channel_write_stored(session_channel* ch, const unsigned char* bytes, int n) {
    if (!ch || !ch->buffer || (ch->flags & SC_STOPPED) || n <= 0) return;
    if (ch->kind == kChannelLibrary) {
        if (!(ch->flags & SC_WRITABLE)) {
            error_scripting(kScriptErrorNotWritable);
            return;
        }
        if (g_storage.put_bytes) g_storage.put_bytes(ch, bytes, n);
        return;
    }
    while (n > 0) {
        const int fit = std::min(n, std::max<int32_t>(ch->space, 0));
        if (fit > 0) {
            std::memcpy(ch->cursor, bytes, fit);
            ch->cursor += fit;
            ch->space -= fit;
            bytes += fit;
            n -= fit;
        }
        if (n > 0 && !grow_memory_channel(ch)) return;
    }
}

// ---- Thumbnails ----

void save_session_thumbnail(session_channel* ch, unsigned char*) {
    if (ch && g_storage.capture_thumbnail) g_storage.capture_thumbnail(ch);
}

void save_blank_thumbnail(session_channel* ch, unsigned char*) {
    if (ch && g_storage.blank_thumbnail) g_storage.blank_thumbnail(ch);
}
