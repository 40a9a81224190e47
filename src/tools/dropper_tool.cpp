#include "tools/dropper_tool.h"

#include <algorithm>

#include "document/channels.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/masks.h"
#include "raster/picture_database.h"
#include "tools/cursor.h"
#include "tools/replacement_host.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/edit_area.h"

namespace Vimbo::Tessary::Tools {

using Document::kDocCommand;
using Document::kDocControl;
using Document::kDocModifierMask;
using Document::kDocShift;

bool CDropperTool::droppering = false;
bool CDropperTool::droppering_mask = false;
Point CDropperTool::last_dropper_loc{0, 0};

namespace {

constexpr char kSingleColorPicker[] = "Single-Color-Picker";
constexpr uint32_t kColourBytes = 0x00FFFFFF;
constexpr uint32_t kLayerGestureMask = kDocControl | kDocShift | kDocCommand;

bool singleColourPicker() { return GetToolsHost().feature(kSingleColorPicker); }

Point windowPoint(const DocEvent& event) {
    return Point{static_cast<int16_t>(event.window_point.y), static_cast<int16_t>(event.window_point.x)};
}

// Picks outside the picture read its nearest edge pixel.
Point clampedToPicture(const canvas& doc, Point p) {
    return Point{static_cast<int16_t>(std::clamp<int>(p.v, 0, std::max(doc.height - 1, 0))),
                 static_cast<int16_t>(std::clamp<int>(p.h, 0, std::max(doc.width - 1, 0)))};
}

uint32_t compositedAt(canvas& doc, Point p) {
    const ReplacementHost& host = GetReplacementHost();
    if (host.composited_pixel) return host.composited_pixel(&doc, p.h, p.v);
    uint32_t pixel = 0;
    if (doc.width <= 0 || doc.height <= 0) return 0;
    const Point q = clampedToPicture(doc, p);
    pb_get_composited(&doc, q.v, q.h, 1, &pixel);
    return pixel;
}

// The mask value under the point by the current mask-list entry, else the start value.
uint32_t maskValueAt(canvas& doc, Point p, uint32_t start) {
    mask_entry* entry = doc.current_mask;
    if (!entry) return start;
    const Point q = clampedToPicture(doc, p);
    switch (entry->type) {
    case 1: {
        auto* owner = dynamic_cast<picture*>(entry->owner);
        if (!owner || !owner->pd.valid()) return start;
        return owner->pd.get()->GetPixel(q.v, q.h);
    }
    case kMaskEntryChannel:
    case kMaskEntryLayerMask:
        return load_pixel_mask(&doc, static_cast<user_mask*>(entry->mask), entry->type, q.h, q.v);
    default: return start;
    }
}

bool readsMask(const DocEvent& event, canvas& doc) {
    if ((event.modifiers & kDocModifierMask) == kDocShift) return true;
    if (GetReplacementHost().view_mask_only(&doc)) return true;
    const mask_entry* entry = doc.current_mask;
    if (!entry || entry->type != kMaskEntryLayerMask || !entry->selected || !entry->mask) return false;
    return static_cast<const layer_mask*>(entry->mask)->enabled();
}

void pickAt(canvas& doc, Point p) {
    const uint32_t colour = CDropperTool::get_dropper_color(doc, p);
    GetReplacementHost().set_rgb(colour, static_cast<ColorSelector>(CDropperTool::get_dropper_color_selector()));
}

}  // namespace

CDropperTool::~CDropperTool() = default;

uint32_t CDropperTool::get_dropper_color(canvas& document, Point point) {
    if (!droppering_mask) return compositedAt(document, point) & kColourBytes;
    const uint32_t value = maskValueAt(document, point, GetReplacementHost().current_color());
    const uint32_t grey = value >> 24;
    return grey << 24 | grey << 16 | grey << 8 | grey;
}

int CDropperTool::get_dropper_color_selector() {
    const ToolsHost& host = GetToolsHost();
    if (!host.key_is_down(kOptionKeyCode)) return kColorSelectorMain;
    if (host.key_is_down(kFirstSelectorKeyCode)) return kColorSelectorSecond;
    if (host.key_is_down(kSecondSelectorKeyCode)) return kColorSelectorThird;
    return kColorSelectorMain;
}

void CDropperTool::dropper_down(const DocEvent& event, bool multiColour, bool picking) {
    droppering = picking;
    last_dropper_loc = windowPoint(event);
    const Point p{static_cast<int16_t>(event.picture_point.y), static_cast<int16_t>(event.picture_point.x)};
    if (singleColourPicker()) multiColour = false;
    if (multiColour) {
        GetReplacementHost().multi_color_loading_setup(p);
        return;
    }
    CCursor::set_cursor(kDropperCursor);
    canvas* doc = event.GetCanvas();
    if (!doc) return;
    droppering_mask = readsMask(event, *doc);
    pickAt(*doc, p);
}

void CDropperTool::dropper_move(const DocEvent& event, bool multiColour) {
    const Point w = windowPoint(event);
    if (w.h == last_dropper_loc.h && w.v == last_dropper_loc.v) return;
    last_dropper_loc = w;
    EditArea* area = event.GetArea();
    canvas* doc = event.GetCanvas();
    if (!area || !doc) return;
    if (!singleColourPicker() && multiColour) return;
    Point in = w, p{0, 0};
    area->window_point_to_picture_point(&in, &p);
    pickAt(*doc, p);
}

void CDropperTool::dropper_up(const DocEvent&, bool multiColour) {
    droppering = false;
    if (!singleColourPicker() && multiColour) return;
    const ReplacementHost& host = GetReplacementHost();
    if (host.foreground_current()) host.rec_color_change(kTokenWhichForeground, host.foreground_color());
    else host.rec_color_change(kTokenWhichBackground, host.background_color());
    host.update_global_ramp();
}

bool CDropperTool::layerGesture(const DocEvent& event) {
    return (event.modifiers & kLayerGestureMask) == kDocCommand ||
           (event.modifiers & kDocModifierMask) == (kDocCommand | kDocShift);
}

void CDropperTool::OnMouseDown(const DocEvent& event) {
    if (layerGesture(event)) {
        m_bAdjusterCursor = true;
        AdjustLayerDown(event);
        return;
    }
    dropper_down(event, GetToolsHost().use_multi_color_loading(), true);
    m_bActionActive = true;
    CTool::OnMouseDown(event);
}

void CDropperTool::OnMouseMove(const DocEvent& event) { AdjustLayerMove(event); }
void CDropperTool::OnMouseUp(const DocEvent& event) { AdjustLayerUp(event); }

void CDropperTool::OnTrackCursor(const DocEvent& event) {
    if (layerGesture(event)) {
        m_bAdjusterCursor = true;
        TrackFloaterAdjuster(event);
        return;
    }
    CCursor::set_cursor(kDropperCursor);
}

void RegisterDropperTool() {
    RegisterToolFactory(kToolDropperId, [](short) -> CTool* { return new CDropperTool; });
}

namespace {
// The dropper is part of every build that links the tools.
const bool gDropperRegistered = (RegisterDropperTool(), true);
}  // namespace

// ---- The doors through which the event entry points reach the pick ----

[[gnu::hot]] bool tools_host_default::droppering() { return CDropperTool::droppering; }
void tools_host_default::dropper_down(const DocEvent& event, bool multiColour, bool picking) {
    CDropperTool::dropper_down(event, multiColour, picking);
}
void tools_host_default::dropper_move(const DocEvent& event, bool multiColour) { CDropperTool::dropper_move(event, multiColour); }
void tools_host_default::dropper_up(const DocEvent& event, bool multiColour) { CDropperTool::dropper_up(event, multiColour); }

}  // namespace Vimbo::Tessary::Tools
