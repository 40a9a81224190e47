#pragma once
// The Layer Attributes dialog model and the base the layer option dialogs share. The values are
// named data sources bound to a dialog layout by the user-interface framework; the model draws
// nothing itself. The framework's dialog operations are reached through LayerDialogHost.
#include <memory>

#include "binding/data_source.h"
#include "binding/reflect.h"
#include "binding/types.h"
#include "platform/kv_string.h"

class cruiser;

namespace Vimbo::Tessary {

// Names of the shared sources, the name event and the Layer Attributes sources and layout.
inline constexpr const char* kLayerNameSource = "Layer-Attribute-Name";
inline constexpr const char* kLayerTopSource = "Layer-Attribute-PosTop";
inline constexpr const char* kLayerLeftSource = "Layer-Attribute-PosLeft";
inline constexpr const char* kLayerNoteLabelSource = "Layer-Attribute-NoteLabel";
inline constexpr const char* kLayerNotesSource = "Layer-Attribute-Notes";
inline constexpr const char* kLayerNameUpdateEvent = "Layer-Attribute-Name-Update";
inline constexpr const char* kLayerWebSource = "Layer-Attribute-WWW";
inline constexpr const char* kLayerPolygonSource = "Layer-Attribute-Poly";
inline constexpr const char* kLayerRegionSource = "Layer-Attribute-Radio";
inline constexpr const char* kLayerAttributeLayout = "Layer Attribute";
// Stop alert shown when a typed name grows past the limit.
inline constexpr short kNameTooLongAlert = 596;

// The framework's dialog operations; every default does the least (no dialog can be made).
struct LayerDialogHost {
    void* (*create)(const char* layout) = [](const char*) -> void* { return nullptr; };
    // Runs the dialog modally: 1 for OK.
    int (*run_modal)(void* dialog) = [](void*) { return 0; };
    void (*enable_ok)(void* dialog, bool enabled) = [](void*, bool) {};
    bool (*ok_enabled)(void* dialog) = [](void*) { return true; };
    void (*release)(void* dialog) = [](void*) {};
    // A stop alert with its text already formatted.
    void (*stop_alert)(short id, const TKVStringUTF8& text) = [](short, const TKVStringUTF8&) {};
};
void SetLayerDialogHost(const LayerDialogHost& host);
const LayerDialogHost& GetLayerDialogHost();

// The longest layer name the dialogs accept, in UTF-16 units.
inline constexpr unsigned kLayerNameMaxUnits = 31;
// The UTF-16 units a text takes.
unsigned utf16_units(const TKVStringUTF8& text);

class LayerDialog {
public:
    LayerDialog();
    LayerDialog(const LayerDialog&) = delete;
    LayerDialog& operator=(const LayerDialog&) = delete;
    virtual ~LayerDialog();

    // The name rule: OK only for 1 to 31 units; the alert once as the name first grows too long.
    virtual void onNameFilterChanged(const DataBinding::IEventSender* sender, const DataBinding::IEventArguments* arguments);

protected:
    // The shared fields in and out, and one modal run of a layout: true on OK. The dialog object
    // lives from runLayout to finish.
    void loadShared(const TKVStringUTF8& name, short top, short left, const TKVStringUTF8& notes);
    void readShared(TKVStringUTF8& name, short& top, short& left, TKVStringUTF8& notes) const;
    bool runLayout(const char* layout);
    void finish();

    TKVStringUTF8 noteLabel;
    DataBinding::DataSource<TKVStringUTF8> nameSource;
    DataBinding::DataSource<float> posTopSource;
    DataBinding::DataSource<float> posLeftSource;
    DataBinding::DataSource<DataBinding::WideString> noteLabelSource;
    DataBinding::DataSource<TKVStringUTF8> notesSource;
    DataBinding::EventHandler<LayerDialog> nameUpdateHandler;
    void* dialog = nullptr;  // set only while the dialog is shown
};

class LayerAttributeDialog : public LayerDialog {
public:
    LayerAttributeDialog();
    ~LayerAttributeDialog() override;

    // Shows the dialog; true on OK, and only then are the arguments rewritten.
    bool execute(TKVStringUTF8& name, short& top, short& left, bool& webRegion, bool isShape, short& region,
                 TKVStringUTF8& notes);
    void onWWWChanged(const DataBinding::IDataSource* source);

private:
    void showRegionState(bool webRegion, bool isShape);

    TKVStringUTF8 webNoteLabel;
    TKVStringUTF8 regionText{"0"};
    bool polygonAllowed = false;
    DataBinding::DataSource<bool> wwwSource;
    DataBinding::DataSource<bool> polySource;
    DataBinding::DataSource<DataBinding::WideString> radioSource;
    DataBinding::ReflectBinding<LayerAttributeDialog> wwwBinding;
};

}  // namespace Vimbo::Tessary

// The Layer Attributes command on an item: false when there is none or the dialog was cancelled.
bool do_floater_options(cruiser* item);
