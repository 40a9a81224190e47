#include "app/brush_doors.h"
#include "app/menu_doors.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app/alerts.h"
#include "app/localized_resources.h"
#include "app/monitors.h"
#include "binding/binding_host.h"
#include "binding/platform_doors.h"
#include "brushes/brush_controls_door.h"
#include "brushes/brush_substitution.h"
#include "brushes/build_brush.h"
#include "brushes/clone_points.h"
#include "brushes/color_variability.h"
#include "brushes/spooler.h"
#include "document/canvas_transforms.h"
#include "document/document_host.h"
#include "engine/brush_records.h"
#include "engine/brush_variant_xml.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/simple_params.h"
#include "tools/pen_end_states.h"
#include "tools/tool.h"
#include "tools/tool_selector.h"
#include "view/doc_event.h"
#include "view/edit_area.h"
#include "view/view_modes.h"
#include "host/door_ledger.h"

namespace {

namespace DB = Vimbo::Tessary::DataBinding;
namespace D = Vimbo::Tessary::Document;
namespace T = Vimbo::Tessary::Tools;

constexpr int kArrowCursorId = -1;
// The progress text of an interactive dab build.
constexpr short kBuildProgressList = 1, kBuildProgressIndex = 3;

// ---- The brush controls ----
// The palettes that show the brush's values (update categories, previews, method lists) are not
// part of the program yet, so their slots stay empty: nothing shows, nothing is lost. What is
// built is reached: the brush ghost, the current tool, full playback and the engine's state.
void install_brush_controls() {
    BrushControlsDoor door;
    door.invalidate_brush_ghost = [] { D::EditArea::invalidateBrushGhost(); };
    door.update_brush_ghost = [] { D::EditArea::updateBrushGhost(); };
    // Before any tool is chosen the brush tool is the one in use.
    door.current_tool = [] {
        const short id = T::CToolSelector::g_Tool.currentId();
        return static_cast<int>(id < 0 ? T::kToolBrushId : id);
    };
    door.is_full_playback = [] { return isFullPlayback(); };
    door.set_brush_state_opacity = set_brush_state_opacity;
    door.set_brush_state_grain = set_brush_state_grain;
    SetBrushControlsDoor(door);
}

// ---- The dab build ----
// The engine builds the dab set from the current brush; an interactive build shows its progress
// text, the ghost then takes the new dab, and the cursor comes back as the arrow. There is no
// captured dab picture until dab capture exists.
int build_dabs(unsigned char* penpic, bool interactive) {
    std::wstring title;
    if (interactive) GetIndexString(title, kBuildProgressList, kBuildProgressIndex);
    unsigned char* captured = penpic;
    const int result = build_brush(penpic ? &captured : nullptr, interactive ? title.c_str() : nullptr);
    if (result == 0) D::EditArea::updateBrushGhost();
    return result;
}

void install_build_brush() {
    BuildBrushDoor door;
    door.build_brush = build_dabs;
    door.reset_cursor = [] { GetDocumentHost().set_cursor(kArrowCursorId); };
    SetBuildBrushDoor(door);
}

// ---- Cloning ----
// The view's tracing paper, redraws and conversions. Patterns, the source-image palette, the
// Windows menu and impasto's clone hook are not built; their slots keep their defaults (no
// pattern source, no palette, no menu to redo).
void install_clone_control() {
    CloneControlDoor door;
    door.is_tracing_paper_on = is_tracing_paper_on;
    door.toggle_tracing_paper = [](bool on, bool) { toggle_tracing_paper(true, on); };
    door.inval_all_buffers = inval_all_buffers;
    door.picture_point_to_window_point = [](canvas* document, Point picture, Point* window) {
        D::EditArea* area = D::EditArea::GetCurrent();
        if (!area || !document || &area->GetCanvas() != document || !window) return false;
        area->picture_point_to_window_point(&picture, window);
        return true;
    };
    door.redo_windows_menu = redo_windows_menu;
    door.move_clone_marker = [](Point, Point) {
        if (D::EditArea* area = D::EditArea::GetCurrent()) area->invalidateOverlay(false);
    };
    SetCloneControlDoor(door);
}

// ---- Colour variability ----
// The colour variability panel and the colour display are not built: the values live in the
// brush and its script parameters; the door is installed empty on purpose.
void install_color_variability() { SetColorVariabilityDoor(ColorVariabilityDoor{}); }

// ---- The current brush as the engine's attribute reader sees it ----
BrushDefinition* current_brush() { return BrushSubstitutionService::instance().getCurrentBrush(); }

// ---- The stroke spooler ----
// Window points become global through the document's window; the event loop's modifier
// dispatch and the ghost's always-on setting belong to parts not built yet.
void install_spooler_view() {
    SpoolerViewDoor door;
    door.global_origin_to_local = [](D::EditArea& area) {
        Point origin{0, 0};
        convert_to_global(&area.GetCanvas(), &origin);
        return Point{static_cast<int16_t>(-origin.v), static_cast<int16_t>(-origin.h)};
    };
    door.event_global_point = [](const DocEvent& event, Point& global, int& when) {
        canvas* document = event.GetCanvas();
        if (!document) return false;
        global = Point{static_cast<int16_t>(event.window_point.y), static_cast<int16_t>(event.window_point.x)};
        convert_to_global(document, &global);
        when = static_cast<int>(event.when);
        return true;
    };
    SetSpoolerViewDoor(door);
}

// ---- The pens' end states ----
// Each pen brings back its colours: the engine's current colours. The brush library (keys,
// default variants, the cached copy) is not built, so a pen keeps the brush in use.
void install_pen_states() {
    T::PenStateHost host;
    host.foreground = [] { return glbTessary.cur_color_rgb ? *glbTessary.cur_color_rgb : 0u; };
    host.background = [] { return glbTessary.bkg_color_rgb ? *glbTessary.bkg_color_rgb : 0u; };
    host.set_colors = [](uint32_t foreground, uint32_t background) {
        if (glbTessary.cur_color_rgb) *glbTessary.cur_color_rgb = foreground;
        if (glbTessary.bkg_color_rgb) *glbTessary.bkg_color_rgb = background;
        set_brush_state_cur_color(foreground);
        set_brush_state_bkg_color(background);
        brush_color_change();
    };
    T::SetPenStateHost(host);
}

// ---- The script library ----
// There is no script library yet: no recording is a library item, no script has a name in
// one, and nothing expires. Recording and playback of sessions work without it.
void install_script_library() {
    ScriptLibraryDoor door;
    door.has_item = [](session_channel*) { return false; };
    door.lookup_named_script = [](session_channel*, const std::wstring&) -> short { return -1; };
    door.current_script = []() -> short { return -1; };
    SetScriptLibraryDoor(door);
}

// ---- The data binding's host ----
// The framework's content folder among the resources, the monitors' resolution, and problems
// with preference files in the alert log as well as on standard error.
class ProgramBindingHost final : public DB::IBindingHost {
public:
    DB::WideString getFrameworkPath(const DB::WideString& name) override {
        std::string folder = static_cast<std::string>(Vimbo::Tessary::Utility::String::GetResourceFolder());
        if (folder.empty()) return DB::WideString();
        if (folder.back() != '/') folder += '/';
        const std::string path = folder + "Framework/" + w_to_utf8(name);
        std::error_code ec;
        return std::filesystem::exists(path, ec) ? utf8_to_w(path) : DB::WideString();
    }
    // The measured monitor's resolution; the default's 72 until the screens are known.
    float getDPI(int monitor) override {
        const float dpi = Monitors::instance()->getDPI(monitor);
        return dpi > 0 ? dpi : DB::IBindingHost::getDPI(monitor);
    }
    // Paths shown to the user, by the display names of their parts.
    DB::WideString getLocalizedPath(const DB::WideString& path) override {
        return Vimbo::Tessary::getLocalizedPath(path);
    }
    void reportProblem(const DB::ByteString& message) override {
        DB::IBindingHost::reportProblem(message);
        LogAlertMessage(utf8_to_w(message));
    }
};

}  // namespace

void install_brush_doors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_brush_doors");
    install_brush_controls();
    install_build_brush();
    install_clone_control();
    install_color_variability();
    BrushSubstitution::SetCurrentBrushDoor(current_brush);
    install_spooler_view();
    install_pen_states();
    install_script_library();
    std::size_t rows = 0;
    const SimpleParamRow* table = brush_simple_param_rows(rows);
    InstallSimpleParams(table, rows);
    // Never destroyed: data sources of static lifetime save themselves through the host
    // during static destruction.
    static ProgramBindingHost* binding = new ProgramBindingHost();
    DB::SetBindingHost(binding);
    DB::InstallPlatformDoors();
}
