#pragma once
// Placing an image file into the main document as a reference layer: the worker that turns a
// document read from the file into the layer's source, the place dialog in which the user
// positions and sizes the image's outline over the document, and the playback of the place token.
#include <memory>
#include <string>

#include "binding/data_source.h"
#include "binding/reflect.h"
#include "document/reference_layers.h"
#include "edit/colour_select.h"
#include "platform/kv_string.h"
#include "view/qn_geometry.h"
#include "platform/alert_numbers.h"

class canvas;

namespace Vimbo::Tessary::Document {
class EditArea;
}
namespace Vimbo::Neutral {
class QNDrawingContext;
}

// The undo code of a placed image and the stop alert of an allocation that failed.
inline constexpr short kUndoPlaceCode = 179;
inline constexpr short kPlaceMemoryAlert = Vimbo::Tessary::Utility::kAlertNoMemory;
// The longest layer name a placed image gives, in characters.
inline constexpr size_t kPlacedNameMax = 32;

// Places `image` (a document of its own, consumed in every case) into the main document through
// `t`. With `retain_alpha` the image's first channel, or its single raster layer over a hidden
// canvas, gives the transparency; otherwise the placed pixels are opaque. One undo step, the new
// reference layer current, token 179 recorded. False when nothing was placed.
bool do_place(const ref_trans* t, canvas* image, bool retain_alpha, const TKVStringUTF8& path);
// Disposes a document read for placing.
void dispose_placed_image(canvas* image);

namespace Vimbo::Tessary::Effects {

inline constexpr const char* kPlaceLayout = "File Place";
inline constexpr const char* kPlaceHorizontalSource = "dlg-file-place-horizontalscaling";
inline constexpr const char* kPlaceVerticalSource = "dlg-file-place-verticalscaling";
inline constexpr const char* kPlaceAspectSource = "dlg-file-place-aspectratio";
inline constexpr const char* kPlaceRetainAlphaSource = "dlg-file-place-retainalpha";

// Keeping the pointer in the document window during a press (the window system's; default
// nothing).
struct PlaceDialogHost {
    void (*lock_mouse)(Document::EditArea* area, bool locked) = [](Document::EditArea*, bool) {};
};
void SetPlaceDialogHost(const PlaceDialogHost& host);
const PlaceDialogHost& GetPlaceDialogHost();

// The place dialog: the outline of the image follows the pointer, a drag sizes it about its
// centre, a click or OK places it there, Cancel disposes the image.
class PlaceReferenceImageDialog : public SemiModalDialog {
public:
    PlaceReferenceImageDialog(canvas* image, const TKVStringUTF8& path);
    ~PlaceReferenceImageDialog() override;

    bool open() override;
    void onOK() override;
    void onCancel() override;
    void onSemiModalMouseDown(const Document::DocEvent& event) override;
    void onSemiModalMouseUp(const Document::DocEvent& event) override;
    void onSemiModalMouseMove(const Document::DocEvent& event) override;
    // Draws the outline into the dialog's own edit area; true (nothing drawn) for another one.
    bool onOverlayDraw(Neutral::QNDrawingContext& ctx, Document::EditArea* area);

    // The placement in document pixels (whole pixels, 16-bit) and its window rectangle.
    Rect placement() const;
    Neutral::QNRect LocationAsWindowRect() const;

    void onHorizontalScalingChanged(const DataBinding::IDataSource* source);
    void onVerticalScalingChanged(const DataBinding::IDataSource* source);
    void onConstraintChanged(const DataBinding::IDataSource* source);

    // The state the user works on.
    bool mouse_down = false;
    bool moved = false;
    Neutral::QNPoint down_point{0, 0};
    TKVStringUTF8 path;
    bool constrain = true;
    bool retain_alpha = false;
    Neutral::QNPoint centre{0, 0};
    Neutral::QNSize size{0, 0};
    canvas* image = nullptr;

private:
    bool setupDialog();
    bool ours(const Document::DocEvent& event) const;
    void resized(const Neutral::QNRect& before);
    void setScaling(DataBinding::DataSource<int32_t>& source, int32_t value);
    // A typed scaling: with the constraint the other axis follows; the outline is resized.
    void scalingChanged(const DataBinding::IDataSource* source, DataBinding::DataSource<int32_t>& changed,
                        DataBinding::DataSource<int32_t>& other);

    Document::EditArea* area = nullptr;
    bool shown = false;
    DataBinding::DataSource<int32_t> horizontal;
    DataBinding::DataSource<int32_t> vertical;
    DataBinding::DataSource<bool> aspect;
    DataBinding::DataSource<bool> retainAlpha;
    DataBinding::ReflectBinding<PlaceReferenceImageDialog> horizontalBinding;
    DataBinding::ReflectBinding<PlaceReferenceImageDialog> verticalBinding;
    DataBinding::ReflectBinding<PlaceReferenceImageDialog> aspectBinding;
};

}  // namespace Vimbo::Tessary::Effects

// Opens the place dialog on an image read for placing (the dialog owns it from here). Returns 0.
int place_image_reference(canvas* image, const TKVStringUTF8& path);
