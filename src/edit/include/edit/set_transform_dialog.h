#pragma once
// The Set Transform dialog: the current reference layer's transform as percentages and degrees in
// named sources the dialog's layout shows; OK applies what was typed about the centre of the
// source, with undo and the set-transform token. The dialog itself is run through
// LayerDialogHost (edit/layer_attribute_dialog.h).
#include "binding/data_source.h"
#include "binding/types.h"

class layer;
struct standard_xform;

namespace Vimbo::Tessary {

inline constexpr const char* kSetTransformLayout = "Set Transform";
inline constexpr const char* kSetTransformReferenceSource = "Dialog-Set-Transform-ReferenceString";
inline constexpr const char* kSetTransformHorizontalSource = "Dialog-Set-Transform-Horizontal";
inline constexpr const char* kSetTransformVerticalSource = "Dialog-Set-Transform-Vertical";
inline constexpr const char* kSetTransformAngleSource = "Dialog-Set-Transform-Angle";
inline constexpr const char* kSetTransformSlantSource = "Dialog-Set-Transform-Slant";
inline constexpr const char* kSetTransformRetainSource = "Dialog-Set-Transform-RetrainAlpha";
inline constexpr const char* kSetTransformAspectSource = "Dialog-Set-Transform-AspectRatio";
inline constexpr const char* kSetTransformFastSource = "Dialog-Set-Transform-Fast";

// The sources the layout binds to, made once for the program (the "Fast" source is made for each
// run of the dialog).
struct SetTransformSources {
    DataBinding::DataSource<DataBinding::WideString> reference;
    DataBinding::DataSource<float> horizontal;
    DataBinding::DataSource<float> vertical;
    DataBinding::DataSource<float> angle;
    DataBinding::DataSource<float> slant;
    DataBinding::DataSource<bool> retainAlpha;
    DataBinding::DataSource<bool> aspectRatio;
};
SetTransformSources& set_transform_sources();

}  // namespace Vimbo::Tessary

// Runs the dialog on the main document's current layer: true when a new transform was applied.
bool set_transform_dialog();
// Applies a typed transform to a reference layer: the new scales, angle and slant act about the
// centre of the source, which keeps its place in the document. One undo step, token 183.
void set_transform_about_centre(layer* l, const standard_xform& s, bool retain_mask, bool bilinear);
