#include "formats/save_flow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "document/items.h"
#include "formats/native_document.h"
#include "formats/native_file_types.h"
#include "formats/native_host.h"
#include "formats/save_dialog.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"
#include "save_flow_foreign.h"

namespace {

SaveFlowHost& flowHost() {
    static SaveFlowHost h;
    return h;
}

constexpr int kToolStateSaveAs = 841;
constexpr int kBusyCursor = 4;
constexpr int kMaxNumberedName = 999;

// The temporary path of the save under way and the path the user chose.
std::string gSavingUnder, gSavingAs;

struct SavingUnder {
    SavingUnder(const std::string& temporary, const std::string& chosen) {
        gSavingUnder = temporary;
        gSavingAs = chosen;
    }
    ~SavingUnder() { gSavingUnder.clear(), gSavingAs.clear(); }
};

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The text of an entry of string list 4000, or `fallback` when the tables lack it.
std::string ListEntry(short index, const char* fallback) {
    TKVStringUTF8 text;
    if (GetIndexString(text, 4000, index) == 1 && !text.IsEmpty()) return text.GetUTF8();
    return fallback;
}

// Base name (before the last ".") and extension (after it, without the dot).
void SplitName(const std::string& name, std::string& base, std::string& extension) {
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        base = name;
        extension.clear();
    } else {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
}

std::string ThreeDigits(int n) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%03d", n);
    return buffer;
}

short Confirm(const char* key) { return flowHost().confirm_message ? flowHost().confirm_message(key) : 1; }

int16_t FileTypeOf(canvas* doc) { return doc->file_type ? doc->file_type->GetFileType() : kSaveTypeNative; }

bool HasCloneSources(canvas* doc) {
    if (flowHost().has_clone_sources) return flowHost().has_clone_sources(doc);
    const NativeFileHost& host = GetNativeFileHost();
    return host.clone_sources && !host.clone_sources(doc).empty();
}

bool HasLayers(canvas* doc) { return doc->children.next && !emptyqueue(&doc->children); }

// The warnings about what a foreign format cannot keep; false when one was declined.
bool AcceptWarnings(canvas* doc, short type, short saveMask) {
    if (HasCloneSources(doc) && Confirm("Clone-Source-Panel|WarnCSOnSave") != 1) return false;
    if (type != 4 && HasLayers(doc)) {
        const bool png = type == 3;
        const int visible = flowHost().count_visible_floaters ? flowHost().count_visible_floaters(doc)
                                                              : countqueue(&doc->children);
        const bool manyVisible = png && visible > 1;
        const bool layerWarning = !png || saveMask == 0;
        const bool mergeAllowed = !flowHost().should_warn_merge_with_canvas || flowHost().should_warn_merge_with_canvas();
        if (mergeAllowed && layerWarning) {
            if (Confirm("Str#|1_336") != 1) return false;
        } else if (manyVisible && Confirm("Str#|400_245") != 1) {
            return false;
        }
    }
    if (doc->mosaic_tiles.next && !emptyqueue(&doc->mosaic_tiles) && Confirm("Str#|1_542") != 1) return false;
    return true;
}

short WriteForeign(canvas* doc, short type, short saveMask, bool complete, bool warn, const std::string& finalName) {
    if (flowHost().write_foreign) return flowHost().write_foreign(doc, type, saveMask, complete, warn, finalName);
    return write_foreign_type(doc, type, saveMask, complete, warn, finalName, save_options().uncompressed.getValue());
}

// A target that is a symbolic link is written through: while a save runs, the document names
// the file the link points to, so the new file takes that file's place and the link stays.
class LinkTarget {
public:
    explicit LinkTarget(canvas* doc) : fDoc(doc) {
        const std::string path = doc->getFullPathPOSIX();
        struct stat st {};
        if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return;
        fFolder = doc->folder_path;
        fName = doc->file_name;
        doc->setFullPathPOSIX(real);
        std::free(real);
        fActive = true;
    }
    ~LinkTarget() {
        if (!fActive) return;
        fDoc->folder_path = fFolder;
        fDoc->file_name = fName;
    }
    LinkTarget(const LinkTarget&) = delete;
    LinkTarget& operator=(const LinkTarget&) = delete;

private:
    canvas* fDoc;
    std::string fFolder, fName;
    bool fActive = false;
};

short RunWriter(canvas* doc, short type, short saveMask, bool complete, bool warn, const std::string& finalName) {
    if (type == kSaveTypeNative) return write_RIFF(nullptr, doc, complete, true);
    if (type < 2 || type > 10) return kSaveFailed;
    return WriteForeign(doc, type, saveMask, complete, warn, finalName);
}

// The backup name of the old file: base + suffix + "." + extension, or numbered when that name
// is taken by a file that cannot be removed.
std::string BackupPath(const std::string& folder, const std::string& oldName) {
    std::string base, extension;
    SplitName(oldName, base, extension);
    const std::string stem = base + save_backup_suffix();
    const std::string dotted = extension.empty() && oldName.find('.') == std::string::npos ? "" : "." + extension;
    std::string candidate = folder + stem + dotted;
    if (!Exists(candidate) || ::unlink(candidate.c_str()) == 0) return candidate;
    for (int n = 1; n <= kMaxNumberedName; ++n) {
        candidate = folder + stem + "_" + ThreeDigits(n) + dotted;
        if (!Exists(candidate) || ::unlink(candidate.c_str()) == 0) return candidate;
    }
    return candidate;
}

// Keeps the old file under the backup name without taking it away from its own name: a second
// link when the file system allows it, else a copy of its bytes.
bool KeepBackup(const std::string& old, const std::string& backup) {
    if (::link(old.c_str(), backup.c_str()) == 0) return true;
    FILE* in = std::fopen(old.c_str(), "rb");
    if (!in) return false;
    FILE* out = std::fopen(backup.c_str(), "wb");
    bool ok = out != nullptr;
    char buffer[65536];
    size_t n;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) ::unlink(backup.c_str());
    return ok;
}

// Save As, one pass of the dialog: the reply applied and written. Answers 1 written, 0 refused,
// -1 cancelled, any other value asks again.
short SaveAsPass(canvas* doc, bool newDocument) {
    const std::string titleKey = doc->clone_reference || doc->reference_owner ? "SaveOpen Dialog|Export Clone Title"
                                                                              : "SaveOpen Dialog|Save Image Title";
    SaveDlgOptions options(doc, titleKey);
    SaveOptions& saved = save_options();
    const short proposed = saved.newFilesFormatOverride.getValue();
    if (newDocument && proposed != 0) options.replyData.fileType = proposed;
    prepare_profile_option(doc);
    if (!get_save_file_ex(options)) return -1;
    apply_profile_option(doc);
    options.applyReply(doc);
    so_appendextension(true);
    so_lowercase(true);
    // Listeners of the override hear of the change from the source itself.
    if (newDocument) saved.newFilesFormatOverride = FileTypeOf(doc);
    if (flowHost().tool_accepts_state_change && !flowHost().tool_accepts_state_change(kToolStateSaveAs)) return 0;
    if (flowHost().apply_underpainting) flowHost().apply_underpainting();
    const short result = write_out_file(doc, options.getSaveMask() ? 1 : 0, true, save_backup_rule(), true);
    if (result == kSaveOk) {
        doc->temp_file_name.clear();
        const short flags = static_cast<short>((options.getSaveMask() ? 1 : 0) | (saved.uncompressed.getValue() ? 2 : 0));
        const TKVStringUTF8 path(doc->getFullPathPOSIX());
        const short type = FileTypeOf(doc);
        if (native_host::feature("ft_EPS") && type == 10) {
            if (flowHost().record_save_as_eps) flowHost().record_save_as_eps(path, type, flags);
        } else if (flowHost().record_save_as) {
            flowHost().record_save_as(path, type, flags);
        }
        doc->has_file = true;
        return 1;
    }
    return result == kSaveCancelledByWriter ? -1 : 2;
}

}  // namespace

void SetSaveFlowHost(const SaveFlowHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetSaveFlowHost");
    flowHost() = host;
}
const SaveFlowHost& GetSaveFlowHost() { return flowHost(); }

std::string shown_file_path(const std::string& path) {
    if (gSavingUnder.empty() || path.compare(0, gSavingUnder.size(), gSavingUnder) != 0) return path;
    return gSavingAs;
}

std::string save_temporary_marker() { return ListEntry(1, "~tsry-save-"); }
std::string save_backup_suffix() { return ListEntry(2, "~backup"); }

bool save_backup_rule() {
    if (native_host::feature("Sandboxed-File-IO")) return false;
    return flowHost().backup_preference ? flowHost().backup_preference() : true;
}

short set_tmp_filename(canvas* doc) {
    const std::string marker = save_temporary_marker();
    const std::string previous = doc->file_name;
    doc->temp_file_name = previous;
    std::string base, extension;
    SplitName(previous, base, extension);
    for (int i = 1; i <= kMaxNumberedName; ++i) {
        TKVStringUTF8 candidate(base + marker + ThreeDigits(i));
        shortenFileName(candidate, static_cast<unsigned long>(extension.size() + 101));
        const std::string name = candidate.GetUTF8();
        if (!Exists(doc->folder_path + name)) {
            doc->file_name = name;
            return 0;
        }
    }
    doc->file_name = previous;
    return kNoTemporaryName;
}

short backup_oldfile_rename_tmpfile(canvas* doc, const TKVStringUTF8& finalName, bool backup) {
    const std::string temporary = doc->getFullPathPOSIX();
    doc->file_name = finalName.GetUTF8();
    doc->temp_file_name.clear();
    const std::string old = doc->getFullPathPOSIX();
    short result = 0;
    struct stat oldStat {};
    const bool oldExists = ::stat(old.c_str(), &oldStat) == 0;
    if (oldExists && backup && !(native_host::feature("ft_EPS") && FileTypeOf(doc) == 10)) {
        if (!KeepBackup(old, BackupPath(doc->folder_path, doc->file_name))) result = static_cast<short>(-errno);
    }
    if (result == 0 && Exists(temporary)) {
        // The new file keeps the permissions of the one it replaces; the rename replaces the
        // old file in one step, so no moment passes without a complete file under its name.
        if (oldExists) ::chmod(temporary.c_str(), oldStat.st_mode & 07777);
        if (::rename(temporary.c_str(), old.c_str()) != 0) result = static_cast<short>(errno ? -errno : -1);
    }
    return result;
}

short write_out_file(canvas* doc, short saveMask, bool complete, bool backup, bool warn) {
    if (!doc) return kSaveFailed;
    const short type = FileTypeOf(doc);
    if (complete && warn && type != kSaveTypeNative && !AcceptWarnings(doc, type, saveMask)) return kSaveDeclined;
    if (flowHost().set_cursor) flowHost().set_cursor(kBusyCursor);
    LinkTarget link(doc);
    const std::string finalName = doc->file_name;
    const bool sandboxed = native_host::feature("Sandboxed-File-IO");
    if (!sandboxed && set_tmp_filename(doc) != 0) return kSaveFailed;
    const std::string temporary = doc->getFullPathPOSIX();
    const SavingUnder naming(temporary, doc->folder_path + finalName);
    bool rasterised = false;
    if (type != kSaveTypeNative && flowHost().rasterize_all_shapes_temporary)
        rasterised = flowHost().rasterize_all_shapes_temporary(doc);
    if (flowHost().finish_wet_layer) flowHost().finish_wet_layer();
    const short result = RunWriter(doc, type, saveMask, complete, warn, finalName);
    if (rasterised && flowHost().release_all_shapes_temporary) flowHost().release_all_shapes_temporary(doc);
    if (result != 0) {
        // Whatever the writer left under the temporary name goes: it is not the user's file.
        if (!sandboxed) ::unlink(temporary.c_str());
        doc->file_name = finalName;
        return result;
    }
    if (!sandboxed && backup_oldfile_rename_tmpfile(doc, TKVStringUTF8(finalName), backup) != 0) {
        ::unlink(temporary.c_str());
        return kSaveFailed;
    }
    doc->is_new_file = false;
    return kSaveOk;
}

short save_as(canvas* doc) {
    if (!doc) return 0;
    const bool appendExtension = so_appendextension(false), lowercase = so_lowercase(false);
    const bool changed = doc->changed.value;
    const bool newDocument = doc->is_new_file;
    SaveDlgOptions::DlgData shown;
    for (;;) {
        SaveDlgOptions before(doc, "");
        shown = before.initialData;
        const short pass = SaveAsPass(doc, newDocument);
        if (pass == 1) return 1;
        if (pass == 0) return 0;
        if (pass == -1) break;
    }
    SaveDlgOptions::apply(doc, shown);
    doc->changed.value = changed;
    so_appendextension(false) = appendExtension;
    so_lowercase(false) = lowercase;
    return 0;
}

bool write_file(canvas* doc, bool saveAs, bool saveMask, bool warn) {
    if (!doc) return false;
    if (saveAs || !doc->has_file) return save_as(doc) == 1;
    if (write_out_file(doc, saveMask ? 1 : 0, true, save_backup_rule(), warn) != kSaveOk) return save_as(doc) == 1;
    if (flowHost().record_save) flowHost().record_save();
    doc->has_file = true;
    return true;
}
