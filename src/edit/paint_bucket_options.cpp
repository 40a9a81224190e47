#include "edit/paint_bucket_options.h"

#include "core/fixed_point.h"
#include "edit/paint_bucket_dialog.h"
#include "host/door_ledger.h"
#include "scripting/recording.h"

// fill_tolerance, fill_feather, fill_total_tolerance, fill_antialias and match_luminance_min
// belong to the seed fill search, which reads them.
int32_t slider_fill_tolerance = kStartTolerance;
int32_t slider_fill_feather = 0;
int16_t layer_to_fill = 0;
uint32_t lockout_pix = 0;
bool do_lockout = false;
int32_t mask_threshold = 0;
int16_t what_to_fill = 2;  // the colour region
bool rt_limit_yet = false;
int16_t FillWith::gValue = 0;

namespace {

BucketHost gHost;

void pushLong(short category, int32_t value) {
    if (gHost.update_long) gHost.update_long(category, value, false);
}

// A 16.16 slider value rounded to a whole number, kept to 16 bits.
int16_t rounded(int32_t value) { return static_cast<int16_t>((static_cast<uint32_t>(value) + 32768u) >> 16); }

}  // namespace

void SetBucketHost(const BucketHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetBucketHost");
    gHost = host;
}
const BucketHost& GetBucketHost() { return gHost; }

void recompute_fill_total_tolerance() { fill_total_tolerance = static_cast<int16_t>(fill_tolerance + fill_feather); }

void set_bucket_tolerance(int value) {
    slider_fill_tolerance = value;
    fill_tolerance = rounded(value);
    recompute_fill_total_tolerance();
    pushLong(kCategoryBucketTolerance, slider_fill_tolerance);
}

void set_bucket_color_feather(int value) {
    slider_fill_feather = value;
    fill_feather = rounded(value);
    recompute_fill_total_tolerance();
    pushLong(kCategoryBucketFeather, slider_fill_feather);
}

void toggle_bucket_antialias(bool on) {
    fill_antialias = on ? 1 : 0;
    pushLong(kCategoryBucketAntialias, fill_antialias);
}

void toggle_mask_antialias(bool on) {
    fill_antialias = on ? 1 : 0;
    pushLong(kCategoryMaskAntialias, fill_antialias);
}

void external_set_what_to_fill(short what) {
    if (what == layer_to_fill) return;
    layer_to_fill = what;
    pushLong(kCategoryWhatToFill, layer_to_fill);
}

short get_what_to_fill_value() { return layer_to_fill; }

void FillWith::external_set_fill_with(short value) {
    if (value == gValue) return;
    if (value != 0 && value != 1) value = 0;
    gValue = value;
    if (gHost.bar_show_fill_with) gHost.bar_show_fill_with(value);
}

short FillWith::get_fill_with_value() { return gValue; }

int32_t* bucket_color_feather_stuffer() { return &slider_fill_feather; }
int32_t* bucket_tolerance_stuffer() { return &slider_fill_tolerance; }

void bucket_color_feather_changeproc() {
    fill_feather = rounded(slider_fill_feather);
    recompute_fill_total_tolerance();
    pushLong(kCategoryBucketFeather, slider_fill_feather);
    if (gHost.update_void) gHost.update_void(kCategoryBucketFeather, true);
}

void bucket_tolerance_changeproc() {
    fill_tolerance = rounded(slider_fill_tolerance);
    recompute_fill_total_tolerance();
    pushLong(kCategoryBucketTolerance, slider_fill_tolerance);
    if (gHost.update_void) gHost.update_void(kCategoryBucketTolerance, true);
}

namespace {

// Reset Paint Bucket: the lock-out colour, its switch and the cel threshold stay.
void resetPaintBucket() {
    FillWith::external_set_fill_with(0);
    external_set_what_to_fill(0);
    set_bucket_tolerance(kStartTolerance);
    set_bucket_color_feather(0);
    toggle_bucket_antialias(true);
}

}  // namespace

bool call_bucket_function(short number, int32_t value) {
    switch (number) {
    case 341: set_bucket_color_feather(value); return true;
    case 342: set_bucket_tolerance(value); return true;
    case 391: FillWith::external_set_fill_with(static_cast<short>(value)); return true;
    case 486: external_set_what_to_fill(static_cast<short>(value)); return true;
    case 514: toggle_bucket_antialias(value != 0); return true;
    case 686: resetPaintBucket(); return true;
    default: return false;
    }
}

const char* bucket_function_name(short number) {
    switch (number) {
#define TESSARY_BUCKET_FUNCTION_NAME(n, name) \
    case n: return name;
        TESSARY_BUCKET_FUNCTIONS(TESSARY_BUCKET_FUNCTION_NAME)
#undef TESSARY_BUCKET_FUNCTION_NAME
    default: return nullptr;
    }
}

void paint_bucket_options() {
    unsigned int colour = lockout_pix;
    bool lockout = do_lockout;
    int threshold = mask_threshold;
    bool ok = false;
    {
        Vimbo::Tessary::PaintBucketOption model;
        ok = model.execute(colour, lockout, threshold);
    }
    if (!ok) return;
    lockout_pix = colour;
    do_lockout = lockout;
    mask_threshold = threshold;
    match_luminance_min = static_cast<int16_t>(mask_threshold / 257);
    rec_long_parameter_change(kParamMaskThreshold, mask_threshold);
}

void reset_bucket_options() {
    slider_fill_tolerance = kStartTolerance;
    fill_tolerance = 32;
    slider_fill_feather = 0;
    fill_feather = 0;
    recompute_fill_total_tolerance();
    fill_antialias = 1;
    layer_to_fill = 0;
    lockout_pix = 0;
    do_lockout = false;
    mask_threshold = 0;
    match_luminance_min = 0;
    what_to_fill = 2;
    rt_limit_yet = false;
    FillWith::gValue = 0;
}

namespace Vimbo::Tessary {

PaintBucketOption::PaintBucketOption()
    : mHandler(*this),
      mColour("Paint-Bucket-Options-Color", 0u),
      mLockOut("Paint-Bucket-Options-LockOut", false),
      mThreshold("Paint-Bucket-Options-MskThr", 0.0f) {}

PaintBucketOption::~PaintBucketOption() { mHandler.clear(); }

bool PaintBucketOption::execute(unsigned int& colour, bool& lockout, int& threshold) {
    if (mColour.getValue() != colour) mColour.setValue(colour, nullptr);
    if (mLockOut.getValue() != lockout) mLockOut.setValue(lockout, nullptr);
    const float fraction = static_cast<float>(threshold) * (1.0f / 65536.0f);
    if (mThreshold.getValue() != fraction) mThreshold.setValue(fraction, nullptr);
    if (!gHost.run_dialog) return false;
    mDialogOpen = true;
    const int result = gHost.run_dialog("Paint Bucket Options");
    mDialogOpen = false;
    if (result != 1) return false;
    colour = mColour.getValue();
    lockout = mLockOut.getValue();
    threshold = saturating_fixed(mThreshold.getValue(), Rounding::kHalfUpTowardZero);
    return true;
}

void PaintBucketOption::onSetClicked(const DataBinding::IEventSender* sender, const DataBinding::IEventArguments*) {
    if (!sender || !mDialogOpen) return;
    const unsigned int colour = gHost.current_colour ? gHost.current_colour() : 0u;
    if (mColour.getValue() != colour) mColour.setValue(colour, nullptr);
    if (!mLockOut.getValue()) mLockOut.setValue(true, nullptr);
}

}  // namespace Vimbo::Tessary
