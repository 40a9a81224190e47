#include "formats/read_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "core/queue.h"
#include "document/items.h"
#include "formats/file_dialog.h"
#include "formats/native_document.h"
#include "formats/native_file_types.h"
#include "formats/native_host.h"
#include "platform/indexed_string.h"

short convert_paths_reply = 0;
bool has_selection = false;

namespace {

ReadFileHost& host() {
    static ReadFileHost h;
    return h;
}

constexpr uint32_t FourChars(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// The types the Open dialog offers, in order: feature and four-character type.
constexpr struct {
    const char* feature;
    const char* type;
} kOpenTypes[] = {{"ft_RIFF", "RIFF"}, {"ft_TIFF", "TIFF"}, {"ft_PhotoShop", "8BPS"}, {"ft_BMP", "BMP "},
                  {"ft_PCX", "PCX "},  {"ft_Targa", "TPIC"}, {"ft_GIF", "GIFf"},     {"ft_JPEG", "JPEG"},
                  {"ft_PNG", "PNGf"},  {"ft_SKTP", "SKTP"}};

constexpr uint32_t kPaperWhite = 0xFFFFFF;
// The labels of the "Open Numbered Files" box (string list 1): choose the first file, the last.
constexpr short kNumberedFirstLabel = 305, kNumberedLastLabel = 306;

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileOpenDialogModel OpenDialog(bool nozzle, bool place, TKVStringUTF8* dialogTitle) {
    FileOpenDialogModel dialog;
    if (dialogTitle && !dialogTitle->IsEmpty()) dialog.title = *dialogTitle;
    else GetIndexString(dialog.title, 1, 8);
    dialog.types.push_back(kUnknownFileType);
    if (nozzle) {
        dialog.types.push_back(FourChars("RIFF"));
    } else {
        for (const auto& t : kOpenTypes)
            if (native_host::feature(t.feature)) dialog.types.push_back(FourChars(t.type));
        if (!place && native_host::feature("ft_Movies")) {
            dialog.types.push_back(FourChars("FSFS"));
            dialog.types.push_back(FourChars("MooV"));
        }
    }
    const char* home = std::getenv("HOME");
    dialog.folder = TKVStringUTF8(home ? home : "/");
    dialog.offerNumbered = !nozzle && !place && native_host::feature("ft_Movies") && host().open_numbered_files;
    if (dialog.offerNumbered) GetIndexString(dialog.numberedLabel, 1, kNumberedFirstLabel);
    return dialog;
}

// A numbered sequence: the file chosen is its first, a second run of the dialog chooses its last
// (a cancel there opens nothing); the sequence's opener takes both.
canvas* OpenNumbered(FileOpenDialogModel& dialog, bool reuseAnswer) {
    const std::string first = dialog.chosen.GetUTF8();
    GetIndexString(dialog.numberedLabel, 1, kNumberedLastLabel);
    dialog.chosen = TKVStringUTF8();
    dialog.more.clear();
    if (!host().run_open_dialog(dialog) || dialog.chosen.IsEmpty()) return nullptr;
    const std::string last = dialog.chosen.GetUTF8();
    const auto slash = last.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : last.substr(0, slash + 1);
    host().open_numbered_files(FileNameOf(first), FileNameOf(last), folder, reuseAnswer);
    return nullptr;
}

// Frame-stack and QuickTime movies go to their own openers when the edition has movies.
bool OpenedAsMovie(const TKVStringUTF8& path, bool report) {
    if (!native_host::feature("ft_Movies")) return false;
    unsigned int type = 0;
    if (!get_cfs_type(path, &type, false)) return false;
    if (type == FourChars("FSFS") && host().start_frame_input) {
        host().start_frame_input(path.GetUTF8(), report);
        return true;
    }
    if (type == FourChars("MooV") && host().open_quicktime_movie) {
        host().open_quicktime_movie(path.GetUTF8());
        return true;
    }
    return false;
}

void MakeCurrent(canvas* doc) {
    if (host().bring_to_front) host().bring_to_front(doc);
    else canvas::main_buffer = doc;
}

// With a single-document edition every other document closes first; false when one refuses.
bool CloseOthers(canvas* keep) {
    for (bool again = true; again;) {
        again = false;
        for (canvas* other : open_documents()) {
            if (other == keep || !other->window) continue;
            if (host().close_document && !host().close_document(other)) {
                MakeCurrent(other);
                return false;
            }
            remove_open_document(other);
            again = true;
            break;
        }
    }
    return true;
}

void DisposeDocument(canvas* doc) {
    if (doc) dispose_read_document(doc);
}

}  // namespace

void SetReadFileHost(const ReadFileHost& h) { host() = h; }
const ReadFileHost& GetReadFileHost() { return host(); }

std::vector<canvas*>& open_documents() {
    static std::vector<canvas*> documents;
    return documents;
}

void add_open_document(canvas* doc) {
    auto& list = open_documents();
    if (doc && std::find(list.begin(), list.end(), doc) == list.end()) list.push_back(doc);
}

void remove_open_document(canvas* doc) {
    auto& list = open_documents();
    list.erase(std::remove(list.begin(), list.end(), doc), list.end());
}

// "Already open" is decided by the file itself (device and inode), so another spelling of the
// path or a link finds the document, while two files whose names differ only in case are two
// files on this system.
canvas* find_open_document(const std::string& path) {
    struct stat wanted {};
    if (path.empty() || ::stat(path.c_str(), &wanted) != 0) return nullptr;
    for (canvas* doc : open_documents()) {
        struct stat st {};
        const std::string own = doc->getFullPathPOSIX();
        if (!doc->file_name.empty() && ::stat(own.c_str(), &st) == 0 && st.st_dev == wanted.st_dev &&
            st.st_ino == wanted.st_ino)
            return doc;
    }
    return nullptr;
}

void clean_up(canvas* doc) {
    DisposeDocument(doc);
    if (host().remove_current_from_recent) host().remove_current_from_recent();
}

canvas* revert_document(canvas* doc) {
    if (!doc) return nullptr;
    const std::string path = doc->folder_path + (doc->temp_file_name.empty() ? doc->file_name : doc->temp_file_name);
    canvas* fresh = nullptr;
    int16_t type = 0;
    if (!open_and_read_buffer(TKVStringUTF8(path), false, true, &fresh, &type, false, true, false, false, true, false) ||
        !fresh) {
        DisposeDocument(fresh);
        return nullptr;
    }
    fresh->setFullPathPOSIX(path);
    fresh->has_file = true;
    fresh->changed.value = false;
    fresh->is_new_file = false;
    if (type != kSaveTypeNative) fresh->background_color = kPaperWhite;
    if (host().replace_document) {
        host().replace_document(doc, fresh);
    } else {
        fresh->window = doc->window;
        doc->window = nullptr;
        auto& list = open_documents();
        std::replace(list.begin(), list.end(), doc, fresh);
        if (canvas::main_buffer == doc) canvas::main_buffer = fresh;
        DisposeDocument(doc);
    }
    if (host().after_revert) host().after_revert(fresh);
    return fresh;
}

canvas* read_file(TKVStringUTF8& path, bool revert, bool nozzle, bool place, bool askConvert, bool reuseAnswer,
                  bool opaque, bool report, bool recent, TKVStringUTF8* fileName, TKVStringUTF8* dialogTitle) {
    if (path.IsEmpty()) {
        FileOpenDialogModel dialog = OpenDialog(nozzle, place, dialogTitle);
        if (!host().run_open_dialog || !host().run_open_dialog(dialog) || dialog.chosen.IsEmpty()) return nullptr;
        const std::string chosen = dialog.chosen.GetUTF8();
        if (dialog.offerNumbered && dialog.numbered) return OpenNumbered(dialog, reuseAnswer);
        if (place && fileName) *fileName = TKVStringUTF8(FileNameOf(chosen));
        for (const TKVStringUTF8& other : dialog.more)
            if (other.GetUTF8() != chosen && host().open_document) host().open_document(other);
        path = dialog.chosen;
        if (place) return kFilePicked;
    }
    const std::string p = path.GetUTF8();
    if (revert) {
        canvas* front = canvas::main_buffer;
        canvas* fresh = front ? revert_document(front) : nullptr;
        if (fresh && recent && host().add_to_recent)
            host().add_to_recent(fresh->getFullPathPOSIX(), fresh->file_name, fresh->getWindowFrameString());
        return fresh;
    }
    if (!nozzle) {
        if (canvas* open = find_open_document(p)) {
            if (open != canvas::main_buffer) MakeCurrent(open);
            return nullptr;
        }
        if (OpenedAsMovie(path, report)) return nullptr;
    }
    canvas* doc = nullptr;
    int16_t type = 0;
    if (!open_and_read_buffer(path, false, true, &doc, &type, askConvert, reuseAnswer, opaque, place, report, false)) {
        clean_up(doc);
        return nullptr;
    }
    if (type != kSaveTypeNative && doc) doc->background_color = kPaperWhite;
    const bool overflowed = host().temporary_file_overflowed ? host().temporary_file_overflowed() : RIP_GetTempFileOverflow();
    if (!doc || overflowed) {
        native_host::stop_alert(kAlertUnknownFileType);
        clean_up(doc);
        return nullptr;
    }
    doc->has_file = true;
    if (!nozzle && recent && host().add_to_recent)
        host().add_to_recent(doc->getFullPathPOSIX(), doc->file_name, doc->getWindowFrameString());
    if (native_host::feature("SDIApplication") && !CloseOthers(doc)) {
        DisposeDocument(doc);
        return nullptr;
    }
    return doc;
}
