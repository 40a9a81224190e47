#include "tools/brush_tool.h"

#include <cmath>

#include "brushes/brush_controls_door.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "brushes/spooler.h"
#include "brushes/stroke_playback.h"
#include "core/fixed_point.h"
#include "document/changes_bool.h"
#include "document/channels.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/masks.h"
#include "engine/brush_variant_xml.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "scripting/scripting_host.h"
#include "tools/cursor.h"
#include "tools/draw_point_processor.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/window_utilities.h"

namespace Vimbo::Tessary::Tools {

bool brush_tracking = false;
BrushSavePnt fifo[kStrokeRingSize];
int fifoptr = 0;
int16_t npoints = 0;
int32_t last_fx = 0, last_fy = 0;
bool stroke_any = false;
bool brush_is_constrained = false;
int32_t constrain_org[2] = {0, 0};
bool bJitterDone = false;
bool constraint_angle_set = false;
double constraint_angle = 0.0;
double viewRotation = 0.0;
bool plugin_floater_locked = false;
bool segmented_strokes = false;
bool g_bInbetweensOn = true;
bool g_bContinueDrag = false;

namespace {

using Document::kDocCommand;
using Document::kDocModifierMask;
using Document::kDocOption;
using Document::kDocShift;

BrushToolHost g_host;

// The snap shape's "first point still to be sent" flag.
bool g_bNeedDrawStart = false;
// The last sample read, to tell the tablet layer's repeat of its last packet (while its buffer
// is empty and the button held) from a new sample: the repeat is the same in every value.
BrushSavePnt g_lastSample;

constexpr uint32_t kCommandOption = kDocCommand | kDocOption;
constexpr uint32_t kCommandShift = kDocCommand | kDocShift;
constexpr uint32_t kCommandOptionShift = kDocCommand | kDocOption | kDocShift;
constexpr uint32_t kOptionShift = kDocOption | kDocShift;

constexpr int kRubberStampId = 27;
constexpr int kCloneMethodsCategory = 5;
constexpr short kStrokeMessages = 111;
constexpr short kNoCloneSourceString = 30, kNotOnWatercolourString = 130, kWetOnChannelString = 218,
                kGroupLayerString = 219;
constexpr short kNoBrushMemoryAlert = 11, kHiddenChannelAlert = 301, kPluginBrushOnChannelAlert = 588,
                kLockedLayerAlert = 606, kLiquidInkOnChannelAlert = 625, kNotOnLiquidInkAlert = 627,
                kDepthOnWatercolourAlert = 641, kDigitalWetOnChannelAlert = 643;
constexpr short kNozzleCaution = 222, kNoNozzleString = 136, kNozzleCautionButton = 5, kConfirm = 1;
constexpr int kEraserDab = 4, kComputedEllipticDab = 27, kLiquidInkCamelHairDab = 14;
constexpr int kFirstLiquidInkDab = 14, kLastLiquidInkDab = 18, kFirstWatercolourDab = 19, kLastWatercolourDab = 23;
constexpr int kImageHoseStroke = 3;
constexpr int kOilMethod = 30, kFirstWetMethod = 22, kLastWetMethod = 29, kRemoveDensityMethod = 23;
constexpr int kFirstDigitalWetMethod = 41, kLastDigitalWetMethod = 45;
constexpr int kEraseLiquidInkType = 8;
constexpr uint16_t kDrawDepth = 2;
constexpr int kRootNotPaintable = 1;
constexpr int32_t kOne = 65536;
constexpr int kLockedLayerCursor = 160;

const StrokePlaybackDoor& playback() { return GetStrokePlaybackDoor(); }

BrushDefinition& brush() {
    BrushDefinition* current = BrushSubstitution::instance().getCurrentBrush();
    return current ? *current : bdef;
}

uint32_t modifier_set(uint32_t modifiers) { return modifiers & kDocModifierMask; }

bool cloning_brush() {
    const BrushDefinition& b = brush();
    return b.clone_sample || b.is_clone_method() || brush_controls::methods_category() == kCloneMethodsCategory;
}

bool feature(const char* name) { return GetToolsHost().feature(name); }

bool ghost_preference() { return g_host.brush_ghost_preference && g_host.brush_ghost_preference(); }
void ghost_hide() {
    if (g_host.ghost_hide) g_host.ghost_hide();
}

// The temporary align-to-path of Option+Shift with a brush that does not clone.
bool align_to_path(uint32_t modifiers) {
    const bool temporary = modifier_set(modifiers) == kOptionShift && !cloning_brush();
    return g_host.should_align_to_path ? g_host.should_align_to_path(temporary) : false;
}

canvas* document() { return canvas::main_buffer; }
cruiser* current_layer() { return document() ? document()->selected_cruiser : nullptr; }
bool current_layer_is(int16_t kind) { return current_layer() && current_layer()->kind == kind; }
mask_entry* current_channel() { return document() ? document()->current_mask : nullptr; }
bool channel_of_type_1_to_4() {
    const mask_entry* m = current_channel();
    return m && m->type >= 1 && m->type <= 4;
}

bool refuse(short alert) {
    stop_alert(alert);
    return false;
}
bool refuse(short message, short index) {
    stop_alert(message, index, TKVStringUTF8(""), 0);
    return false;
}

bool classic_dab(const BrushDefinition& b) { return b.dab_type < kEraserDab || b.dab_type == kComputedEllipticDab; }

// The global-to-local offset of the event's window (whole pixels).
Point window_origin(const DocEvent& event) {
    Point origin{0, 0};
    if (Document::DocWindow* window = event.getWindow()) window->GlobalToLocal(&origin);
    return origin;
}

void to_picture(EditArea* area, BrushSavePnt& p) {
    if (!area) return;
    int in[2] = {p.x, p.y}, out[2] = {p.x, p.y};
    area->window_fixed_to_picture_fixed(in, out);
    p.x = out[0];
    p.y = out[1];
}

// A sample from the spooler in 16.16 window coordinates.
bool next_sample(const DocEvent& event, BrushSavePnt& p) {
    int x, y, pressure, time, tilt, bearing, wheel, rotation;
    if (!CSpooler::getInstance()->dragEvent(&x, &y, &pressure, &time, &tilt, &bearing, &wheel, &rotation)) return false;
    const Point origin = window_origin(event);
    p.x = x + origin.h * kOne;
    p.y = y + origin.v * kOne;
    p.pressure = pressure;
    p.time = static_cast<uint32_t>(time);
    p.tilt = tilt;
    p.bearing = bearing;
    p.wheel = wheel;
    p.rotation = rotation;
    return true;
}

bool same_sample(const BrushSavePnt& a, const BrushSavePnt& b) {
    return a.x == b.x && a.y == b.y && a.time == b.time && a.pressure == b.pressure && a.tilt == b.tilt &&
           a.bearing == b.bearing && a.wheel == b.wheel && a.rotation == b.rotation;
}

BrushSavePnt& ring_at(int back) { return fifo[(fifoptr + kStrokeRingSize - back) % kStrokeRingSize]; }

// The newest entry moves toward the one before it (already damped) by the brush's damping.
void damp_newest() {
    int64_t d = round_fixed(brush().damping);
    if (d > kOne - 1) d = kDampingLimit;
    if (d <= 0) return;
    BrushSavePnt& newest = ring_at(1);
    const BrushSavePnt& previous = ring_at(2);
    newest.x += static_cast<int32_t>((int64_t{previous.x} - newest.x) * d / kOne);
    newest.y += static_cast<int32_t>((int64_t{previous.y} - newest.y) * d / kOne);
}

double catmull_rom(double p0, double p1, double p2, double p3, double t) {
    return 0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                  (3.0 * p1 - p0 - 3.0 * p2 + p3) * t * t * t);
}

int32_t clamp_unit(int32_t v) { return v < 0 ? 0 : v > kOne ? kOne : v; }
int32_t wrap_turn(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFF); }

// Bearing and rotation go the short way round a turn.
double turn_between(int32_t a, int32_t b, double t) {
    const double fa = a / 65536.0;
    double d = b / 65536.0 - fa;
    if (d > 0.5) d -= 1.0;
    else if (d < -0.5) d += 1.0;
    return fa + d * t;
}

// Point k of n + 1 between the second and third of four entries (oldest first).
BrushSavePnt inbetween(const BrushSavePnt* e, int k, int n) {
    const double t = static_cast<double>(k) / (n + 1);
    auto curve = [&](int32_t BrushSavePnt::*field) {
        return catmull_rom(e[0].*field / 65536.0, e[1].*field / 65536.0, e[2].*field / 65536.0, e[3].*field / 65536.0, t);
    };
    BrushSavePnt p;
    p.x = round_fixed(curve(&BrushSavePnt::x));
    p.y = round_fixed(curve(&BrushSavePnt::y));
    p.pressure = clamp_unit(round_fixed(curve(&BrushSavePnt::pressure)));
    p.tilt = clamp_unit(round_fixed(curve(&BrushSavePnt::tilt)));
    p.wheel = clamp_unit(round_fixed(curve(&BrushSavePnt::wheel)));
    p.time = static_cast<uint32_t>(e[1].time + (static_cast<double>(e[2].time) - e[1].time) * t);
    p.bearing = wrap_turn(round_fixed(turn_between(e[1].bearing, e[2].bearing, t)));
    p.rotation = wrap_turn(round_fixed(turn_between(e[1].rotation, e[2].rotation, t)));
    return p;
}

bool perspective_move(const CBrushTool&, int* xy, bool last) {
    return g_host.perspective_move ? g_host.perspective_move(xy, last) : true;
}

void snap_to_octant(int* xy) {
    if (g_host.snap_to_octant) g_host.snap_to_octant(xy);
}

void queue_point(BrushSavePnt& p) {
    DrawPointProcessor& dpp = DrawPointProcessor::Instance();
    if (g_bNeedDrawStart) {
        if (g_host.finalize_buddy) g_host.finalize_buddy();
        dpp.QueueFirst(&p);
        g_bNeedDrawStart = false;
    } else {
        dpp.QueueNext(&p);
    }
}

void ghost_metrics_of(const BrushSavePnt& p, bool withWheel) {
    if (!g_host.ghost_metrics) return;
    g_host.ghost_metrics(p.tilt / 65536.0f, p.bearing / 65536.0f, withWheel ? p.wheel / 65536.0f : 0.0f,
                         p.rotation / 65536.0f);
}

bool ghost_shows_wheel() {
    const int t = brush().dab_type;
    return (t >= 9 && t <= 12) || t == 18 || t == 23;
}

}  // namespace

bool tools_host_default::brush_tracking() { return Tools::brush_tracking; }

void SetBrushToolHost(const BrushToolHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetBrushToolHost");
    g_host = host;
}
const BrushToolHost& GetBrushToolHost() { return g_host; }

CTool* MakeBrushTool(short) { return new CBrushTool; }

bool IsDistanceGreaterThanJitter(const DocEvent& event, const int* a, const int* b) {
    EditArea* area = event.GetArea();
    int pa[2] = {a[0], a[1]}, pb[2] = {b[0], b[1]}, wa[2] = {a[0], a[1]}, wb[2] = {b[0], b[1]};
    if (area) {
        area->picture_fixed_to_window_fixed(pa, wa);
        area->picture_fixed_to_window_fixed(pb, wb);
    }
    const double dx = (wb[0] - wa[0]) / 65536.0, dy = (wb[1] - wa[1]) / 65536.0;
    return dx * dx + dy * dy > kConstraintJitterSquared;
}

void updateBrushGhost(EditArea& area, int x, int y, int tilt, int bearing, int wheel, int rotation) {
    if (!GetToolsHost().enhanced_brush_ghost()) return;
    BrushSavePnt p;
    p.tilt = tilt;
    p.bearing = bearing;
    p.wheel = wheel;
    p.rotation = rotation;
    ghost_metrics_of(p, ghost_shows_wheel());
    Point local{static_cast<int16_t>((int64_t{y} + 32768) >> 16), static_cast<int16_t>((int64_t{x} + 32768) >> 16)};
    if (Document::DocWindow* window = area.getWindow()) window->GlobalToLocal(&local);
    if (g_host.ghost_move) g_host.ghost_move(&area, local);
}

void external_set_draw_style_brush(bool lines) {
    segmented_strokes = lines;
    if (lines) {
        if (g_host.remove_line_origin) g_host.remove_line_origin();
        brush_is_constrained = false;
    }
    brush_controls::push_short(39, lines ? 0 : 1, false);
}

int get_draw_style_brush_value() { return segmented_strokes ? 1 : 0; }

CBrushTool::~CBrushTool() { FinalizeTempEraserMode(); }

// ---- Mouse down ----

void CBrushTool::OnMouseDown(const DocEvent& event) {
    if (g_host.clone_reference_warning && g_host.clone_reference_warning(event)) return;
    if (feature("AutoPaintingPresets") && brush().clone_sample && g_host.auto_painting_click &&
        g_host.auto_painting_click(event)) {
        OnMouseUp(event);
        return;
    }
    m_bPerspective = g_host.perspective_snapping && g_host.perspective_snapping();
    if (m_bPerspective && g_host.perspective_mouse_down) g_host.perspective_mouse_down(event);
    if (g_host.brush_adjustment_active && g_host.brush_adjustment_active()) {
        if (g_host.brush_adjustment_mouse_down) g_host.brush_adjustment_mouse_down(event);
        return;
    }
    const uint32_t set = modifier_set(event.modifiers);
    const bool simplifiedStamp = m_nToolId == kRubberStampId && feature("SimplifiedRubberStamp") &&
                                 glbTessary.clone_cnt && *glbTessary.clone_cnt <= 1;
    if (simplifiedStamp && m_bRubberStampArmed) {
        if (g_host.clone_marker_down) g_host.clone_marker_down(event, true);
        m_bRubberStampArmed = 0;
    } else if (simplifiedStamp && set == kDocOption) {
        if (g_host.clone_marker_down) g_host.clone_marker_down(event, false);
        m_bRubberStampArmed = 1;
        return;
    } else {
        m_bRubberStampArmed = 0;
    }
    ResetCloneEditMode();
    if (set == kCommandOption) {
        // Without the adjustment display the click is taken and nothing more happens.
        if (g_host.brush_adjustment_mouse_down && !g_host.brush_adjustment_mouse_down(event)) {
            m_bActionActive = 1;
            CTool::OnMouseDown(event);
        }
        return;
    }
    if (set == kDocCommand || set == kCommandShift || set == kCommandOptionShift) {
        m_bAdjusterCursor = 1;
        DocEvent adjusted = event;
        if (set == kCommandOptionShift) adjusted.modifiers &= ~kDocShift;
        AdjustLayerDown(adjusted);
        return;
    }
    const bool cloning = cloning_brush();
    if (set == kDocOption && (cloning || m_nToolId == kRubberStampId)) {
        CloneMarkerDown(event, false);
        m_bActionActive = 1;
        CTool::OnMouseDown(event);
        return;
    }
    if (set == kDocOption) {
        const ToolsHost& tools = GetToolsHost();
        tools.dropper_down(event, tools.use_multi_color_loading(), true);
        m_bActionActive = 1;
        CTool::OnMouseDown(event);
        return;
    }
    if (set == kOptionShift && cloning) {
        CloneMarkerDown(event, true);
        m_bActionActive = 1;
        CTool::OnMouseDown(event);
        return;
    }
    if (!MayPaint()) return;
    if (ghost_preference()) ghost_hide();
    if (track_down(event)) {
        m_bActionActive = 1;
        CTool::OnMouseDown(event);
    }
}

void CBrushTool::CloneMarkerDown(const DocEvent& event, bool destination) {
    const int index = g_host.clone_marker_down ? g_host.clone_marker_down(event, destination) : -1;
    if (index < 0) return;
    m_nCloneEditMode = destination ? kCloneEditDraggingDestination : kCloneEditDraggingSource;
    m_nActiveCloneMarker = index;
    if (g_host.invalidate_clone_markers) g_host.invalidate_clone_markers();
    m_aCloneDragOrigin[0] = event.picture_point.x;
    m_aCloneDragOrigin[1] = event.picture_point.y;
    CCursor::set_cursor(kArrowCursor);
}

void CBrushTool::ResetCloneEditMode() {
    const int was = m_nCloneEditMode;
    m_nCloneEditMode = kCloneEditNone;
    if (was >= kCloneEditSourcesShown && was <= kCloneEditDraggingDestination && g_host.invalidate_clone_markers)
        g_host.invalidate_clone_markers();
}

bool CBrushTool::MayPaint() {
    if (standard_build_test(true, false) != 0) return false;
    const bool cloning = cloning_brush();
    if (cloning && !(glbTessary.clone_source && *glbTessary.clone_source))
        return refuse(kStrokeMessages, kNoCloneSourceString);
    if (g_host.set_preferred_snap_path) g_host.set_preferred_snap_path();
    if (!WetMediaMayPaint()) return false;
    const BrushDefinition& b = brush();
    if (b.dab_type >= kFirstLiquidInkDab && b.dab_type <= kLastLiquidInkDab) {
        if (channel_of_type_1_to_4()) return refuse(kLiquidInkOnChannelAlert);
        if (!current_layer_is(kItemLiquidInk) && !(playback().new_liquid_ink_layer && playback().new_liquid_ink_layer()))
            return false;
    } else if (b.dab_type != kEraserDab && current_layer_is(kItemLiquidInk)) {
        const mask_entry* m = current_channel();
        if (!(m && m->type == kMaskEntryLayerMask)) return refuse(kNotOnLiquidInkAlert);
    }
    if (b.pen_type >= kFirstDigitalWetMethod && b.pen_type <= kLastDigitalWetMethod && b.stroke_type != kImageHoseStroke) {
        if (channel_of_type_1_to_4()) return refuse(kDigitalWetOnChannelAlert);
        cruiser* l = current_layer();
        if (feature("ForceGelModeForDWCBrush") && l && l->kind == kItemRaster &&
            !(g_host.layer_in_gel_mode && g_host.layer_in_gel_mode(l))) {
            if (g_host.gel_brush_message) g_host.gel_brush_message();
            return false;
        }
    }
    mask_entry* m = current_channel();
    if (m && m->type != 1 && m->type != kMaskEntryLayerMask && !mask_is_visible(m)) return refuse(kHiddenChannelAlert);
    if (b.stroke_type == kImageHoseStroke && !(playback().nozzle_loaded && playback().nozzle_loaded())) {
        const short answer =
            playback().caution_alert ? playback().caution_alert(kNozzleCaution, kNoNozzleString, kNozzleCautionButton) : 0;
        if (answer == kConfirm && playback().open_nozzle) playback().open_nozzle();
        return false;
    }
    if (current_layer_is(kItemGroup)) return refuse(kStrokeMessages, kGroupLayerString);
    if (IsLayerLocked()) return refuse(kLockedLayerAlert);
    return true;
}

bool CBrushTool::WetMediaMayPaint() {
    const BrushDefinition& b = brush();
    const bool oil = classic_dab(b) && b.pen_type == kOilMethod;
    if (oil) {
        if (current_layer_is(kItemGroup)) return refuse(kStrokeMessages, kGroupLayerString);
        if (current_layer_is(kItemLiquidInk)) return refuse(kNotOnLiquidInkAlert);
        if (current_layer_is(kItemWatercolor) &&
            !(g_host.watercolor_layer_is_oil && g_host.watercolor_layer_is_oil(current_layer())))
            return refuse(kStrokeMessages, kNotOnWatercolourString);
    }
    const bool watercolour = (classic_dab(b) && b.stroke_type != kImageHoseStroke && b.pen_type >= kFirstWetMethod &&
                              b.pen_type <= kLastWetMethod) ||
                             (b.dab_type >= kFirstWatercolourDab && b.dab_type <= kLastWatercolourDab) || oil;
    if (watercolour) {
        if (channel_of_type_1_to_4()) return refuse(kStrokeMessages, kWetOnChannelString);
        if (current_layer_is(kItemWatercolor)) {
            if (g_host.check_wet_media_switch) g_host.check_wet_media_switch(current_layer());
        } else if (!(playback().new_water_color_layer && playback().new_water_color_layer(oil))) {
            return false;
        }
        if (g_host.set_flow_type) g_host.set_flow_type(current_layer());
        return true;
    }
    if (current_layer_is(kItemWatercolor) && b.dab_type != kEraserDab) {
        if (b.z_drawing_mask & kDrawDepth) return refuse(kDepthOnWatercolourAlert);
        const mask_entry* m = current_channel();
        if (m && m->type != 1 && m->type != kMaskEntryLayerMask) return refuse(kStrokeMessages, kNotOnWatercolourString);
    }
    return true;
}

// ---- The stroke ----

bool CBrushTool::track_down(const DocEvent& event) {
    canvas* doc = document();
    if (!doc || doc->kind == kRootNotPaintable) return false;
    brush_is_constrained = constraint_angle_set = bJitterDone = false;
    cruiser* target = get_drawing_buffer();
    if (target) {
        const auto* asLayer = dynamic_cast<const layer*>(target);
        const bool reference = target->kind == kItemRaster && asLayer && asLayer->reference_kind > 0;
        if (target->kind == kItemText || reference || (target->kind == kItemShape && IsSubstitutedBrushTool())) {
            if (playback().commit_to_floater) playback().commit_to_floater(target);
            return false;
        }
        if (target->kind == kItemShape) do_new_floater(false, false, 0xFF000000u);
    }
    Utility::CocoaKitchenSink::SetMouseCoalescingEnabled(false);
    SetupTempEraserMode();
    if (playback().switch_to_substitution) playback().switch_to_substitution();
    set_drawing_buffer();
    CSpooler* spooler = CSpooler::getInstance();
    if (!segmented_strokes) {
        Point global{static_cast<int16_t>(event.window_point.y), static_cast<int16_t>(event.window_point.x)};
        if (Document::DocWindow* window = event.getWindow()) window->LocalToGlobal(&global);
        spooler->mouseDown(global, static_cast<int>(event.when));
        if (g_bContinueDrag) spooler->continueDrag();
    }
    set_pen_type();
    target = get_drawing_buffer();
    if (target && target->kind == kItemPlugin) {
        if (plugin_floater_locked) {
            if (playback().pf_lock) playback().pf_lock(target);
        } else {
            spooler->mouseUp();
            if (playback().commit_to_floater) playback().commit_to_floater(target);
            return false;
        }
    }
    const mask_entry* channel = current_channel();
    if (playback().plugin_brush_is_active && playback().plugin_brush_is_active() && target &&
        target->kind == kItemRaster && channel && channel->type != 0) {
        spooler->mouseUp();
        return refuse(kPluginBrushOnChannelAlert);
    }
    if (!test_brush_buffers_allocated()) {
        spooler->mouseUp();
        return refuse(kNoBrushMemoryAlert);
    }
    if (segmented_strokes) return g_host.track_down_segmented ? g_host.track_down_segmented(event) : false;
    CChangesBool::m_WasTracking = true;
    set_painting_cursor();
    if (GetToolsHost().enhanced_brush_ghost() && g_host.ghost_move)
        g_host.ghost_move(event.GetArea(), Point{static_cast<int16_t>(event.window_point.y),
                                                 static_cast<int16_t>(event.window_point.x)});
    BrushSavePnt first;
    if (!next_sample(event, first)) {
        first = BrushSavePnt{};
        first.x = event.window_point.x * kOne;
        first.y = event.window_point.y * kOne;
        first.time = static_cast<uint32_t>(-1);
    }
    last_fx = first.x;
    last_fy = first.y;
    g_lastSample = first;
    fifo[0] = first;
    fifoptr = 1;
    npoints = 1;
    stroke_modifiers = static_cast<int16_t>(event.modifiers);
    brush_tracking = true;
    BrushSavePnt point = first;
    to_picture(event.GetArea(), point);
    if ((modifier_set(event.modifiers) & ~Document::kDocControl) == kDocShift) {
        if (m_bPerspective) {
            if (g_host.perspective_suspend) g_host.perspective_suspend();
        } else {
            brush_is_constrained = true;
            constrain_org[0] = point.x;
            constrain_org[1] = point.y;
        }
    }
    int xy[2] = {point.x, point.y};
    if (m_bPerspective) perspective_move(*this, xy, false);
    const bool begin = g_host.snap_begin ? g_host.snap_begin(xy, align_to_path(event.modifiers)) : true;
    point.x = xy[0];
    point.y = xy[1];
    if (begin) {
        DrawPointProcessor::Instance().QueueFirst(&point);
        g_bNeedDrawStart = false;
    } else {
        g_bNeedDrawStart = true;
    }
    stroke_any = true;
    return true;
}

void CBrushTool::EmitPoint(BrushSavePnt point, bool align) {
    int xy[2] = {point.x, point.y};
    const bool paint = g_host.snap_move ? g_host.snap_move(xy, align) : true;
    if (!paint) return;
    point.x = xy[0];
    point.y = xy[1];
    queue_point(point);
}

void CBrushTool::EmitInbetweens(const DocEvent& event, bool align, const int* sampleXY) {
    const int n = brush().ncubicintermediates;
    EditArea* area = event.GetArea();
    auto finish = [&](BrushSavePnt p) {
        to_picture(area, p);
        int xy[2] = {p.x, p.y};
        if (m_bPerspective) perspective_move(*this, xy, false);
        if (brush_is_constrained) snap_to_octant(xy);
        p.x = xy[0];
        p.y = xy[1];
        EmitPoint(p, align);
    };
    if (!(g_bInbetweensOn && n > 0)) {
        BrushSavePnt p = ring_at(1);
        int xy[2] = {sampleXY[0], sampleXY[1]};
        if (brush_is_constrained) snap_to_octant(xy);
        p.x = xy[0];
        p.y = xy[1];
        EmitPoint(p, align);
        return;
    }
    if (npoints < kStrokeRingSize) return;
    const BrushSavePnt entries[kStrokeRingSize] = {ring_at(4), ring_at(3), ring_at(2), ring_at(1)};
    for (int k = 0; k <= n; ++k) finish(inbetween(entries, k, n));
}

void CBrushTool::track_move(const DocEvent& event) {
    if (!brush_tracking) return;
    if (segmented_strokes) {
        if (g_host.track_move_segmented) g_host.track_move_segmented(event);
        return;
    }
    Utility::CocoaKitchenSink::SetMouseCoalescingEnabled(false);
    EditArea* area = event.GetArea();
    const Point origin = window_origin(event);
    BrushSavePnt sample;
    while (next_sample(event, sample)) {
        // The tablet layer repeats its last packet while its buffer is empty: this drain is done.
        if (same_sample(sample, g_lastSample)) break;
        g_lastSample = sample;
        if (sample.x == last_fx && sample.y == last_fy) {
            DrawPointProcessor::Instance().DrawRemaining();
            if (!brush().continuous_time_deposition) continue;
        }
        last_fx = sample.x;
        last_fy = sample.y;
        fifo[fifoptr] = sample;
        ++npoints;
        fifoptr = (fifoptr + 1) % kStrokeRingSize;
        stroke_any = true;
        if (npoints > 1) damp_newest();
        BrushSavePnt point = ring_at(1);
        to_picture(area, point);
        if (area && area->view_angle) viewRotation = *area->view_angle / 65536.0;
        int xy[2] = {point.x, point.y};
        const bool dropped = m_bPerspective && !perspective_move(*this, xy, false);
        bool skip = dropped;
        if (!dropped && brush_is_constrained && !bJitterDone) {
            bJitterDone = IsDistanceGreaterThanJitter(event, constrain_org, xy);
            if (!bJitterDone) continue;  // inside the circle: nothing, not even the ghost
        }
        if (!skip) EmitInbetweens(event, align_to_path(event.modifiers), xy);
        if (area) updateBrushGhost(*area, sample.x - origin.h * kOne, sample.y - origin.v * kOne, sample.tilt,
                                   sample.bearing, sample.wheel, sample.rotation);
    }
}

void CBrushTool::track_up(const DocEvent& event) {
    m_bActionActive = 0;
    const bool wasTracking = brush_tracking;
    if (segmented_strokes) {
        brush_tracking = false;
        Utility::CocoaKitchenSink::SetMouseCoalescingEnabled(true);
        if (g_host.track_up_segmented) g_host.track_up_segmented(event);
        if (playback().switch_to_main) playback().switch_to_main();
        FinalizeTempEraserMode();
        return;
    }
    const bool align = align_to_path(event.modifiers);
    CSpooler* spooler = CSpooler::getInstance();
    while (wasTracking && spooler->notDoneStroke()) {
        const BrushSavePnt before = g_lastSample;
        track_move(event);
        if (same_sample(before, g_lastSample)) break;  // nothing new arrived
    }
    brush_tracking = false;
    // Back on after the drain (which turns it off for each batch).
    Utility::CocoaKitchenSink::SetMouseCoalescingEnabled(true);
    DrawPointProcessor& dpp = DrawPointProcessor::Instance();
    dpp.DrawRemaining();
    BrushSavePnt point = ring_at(1);
    if (ghost_preference() && g_host.ghost_move)
        g_host.ghost_move(event.GetArea(), Point{static_cast<int16_t>(point.y >> 16), static_cast<int16_t>(point.x >> 16)});
    to_picture(event.GetArea(), point);
    int xy[2] = {point.x, point.y};
    if (m_bPerspective) perspective_move(*this, xy, true);
    const bool end = g_host.snap_end ? g_host.snap_end(xy, align) : true;
    point.x = xy[0];
    point.y = xy[1];
    if (end && !brush_is_constrained) {
        if (stroke_any) queue_point(point);
        else dpp.QueueFirst(&point);
    }
    dpp.DrawRemaining();
    draw_end();
    spooler->mouseUp();
    FinalizeTempEraserMode();
    if (plugin_floater_locked) {
        if (playback().pf_unlock) playback().pf_unlock(get_drawing_buffer());
        plugin_floater_locked = false;
    }
}

// ---- Moves, ups, cursor ----

void CBrushTool::OnMouseMove(const DocEvent& event) {
    if (adjustKind != kAdjustNone) {
        AdjustLayerMove(event);
        return;
    }
    if (m_nCloneEditMode == kCloneEditDraggingDestination || m_nCloneEditMode == kCloneEditDraggingSource) {
        if (g_host.clone_marker_move)
            g_host.clone_marker_move(m_nActiveCloneMarker, m_nCloneEditMode == kCloneEditDraggingDestination,
                                     event.picture_point.x, event.picture_point.y);
        return;
    }
    if (brush_tracking) track_move(event);
}

void CBrushTool::OnMouseUp(const DocEvent& event) {
    if (adjustKind != kAdjustNone) {
        AdjustLayerUp(event);
    } else if (m_nCloneEditMode == kCloneEditDraggingDestination || m_nCloneEditMode == kCloneEditDraggingSource) {
        const bool destination = m_nCloneEditMode == kCloneEditDraggingDestination;
        m_nCloneEditMode = destination ? kCloneEditDestinationsShown : kCloneEditSourcesShown;
        if (g_host.invalidate_clone_markers) g_host.invalidate_clone_markers();
        if (g_host.clone_marker_up)
            g_host.clone_marker_up(m_nActiveCloneMarker, destination, event.picture_point.x - m_aCloneDragOrigin[0],
                                   event.picture_point.y - m_aCloneDragOrigin[1]);
    } else if (brush_tracking) {
        track_up(event);
    }
    m_bActionActive = 0;
    CTool::OnMouseUp(event);
    if (g_host.perspective_mouse_up) g_host.perspective_mouse_up(event);
}

void CBrushTool::OnTrackCursor(const DocEvent& event) {
    if (g_host.brush_adjustment_active && g_host.brush_adjustment_active()) return;
    const uint32_t set = modifier_set(event.modifiers);
    const bool cloning = cloning_brush() && !feature("AutoPaintingPresets");
    if (set == kDocCommand || set == kCommandShift || set == kCommandOptionShift) {
        ghost_hide();
        m_bAdjusterCursor = 1;
        DocEvent adjusted = event;
        if (set == kCommandOptionShift) adjusted.modifiers &= ~kDocShift;
        TrackFloaterAdjuster(adjusted);
        return;
    }
    if (set == kCommandOption) {
        if (g_host.brush_adjustment_track) g_host.brush_adjustment_track(event.GetArea());
        return;
    }
    if ((set == kDocOption && (cloning || m_nToolId == kRubberStampId)) || (set == kOptionShift && cloning)) {
        ghost_hide();
        CCursor::set_cursor(kRectangleCursor);
        return;
    }
    if (set == kDocOption) {
        if (GetToolsHost().use_multi_color_loading()) {
            if (g_host.ghost_move)
                g_host.ghost_move(event.GetArea(), Point{static_cast<int16_t>(event.window_point.y),
                                                         static_cast<int16_t>(event.window_point.x)});
            CCursor::set_cursor(kEnhancedGhostCursor);
        } else {
            ghost_hide();
            CCursor::set_cursor(kDropperCursor);
        }
        return;
    }
    if (IsLayerLocked()) {
        ghost_hide();
        CCursor::set_cursor(kLockedLayerCursor);
        return;
    }
    if (!ghost_preference()) {
        set_painting_cursor();
        return;
    }
    if (GetToolsHost().enhanced_brush_ghost()) {
        int x, y, pressure, time, tilt, bearing, wheel, rotation;
        if (CSpooler::getInstance()->moveEvent(&x, &y, &pressure, &time, &tilt, &bearing, &wheel, &rotation)) {
            BrushSavePnt p;
            p.tilt = tilt;
            p.bearing = bearing;
            p.wheel = wheel;
            p.rotation = rotation;
            ghost_metrics_of(p, ghost_shows_wheel());
        }
    }
    if (g_host.ghost_move)
        g_host.ghost_move(event.GetArea(),
                          Point{static_cast<int16_t>(event.window_point.y), static_cast<int16_t>(event.window_point.x)});
    CCursor::set_cursor(kEnhancedGhostCursor);
}

// ---- The rest of the protocol ----

void CBrushTool::BeginTool(short) {
    if (brush().clone_sample) {
        brush_controls::enable_category(135, false);
        brush_controls::enable_category(4, false);
        brush_controls::push_short(393, 1, false);
    }
}

bool CBrushTool::QueryEndTool() {
    if (g_host.finish_watercolor) g_host.finish_watercolor();
    return true;
}

void CBrushTool::EndTool(short) {
    ResetCloneEditMode();
    if (EditArea::GetCurrent()) {
        if (g_host.remove_line_origin) g_host.remove_line_origin();
        EraseGhost(EditArea::GetCurrent(), true);
    }
    brush_controls::enable_category(135, true);
    brush_controls::enable_category(4, true);
    brush_controls::push_short(393, 0, false);
}

void CBrushTool::EraseGhost(EditArea* area, bool flag) {
    if (!flag || !area || area != EditArea::GetCurrent()) return;
    ghost_hide();
    if (GetToolsHost().enhanced_brush_ghost() && g_host.ghost_invalidate) g_host.ghost_invalidate();
}

void CBrushTool::LostFocus(EditArea*) { ResetCloneEditMode(); }

// The straight-line origin, multi-stroke points and clone marks are drawn by their own parts
// once they exist; the layer handles are the adjuster base's.
void CBrushTool::DrawOverlay(QNDrawingContext& context, EditArea* area) { CBaseAdjusterTool::DrawOverlay(context, area); }

void CBrushTool::AbortAction() {
    m_bActionActive = 0;
    const bool wasTracking = brush_tracking;
    brush_tracking = false;
    if (!main_drawing_picture) return;
    DrawPointProcessor::Instance().Clear();
    const DocEvent event(static_cast<Document::DocWindow*>(nullptr));
    if (wasTracking && event.IsValid()) {
        brush_tracking = true;
        track_up(event);
    }
}

void CBrushTool::ResetAction() {
    if (g_host.remove_line_origin) g_host.remove_line_origin();
    brush_is_constrained = false;
}

bool CBrushTool::OnEnterKey() {
    if (!segmented_strokes || !brush_is_constrained) return false;
    if (g_host.remove_line_origin) g_host.remove_line_origin();
    brush_is_constrained = false;
    const DocEvent event(static_cast<Document::DocWindow*>(nullptr));
    if (event.IsValid()) track_up(event);
    return true;
}

void CBrushTool::OnKeyDown(const DocEvent& event) {
    if (!brush_tracking) {
        const uint32_t set = modifier_set(event.modifiers);
        const bool cloning = cloning_brush();
        int mode = kCloneEditNone;
        if (set == kOptionShift && cloning) mode = kCloneEditDestinationsShown;
        else if (set == kDocOption && (cloning || m_nToolId == kRubberStampId)) mode = kCloneEditSourcesShown;
        if (mode != m_nCloneEditMode && (mode != kCloneEditNone || m_nCloneEditMode == kCloneEditSourcesShown ||
                                         m_nCloneEditMode == kCloneEditDestinationsShown)) {
            m_nCloneEditMode = mode;
            if (g_host.invalidate_clone_markers) g_host.invalidate_clone_markers();
        }
    }
    CCursor::set_cursor(kEnhancedGhostCursor);
}

void CBrushTool::OnKeyUp(const DocEvent& event) { OnKeyDown(event); }

void CBrushTool::SetupTempEraserMode() {
    BrushDefinition& b = brush();
    if (b.dab_type != kEraserDab) return;
    if (current_layer_is(kItemLiquidInk)) {
        m_nSavedLiquidInkType = static_cast<int16_t>(b.liquid_ink_type);
        b.liquid_ink_type = kEraseLiquidInkType;
        b.dab_type = kLiquidInkCamelHairDab;
        m_bTempLiquidInkEraser = 1;
    } else if (current_layer_is(kItemWatercolor)) {
        m_nSavedMethod = b.pen_type;
        b.pen_type = kRemoveDensityMethod;
        m_bTempWatercolorEraser = 1;
    } else {
        return;
    }
    if (g_host.rebuild_variant) g_host.rebuild_variant();
}

void CBrushTool::FinalizeTempEraserMode() {
    if (!m_bTempLiquidInkEraser && !m_bTempWatercolorEraser) return;
    BrushDefinition& b = brush();
    if (m_bTempLiquidInkEraser) {
        b.dab_type = kEraserDab;
        b.liquid_ink_type = m_nSavedLiquidInkType;
    } else {
        b.pen_type = m_nSavedMethod;
    }
    m_bTempLiquidInkEraser = m_bTempWatercolorEraser = 0;
    if (g_host.rebuild_variant) g_host.rebuild_variant();
}

}  // namespace Vimbo::Tessary::Tools
