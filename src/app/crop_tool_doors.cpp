#include "app/crop_tool_doors.h"

#include "document/items.h"
#include "edit/crop_tool.h"
#include "host/ticks.h"
#include "tools/crop_tool.h"
#include "tools/cursor.h"
#include "tools/replacement_host.h"
#include "view/doc_event.h"
#include "view/edit_area.h"
#include "view/qn_geometry.h"

namespace {

namespace Tools = Vimbo::Tessary::Tools;
using Vimbo::Tessary::Document::DocEvent;
using Vimbo::Tessary::Document::EditArea;

CropEvent cropEventOf(const DocEvent& event) {
    CropEvent e;
    e.doc = event.GetCanvas();
    e.window = Point{static_cast<int16_t>(event.window_point.y), static_cast<int16_t>(event.window_point.x)};
    e.modifiers = static_cast<uint16_t>(event.modifiers);
    e.ticks = event.when;
    return e;
}

CropPhase cropPhaseOf(int phase) {
    if (phase == Tools::kCropDrag) return CropPhase::Drag;
    if (phase == Tools::kCropRelease) return CropPhase::Release;
    return CropPhase::Press;
}

EditArea* cropAreaOf(canvas* doc) {
    return doc ? doc->GetEditArea() : nullptr;
}

void installCropModelDoors() {
    Tools::CropModelDoors doors;
    doors.mouse_event = [](const DocEvent& event, int phase, float tolerance) {
        return crop_tool_mouse_event(cropEventOf(event), cropPhaseOf(phase), tolerance);
    };
    doors.crop_record = crop_info_of;
    doors.animate = [](canvas* doc) { animate_crop(doc, static_cast<uint32_t>(TickCount())); };
    doors.update_controls = update_crop_info;
    Tools::SetCropModelDoors(doors);
}

// The model's view: the document's edit area converts and invalidates; without one the model's
// own one-to-one mapping stays.
void installCropViewDoors() {
    CropToolHost host = GetCropToolHost();
    host.window_to_picture = [](canvas* doc, Point window, int32_t* x, int32_t* y) {
        int fixed[2] = {int32_t{window.h} << 16, int32_t{window.v} << 16};
        if (EditArea* area = cropAreaOf(doc)) area->window_point_to_picture_fixed(&window, fixed);
        *x = fixed[0];
        *y = fixed[1];
    };
    host.window_rect = [](canvas* doc, const Rect& picture) {
        EditArea* area = cropAreaOf(doc);
        if (!area) return picture;
        Rect in = picture, out{0, 0, 0, 0};
        area->picture_rect_to_window_rect(&in, &out);
        return out;
    };
    host.invalidate_overlay = [](canvas* doc, const Rect& window) {
        if (EditArea* area = cropAreaOf(doc)) area->invalidateOverlay(Vimbo::Neutral::QNRect(window));
    };
    host.invalidate_window = [](canvas* doc, const Rect& window) {
        if (EditArea* area = cropAreaOf(doc))
            area->invalidateWindow(EditArea::Rect{window.left, window.top, window.right - window.left,
                                                  window.bottom - window.top});
    };
    host.is_movie = [](canvas* doc) { return doc && doc->is_movie; };
    host.double_click_ticks = [] { return Tools::GetReplacementHost().double_click_ticks(); };
    host.set_cursor = [](int id) { Vimbo::Tessary::CCursor::set_cursor(id); };
    SetCropToolHost(host);
}

} // namespace

void install_crop_tool() {
    Tools::RegisterCropTool();
    installCropModelDoors();
    installCropViewDoors();
}
