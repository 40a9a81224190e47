#pragma once
// The path draw mode (anywhere, outside or inside the selection), the path palette's
// application-wide values, the path list refresh hooks and the installation of a document's
// stored paths.
#include <cstdint>

#include "document/frisket_list.h"

struct session_channel;
struct token_header;
class picture;

enum FrisketMode : int16_t {
    kDrawAnywhere = 0,
    kDrawOutside = 1,
    kDrawInside = 2,
    kDrawUnchanged = 3,
};

inline constexpr int16_t kTokenFrisketDrawMode = 28;
// Update categories of the draw mode, the path feather and the mask colour.
inline constexpr short kMaskModeCategory = 222;
inline constexpr short kPathFeatherCategory = 258;
inline constexpr short kMaskColorCategory = 220;

extern int32_t feather_radius;   // 16.16 pixels
extern uint32_t frisket_color;   // 0x00RRGGBB
extern uint8_t dont_flo_reset;

// `v` clamped to 0..3.
int16_t Frisket(short v);
// The user's choice of mode: applied as external_set_pencil, then recorded as token 28.
void frisket_draw_select(short mode);
// The legacy control "Set Mask Mode": the value clamped to a mode, applied without recording.
void set_mask_mode_control(short value);
// Makes a selection just installed visible and active (mode 2, token 28 with 2).
void assure_frisket_display();
void fri_reset(bool refresh);
void inval_frisket_commands();
void frisket_new_file();
// Installs a document's stored path block: the mask is the picture's own; the paths follow
// when the block carries the path tag.
void install_frisket_from_file(picture* p, char** block);
// Script handler of token 28.
bool proc_frisket_draw_mode(short mode, session_channel* channel, token_header* token, char** text, bool);

// Unpacks a stored path block (a handle in file order: every word big-endian) onto the end of a
// path list; false when the block is invalid (the list stays as it was).
bool unpack_stored_frisket_block(void* list, char** block);
// Doors of the path list: its refresh and the unpacking of a stored block.
struct FrisketListHost {
    void (*redo_fri_list)() = ::redo_fri_list;
    void (*reset_feather)() = ::reset_feather;
    bool (*unpack_frisket_queue)(void* list, char** block) = unpack_stored_frisket_block;
};
void SetFrisketListHost(const FrisketListHost& host);
const FrisketListHost& GetFrisketListHost();
