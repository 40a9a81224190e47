// The Load Selection and Save Selection dialogs: one model of five data sources that the two
// layouts bind, the item lists built from the document's mask list, and the workers that hand
// the choice to the transfers between the selection and the channels.
#include "edit/selection_channel_dialog.h"

#include <string>

#include "document/channels.h"
#include "document/items.h"
#include "document/load_selection.h"
#include "document/masks.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"
#include "platform/string_table.h"

namespace {

SelectionDialogHost gHost;

// The first item of Load Selection over a layer: "<layer>'s transparency" from list 400.
constexpr short kTransparencyItemList = 400, kTransparencyItemIndex = 196;
constexpr const char* kNewChannelItem = "Save-Selection-As-Channel|New";

// Only these layers have a transparency Load Selection can take.
bool has_loadable_transparency(const cruiser* item) {
    return item && (item->kind == kItemRaster || item->kind == kItemWatercolor || item->kind == kItemLiquidInk);
}

TKVStringUTF8 transparency_item(const cruiser* layer) {
    std::wstring text;
    GetIndexString(text, kTransparencyItemList, kTransparencyItemIndex);
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, utf8_to_w(layer->name));
    return TKVStringUTF8(text);
}

bool is_listed_channel(const mask_entry* e) {
    return e->type == kMaskEntryChannel || e->type == kMaskEntryLayerChannel || e->type == kMaskEntryLayerMask;
}

// One item per channel, layer channel and layer mask of the list, in list order.
void add_channel_items(Vimbo::Tessary::SaveLoadChannelDialog& model, canvas* doc) {
    for (queue* q = doc->mask_list.next; q && q != &doc->mask_list; q = q->next) {
        const auto* e = static_cast<const mask_entry*>(q);
        if (!is_listed_channel(e)) continue;
        TKVStringUTF8 item(e->name);
        model.addChannelLists(item);
    }
}

}  // namespace

void SetSelectionDialogHost(const SelectionDialogHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetSelectionDialogHost");
    gHost = host;
}
const SelectionDialogHost& GetSelectionDialogHost() { return gHost; }

namespace Vimbo::Tessary {

using DataBinding::kNoListIndex;
using DataBinding::WideString;

SaveLoadChannelDialog::SaveLoadChannelDialog()
    : mOperation(kChannelOperationSource, WideString(L"0")),
      mChannels(kChannelListSource, TKVStringUTF8()),
      mName(kNewChannelNameSource, TKVStringUTF8()),
      mNameEnabled(kNewChannelNameEnabledSource, true),
      mOperationEnabled(kOperationButtonsEnabledSource, false) {}

SaveLoadChannelDialog::~SaveLoadChannelDialog() { mChannelListener.reset(); }

void SaveLoadChannelDialog::addChannelLists(TKVStringUTF8& item) {
    mChannels.addBack(item, item.GetWide());
    // setSelectedIndex tells the list's listeners only when the index changes.
    mChannels.setSelectedIndex(mChannels.empty() ? kNoListIndex : 0);
}

bool SaveLoadChannelDialog::isEmpty() const { return mChannels.empty(); }

bool SaveLoadChannelDialog::run(const char* layout, short& index, int& operation) {
    if (gHost.run_modal(layout) != 1) return false;
    const DataBinding::ListIndex chosen = mChannels.getSelectedIndex();
    index = chosen == kNoListIndex ? 0 : static_cast<short>(chosen + 1);
    operation = TKVStringUTF8(mOperation.getValue()).ToInt32();
    return true;
}

bool SaveLoadChannelDialog::executeLoad(short& index, int& operation) { return run(kLoadSelectionLayout, index, operation); }

bool SaveLoadChannelDialog::executeSave(short& index, int& operation, TKVStringUTF8& name) {
    if (!mChannelListener) {
        mChannelListener = std::make_unique<DataBinding::ReflectBinding<SaveLoadChannelDialog>>(
            this, &SaveLoadChannelDialog::onSaveChnlChanged);
        mChannels.registerForChangeNotifications(mChannelListener.get(), false);
    }
    if (!run(kSaveSelectionLayout, index, operation)) return false;
    name = mName.getValue();
    return true;
}

void SaveLoadChannelDialog::onSaveChnlChanged(const DataBinding::IDataSource*) {
    const bool newChannel = !mChannels.empty() && mChannels.getSelectedValue() == mChannels.getValueAtIndex(0);
    if (newChannel) {
        mName.setValue(mRememberedName, nullptr);
        mNameEnabled.setValue(true, nullptr);
        mOperationEnabled.setValue(false, nullptr);
    } else {
        // Only the new-channel item's name is worth keeping: moving from one existing channel
        // to another must not forget it.
        if (mNameEnabled.getValue()) mRememberedName = mName.getValue();
        mName.setValue(TKVStringUTF8(), nullptr);
        mNameEnabled.setValue(false, nullptr);
        mOperationEnabled.setValue(true, nullptr);
    }
}

}  // namespace Vimbo::Tessary

void do_load_selection(canvas* doc) {
    if (!doc) return;
    int operation = 0;
    short k = 0;
    cruiser* layer = doc->selected_cruiser;
    const bool withTransparency = has_loadable_transparency(layer);
    {
        Vimbo::Tessary::SaveLoadChannelDialog model;
        if (withTransparency) {
            TKVStringUTF8 item = transparency_item(layer);
            model.addChannelLists(item);
        }
        add_channel_items(model, doc);
        if (model.isEmpty() || !model.executeLoad(k, operation) || k < 1) return;
    }
    if (withTransparency && k == 1) {
        load_layer_to_selection(doc, dynamic_cast<picture*>(layer), static_cast<short>(operation));
    } else {
        mask_entry* e = get_nth_mask(doc, withTransparency ? k - 1 : k);
        if (!e || !is_listed_channel(e)) return;
        load_mask_to_selection(doc, e, static_cast<short>(operation));
    }
    doc->changed = true;
}

void do_save_selection(canvas* doc) {
    if (!doc) return;
    int operation = 0;
    short k = 0;
    TKVStringUTF8 name;
    {
        Vimbo::Tessary::SaveLoadChannelDialog model;
        TKVStringUTF8 first(Vimbo::Tessary::Utility::String::Table::instance()->getString(std::string(kNewChannelItem)));
        model.addChannelLists(first);
        add_channel_items(model, doc);
        if (!model.executeSave(k, operation, name) || k < 1) return;
    }
    mask_entry* e = nullptr;
    if (k > 1) {
        e = get_nth_mask(doc, k - 1);
        if (!e || !is_listed_channel(e)) return;
    }
    save_mask_from_selection(doc, e, static_cast<short>(operation), name.GetUTF8());
}
