#pragma once
// Saving a whole document: Save (in place, or Save As when there is no file yet), Save As (the
// dialog, then the write), and `write_out_file`, through which every save and export of a
// whole document goes. The old file is never harmed: the new one is written under a temporary
// name beside it and takes its place by a rename; the old one is kept as a backup on request.
#include <cstdint>
#include <string>

#include "platform/kv_string.h"
#include "platform/utility_strings.h"

class canvas;
struct SaveDlgOptions;

// Results of `write_out_file` besides the writers' own.
inline constexpr short kSaveOk = 0;
inline constexpr short kSaveFailed = -1;
inline constexpr short kSaveDeclined = -2;
inline constexpr short kSaveCancelledByWriter = 3;
// The classic input/output error: no free temporary name.
inline constexpr short kNoTemporaryName = -36;

// Services of later modules. Every door has a default that does the least the save needs.
struct SaveFlowHost {
    // A message-box confirmation by string-table key ("Category|Key"), answer 1 to go on
    // (default: 1, so an unattended save never loses work by a declined warning).
    short (*confirm_message)(const char* key) = nullptr;
    // The user preference "preferences-general-save-backup" (default on).
    bool (*backup_preference)() = nullptr;
    // The save dialog over the record (default: no dialog, answered as a cancel).
    bool (*run_save_dialog)(SaveDlgOptions& options) = nullptr;
    // The save and save-as tokens (default: nothing recorded).
    void (*record_save)() = nullptr;
    void (*record_save_as)(const TKVStringUTF8& path, short type, short flags) = nullptr;
    void (*record_save_as_eps)(const TKVStringUTF8& path, short type, short flags) = nullptr;
    // The current tool accepts a state change (default: yes).
    bool (*tool_accepts_state_change)(int change) = nullptr;
    // Pending underpainting is applied before a Save As writes (default: none).
    void (*apply_underpainting)() = nullptr;
    // Shape and text layers rasterised for the foreign writers, and released after (default:
    // nothing to do).
    bool (*rasterize_all_shapes_temporary)(canvas* doc) = nullptr;
    void (*release_all_shapes_temporary)(canvas* doc) = nullptr;
    // The wet layer is finished before writing (default: nothing to finish).
    void (*finish_wet_layer)() = nullptr;
    // Merge warnings allowed by the auto-painting behaviour (default: yes); visible layers.
    bool (*should_warn_merge_with_canvas)() = nullptr;
    int (*count_visible_floaters)(canvas* doc) = nullptr;
    // The document has embedded clone-source images (default: asks the native file host).
    bool (*has_clone_sources)(canvas* doc) = nullptr;
    // The busy cursor (default: none).
    void (*set_cursor)(int id) = nullptr;
    // Writers of the foreign types 2 to 10 (default: the foreign-format table).
    short (*write_foreign)(canvas* doc, short type, short saveMask, bool complete, bool warn,
                           const std::string& finalName) = nullptr;
};
void SetSaveFlowHost(const SaveFlowHost& host);
const SaveFlowHost& GetSaveFlowHost();

// The backup rule: off with "Sandboxed-File-IO", else the user preference.
bool save_backup_rule();

// Save, or Save As when asked or when the document has no file; true when written.
bool write_file(canvas* doc, bool saveAs, bool saveMask, bool warn);
// 1 when the document was written, 0 when cancelled or refused.
short save_as(canvas* doc);
short write_out_file(canvas* doc, short saveMask, bool complete, bool backup, bool warn);
short set_tmp_filename(canvas* doc);
short backup_oldfile_rename_tmpfile(canvas* doc, const TKVStringUTF8& finalName, bool backup);

// The temporary-name marker and the backup suffix (string list 4000, entries 1 and 2).
std::string save_temporary_marker();
std::string save_backup_suffix();

// While a save writes under a temporary name, a message about a file at or beside that name
// names the file the user chose instead: `path` itself at any other time.
std::string shown_file_path(const std::string& path);
