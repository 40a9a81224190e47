// The document commands of the File menu and their wiring into the command table, the script
// registry and the save flow.
#include "app/document_commands.h"

#include <sys/stat.h>

#include <cstdio>

#include "app/command_registry.h"
#include "app/handed_over_files.h"
#include "app/quorvel_bridge.h"
#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "document/current_layer.h"
#include "document/items.h"
#include "document/layer_tree.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "formats/native_document.h"
#include "formats/native_file_types.h"
#include "formats/native_host.h"
#include "formats/read_file.h"
#include "formats/save_dialog.h"
#include "formats/save_flow.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"
#include "platform/string_table.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"

int16_t new_picture_width = 800;
int16_t new_picture_height = 600;
double new_picture_dpu = 72.0;
int16_t new_picture_width_height_unit = 1;
int16_t new_picture_resol_unit = 1;
bool new_is_movie = false;
int16_t new_movie_frames = 1;
int16_t current_recent_document = -1;
int16_t save_movie_type = 0;
int16_t save_rate = 0;

namespace {

using namespace Vimbo::Tessary::DataBinding;

constexpr const char* kPaperColorSource = "current-paper-color";
constexpr uint32_t kPaperMask = 0xFFFFFF;
constexpr int kIterationDigits = 3;
constexpr int kMaxIteration = 999;
constexpr size_t kMaxIterativeBaseName = 100;
constexpr double kCentimetresPerInch = 2.54;

DocumentCommandHost& host() {
    static DocumentCommandHost h;
    return h;
}

TypedDataSource<uint32_t>* PaperSource() {
    IDataSource* s = DataSourceRegistry::instance()->find(ByteString(kPaperColorSource));
    auto* typed = dynamic_cast<TypedDataSource<uint32_t>*>(s);
    if (!typed) std::fprintf(stderr, "Could not find '%s' datasource\n", kPaperColorSource);
    return typed;
}

int untitled_number = 0;

// The least a new document needs without windows: the document itself, current and listed.
canvas* DefaultNewFile(int16_t width, int16_t height, double dpu, int16_t whUnit, int16_t resolutionUnit, uint32_t paper,
                       const TKVStringUTF8* name) {
    canvas* doc = make_picture(height, width, "", paper & kPaperMask, true, false);
    if (!doc) {
        native_host::stop_alert(73);
        return nullptr;
    }
    doc->background_color = paper & kPaperMask;
    doc->resolution = static_cast<float>(resolutionUnit == 2 ? dpu * kCentimetresPerInch : dpu);
    doc->width_units = doc->height_units = whUnit;
    doc->resolution_units = resolutionUnit;
    if (name && !name->IsEmpty()) {
        doc->setFileName(name->GetUTF8());
    } else {
        TKVStringUTF8 untitled;
        if (GetIndexString(untitled, 1, 6) != 1) untitled = "Untitled";
        doc->setFileName(std::string(untitled.GetUTF8()) + "-" + std::to_string(++untitled_number));
    }
    add_open_document(doc);
    canvas::main_buffer = doc;
    return doc;
}

canvas* NewFile(uint32_t paper, const TKVStringUTF8* name) {
    return new_file(new_picture_width, new_picture_height, new_picture_dpu, new_picture_width_height_unit,
                    new_picture_resol_unit, paper, name);
}


void AddToRecent(canvas* doc) {
    if (doc && host().add_to_recent) host().add_to_recent(doc->getFullPathPOSIX(), doc->file_name, doc->getWindowFrameString());
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// With a single-document edition New first closes every open document; false when one refuses.
bool CloseAllForNew() {
    if (!native_host::feature("SDIApplication")) return true;
    while (!open_documents().empty()) {
        canvas* first = open_documents().front();
        canvas::main_buffer = first;
        const bool closed = host().close_file ? host().close_file(false) : true;
        if (!closed) return false;
        if (!open_documents().empty() && open_documents().front() == first) {
            remove_open_document(first);
            dispose_read_document(first);
        }
    }
    return true;
}

// The file types Place accepts, each with the edition feature that allows it.
struct PlaceType {
    const char* type;
    const char* feature;
};
constexpr PlaceType kPlaceTypes[] = {{"RIFF", "ft_RIFF"}, {"TIFF", "ft_TIFF"}, {"PNGf", "ft_PNG"},   {"BMP ", "ft_BMP"},
                                     {"GIFf", "ft_GIF"},  {"JPEG", "ft_JPEG"}, {"8BPS", "ft_PhotoShop"}, {"PCX ", "ft_PCX"},
                                     {"TPIC", "ft_Targa"}, {"MooV", "ft_Movies"}, {"AVI ", "ft_Movies"}, {"FSFS", "ft_Movies"},
                                     {"EPSF", "ft_EPS"},  {"SKTP", "ft_SKTP"}};

constexpr uint32_t FourChars(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// ---- command handlers ----

void CMDNewFile(CMDParams const&) { do_file_new(true); }
void CMDOpenFile(CMDParams const&) { do_file_open(); }
void CMDSave(CMDParams const&) { do_file_save(true, true, true); }
void CMDSaveAs(CMDParams const&) { do_file_save_as(); }
void CMDRevert(CMDParams const&) { do_file_revert(false); }
void CMDIterativeSave(CMDParams const&) { do_iterative_save(); }
void CMDPlaceFile(CMDParams const&) { do_file_place(); }
void CMDNewMovie(CMDParams const&) {
    if (native_host::feature("ft_Movies")) do_new_movie(true);
}
bool CMDDocumentUpdate(CMDUpdateParams& p) { return CMDGenericUpdate(p) && canvas::main_buffer != nullptr; }
bool CMDRevertUpdate(CMDUpdateParams& p) {
    return CMDDocumentUpdate(p) && canvas::main_buffer->has_file && canvas::main_buffer->changed.value;
}
bool CMDIterativeSaveUpdate(CMDUpdateParams& p) { return CMDDocumentUpdate(p) && canvas::main_buffer->changed.value; }

}  // namespace

void SetDocumentCommandHost(const DocumentCommandHost& h) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetDocumentCommandHost");
    host() = h;
}

void update_title_and_windows(canvas* doc) {
    if (host().update_window_title) host().update_window_title(doc);
    else if (doc) doc->UpdateWindowTitle();
    if (host().redo_windows_menu) host().redo_windows_menu();
}

void refresh_document_menus() {
    if (host().menu_update) host().menu_update();
}

canvas* new_file(int16_t width, int16_t height, double dpu, int16_t whUnit, int16_t resolutionUnit, uint32_t paper,
                 const TKVStringUTF8* name) {
    if (host().new_file) return host().new_file(width, height, dpu, whUnit, resolutionUnit, paper, name);
    return DefaultNewFile(width, height, dpu, whUnit, resolutionUnit, paper, name);
}
const DocumentCommandHost& GetDocumentCommandHost() { return host(); }

bool current_paper_color(uint32_t& color) {
    TypedDataSource<uint32_t>* source = PaperSource();
    if (!source) return false;
    color = source->getValue();
    return true;
}

void set_current_paper_color(uint32_t color) {
    if (TypedDataSource<uint32_t>* source = PaperSource()) source->setValue(color, nullptr);
}

namespace {

// New and New Movie: the dialog over the settings and the working paper colour, the closing of
// a single-document edition, the document made by `make`, its token and its created-by-New flag.
// A confirmed New Movie dialog marks the settings as a movie's.
struct MovieChoices {
    int16_t onion_layers = kNewMovieOnionLayers;
    int16_t encoding = kNewMovieEncoding;
};

void NewDocument(bool ask, bool movie, canvas* (*make)(uint32_t paper, const TKVStringUTF8& name, const MovieChoices& m)) {
    uint32_t shown = 0;
    if (!current_paper_color(shown)) return;
    uint32_t paper = shown;
    new_is_movie = false;
    TKVStringUTF8 name;
    MovieChoices choices;
    bool confirmed = true;
    if (ask && movie && host().new_movie_dialog)
        confirmed = host().new_movie_dialog(paper, name, choices.onion_layers, choices.encoding);
    else if (ask && !movie && host().new_picture_dialog)
        confirmed = host().new_picture_dialog(paper, name, false);
    if (movie && confirmed) new_is_movie = true;
    if (paper != shown) set_current_paper_color(paper);
    if (!confirmed || !CloseAllForNew()) return;
    canvas* doc = make(paper, name, choices);
    if (!doc) return;
    rec_new_file_tessary3();
    doc->is_new_file = true;
}

}  // namespace

namespace {

// Editions with the shared painting logic start a new or opened document with the blender.
void SharedPaintingBrushStep() {
    if (!native_host::feature("TessarySolvantineCommonLogic")) return;
    if (host().goto_brush_by_key) host().goto_brush_by_key("Blenders", "Wet Oily Blender");
    if (host().set_clone_sample) host().set_clone_sample(0);
    if (host().refresh_auto_painting) host().refresh_auto_painting();
}

canvas* g_converting = nullptr;  // the document whose layers are being converted

// Editions without special layers open every file with ordinary image layers, unchanged and
// without undo steps.
void ConvertSpecialLayers(canvas* doc) {
    if (!native_host::feature("NoSpecialLayers")) return;
    g_converting = doc;
    for_all_floaters_in_group(doc, convert_special_layers_to_default_layers);
    g_converting = nullptr;
    queue* undo = doc->get_undo_stack();
    if (undo && undo->next && !emptyqueue(undo)) set_floating_picture(doc, nullptr, true, true);
    for (queue* q : {undo, &doc->redo_queue}) {
        while (q && q->next && !emptyqueue(q)) {
            auto* e = static_cast<base_undo_stack_entry*>(q->next);
            remqueue(e);
            if (q == undo) dispose_undo_stack_entry(e);
            else dispose_redo_stack_entry(e);
        }
    }
    doc->changed.value = false;
}

}  // namespace

void convert_special_layers_to_default_layers(cruiser* item) {
    const bool hidden = (item->flags & CRUISER_HIDDEN) != 0;
    if (!host().commit_to_floater || !host().commit_to_floater(item) || !hidden) return;
    canvas* doc = g_converting ? g_converting : canvas::main_buffer;
    if (picture* current = doc ? doc->floating_picture() : nullptr) current->flags |= CRUISER_HIDDEN;
}

void do_file_new(bool ask) {
    NewDocument(ask, false, [](uint32_t paper, const TKVStringUTF8& name, const MovieChoices&) {
        return NewFile(paper, name.IsEmpty() ? nullptr : &name);
    });
    SharedPaintingBrushStep();
}

void do_new_movie(bool ask) {
    NewDocument(ask, true, [](uint32_t paper, const TKVStringUTF8& name, const MovieChoices& m) -> canvas* {
        if (!host().new_frame_output || !native_host::feature("ft_Movies")) return nullptr;
        return host().new_frame_output(new_movie_frames, new_picture_width, new_picture_height, new_picture_dpu,
                                       new_picture_width_height_unit, new_picture_resol_unit, paper, &name, m.encoding,
                                       m.onion_layers);
    });
}

int do_file_open() {
    has_selection = false;
    if (native_host::feature("Sketchbook")) return host().read_sketchbook ? host().read_sketchbook() : 0;
    TKVStringUTF8 path;
    open_document(path, true, nullptr, nullptr, nullptr, true);
    return 0;
}

bool open_document(TKVStringUTF8& path, bool add_to_recent, TKVStringUTF8* window_frame, TKVStringUTF8* name,
                   TKVStringUTF8* title, bool read_option) {
    canvas* doc = read_file(path, false, false, false, true, false, false, read_option, add_to_recent, name, title);
    if (!doc || doc == kFilePicked) return false;
    if (host().make_edit_window) {
        if (!host().make_edit_window(doc, window_frame)) {
            dispose_read_document(doc);
            return true;
        }
    } else {
        add_open_document(doc);
        canvas::main_buffer = doc;
    }
    rec_open(TKVStringUTF8(doc->getFullPathPOSIX()));
    if (host().after_open) host().after_open(doc);
    if (has_selection) {
        doc->selection_display = 1;
        doc->marquee_flag = 1;
    }
    ConvertSpecialLayers(doc);
    if (!doc->clone_reference) SharedPaintingBrushStep();
    return true;
}

void open_recent_document(int16_t n, bool read_option) {
    has_selection = false;
    const int16_t index = static_cast<int16_t>(n - 1);
    if (index >= 0 && host().recent_path) {
        current_recent_document = index;
        TKVStringUTF8 path = host().recent_path(index);
        const std::string p = path.GetUTF8();
        TKVStringUTF8 name(p.substr(p.find_last_of('/') + 1));
        if (!path.IsEmpty()) open_document(path, true, nullptr, &name, nullptr, read_option);
    }
    current_recent_document = -1;
}

void do_file_place() {
    TKVStringUTF8 path, name;
    if (read_file(path, false, false, true, false, false, false, true, true, &name) != kFilePicked) return;
    unsigned int type = 0;
    const char* feature = nullptr;
    if (get_cfs_type(path, &type, false))
        for (const PlaceType& t : kPlaceTypes)
            if (FourChars(t.type) == type) feature = t.feature;
    if (!feature || !native_host::feature(feature)) {
        if (host().file_error) host().file_error("File could not be opened", path.GetUTF8());
        return;
    }
    canvas* picture = read_file(path, false, false, true, false, false, true, true, true, &name);
    if (!picture || picture == kFilePicked) return;
    if (host().place_image_reference) host().place_image_reference(picture, path);
    else dispose_read_document(picture);
}

int do_file_save(bool add_to_recent, bool check_missing, bool warn) {
    if (native_host::feature("Sketchbook")) return host().save_sketchbook ? host().save_sketchbook() : 0;
    return do_canvas_file_save(add_to_recent, check_missing, warn) ? 1 : 0;
}

bool do_canvas_file_save(bool add_to_recent, bool check_missing, bool warn) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    std::string path, name;
    bool saved = false;
    if (doc->is_movie) {
        // A movie saves its current frame into its frame-stack file.
        saved = host().save_current_frame && host().save_current_frame(doc->frame_stack, path, name);
    } else {
        const bool ask = check_missing && !FileExists(doc->getFullPathPOSIX());
        saved = write_file(doc, ask, true, warn);
        if (saved) {
            update_title_and_windows(doc);
            doc->changed.value = false;
        }
        path = doc->getFullPathPOSIX();
        name = doc->file_name;
    }
    if (add_to_recent && host().add_to_recent && (saved || !doc->is_movie))
        host().add_to_recent(path, name, doc->getWindowFrameString());
    refresh_document_menus();
    return saved;
}

bool save_movie_dialog(int16_t&, int16_t&) { return false; }

void do_file_save_as() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    if (doc->is_movie) {
        // A movie is saved only frame by frame into its own file: the dialog declines.
        save_movie_dialog(save_movie_type, save_rate);
        return;
    }
    if (write_file(doc, true, false, true)) {
        update_title_and_windows(doc);
        if (!doc->clone_reference && !doc->reference_owner) doc->changed.value = false;
    }
    AddToRecent(doc);
}

namespace {

// The caution about a numbered copy that exists already, naming it ("^1" of its text).
TKVStringUTF8 ExistingCopyText(const TKVStringUTF8& name) {
    bool found = false;
    std::wstring text = Vimbo::Tessary::Utility::String::Table::instance()->getString(L"Str#", L"222_146_1", found);
    if (!found || text.empty()) text = L"^1";
    const std::wstring wide = name;
    for (size_t at = text.find(L"^1"); at != std::wstring::npos; at = text.find(L"^1", at + wide.size()))
        text.replace(at, 2, wide);
    return TKVStringUTF8(w_to_utf8(text));
}

}  // namespace

void do_iterative_save() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->changed.value) return;
    if (!doc->has_file) {
        do_file_save_as();
        return;
    }
    const std::string name = doc->file_name;
    const auto dot = name.find_last_of('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    int number = 0;
    bool first = true;
    const std::wstring wide = TKVStringUTF8(base);
    if (wide.size() >= 5 && wide[wide.size() - 4] == L'_' && iswdigit(wide[wide.size() - 3]) &&
        iswdigit(wide[wide.size() - 2]) && iswdigit(wide[wide.size() - 1])) {
        number = std::stoi(std::string(base.end() - 3, base.end()));
        base.erase(base.size() - 4);
        first = false;
    }
    if (std::wstring(TKVStringUTF8(base)).size() > kMaxIterativeBaseName || number >= kMaxIteration) {
        do_file_save_as();
        return;
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%0*d", kIterationDigits, number + 1);
    const std::string previous = doc->file_name;
    doc->setFileName(base + suffix + extension);
    if (FileExists(doc->getFullPathPOSIX())) {
        TKVStringUTF8 shown(doc->file_name);
        shortenFileName(shown, kShortFileNameLength);
        const short answer = host().caution_alert ? host().caution_alert(222, 146, ExistingCopyText(shown)) : 1;
        if (answer == 2) {
            do_file_save_as();
            if (doc->changed.value) doc->setFileName(previous);
            return;
        }
    }
    if (!first && host().remove_iterations_from_recent) host().remove_iterations_from_recent(doc->folder_path + base);
    if (native_host::feature("Sketchbook")) {
        if (host().save_sketchbook) host().save_sketchbook();
    } else {
        do_canvas_file_save(true, false, true);
    }
    if (first) AddToRecent(doc);
}

namespace {

// A still document read again from its file; the reader puts the document read in its place only
// when the read succeeds.
void RevertDocument(canvas* doc) {
    if (host().reset_tool_action) host().reset_tool_action();
    TKVStringUTF8 path(doc->getFullPathPOSIX());
    has_selection = false;
    canvas* fresh = read_file(path, true, false, false, true, false, false, true, true);
    if (!fresh) return;
    if (has_selection) {
        fresh->selection_display = 1;
        fresh->marquee_flag = 1;
    }
    rec_revert();
    if (host().document_structure_changed) host().document_structure_changed(fresh);
}

void LayersOperation(LayersPanelOperation operation) {
    if (host().layers_operation && canvas::main_buffer) host().layers_operation(canvas::main_buffer, operation);
}

}  // namespace

void do_file_revert(bool from_script) {
    if (!from_script && host().confirm && host().confirm("Message Boxes|Revert To Saved", 3) == 3) return;
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    LayersOperation(LayersPanelOperation::Clear);
    if (host().push_layers_filter) host().push_layers_filter(false);
    if (doc->is_movie) {
        if (host().revert_frame) host().revert_frame(doc->frame_stack);
    } else {
        RevertDocument(doc);
    }
    refresh_document_menus();
    if (host().pop_layers_filter) host().pop_layers_filter();
    LayersOperation(LayersPanelOperation::Initialize);
}

bool install_document_commands() {
    struct Slot {
        ScriptHandlerSlot slot;
        script_proc proc;
    } slots[] = {{ScriptHandlerSlot::proc_new_file, proc_new_file},
                 {ScriptHandlerSlot::proc_new_file_tessary3, proc_new_file_tessary3},
                 {ScriptHandlerSlot::proc_save_as_eps, proc_save_as_eps},
                 {ScriptHandlerSlot::proc_open, proc_open},
                 {ScriptHandlerSlot::proc_close, proc_close},
                 {ScriptHandlerSlot::proc_save, proc_save},
                 {ScriptHandlerSlot::proc_save_as, proc_save_as},
                 {ScriptHandlerSlot::proc_revert, proc_revert}};
    for (const Slot& s : slots) install_script_handler(s.slot, s.proc);
    save_options();  // the save dialog's options, registered under their names
    struct Command {
        const char* name;
        CMDExecuteProc execute;
    } commands[] = {{"CMDNewFile", CMDNewFile},       {"CMDOpenFile", CMDOpenFile}, {"CMDSave", CMDSave},
                    {"CMDSaveAs", CMDSaveAs},         {"CMDRevert", CMDRevert},     {"CMDIterativeSave", CMDIterativeSave},
                    {"CMDPlaceFile", CMDPlaceFile},   {"CMDNewMovie", CMDNewMovie}};
    for (const Command& c : commands) install_command_handler(c.name, c.execute);
    install_update_handler("CMDSaveUpdate", CMDDocumentUpdate);
    install_update_handler("CMDSaveAsUpdate", CMDDocumentUpdate);
    install_update_handler("CMDRevertUpdate", CMDRevertUpdate);
    install_update_handler("CMDIterativeSaveUpdate", CMDIterativeSaveUpdate);
    // The player's question about an open document is answered by the current document.
    ScriptingHost scripting = scripting_host();
    scripting.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
    SetScriptingHost(scripting);
    // Files handed over by the system are read here.
    HandedOverHost handed = GetHandedOverHost();
    if (!handed.read_file)
        handed.read_file = [](const TKVStringUTF8& path, bool reuse, bool report, bool recent) {
            TKVStringUTF8 p = path;
            canvas* doc = read_file(p, false, false, false, true, reuse, false, report, recent);
            if (doc == kFilePicked) return static_cast<canvas*>(nullptr);
            if (doc && !GetDocumentCommandHost().make_edit_window) {
                add_open_document(doc);
                canvas::main_buffer = doc;
            }
            return doc;
        };
    SetHandedOverHost(handed);
    SaveFlowHost flow = GetSaveFlowHost();
    flow.confirm_message = [](const char* key) -> short {
        using namespace Vimbo::Tessary::Framework;
        return QuorvelBridge::sInstance ? Quorvel<IMessageBox>().ConfirmMessage(key, 2) : 1;
    };
    flow.record_save = rec_save;
    flow.record_save_as = rec_save_as;
    flow.record_save_as_eps = [](const TKVStringUTF8& path, short type, short flags) { rec_save_as_eps(path, type, flags); };
    SetSaveFlowHost(flow);
    return true;
}
