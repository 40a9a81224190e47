#pragma once
// What a Save As gathers before it writes: the document's file data before the dialog and the
// dialog's reply, the file types a save may produce in their offering order, the save dialog's
// model with its option controls, and the two file-name preferences.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "platform/kv_string.h"

class canvas;

struct SaveDlgOptions {
    struct DlgData {
        int16_t fileType = -1;
        int16_t uncompressed = 0;
        bool saveMask = true;
        TKVStringUTF8 fileName;
        TKVStringUTF8 folderPath;
        DlgData() = default;
    };

    TKVStringUTF8 title;
    bool canSaveAlpha = false;
    bool changed = false;
    DlgData initialData;
    DlgData replyData;

    SaveDlgOptions(canvas* document, std::string const& titleKey);
    static void apply(canvas* document, DlgData const& data);
    void applyReply(canvas* document) const { apply(document, replyData); }
    void applyInitial(canvas* document) const { apply(document, initialData); }
    void setFileName(TKVStringUTF8 const& name) { replyData.fileName = name; }
    void setFileType(short type) { replyData.fileType = type; }
    bool getSaveMask() const { return replyData.saveMask; }
};

// The file types a save may produce, in offering order.
struct TypeList {
    static constexpr int kCapacity = 20;
    uint32_t types[kCapacity] = {};
    int16_t fileTypes[kCapacity] = {};
    int16_t count = 0;
    TypeList();
};
const TypeList& getTypeList();

// The save dialog itself runs through the file dialogs' back end (formats/file_dialog.h); its
// start folder is the remembered Save As folder.
struct SaveDialogHost {
    // A string-table text by "Category|Key" (default: the key itself).
    TKVStringUTF8 (*text)(std::string const& key) = nullptr;
    // The document's colour management: whether it is colour managed, whether it embeds its
    // profile, the name of its current profile (or of the one used for documents that are not
    // colour managed), and the embed choice after a confirmed dialog (defaults, without colour
    // management: not managed, no name, the choice is not kept).
    bool (*colour_managed)(canvas* doc) = nullptr;
    bool (*embeds_profile)(canvas* doc) = nullptr;
    TKVStringUTF8 (*profile_name)(canvas* doc) = nullptr;
    void (*set_embeds_profile)(canvas* doc, bool embed) = nullptr;
};
void SetSaveDialogHost(const SaveDialogHost& host);

// Names of the save options the dialog binds to.
inline constexpr const char* kSaveUncompressedSource = "Datasources/Save Dialog/Uncompressed";
inline constexpr const char* kSaveAlphaSource = "Datasources/Save Dialog/Save Alpha";
// The simplified dialog's JPEG quality menu (0 best .. 4 low), kept between runs.
inline constexpr const char* kJpegQualitySource = "Datasources/Export Page/JPEG Quality";
inline constexpr const char* kSaveProfileSource = "Datasources/Save Dialog/Save Profile";
inline constexpr const char* kSaveProfileEnabledSource = "Datasources/Save Dialog/Save Profile Enabled";
inline constexpr const char* kSaveProfileLabelSource = "Datasources/Save Dialog/Color Profile Label";
inline constexpr const char* kNewFilesFormatOverrideSource = "Dialog-FileSave-DefaultFormat-Override";

// The save options the dialog binds to, registered under their names. Made on first use (the
// document commands ask for them at start-up) and made again when the data-source registry has
// finalized them; the new-files format is kept among the user's persisted data sources.
struct SaveOptions {
    template <class T>
    using Source = Vimbo::Tessary::DataBinding::DataSource<T>;
    Source<bool> uncompressed{kSaveUncompressedSource, false};
    Source<bool> saveAlpha{kSaveAlphaSource, true};
    Source<bool> saveProfile{kSaveProfileSource, true};
    Source<bool> saveProfileEnabled{kSaveProfileEnabledSource, true};
    Source<TKVStringUTF8> profileLabel{kSaveProfileLabelSource, TKVStringUTF8("")};
    Source<short> newFilesFormatOverride{kNewFilesFormatOverrideSource, 0, true};
};
SaveOptions& save_options();
// Puts every option back to its first value.
void reset_save_options();

bool get_save_file_ex(SaveDlgOptions& options);
// Around a save dialog: the embed-profile box and its label from the document before it, and the
// document's embed choice from the box after it was confirmed.
void prepare_profile_option(canvas* doc);
void apply_profile_option(canvas* doc);

// The persisted file-name preferences; callers assign through the reference.
bool& so_lowercase(bool store);
bool& so_appendextension(bool store);
