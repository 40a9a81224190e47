#pragma once
// Each tablet pointer keeps its own tool, brush variant and colours: when a pointer comes into
// proximity the state last used with it comes back, and a switch of pointers during a live
// stroke ends the stroke and continues it from the same place with the new pointer's brush.
#include <cstdint>
#include <string>

#include "core/qd_point.h"

namespace Vimbo::Tessary::Utility::KV {
struct TKVTabletEventData;
}

namespace Vimbo::Tessary::Tools {

inline constexpr int kMaxEndStates = 100;
inline constexpr uint8_t kUnknownPointerKind = 7;
// The tool a new eraser end of a pen starts with.
inline constexpr short kEraserToolId = 28;

struct end_state {
    int16_t tool_id = 0;
    int16_t subtool = 0;
    uint32_t foreground = 0;
    uint32_t background = 0;
    std::string library, category, variant;
    uint16_t device = 0;
    uint8_t proximity = 0;
    uint8_t kind = kUnknownPointerKind;
    uint64_t serial = 0;
};

extern end_state pen_end_states[kMaxEndStates];
extern int n_end_states;
extern end_state* current_end_state;
extern Point where_down;
extern bool do_down_on_state_chage;

void process_KVTablet_event(Utility::KV::TKVTabletEventData& data);
void before_state_change();
void after_state_change();
void save_end_state(end_state* state);
void set_end_state(end_state* state);
// Forgets every end state (a new session of the program).
void reset_end_states();

// What the end states need of the colour, brush library and gesture parts; each does nothing by
// default (colours 0, no library, no variant chosen, no default names).
struct PenStateHost {
    uint32_t (*foreground)() = nullptr;
    uint32_t (*background)() = nullptr;
    void (*set_colors)(uint32_t foreground, uint32_t background) = nullptr;
    // The current brush library, category and variant keys.
    void (*brush_keys)(std::string& library, std::string& category, std::string& variant) = nullptr;
    // Chooses a variant by library, category and variant.
    void (*address_variant)(const std::string& library, const std::string& category, const std::string& variant) = nullptr;
    // The default category and variant of a new pointer (string list 1029, entries index and
    // index + 1).
    void (*default_variant)(int index, std::string& category, std::string& variant) = nullptr;
    void (*update_brush_cache)(bool keep) = nullptr;
    void (*pen_near)(bool near) = nullptr;
    int16_t (*subtool)() = nullptr;
    void (*set_subtool)(int16_t subtool) = nullptr;
};
void SetPenStateHost(const PenStateHost& host);

}  // namespace Vimbo::Tessary::Tools
