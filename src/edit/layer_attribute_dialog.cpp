#include "edit/layer_attribute_dialog.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "binding/masked_edit_arguments.h"
#include "document/items.h"
#include "document/layer_attributes.h"
#include "document/layer_tree.h"
#include "document/picture_bounds.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"

namespace Vimbo::Tessary {

namespace {

LayerDialogHost gDialogHost;

constexpr int kDialogOk = 1;
constexpr short kLabelList = 25, kNoteLabelIndex = 9, kWebNoteLabelIndex = 10;
constexpr short kAlertList = 1;

TKVStringUTF8 indexed(short list, short index) {
    TKVStringUTF8 text;
    GetIndexString(text, list, index);
    return text;
}

DataBinding::WideString wide(const TKVStringUTF8& text) {
    const wchar_t* w = text.GetWide();
    return w ? DataBinding::WideString(w) : DataBinding::WideString();
}

// The alert's text: its "%d" replaced by the limit.
TKVStringUTF8 name_too_long_text() {
    std::string text = indexed(kAlertList, kNameTooLongAlert).GetUTF8();
    const std::string limit = std::to_string(kLayerNameMaxUnits);
    for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at + limit.size()))
        text.replace(at, 2, limit);
    return TKVStringUTF8(text);
}

// A typed number to the 16-bit position, truncated toward zero.
short position_of(float value) {
    const double t = std::trunc(static_cast<double>(value));
    return static_cast<short>(t < -32768.0 ? -32768.0 : t > 32767.0 ? 32767.0 : t);
}

}  // namespace

void SetLayerDialogHost(const LayerDialogHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerDialogHost");
    gDialogHost = host;
}
const LayerDialogHost& GetLayerDialogHost() { return gDialogHost; }

unsigned utf16_units(const TKVStringUTF8& text) {
    unsigned units = 0;
    for (const wchar_t* w = text.GetWide(); w && *w; ++w) units += static_cast<uint32_t>(*w) > 0xFFFFu ? 2 : 1;
    return units;
}

LayerDialog::LayerDialog()
    : noteLabel(indexed(kLabelList, kNoteLabelIndex)),
      nameSource(kLayerNameSource, TKVStringUTF8()),
      posTopSource(kLayerTopSource, 0.0f),
      posLeftSource(kLayerLeftSource, 0.0f),
      noteLabelSource(kLayerNoteLabelSource, DataBinding::WideString()),
      notesSource(kLayerNotesSource, TKVStringUTF8()),
      nameUpdateHandler(kLayerNameUpdateEvent, this, &LayerDialog::onNameFilterChanged) {
    noteLabelSource.setValue(wide(noteLabel), nullptr);
}

LayerDialog::~LayerDialog() = default;

void LayerDialog::onNameFilterChanged(const DataBinding::IEventSender*, const DataBinding::IEventArguments* arguments) {
    const auto* changed = dynamic_cast<const Framework::MaskedEditChangedArguments*>(arguments);
    if (!changed || !dialog) return;
    const unsigned units = utf16_units(changed->text);
    if (units == 0) {
        gDialogHost.enable_ok(dialog, false);
    } else if (units > kLayerNameMaxUnits) {
        if (gDialogHost.ok_enabled(dialog)) gDialogHost.stop_alert(kNameTooLongAlert, name_too_long_text());
        gDialogHost.enable_ok(dialog, false);
    } else {
        gDialogHost.enable_ok(dialog, true);
    }
}

void LayerDialog::loadShared(const TKVStringUTF8& name, short top, short left, const TKVStringUTF8& notes) {
    nameSource.setValue(name, nullptr);
    posTopSource.setValue(static_cast<float>(top), nullptr);
    posLeftSource.setValue(static_cast<float>(left), nullptr);
    notesSource.setValue(notes, nullptr);
}

void LayerDialog::readShared(TKVStringUTF8& name, short& top, short& left, TKVStringUTF8& notes) const {
    name = nameSource.getValue();
    top = position_of(posTopSource.getValue());
    left = position_of(posLeftSource.getValue());
    notes = notesSource.getValue();
}

bool LayerDialog::runLayout(const char* layout) {
    dialog = gDialogHost.create(layout);
    return dialog && gDialogHost.run_modal(dialog) == kDialogOk;
}

void LayerDialog::finish() {
    if (dialog) gDialogHost.release(dialog);
    dialog = nullptr;
}

LayerAttributeDialog::LayerAttributeDialog()
    : webNoteLabel(indexed(kLabelList, kWebNoteLabelIndex)),
      wwwSource(kLayerWebSource, false),
      polySource(kLayerPolygonSource, false),
      radioSource(kLayerRegionSource, DataBinding::WideString(L"0")) {}

LayerAttributeDialog::~LayerAttributeDialog() { wwwSource.unregisterForChangeNotifications(&wwwBinding); }

void LayerAttributeDialog::showRegionState(bool webRegion, bool isShape) {
    noteLabelSource.setValue(wide(webRegion ? webNoteLabel : noteLabel), nullptr);
    polySource.setValue(webRegion && isShape, nullptr);
}

bool LayerAttributeDialog::execute(TKVStringUTF8& name, short& top, short& left, bool& webRegion, bool isShape,
                                   short& region, TKVStringUTF8& notes) {
    loadShared(name, top, left, notes);
    wwwSource.setValue(webRegion, nullptr);
    polygonAllowed = isShape;
    showRegionState(webRegion, isShape);
    regionText = TKVStringUTF8(std::to_string(region));
    radioSource.setValue(wide(regionText), nullptr);
    wwwBinding.owner = this;
    wwwBinding.proc = &LayerAttributeDialog::onWWWChanged;
    wwwSource.registerForChangeNotifications(&wwwBinding, false);

    const bool ok = runLayout(kLayerAttributeLayout);
    if (ok) {
        readShared(name, top, left, notes);
        webRegion = wwwSource.getValue();
        region = static_cast<short>(std::wcstol(radioSource.getValue().c_str(), nullptr, 10));
    }
    finish();
    return ok;
}

void LayerAttributeDialog::onWWWChanged(const DataBinding::IDataSource* source) {
    if (!dynamic_cast<const DataBinding::DataSource<bool>*>(source)) return;
    showRegionState(wwwSource.getValue(), polygonAllowed);
}

}  // namespace Vimbo::Tessary

namespace {

constexpr uint32_t kRegionFlags = CRUISER_MAP_RECT | CRUISER_MAP_OVAL | CRUISER_MAP_POLY;

short region_of(uint32_t flags) {
    if (flags & CRUISER_MAP_RECT) return 0;
    if (flags & CRUISER_MAP_OVAL) return 1;
    if (flags & CRUISER_MAP_POLY) return 2;
    return 0;
}

void write_web_flags(cruiser* item, bool web_region, short region) {
    if (!web_region) {
        item->flags &= ~static_cast<uint32_t>(CRUISER_MAP_REGION);
        return;
    }
    item->flags = (item->flags & ~kRegionFlags) | CRUISER_MAP_REGION;
    static constexpr uint32_t kByRegion[] = {CRUISER_MAP_RECT, CRUISER_MAP_OVAL, CRUISER_MAP_POLY};
    if (region >= 0 && region <= 2) item->flags |= kByRegion[region];
}

// The item's bounds from its content, so the position shown is current.
void refresh_bounds(cruiser* item) {
    if (auto* l = dynamic_cast<layer*>(item))
        recompute_mask_bounds(l, false);
    else if (item->kind == kItemGroup)
        compute_group_rect(static_cast<cruiser_group*>(item));
}

}  // namespace

bool do_floater_options(cruiser* item) {
    if (!item) return false;
    refresh_bounds(item);
    TKVStringUTF8 name(item->name), notes;
    notes.FromUTF8(item->note.c_str());
    short top = item->bounds.top, left = item->bounds.left;
    bool web_region = (item->flags & CRUISER_MAP_REGION) != 0;
    short region = region_of(item->flags);
    bool accepted = false;
    {
        Vimbo::Tessary::LayerAttributeDialog dialog;
        accepted = dialog.execute(name, top, left, web_region, item->kind == kItemShape, region, notes);
    }
    if (!accepted) return false;
    write_web_flags(item, web_region, region);
    const std::string new_note = notes.GetUTF8();
    set_name_and_attributes(canvas::main_buffer, item, name.GetUTF8(), true, top, left,
                            new_note.empty() ? nullptr : &new_note);
    return true;
}
