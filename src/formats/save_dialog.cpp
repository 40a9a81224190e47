#include "formats/save_dialog.h"

#include <cstdlib>
#include <memory>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "document/items.h"
#include "formats/file_dialog.h"
#include "formats/jpeg_file.h"
#include "formats/native_file_types.h"
#include "formats/native_host.h"
#include "host/door_ledger.h"
#include "save_flow_foreign.h"

namespace {

SaveDialogHost& dialogHost() {
    static SaveDialogHost h;
    return h;
}

TKVStringUTF8 Text(std::string const& key) {
    if (dialogHost().text) return dialogHost().text(key);
    return TKVStringUTF8(key);
}

// "{1}" of a text replaced.
std::string WithParameter(std::string text, const std::string& value) {
    const auto at = text.find("{1}");
    if (at != std::string::npos) text.replace(at, 3, value);
    return text;
}

// The offering order of the save types: feature, four-character type, file type number.
#define TESSARY_SAVE_OFFER(X)                 \
    X("ft_RIFF", "RIFF", 1, true)             \
    X("ft_PhotoShop", "8BPS", 4, true)        \
    X("ft_TIFF", "TIFF", 2, true)             \
    X("ft_PNG", "PNGf", 3, true)              \
    X("ft_JPEG", "JPEG", 9, true)             \
    X("ft_GIF", "GIFf", 8, false)             \
    X("ft_Targa", "TPIC", 7, false)           \
    X("ft_BMP", "BMP ", 5, false)             \
    X("ft_PCX", "PCX ", 6, false)             \
    X("ft_EPS", "EPSF", 10, false)

struct SaveOffer {
    const char* feature;
    const char* type;
    int16_t fileType;
    bool sandboxed;  // offered also with "Sandboxed-File-IO"
};
#define TESSARY_SAVE_OFFER_ROW(feature, type, code, sandboxed) SaveOffer{feature, type, code, sandboxed},
constexpr SaveOffer kSaveOffers[] = {TESSARY_SAVE_OFFER(TESSARY_SAVE_OFFER_ROW)};
#undef TESSARY_SAVE_OFFER_ROW

constexpr uint32_t FourChars(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

bool InGroup(uint32_t type, std::initializer_list<const char*> group) {
    for (const char* t : group)
        if (FourChars(t) == type) return true;
    return false;
}

// A file-name preference: loaded once from its persisted data source, stored on request.
bool& FileNamePreference(const char* name, bool& value, bool& loaded, bool store) {
    using Vimbo::Tessary::DataBinding::DataSource;
    if (!store && loaded) return value;
    {
        DataSource<bool> source(name, false, true);
        source.initialize();
        if (store) source.setValue(value, nullptr);
        else value = source.getValue();
        loaded = true;
    }  // released: the value goes to the preference store
    return value;
}

}  // namespace

void SetSaveDialogHost(const SaveDialogHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetSaveDialogHost");
    dialogHost() = host;
}

SaveOptions& save_options() {
    static std::unique_ptr<SaveOptions> options;
    // The registry finalizes its sources when it closes; a later run of it gets new ones.
    if (!options || options->uncompressed.isFinalized()) {
        options.reset();
        options = std::make_unique<SaveOptions>();
    }
    return *options;
}

void reset_save_options() {
    SaveOptions& options = save_options();
    options.uncompressed = false;
    options.saveAlpha = true;
    options.saveProfile = true;
    options.saveProfileEnabled = true;
    options.profileLabel = TKVStringUTF8("");
    options.newFilesFormatOverride = 0;
}

SaveDlgOptions::SaveDlgOptions(canvas* document, std::string const& titleKey) {
    title = Text(titleKey);
    if (!document) return;
    canSaveAlpha = document_can_save_alpha(document);
    DlgData data;
    data.fileType = document->file_type ? document->file_type->GetFileType() : kSaveTypeNative;
    data.uncompressed = native_host::save_uncompressed(document) ? 1 : 0;
    data.fileName = TKVStringUTF8(document->file_name);
    data.folderPath = TKVStringUTF8(document->getPathPOSIX());
    initialData = data;
    replyData = data;
    changed = document->changed.value;
}

void SaveDlgOptions::apply(canvas* document, DlgData const& data) {
    if (!document) return;
    if (document->file_type) document->file_type->SetFileType(data.fileType);
    native_host::set_save_uncompressed(document, (data.uncompressed & 0xFF) != 0);
    document->setFileName(data.fileName.GetUTF8());
    document->setPathPOSIX(data.folderPath.GetUTF8());
}

TypeList::TypeList() {
    const bool sandboxed = native_host::feature("Sandboxed-File-IO");
    for (const SaveOffer& offer : kSaveOffers) {
        if (sandboxed && !offer.sandboxed) continue;
        if (!native_host::feature(offer.feature) || count >= kCapacity) continue;
        types[count] = FourChars(offer.type);
        fileTypes[count] = offer.fileType;
        ++count;
    }
}

const TypeList& getTypeList() {
    static const TypeList gTypeList;
    return gTypeList;
}

namespace {

using Vimbo::Tessary::Framework::eControls;
using Vimbo::Tessary::Framework::FileSaveDialog;

// The dialog's types in list order, the document's own preselected.
void offer_types(FileSaveDialog& dialog, const SaveDlgOptions& options) {
    const TypeList& list = getTypeList();
    for (int i = 0; i < list.count; ++i) {
        dialog.addType(list.types[i]);
        if (list.fileTypes[i] == options.replyData.fileType) dialog.setDefault(list.types[i]);
    }
}

void start_dialog(FileSaveDialog& dialog, const SaveDlgOptions& options) {
    auto& folder = Vimbo::Tessary::FileLocationMgr::FileSaveAs();
    dialog.setTitle(utf8_to_w(options.title.GetUTF8()));
    dialog.setFileName(utf8_to_w(options.replyData.fileName.GetUTF8()));
    dialog.setLocation(folder.get());
    dialog.setDataSource(folder.dataSource());
}

// The chosen type, name and folder into the reply; the folder is remembered.
void take_reply(const FileSaveDialog& dialog, SaveDlgOptions& options) {
    const TypeList& list = getTypeList();
    for (int i = 0; i < list.count; ++i)
        if (list.types[i] == dialog.getDefault()) {
            options.replyData.fileType = list.fileTypes[i];
            break;
        }
    options.replyData.fileName = TKVStringUTF8(w_to_utf8(dialog.getFileName()));
    options.replyData.folderPath = TKVStringUTF8(w_to_utf8(dialog.getLocation()));
    Vimbo::Tessary::FileLocationMgr::FileSaveAs().set(dialog.getLocation());
}

// The simplified dialog: the types, and for JPEG a menu of five qualities kept between runs.
bool simplified_save_file(SaveDlgOptions& options) {
    FileSaveDialog dialog;
    offer_types(dialog, options);
    start_dialog(dialog, options);
    Vimbo::Tessary::DataBinding::DataSource<int16_t> quality(kJpegQualitySource, 0, true);
    quality.initialize();
    std::map<std::string, std::string> menu{{"data-source", kJpegQualitySource}};
    static const char* const kItems[] = {"Best", "Better", "Good", "Average", "Low"};
    for (int i = 0; i < 5; ++i)
        menu["item_" + std::to_string(i)] = std::string("SaveOpen Dialog|JPEG ") + kItems[i] + " Quality";
    dialog.addCustomControl(eControls::kChoiceMenu, std::move(menu), FourChars("JPEG"));
    if (!dialog.doModal(nullptr)) return false;
    take_reply(dialog, options);
    static constexpr float kQualities[] = {1.0f, 0.8f, 0.65f, 0.5f, 0.3f};
    const int16_t choice = quality.getValue();
    if (dialog.getDefault() == FourChars("JPEG") && choice >= 0 && choice < 5) {
        quality_float = kQualities[choice];
        smooth_float = kQualities[choice];
    }
    return true;
}

}  // namespace

bool get_save_file_ex(SaveDlgOptions& options) {
    if (native_host::feature("QuondelNavigationUI")) return simplified_save_file(options);
    const TypeList& list = getTypeList();
    FileSaveDialog dialog;
    offer_types(dialog, options);
    std::vector<uint32_t> uncompressedGroup, alphaGroup, profileGroup;
    for (int i = 0; i < list.count; ++i) {
        const uint32_t type = list.types[i];
        if (InGroup(type, {"RIFF", "8BPS"})) uncompressedGroup.push_back(type);
        if (InGroup(type, {"8BPS", "TIFF", "PNGf"})) alphaGroup.push_back(type);
        if (InGroup(type, {"RIFF", "8BPS", "TIFF", "JPEG", "PNGf"})) profileGroup.push_back(type);
    }
    dialog.addCustomControl(eControls::kCompressionBox,
                            {{"data-source", kSaveUncompressedSource}, {"label", "SaveOpen Dialog|Uncompressed"}},
                            uncompressedGroup);
    dialog.addCustomControl(eControls::kAlphaBox,
                            {{"data-source", kSaveAlphaSource}, {"label", "SaveOpen Dialog|Save Alpha"}}, alphaGroup);
    dialog.addCustomControl(eControls::kCheckBox,
                            {{"data-source", kSaveProfileSource}, {"label-data-source", kSaveProfileLabelSource}},
                            profileGroup);
    start_dialog(dialog, options);
    save_options().uncompressed = options.replyData.uncompressed != 0;
    if (!dialog.doModal(nullptr)) return false;
    take_reply(dialog, options);
    options.replyData.uncompressed = save_options().uncompressed.getValue() ? 1 : 0;
    return true;
}

bool& so_lowercase(bool store) {
    static bool value = false, loaded = false;
    return FileNamePreference("Dialog-FileSave-LowerCase", value, loaded, store);
}

bool& so_appendextension(bool store) {
    static bool value = false, loaded = false;
    return FileNamePreference("Dialog-FileSave-AppendExtension", value, loaded, store);
}

void prepare_profile_option(canvas* doc) {
    const SaveDialogHost& h = dialogHost();
    SaveOptions& options = save_options();
    const bool managed = h.colour_managed && h.colour_managed(doc);
    options.saveProfile.setValue(managed && h.embeds_profile && h.embeds_profile(doc), nullptr);
    const std::string name = h.profile_name ? h.profile_name(doc).GetUTF8() : std::string();
    options.profileLabel.setValue(TKVStringUTF8(WithParameter(Text("SaveOpen Dialog|Embed Profile").GetUTF8(), name)), nullptr);
}

void apply_profile_option(canvas* doc) {
    if (dialogHost().set_embeds_profile) dialogHost().set_embeds_profile(doc, save_options().saveProfile.getValue());
}
