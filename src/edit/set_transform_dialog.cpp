// The Set Transform dialog on the current reference layer: its transform shown as scales in
// percent and angles in degrees, and what the user typed applied about the source's centre.
#include "edit/set_transform_dialog.h"

#include <cmath>
#include <cstdio>

#include "document/document_host.h"
#include "document/items.h"
#include "document/reference_commands.h"
#include "document/reference_layers.h"
#include "edit/layer_attribute_dialog.h"
#include "platform/string_table.h"

namespace Vimbo::Tessary {

namespace {

using DataBinding::DataSource;
using DataBinding::WideString;

constexpr int kDialogOk = 1;
constexpr int kArrowCursor = 0;
constexpr double kOne = 65536.0;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr float kPercent = 100.0f;
constexpr double kPercentToScale = 0.01;
constexpr float kScaleMin = 1.0f, kScaleMax = 1000.0f;
constexpr float kRefusedSlantMin = 80.0f, kRefusedSlantMax = 90.0f;
constexpr float kSameScale = 0.1f;  // percent

bool scale_in_range(float v) { return v >= kScaleMin && v <= kScaleMax; }

// With the aspect ratio on, a scale typed into one field is copied into the other.
class SetTransformScaleFollower : public DataBinding::IDataListener {
public:
    explicit SetTransformScaleFollower(DataSource<float>& follower) : other(follower) {}
    void onSourceChanged(const DataBinding::IDataSource* source) override {
        const auto* changed = dynamic_cast<const DataSource<float>*>(source);
        if (!changed || !set_transform_sources().aspectRatio.getValue()) return;
        const float v = changed->getValue();
        if (scale_in_range(v) && v != other.getValue()) other.setValue(v, nullptr);
    }

private:
    DataSource<float>& other;
};

struct SetTransformState {
    SetTransformSources sources{
        {kSetTransformReferenceSource, WideString()}, {kSetTransformHorizontalSource, 0.0f},
        {kSetTransformVerticalSource, 0.0f},          {kSetTransformAngleSource, 0.0f},
        {kSetTransformSlantSource, 0.0f},             {kSetTransformRetainSource, false},
        {kSetTransformAspectSource, false}};
    SetTransformScaleFollower horizontalFollower{sources.vertical};
    SetTransformScaleFollower verticalFollower{sources.horizontal};
    SetTransformState() {
        sources.horizontal.registerForHasChangedNotifications(&horizontalFollower, false);
        sources.vertical.registerForHasChangedNotifications(&verticalFollower, false);
    }
};

SetTransformState& set_transform_state() {
    static SetTransformState state;
    return state;
}

// The caption: the string table's text with "{1}" the source's height and "{2}" its width.
WideString set_transform_caption(const Rect& s) {
    WideString text = Utility::String::Table::instance()->getString(L"Set-Transform", L"ReferenceImage");
    const long values[2] = {static_cast<long>(s.bottom) - s.top, static_cast<long>(s.right) - s.left};
    const wchar_t* markers[2] = {L"{1}", L"{2}"};
    for (int i = 0; i < 2; ++i) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%ld", values[i]);
        const WideString number(digits, digits + std::char_traits<char>::length(digits));
        const WideString marker = markers[i];
        for (size_t at = text.find(marker); at != WideString::npos; at = text.find(marker, at + number.size()))
            text.replace(at, marker.size(), number);
    }
    return text;
}

void set_transform_fill(SetTransformSources& src, layer* l, DataSource<WideString>& fast) {
    src.reference.setValue(set_transform_caption(l->reference_source->bounds), nullptr);
    const ref_trans t = get_ref_transform(l);
    standard_xform s{};
    transform_to_standard_xform(&t, &s);
    // The switch left on by the last run would copy one scale over the other while they are filled.
    src.aspectRatio.setValue(false, nullptr);
    src.horizontal.setValue(static_cast<float>(s.h_scale / kOne * kPercent), nullptr);
    src.vertical.setValue(static_cast<float>(s.v_scale / kOne * kPercent), nullptr);
    src.angle.setValue(static_cast<float>(s.angle / kOne / kRadiansPerDegree), nullptr);
    src.slant.setValue(static_cast<float>(s.slant / kOne / kRadiansPerDegree), nullptr);
    src.retainAlpha.setValue(ref_retain_mask(l) != 0, nullptr);
    src.aspectRatio.setValue(std::fabs(src.horizontal.getValue() - src.vertical.getValue()) < kSameScale, nullptr);
    fast.setValue(ref_interpolation(l) != 0 ? L"1" : L"0", nullptr);
}

// One modal run: true on OK.
bool set_transform_run() {
    const LayerDialogHost& host = GetLayerDialogHost();
    void* dialog = host.create(kSetTransformLayout);
    if (!dialog) return false;
    const bool ok = host.run_modal(dialog) == kDialogOk;
    host.release(dialog);
    return ok;
}

int32_t set_transform_fixed(double v) { return static_cast<int32_t>(std::trunc(v * kOne + 0.5)); }

bool set_transform_on(layer* l) {
    GetDocumentHost().set_cursor(kArrowCursor);
    SetTransformSources& src = set_transform_sources();
    DataSource<WideString> fast(kSetTransformFastSource, WideString(L"0"));
    set_transform_fill(src, l, fast);
    do {
        if (!set_transform_run()) return false;
    } while (!scale_in_range(src.horizontal.getValue()) || !scale_in_range(src.vertical.getValue()));
    const float slant = src.slant.getValue();
    if (slant >= kRefusedSlantMin && slant <= kRefusedSlantMax) return false;
    standard_xform s{};
    s.h_scale = set_transform_fixed(src.horizontal.getValue() * kPercentToScale);
    s.v_scale = set_transform_fixed(src.vertical.getValue() * kPercentToScale);
    s.angle = set_transform_fixed(src.angle.getValue() * kRadiansPerDegree);
    s.slant = set_transform_fixed(slant * kRadiansPerDegree);
    set_transform_about_centre(l, s, src.retainAlpha.getValue(), fast.getValue() != L"0");
    return true;
}

}  // namespace

SetTransformSources& set_transform_sources() { return set_transform_state().sources; }

}  // namespace Vimbo::Tessary

void set_transform_about_centre(layer* l, const standard_xform& s, bool retain_mask, bool bilinear) {
    canvas* doc = canvas::main_buffer;
    const Rect b = l->reference_source->bounds;
    int32_t centre[2] = {((b.left + b.right) * 65536) >> 1, ((b.top + b.bottom) * 65536) >> 1};
    ref_trans t = get_ref_transform(l);
    int32_t before[2] = {centre[0], centre[1]};
    reference_to_instance(&t, before);
    standard_xform_to_transform(&s, &t);
    int32_t after[2] = {centre[0], centre[1]};
    reference_to_instance(&t, after);
    t.dest_x += before[0] - after[0];
    t.dest_y += before[1] - after[1];
    const short interpolation = bilinear ? kReferenceBilinear : kReferenceNearest;
    apply_ref_transform(doc, l, t, retain_mask, interpolation);
    rec_set_transform(&t, retain_mask, interpolation);
}

bool set_transform_dialog() {
    canvas* doc = canvas::main_buffer;
    cruiser* item = doc ? doc->selected_cruiser : nullptr;
    if (!item || item->kind == kItemGroup || item->kind == kItemShape) return false;
    auto* l = dynamic_cast<layer*>(item);
    if (!l || l->reference_kind != kReferenceLayer || !l->reference_source) return false;
    return Vimbo::Tessary::set_transform_on(l);
}
