#pragma once
// Script tokens as stored, and the channels through which every token stream is written and read.
//
// A token is an 8-byte header (token number, 16-bit argument, whole length) followed by a typed
// payload. Stored, every multi-byte number is big-endian, except the 12-byte extended reals whose
// six 16-bit words are stored little-endian. A channel keeps its bytes in a memory handle, in a
// caller's block (reading only), or in the pages of a library script (through the storage door).
#include <cstdint>

#include "core/queue.h"
#include "host/memory.h"

class TKVStringUTF8;
class ScriptLibrary;

struct token_header {
    int16_t token = 0;
    int16_t arg = 0;
    int32_t length = 0;  // whole token, header included
};

inline constexpr int kTokenHeaderBytes = 8;
inline constexpr int kTokenCount = 354;            // valid numbers 1 to 353
inline constexpr int32_t kTokenLengthLimit = 16777216;
inline constexpr int kChannelPageBytes = 65536;    // memory growth step and library page
inline constexpr int kSaneBytes = 12;
inline constexpr int kSaneArrayDoubles = 34;
inline constexpr int kSaneArrayBytes = 408;

// Payload types: how bytes turn between host and stored order.
enum PayloadType : short {
    kPayloadRaw = 0,
    kPayloadShorts = 1,
    kPayloadLongs = 2,
    kPayloadLongs3 = 3,
    kPayloadLongs4 = 4,
    kPayloadExtended = 5,
    kPayloadHeader = 6,
    kPayloadExtendedArray = 7,
};

// The 12-byte extended form: word 0 sign and exponent, word 1 its copy, words 2-5 the significand.
struct SANE_double {
    uint16_t words[6];
};
void double_2_SANE(const double* value, SANE_double* out);
void SANE_2_double(const SANE_double* in, double* out);
// The stored bytes of the form (each word little-endian).
void store_SANE(const SANE_double& value, unsigned char* out12);
void load_SANE(const unsigned char* in12, SANE_double* value);

// Stored order of a run of one payload type. `stored` receives the bytes that go into a channel
// (12 for type 5, 408 for type 7, n otherwise); types other than 5 and 7 convert in place when
// `data` and `stored` are the same buffer. Returns the stored count.
int payload_to_stored(const char* data, short n, short type, unsigned char* stored);
// The reverse: stored bytes into the caller's host values (type 5 one double, type 7 34 doubles).
void payload_from_stored(const unsigned char* stored, short n, short type, char* dst);
// Stored byte count of a transfer of n bytes of the type.
int stored_count(short n, short type);

// ---- Channels ----
enum ChannelFlags : uint16_t {
    SC_STOPPED = 0x0001,
    SC_WRITABLE = 0x0002,
    SC_UNWRITTEN = 0x0004,
    SC_LAST_PAGE = 0x0008,
    SC_BUFFER_READY = 0x0010,
    SC_OUT_OF_MEMORY = 0x0020,
    SC_RECORDING = 0x0040,
    SC_PAGE_MODIFIED = 0x0080,
    SC_ALWAYS = 0x0400,
};

enum ChannelKind : int16_t { kChannelLibrary = 0, kChannelMemory = 1 };

struct session_channel {
    queue link;
    uint16_t flags;
    int16_t kind;
    const char* block;  // bytes form: the caller's bytes
    Handle buffer;
    char* cursor;
    int32_t capacity;
    int32_t readable;
    int32_t space;
    int32_t offset;
    ScriptLibrary* library;
    int16_t page_index;
    uint16_t page_no;
    int16_t script_no;
    uint16_t entry_no;
    uint16_t next_entry_no;
    session_channel* follower;
    int32_t block_length;  // bytes form: the length of the caller's bytes
};

// The channels open for writing, in opening order.
extern queue session_channels;
extern bool session_channels_ready;

// ---- Library storage: the pages of a library script. Until a script library installs it, a
// library channel cannot be opened (its openers answer null) and recordings go to memory.
struct ScriptLibraryStorage {
    ScriptLibrary* (*current)() = nullptr;
    bool (*allocate)(session_channel* channel) = nullptr;
    bool (*recordinit)(ScriptLibrary* library, session_channel* channel) = nullptr;
    bool (*playinit)(ScriptLibrary* library, session_channel* channel, short script_no, unsigned char* name) = nullptr;
    bool (*clone_writer)(session_channel* writer, session_channel* reader) = nullptr;
    bool (*address)(session_channel* channel, int position) = nullptr;
    short (*put_bytes)(session_channel* channel, const unsigned char* data, int n) = nullptr;
    short (*get_bytes)(session_channel* channel, unsigned char* dst, int n) = nullptr;
    void (*flush_modified)(session_channel* channel) = nullptr;
    int (*offset)(session_channel* channel) = nullptr;
    void (*release_buffer)(session_channel* channel) = nullptr;
    void (*clear_recording_flag)(session_channel* channel) = nullptr;
    void (*delete_script)(session_channel* channel) = nullptr;
    void (*capture_thumbnail)(session_channel* channel) = nullptr;
    void (*blank_thumbnail)(session_channel* channel) = nullptr;
};
void SetScriptLibraryStorage(const ScriptLibraryStorage& storage);
const ScriptLibraryStorage& script_library_storage();
bool script_library_available();

session_channel* token_start(short kind, short extra);
void token_end(session_channel* channel);
void session_term(session_channel* channel);
// A reading channel over a caller's bytes (read in place; they must outlive the channel). Null
// when memory runs out.
session_channel* session_init(short kind, const unsigned char* bytes, unsigned long length);
void kill_all_sessions();
// Frees a channel block (after token_end or session_term).
void session_free(session_channel* channel);

// Results of the reads.
inline constexpr short kReadOk = 0;
inline constexpr short kReadEnd = 1;
inline constexpr short kReadBad = -1;

short session_get_bytes(session_channel* channel, char* dst, short n, short type);
// Reads a token header (type 6) into host order, with its checks.
short session_get_header(session_channel* channel, token_header* header);
inline constexpr int kPStringBuffer = 256;
// The whole payload of the current token into a 256-byte buffer; a payload larger than that
// buffer is bad data (-1) and nothing is read.
short session_get_pstring(session_channel* channel, const token_header* header, unsigned char* dst);
short session_get_pstring2(session_channel* channel, TKVStringUTF8& out);
short session_get_pstring2(session_channel* channel, unsigned char* out);
// Skips the current token's payload; false when fewer bytes are left (the position stays).
bool skip_token(session_channel* channel, const token_header* header);
int get_session_offset(session_channel* channel);
// Bytes left to read, or -1 when the storage does not say (library pages).
int32_t session_bytes_left(const session_channel* channel);
// Moves to a position inside the channel's bytes; false (position unchanged) outside them.
bool session_address(session_channel* channel, int position);
short session_put_bytes(session_channel* channel, char* data, short n, short type);

void save_session_thumbnail(session_channel* channel, unsigned char* name);
void save_blank_thumbnail(session_channel* channel, unsigned char* name);

// Writes raw stored bytes into a channel (memory growth, or the library storage). Used by the
// recording writers.
void channel_write_stored(session_channel* channel, const unsigned char* bytes, int n);
