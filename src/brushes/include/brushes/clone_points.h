#pragma once
// Clone control points: the clone type and option flags of the current brush, the source and
// destination points that define the clone mapping, the clicks that place them, moving a placed
// point, the resets when the type or the source changes, the clone marker that shows where the
// brush samples the source, and the script tokens of all of these. The engine reads the points
// through its host context (attach_clone_host) and derives the mapping from them.
#include <cstdint>

#include "core/qd_point.h"

class canvas;
class picture;
struct session_channel;
struct token_header;
struct TessaryGlobalContext;

// The clone state, one of each for the whole run (main thread). The clone source itself is the
// document's `clone_source`.
extern int16_t clone_max;      // point pairs of the current type, 0 to 4
extern int16_t clone_cnt;      // source points placed; the index of the next one
extern int16_t clone_awaiting; // destination points still to place
extern int16_t clone_org_h[4], clone_org_v[4];
extern int16_t clone_dest_h[4], clone_dest_v[4];
extern double clone_src[8];  // (x, y) per source point
extern double clone_dest[8]; // (x, y) per destination point
extern int16_t clone_delta_h, clone_delta_v;
extern int16_t master_clone_delta_h, master_clone_delta_v;
extern bool clone_movie;
extern bool clone_marker_onscreen;
extern Point last_clone_marker;    // window point of the source's window
extern Point last_clone_marker_ps; // the same place on the source

inline constexpr int kCloneTypeCount = 9; // "NoOffsetClone0" .. "PerspectiveClone4"
inline constexpr short kCloneTypeParameter = 78;
inline constexpr short kObeySourceSelectionParameter = 79;
inline constexpr short kCopySourceSelectionParameter = 80;
inline constexpr short k4PtTilingParameter = 81;
inline constexpr short kCloneClickToken = 254;
inline constexpr short kCloneSrcAddToken = 277;
inline constexpr short kCloneDestAddToken = 278;
inline constexpr short kCloneMoveToken = 286;
inline constexpr short kSetCloneSourceToken = 76;
inline constexpr short kClonePointsCategory = 271;

// Point pairs of a clone type (0 above the last type).
int16_t clone_pairs_of_type(int type);

void set_clone_type(int type, bool quiet, bool force);
void toggle_obey_source_selection(bool on);
void toggle_copy_source_selection(bool on);
void toggle_4_pt_tiling(bool on);

void reset_clone_cp();
void set_clone_src_cp_to_corners();
void add_clone_src_cp(Point p);
void add_clone_dest_cp(Point p);
// The live clicks, with the document clicked in and the click's picture point.
void clone_src_down(canvas* clicked, Point picture_point);
void clone_dest_down(canvas* clicked, Point picture_point);
// Moves a placed point by (dx, dy): the integer form by the truncated values, the double form
// exactly; false for an index outside 0 to 3.
bool move_clone_point(int is_source, int index, double dx, double dy);
void rec_clone_move(int is_source, int index, double dx, double dy);
// Records the clone source document's name (token 76).
void rec_set_clone_source(const char* name);

void init_clone_marker();
void remove_clone_marker();
void update_clone_marker(short h, short v, bool same_point);

bool can_use_tracing_paper(canvas* document);
// Whether the clone source panel clones from the document's clone-reference image.
bool clone_image_cloning_on();

// Points the engine's clone slots at the state above and at the document's clone source.
void attach_clone_host(TessaryGlobalContext& context);

bool proc_clone_click(short mode, session_channel* channel, token_header* header, char** text,
                      bool alternate);
bool proc_clone_src_add(short mode, session_channel* channel, token_header* header, char** text,
                        bool alternate);
bool proc_clone_dest_add(short mode, session_channel* channel, token_header* header, char** text,
                         bool alternate);
bool proc_clone_move(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_clone_type(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_obey_source_selection(short mode, session_channel* channel, token_header* header, char** text,
                                bool alternate);
bool proc_copy_source_selection(short mode, session_channel* channel, token_header* header, char** text,
                                bool alternate);
bool proc_4_pt_tiling(short mode, session_channel* channel, token_header* header, char** text,
                      bool alternate);

// What cloning needs of parts built later; each slot does the least when absent: no pattern
// source (scale 1.0), no source-image palette, no Windows menu, no impasto, no tracing paper,
// no redraw, and no window for the marker (it only remembers its points).
struct CloneControlDoor {
    picture* (*current_pattern)() = nullptr;
    int32_t (*pattern_scale)() = nullptr; // 16.16
    void (*enable_point_to_point_cloning)() = nullptr;
    bool (*is_image_cloning_on)() = nullptr;
    void (*redo_windows_menu)() = nullptr;
    void (*impasto_new_clone)() = nullptr;
    bool (*is_tracing_paper_on)() = nullptr;
    void (*toggle_tracing_paper)(bool on, bool record) = nullptr;
    void (*inval_all_buffers)() = nullptr;
    // The window point of a picture point of a document; false when it has no window.
    bool (*picture_point_to_window_point)(canvas* document, Point picture_point,
                                          Point* window_point) = nullptr;
    // Has the old and new marker areas redrawn (the points are stored here either way).
    void (*move_clone_marker)(Point window_point, Point picture_point) = nullptr;
};
void SetCloneControlDoor(const CloneControlDoor& door);
