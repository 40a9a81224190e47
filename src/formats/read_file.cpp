#include "formats/read_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "binding/data_source.h"
#include "core/queue.h"
#include "document/items.h"
#include "formats/file_dialog.h"
#include "formats/native_document.h"
#include "formats/native_file_types.h"
#include "formats/native_host.h"
#include "formats/quicktime.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"

short convert_paths_reply = 0;
bool has_selection = false;
GetFilePrivateData* open_dialog_private_data = nullptr;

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

// The types the Open dialog offers after '????': native files only for a nozzle, else every
// type whose feature is on, and the movies when not picking.
std::vector<uint32_t> OfferedTypes(bool nozzle, bool place) {
    if (nozzle) return {FourChars("RIFF")};
    std::vector<uint32_t> types;
    for (const auto& t : kOpenTypes)
        if (native_host::feature(t.feature)) types.push_back(FourChars(t.type));
    if (!place && native_host::feature("ft_Movies")) {
        types.push_back(FourChars("FSFS"));
        types.push_back(FourChars("MooV"));
    }
    return types;
}

template <class T>
using Source = Vimbo::Tessary::DataBinding::DataSource<T>;

// One run of the Open dialog with what lives for it: the private data naming its types, its
// remembered folder, and the "Open Numbered Files" box with its label when a sequence may be
// chosen.
class OpenDialogRun {
public:
    OpenDialogRun(bool nozzle, bool place, TKVStringUTF8* dialogTitle);
    ~OpenDialogRun() { open_dialog_private_data = nullptr; }
    OpenDialogRun(const OpenDialogRun&) = delete;
    OpenDialogRun& operator=(const OpenDialogRun&) = delete;

    // Runs the dialog; false when cancelled. The chosen folder is remembered.
    bool run() {
        if (!dialog.doModal(nullptr)) return false;
        folder.set(dialog.getLocation());
        return true;
    }
    bool numberedChosen() const { return numbered && numbered->getValue(); }
    void setNumberedLabel(short entry) {
        TKVStringUTF8 label;
        GetIndexString(label, 1, entry);
        numberedLabel->setValue(label, nullptr);
    }
    std::string chosenName() const { return w_to_utf8(dialog.getFileName()); }
    std::string chosenFolder() const { return w_to_utf8(dialog.getLocation()); }
    const std::vector<std::wstring>& chosenPaths() const { return dialog.getChosenPaths(); }

private:
    Vimbo::Tessary::Framework::FileOpenDialog dialog;
    GetFilePrivateData privateData;
    Vimbo::Tessary::IFileDialogLocations& folder;
    std::unique_ptr<Source<bool>> numbered;
    std::unique_ptr<Source<TKVStringUTF8>> numberedLabel;
};

OpenDialogRun::OpenDialogRun(bool nozzle, bool place, TKVStringUTF8* dialogTitle)
    : folder(nozzle ? Vimbo::Tessary::FileLocationMgr::ImageHose() : Vimbo::Tessary::FileLocationMgr::FileOpen()) {
    using Vimbo::Tessary::Framework::CustomControl;
    TKVStringUTF8 title;
    if (dialogTitle && !dialogTitle->IsEmpty()) title = *dialogTitle;
    else GetIndexString(title, 1, 8);
    dialog.setTitle(utf8_to_w(title.GetUTF8()));
    dialog.addType(kUnknownFileType);
    dialog.setDefault(kUnknownFileType);
    for (uint32_t type : OfferedTypes(nozzle, place)) {
        dialog.addType(type);
        privateData.AddType(type);
    }
    open_dialog_private_data = &privateData;
    dialog.setLocation(folder.get());
    dialog.setDataSource(folder.dataSource());
    dialog.setAllowSeveral(!nozzle && !place);
    if (nozzle || place || !native_host::feature("ft_Movies") || !host().open_numbered_files) return;
    numbered = std::make_unique<Source<bool>>(kOpenNumberedFilesSource, false);
    numberedLabel = std::make_unique<Source<TKVStringUTF8>>(kOpenNumberedLabelSource, TKVStringUTF8(""));
    setNumberedLabel(kNumberedFirstLabel);
    dialog.addCustomControl(Vimbo::Tessary::Framework::eControls::kCheckBox,
                            {{"data-source", kOpenNumberedFilesSource},
                             {"label-data-source", kOpenNumberedLabelSource},
                             {"group-label", "SaveOpen Dialog|Open Numbered Files"}},
                            CustomControl::kEveryType);
}

// Runs the Open dialog for `read_file`: false when cancelled or when a numbered sequence went to
// its opener. The path becomes the file chosen; further files selected open as documents of
// their own. A sequence is chosen by its first file with the box on and, in a second run, its
// last (a cancel there opens nothing); with the box turned off in the second run, the file
// chosen then is read.
bool ChooseFile(TKVStringUTF8& path, bool nozzle, bool place, bool reuseAnswer, TKVStringUTF8* fileName,
                TKVStringUTF8* dialogTitle) {
    OpenDialogRun open(nozzle, place, dialogTitle);
    if (!open.run()) return false;
    if (open.numberedChosen()) {
        const std::string first = open.chosenName();
        open.setNumberedLabel(kNumberedLastLabel);
        if (!open.run()) return false;
        if (open.numberedChosen()) {
            host().open_numbered_files(first, open.chosenName(), open.chosenFolder(), reuseAnswer);
            return false;
        }
    }
    const std::string chosen = open.chosenFolder() + open.chosenName();
    if (place && fileName) *fileName = TKVStringUTF8(open.chosenName());
    for (const std::wstring& other : open.chosenPaths()) {
        const std::string further = w_to_utf8(other);
        if (further != chosen && host().open_document) host().open_document(TKVStringUTF8(further));
    }
    path = TKVStringUTF8(chosen);
    return true;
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
    if (type == FourChars("MooV")) {
        if (host().open_quicktime_movie) {
            host().open_quicktime_movie(path.GetUTF8());
            return true;
        }
        // No QuickTime reader here: the movie opens nothing, and the user is told the file
        // cannot be read rather than left wondering why nothing happened.
        if (!open_quicktime_movie(path.GetUTF8()) && report) native_host::stop_alert(kAlertUnknownFileType);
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

void SetReadFileHost(const ReadFileHost& h) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetReadFileHost");
    host() = h;
}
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
        if (!ChooseFile(path, nozzle, place, reuseAnswer, fileName, dialogTitle)) return nullptr;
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
