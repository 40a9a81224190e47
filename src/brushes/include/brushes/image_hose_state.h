#pragma once
// The nozzle the image hose paints with: the loaded nozzle picture and its item layout (module
// state the engine reads through StructuredCloneParams), loading a nozzle document whose note
// describes the layout, the layout dialog, making a nozzle document from a layer group, the
// nozzle-scale value and dialog, the use-brush-grid option, and their script records.
#include <cstdint>
#include <string>

#include "engine/image_hose.h"

class canvas;
class cruiser_group;
class picture;
class TKVStringUTF8;
struct session_channel;
struct token_header;

// ---- The image hose state ----
extern picture* structured_clone_source;
extern unsigned* structured_clone_buf;
extern unsigned* structured_clone_buf_2;
extern unsigned* structured_clone_buf_3;
extern short structured_clone_buffer_width;
extern short structured_clone_item_width, structured_clone_item_height;
extern short structured_clone_cols, structured_clone_rows;
extern short structured_clone_index_rank;
extern short structured_clone_rank_1_items, structured_clone_rank_2_items, structured_clone_rank_3_items;
extern short last_rank1, last_rank2, last_rank3;
extern bool structured_clone_grid;

// The engine's view of the state, with the addresses of the buffers and counters.
StructuredCloneParams& structured_clone_params();
bool nozzle_loaded();

// Script numbers and update categories of the image hose.
inline constexpr short kTokenLoadNozzle = 114;
inline constexpr short kParamHoseUseBrushGrid = 55;
inline constexpr short kParamHoseAddToMask = 56;
inline constexpr short kCategoryHoseGrid = 233;
inline constexpr short kCategoryNozzleName = 235;
inline constexpr short kCategoryNozzleScale = 236;
// Alerts: no nozzle file chosen on playback, a file without a layout, a group inside the group.
inline constexpr short kAlertNozzleNotChosen = 333;
inline constexpr short kAlertNozzleNoLayout = 334;
inline constexpr short kAlertNozzleNestedGroup = 352;
// The layout dialog's limit on the items of one rank.
inline constexpr int kNozzleRankItemsMax = 1000;

// What the image hose reaches in later modules (file reading and writing, dialogs, alerts, the
// name shown for the nozzle, document windows). Every slot defaults to the least its caller
// needs: no document read, nothing written, dialogs cancelled, nothing shown.
struct NozzleDoor {
  // Reads a native document; an empty path asks the user with the Open dialog (titled `title`
  // when not empty) and sets `path` to the file chosen. Null when nothing was read.
  canvas* (*read_document)(std::string& path, const std::string& title) = nullptr;
  // Saves a document back to its own file; false when that failed.
  bool (*write_document)(canvas* doc) = nullptr;
  // The remembered folder of the nozzle file dialog, ending with "/" (empty when none).
  std::string (*nozzle_folder)() = nullptr;
  // Runs a modal dialog of the user-interface framework by name; 1 is OK.
  short (*modal_dialog)(const char* name) = nullptr;
  void (*stop_alert)(short id) = nullptr;
  // Shows the loaded nozzle's name (update category 235).
  void (*push_nozzle_name)(const std::string& name, bool flag) = nullptr;
  // The file a new nozzle document is given (the user's content folder and the default name).
  std::string (*new_nozzle_path)() = nullptr;
  // Opens a window for a new document and refreshes the channel list, layer state and menus.
  void (*show_new_document)(canvas* doc) = nullptr;
  // Reinstalls the nozzle library's selected nozzle (at the new scale); false when none.
  bool (*reinstall_library_nozzle)() = nullptr;
  // The picture of the nozzle installed from the nozzle library (owned there), or null.
  picture* (*library_nozzle_picture)() = nullptr;
};
void SetNozzleDoor(const NozzleDoor& door);
const NozzleDoor& nozzle_door();

// ---- Layouts ----
// Parses a layout description ("image hose N [by N [by N]] items (height H, width W)") against
// the nozzle picture's size; sets the rank counts, item size and cell counts as it reads.
bool get_structured_clone_info(const TKVStringUTF8& note, picture* nozzle);
bool get_structured_clone_info(const std::string& note, picture* nozzle);
// The description of the current layout, in the form of its index rank.
std::string structured_clone_description();

// The layout dialog's values and their check against a picture of rows x columns.
struct NozzleLayout {
  int item_width = 0, item_height = 0;
  int index_rank = 1;
  int rank_items[3] = {1, 1, 1};
};
bool nozzle_layout_acceptable(const NozzleLayout& layout, int rows, int columns);
bool SetNozzleParamsWithDialog();

// ---- Loading ----
// Disposes a nozzle loaded from a file (never the library's) and frees the buffers.
void release_structured_clone();
// Allocates the three row buffers for `width` pixels; false (no buffers) when memory runs out.
bool allocate_structured_clone_buffers(short width);
void structured_clone_open();

// ---- Making a nozzle from a layer group ----
// Rows and columns of cells for n items.
void nozzle_grid_for(int n, int& rows, int& columns);
void group_to_structured_clone(cruiser_group* group);

// ---- Scale ----
float GetNozzleScale();
void SetNozzleScale(float scale);
// Creates the "nozzle-scale" data source and its listener (start-up); the second call does nothing.
void install_nozzle_scale_source();
void remove_nozzle_scale_source();
// The scale of the brush size to the item size, or 1 without an item size.
double nozzle_current_scale();
void nozzle_scale_dialog();

// ---- The use-brush-grid option and the script records ----
void hose_constrain_to_grid_changeproc(short control, bool value);
void rec_nozzle_load();
void rec_nozzle_load_direct(session_channel* channel);
// The file name of the nozzle loaded from a file (empty otherwise).
const std::string& structured_clone_file_name();
void set_structured_clone_file_name(const std::string& name);
bool proc_nozzle_load(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_hose_use_brush_grid_check_box(short mode, session_channel* channel, token_header* header, char** text,
                                        bool alternate);
bool proc_hose_add_to_mask_check_box(short mode, session_channel* channel, token_header* header, char** text,
                                     bool alternate);
