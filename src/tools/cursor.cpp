#include "tools/cursor.h"

#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/edit_area.h"

namespace Vimbo::Tessary {

using Tools::GetToolsHost;

bool CCursor::m_bSupressCursorChange = false;
int paint_cursor = kDefaultPaintCursor;

namespace {

constexpr int kSinglePixelLimit = 9;

// Painting cursors by the preference's cursor type (2..7); any other type gives the default.
constexpr int kPaintCursorByType[] = {kDefaultPaintCursor, kDefaultPaintCursor, 253, 252, 228, 236, 244, 213};

void eraseGhost() {
    Tools::CTool* tool = Tools::CToolSelector::g_Tool.current();
    if (tool) tool->EraseGhost(Document::EditArea::GetCurrent(), true);
}

void show(int id) {
    if (GetToolsHost().framework_loaded()) GetToolsHost().show_cursor_id(id);
}

}  // namespace

void CCursor::set_cursor(int id) {
    if (m_bSupressCursorChange) return;
    if (id != kEnhancedGhostCursor) eraseGhost();
    show(id);
}

void CCursor::set_arrow_cursor() {
    if (m_bSupressCursorChange) return;
    eraseGhost();
    show(kArrowCursor);
}

void CCursor::set_wait_cursor() {
    if (m_bSupressCursorChange) return;
    eraseGhost();
    show(kWaitCursor);
}

void CCursor::show_cursor() {
    if (GetToolsHost().framework_loaded()) GetToolsHost().show_cursor(true);
}

void CCursor::hide_cursor() {
    if (GetToolsHost().framework_loaded()) GetToolsHost().show_cursor(false);
}

void CCursor::transform_cursor(int id, unsigned int value, float angle) {
    if (GetToolsHost().framework_loaded()) GetToolsHost().transform_cursor(id, &value, angle);
}

void init_cursors() {
    const int type = GetToolsHost().paint_cursor_type();
    const int count = static_cast<int>(sizeof kPaintCursorByType / sizeof kPaintCursorByType[0]);
    paint_cursor = type >= 0 && type < count ? kPaintCursorByType[type] : kDefaultPaintCursor;
}

void set_painting_cursor() {
    const Tools::ToolsHost& host = GetToolsHost();
    if (host.single_pixel_cursor() >= kSinglePixelLimit) host.set_single_pixel_cursor(0);
    CCursor::set_cursor(host.enhanced_brush_ghost() ? kEnhancedGhostCursor : paint_cursor);
}

}  // namespace Vimbo::Tessary
