#include "app/handed_over_files.h"

#include <cerrno>
#include <sys/stat.h>

#include "app/alerts.h"
#include "app/startup.h"
#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "document/items.h"
#include "host/door_ledger.h"
#include "host/file_ref.h"
#include "host/xattr.h"
#include "platform/file_types.h"
#include "platform/kv_file.h"
#include "platform/string_table.h"

namespace {

HandedOverHost gHost;

struct KindRow {
    uint32_t type;
    bool legacy;
    const char* what;
};
constexpr KindRow kKinds[] = {
#define TESSARY_HANDED_OVER_ROW(name, type, legacy, what) {FourCCOf(type), legacy, what},
#define FourCCOf(s) (uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]))
    TESSARY_HANDED_OVER_KINDS(TESSARY_HANDED_OVER_ROW)
#undef FourCCOf
#undef TESSARY_HANDED_OVER_ROW
};
static_assert(sizeof kKinds / sizeof kKinds[0] == kHandedOverKinds);

// Content files that the program only ever opened from its own folders: nothing to do.
bool leftAlone(HandedOverKind kind) {
    return kind == HandedOverKind::LegacyLookLibrary || kind == HandedOverKind::LegacyImagePortfolio ||
           kind == HandedOverKind::LegacyNozzleLibrary || kind == HandedOverKind::LegacyPatternLibrary;
}

void report(const std::string& text) {
    if (gHost.report) return gHost.report(text);
    error(text.c_str());
}

void showFileError(const char* key, const TKVStringUTF8& path) {
    if (gHost.show_file_error) return gHost.show_file_error(key, path);
    std::wstring text =
        Vimbo::Tessary::Utility::String::Table::instance()->getString(L"Error Messages", std::wstring(TKVStringUTF8(key)));
    if (text.empty()) text = TKVStringUTF8(key);
    const TKVStringUTF8 shown(text);
    report(std::string(shown.GetUTF8()) + ": " + path.GetUTF8());
}

void stopAlert(short number) {
    if (gHost.stop_alert) return gHost.stop_alert(number);
    stop_alert(number);
}

// The Finder type: the stored type of the file, replaced by the extension's type unless it is
// one of the table's types. False when the file's information cannot be read.
bool fileType(const std::string& path, unsigned& type) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    type = 0;
    std::vector<unsigned char> codes;
    if (host::GetXattr(path, TKVFile::kTypeCreatorAttribute, codes) && codes.size() == 8)
        type = uint32_t(codes[0]) << 24 | uint32_t(codes[1]) << 16 | uint32_t(codes[2]) << 8 | codes[3];
    TKVStringUTF8 name;
    name.FromUTF8(path.c_str());
    GetFileTypeFromExt(name, type);
    return true;
}

void runImporter(HandedOverKind kind, const TKVStringUTF8& path) {
    const int k = static_cast<int>(kind);
    if (gHost.importers[k]) {
        gHost.importers[k](path);
        return;
    }
    // Not built yet: the user hears why nothing happened.
    const std::string text = "The file \"" + std::string(path.GetUTF8()) + "\" is a " + kKinds[k].what +
                             ", which this version cannot open yet.";
    report(text);
}

void documentSteps(const TKVStringUTF8& path, bool print, bool* first_print) {
    TKVStringUTF8 copy = path;
    open_file(copy, new_picture_paper_color() != 0, true, true);
    if (!print || !gHost.front_document_is || !gHost.front_document_is(path)) return;
    if (first_print && *first_print && gHost.page_setup) gHost.page_setup(true);
    if (gHost.printloop) gHost.printloop(first_print);
    if (gHost.close_front_file) gHost.close_front_file();
    if (first_print) *first_print = false;
}

}  // namespace

HandedOverKind HandedOverKindOfType(uint32_t type) {
    for (int k = 0; k < kHandedOverKinds; ++k)
        if (kKinds[k].type == type) return static_cast<HandedOverKind>(k);
    return HandedOverKind::Document;
}

uint32_t HandedOverType(HandedOverKind kind) {
    const int k = static_cast<int>(kind);
    return k < kHandedOverKinds ? kKinds[k].type : 0;
}

void SetHandedOverHost(const HandedOverHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetHandedOverHost");
    gHost = host;
}
const HandedOverHost& GetHandedOverHost() { return gHost; }

void auto_open_file(const TKVStringUTF8& path, bool print, bool at_launch, bool* first_print) {
    if (gHost.dispose_welcome_screen) gHost.dispose_welcome_screen();
    const std::string p = path.GetUTF8();
    struct stat st;
    if (p.empty() || ::stat(p.c_str(), &st) != 0) {
        // A name that is not there stops silently; one that cannot be reached is reported.
        if (!p.empty() && errno != ENOENT && errno != ENOTDIR) showFileError("File could not be opened", path);
        return;
    }
    unsigned type = 0;
    if (!fileType(p, type)) return;
    const HandedOverKind kind = HandedOverKindOfType(type);
    if (kind == HandedOverKind::Document) return documentSteps(path, print, first_print);
    if (kKinds[static_cast<int>(kind)].legacy) {
        if (print) return stopAlert(kAlertCannotPrintContent);
        if (at_launch) return;
    }
    if (leftAlone(kind)) return;
    runImporter(kind, path);
}

void auto_open_file(const wchar_t* path, bool print, bool at_launch, bool* first_print) {
    TKVStringUTF8 text;
    if (path) text = std::wstring(path);
    auto_open_file(text, print, at_launch, first_print);
}

void auto_open_file(FSRef* file, bool print, bool at_launch, bool* first_print) {
    TKVStringUTF8 text;
    if (file) text.FromUTF8(file->path.c_str());
    auto_open_file(text, print, at_launch, first_print);
}

bool open_file(TKVStringUTF8& path, bool reuse, bool report, bool recent) {
    if (!g_bHasTessaryEvenFinishedStartingUp_Tsry00036266) return false;
    has_selection = false;
    if (!gHost.read_file) {
        if (report) showFileError("File could not be opened", path);
        return false;
    }
    canvas* doc = gHost.read_file(path, reuse, report, recent);
    if (!doc) return false;
    if (gHost.make_edit_window && !gHost.make_edit_window(doc)) return false;
    if (has_selection && gHost.mark_selection_active) gHost.mark_selection_active(doc);
    if (gHost.mask_list_reset) gHost.mask_list_reset();
    if (gHost.flo_reset) gHost.flo_reset(true);
    return true;
}

void lock_unsupported_floaters(cruiser* item) {
    if (item && item->kind != kItemRaster) item->flags |= CRUISER_LOCKED;
}

uint32_t new_picture_paper_color() {
    using namespace Vimbo::Tessary::DataBinding;
    auto* registry = DataSourceRegistry::instance();
    IDataSource* source = registry ? registry->find(ByteString("current-paper-color"), false) : nullptr;
    if (auto* colour = dynamic_cast<TypedDataSource<uint32_t>*>(source)) return colour->getValue();
    return 0xFFFFFF;
}
