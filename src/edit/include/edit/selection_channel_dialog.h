#pragma once
// The Load Selection and Save Selection dialogs, which choose a channel (or a layer's
// transparency, or a new channel) and an operation for the transfers between the selection and
// the channels, and the script handlers of the three selection-transfer tokens.
#include <memory>

#include "binding/data_source.h"
#include "binding/list_data_source.h"
#include "binding/reflect.h"
#include "core/door.h"
#include "platform/kv_string.h"

class canvas;
struct session_channel;
struct token_header;

// Names of the dialog model's data sources while a model lives.
inline constexpr const char* kChannelOperationSource = "Dlg-SL-Channel-Radio";
inline constexpr const char* kChannelListSource = "Dlg-SL-Channel-Combo";
inline constexpr const char* kNewChannelNameSource = "Dlg-Save-Mask-Name";
inline constexpr const char* kNewChannelNameEnabledSource = "Dlg-Save-Name-Enable";
inline constexpr const char* kOperationButtonsEnabledSource = "Dlg-Save-Radio-Enable";

// Dialog layouts.
inline constexpr const char* kLoadSelectionLayout = "Load Selection As Channel";
inline constexpr const char* kSaveSelectionLayout = "Save Selection As Channel";

// The user-interface framework's modal dialogs. Every door has a default (core/door.h).
struct SelectionDialogHost {
    // Creates the named layout, runs it modally and answers 1 for OK (default: no user
    // interface, every dialog is cancelled).
    int (*run_modal)(const char* layout) = kDoNothing;
};
void SetSelectionDialogHost(const SelectionDialogHost& host);
const SelectionDialogHost& GetSelectionDialogHost();

namespace Vimbo::Tessary {

class SaveLoadChannelDialog {
public:
    SaveLoadChannelDialog();
    SaveLoadChannelDialog(const SaveLoadChannelDialog&) = delete;
    SaveLoadChannelDialog& operator=(const SaveLoadChannelDialog&) = delete;
    ~SaveLoadChannelDialog();

    void addChannelLists(TKVStringUTF8& item);
    bool isEmpty() const;
    // On OK: index is the chosen item's position plus 1, operation the chosen operation.
    bool executeLoad(short& index, int& operation);
    bool executeSave(short& index, int& operation, TKVStringUTF8& name);
    void onSaveChnlChanged(const DataBinding::IDataSource* source);

    DataBinding::DataSource<DataBinding::WideString>& operation() { return mOperation; }
    DataBinding::ListDataSource<TKVStringUTF8>& channels() { return mChannels; }
    DataBinding::DataSource<TKVStringUTF8>& newName() { return mName; }
    DataBinding::DataSource<bool>& nameEnabled() { return mNameEnabled; }
    DataBinding::DataSource<bool>& operationEnabled() { return mOperationEnabled; }

private:
    bool run(const char* layout, short& index, int& operation);

    DataBinding::DataSource<DataBinding::WideString> mOperation;
    DataBinding::ListDataSource<TKVStringUTF8> mChannels;
    DataBinding::DataSource<TKVStringUTF8> mName;
    DataBinding::DataSource<bool> mNameEnabled;
    DataBinding::DataSource<bool> mOperationEnabled;
    // Made by executeSave; destroyed before the sources it listens to.
    std::unique_ptr<DataBinding::ReflectBinding<SaveLoadChannelDialog>> mChannelListener;
    TKVStringUTF8 mRememberedName;
};

}  // namespace Vimbo::Tessary

// The two dialogs over a document; cancelling changes nothing.
void do_load_selection(canvas* doc);
void do_save_selection(canvas* doc);

// Tokens 271, 272 and 333 in the five script modes.
bool proc_load_selection(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_save_selection(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_load_selection_from_layer(short mode, session_channel* channel, token_header* header, char** text, bool);

// Puts the three handlers into their places of the registration order.
void InstallSelectionChannelScriptHandlers();

// The layer indicators option (short parameter 65): its handler into its slot, and its
// recording into the layer state's door.
bool proc_show_selection_marquee(short mode, session_channel* channel, token_header* header, char** text, bool);
void InstallLayerStateScriptHandlers();
