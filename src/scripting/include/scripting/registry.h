#pragma once
// The registry of script handlers: token numbers, slider parameter numbers and script keywords,
// each bound to the handler that owns it, and the start-up that fills them.
#include <cstdint>
#include <string>
#include <vector>

struct session_channel;
struct token_header;

// The handler protocol: (mode, channel, header, text cursor or playback state, alternate).
using script_proc = bool (*)(short mode, session_channel* channel, token_header* header, char** text,
                             bool alternate);

enum ScriptMode : short {
    kScriptRegister = 0,
    kScriptParse = 1,
    kScriptPrint = 2,
    kScriptPlay = 3,
    kScriptList = 4,
};

enum TokenFlags : uint16_t {
    TOKEN_STATE = 0x0001,
    TOKEN_NEEDS_DOCUMENT = 0x0002,
    TOKEN_NEEDS_FLOATING = 0x0004,
    TOKEN_NEEDS_SELECTION_OR_FLOATING = 0x0008,
    TOKEN_NEEDS_SELECTION = 0x0010,
    TOKEN_NEEDS_CLIPBOARD = 0x0020,
    TOKEN_NEEDS_LAYERS = 0x0040,
    TOKEN_NEEDS_WATERCOLOR_LAYER = 0x0080,
    TOKEN_CONTINUE_STEP = 0x0100,
    TOKEN_LIBRARY_ITEM = 0x0200,
    TOKEN_RESERVED = 0x4000,
};

enum TokenExtraFlags : uint16_t {
    TOKEN_CHANGES_DOCUMENT = 0x01,
    TOKEN_MAKES_LAYER = 0x02,
    TOKEN_NEW_DOCUMENT = 0x08,
};

enum ParamFlags : uint16_t { PARAM_LONG = 0x0001, PARAM_RESERVED = 0x4000 };
enum KeywordFlags : uint16_t { KW_ALTERNATE = 0x0001 };

inline constexpr int kParamCount = 268;
inline constexpr int kKeywordLimit = 500;
inline constexpr int16_t kTokenLongParam = 5;
inline constexpr int16_t kTokenShortParam = 6;
inline constexpr int16_t kTokenTextParam = 349;
inline constexpr int16_t kArgMarks = static_cast<int16_t>(0xC000);  // editor marks in bits 14, 15

struct to_table_entry {
    script_proc proc;
    uint16_t extra_flags;
    uint16_t flags;
};

struct pn_table_entry {
    script_proc proc;
    uint16_t flags;
};

struct kw_table_entry {
    script_proc proc;
    uint16_t flags;
    uint64_t keyword_index;

    const char* getKeyword() const;
    void setKeyword(const char* keyword);
    static std::vector<std::string> script_keywords_table;
};

extern to_table_entry* to_table;
extern pn_table_entry* pn_table;
extern kw_table_entry* kw_table;
extern int16_t n_kw_table;

// Alert numbers of the registry.
inline constexpr short kAlertKeywordTableFull = 458;
inline constexpr short kAlertKeywordTaken = 459;
inline constexpr short kAlertTokenOutOfRange = 460;
inline constexpr short kAlertTokenTaken = 461;
inline constexpr short kAlertParamOutOfRange = 462;
inline constexpr short kAlertParamTaken = 463;

void register_token(short number, script_proc proc, short flags);
void register_token_flags(short number, short extra_flags);
void register_parameter_number(short number, script_proc proc, bool long_value);
void register_keyword(const char* keyword, script_proc proc);
void register_keyword_alternate(const char* keyword, script_proc proc, bool alternate);

// The slots of the registration order.
enum class ScriptHandlerSlot : int16_t {
#define SCRIPT_HANDLER(name) name,
#include "scripting/registration_order.def"
#undef SCRIPT_HANDLER
    kCount
};
inline constexpr int kScriptHandlerSlots = static_cast<int>(ScriptHandlerSlot::kCount);
// Puts an owner's handler into its place in the registration order (null empties it). Takes
// effect at the next initialize_scripts.
void install_script_handler(ScriptHandlerSlot slot, script_proc proc);
script_proc installed_script_handler(ScriptHandlerSlot slot);
const char* script_handler_name(ScriptHandlerSlot slot);

// ---- Simple parameters (door until they are built: none exist) ----
struct SimpleParameterDoor {
    bool (*is_simple_param)(short number) = nullptr;
    bool (*is_simple_param_by_keyword)(const char* keyword) = nullptr;
    bool (*playback)(short number, session_channel* channel, void* state, token_header* header) = nullptr;
    bool (*generate)(short number, session_channel* channel, token_header* header) = nullptr;
    bool (*list_generate)(short number, session_channel* channel, token_header* header) = nullptr;
    void (*parse)(const char* keyword, session_channel* channel, char** cursor) = nullptr;
    void (*register_all)() = nullptr;   // RegisterSimpleParam for each, in table order
    void (*terminate_all)() = nullptr;  // TerminateSimpleParams
};
void SetSimpleParameterDoor(const SimpleParameterDoor& door);
const SimpleParameterDoor& simple_parameters();
bool IsSimpleParam(short number);

bool initialize_scripts();

// The dispatch rule shared by playback, export and the list: the handler for a token read from a
// session, or null when none may take it (unknown number, reserved, long/short mismatch).
// `simple` is set when a simple parameter owns the parameter number instead.
struct DispatchTarget {
    script_proc proc = nullptr;
    bool simple = false;
    short param = -1;  // parameter number of a parameter change, else -1
};
DispatchTarget dispatch_target(const token_header& header);
bool is_parameter_change(int16_t token);
