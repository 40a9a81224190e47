#pragma once
// Small switches of the view that menus, palettes and scripts flip: tracing paper (the clone
// source shown through the document), the impasto depth display, the document's full-screen
// mode, the combination modes of new selections, and the redraw of every open document. The
// grid's setters (view/grid.h) push their state through the same door. Main thread only.
#include <cstdint>

#include "binding/data_source.h"
#include "core/door.h"

class canvas;

namespace Vimbo::Tessary::Document {

// Classic update and menu categories these switches refresh.
inline constexpr short kTracingPaperMenuCategory = 84;
inline constexpr short kGridMenuCategory = 91;
inline constexpr short kGridShownMenuCategory = 92;
inline constexpr short kImpastoMenuCategory = 10;
inline constexpr short kTracingPaperCategory = 468;
inline constexpr short kSelectionModeCategory = 295;

// Selection combination modes of the selection tools and the magic wand.
enum SelectionMode : short { kSelectionSubtract = 0, kSelectionAdd = 1, kSelectionNew = 2 };

// The perspective bar's controls that the grid's setters keep in step.
enum class PerspectiveControl : short { GridOn, VanishingPoint, EdgePoint, Spacing, HorizontalColour, VerticalColour };

// What the view's switches tell the panels and ask of the modules above (default: nobody hears,
// nothing can be asked).
struct ViewModesHost {
    // The classic menus and controls.
    void (*update_menu_category)(short category, int value) = kDoNothing;
    void (*update_bool_dispatcher)(short category, bool value, bool force) = kDoNothing;
    void (*update_short_dispatcher)(short category, short value, bool force) = kDoNothing;
    void (*update_fixed_dispatcher)(short category, int value, bool force) = kDoNothing;
    void (*update_void_dispatcher)(short category, bool force) = kDoNothing;
    // A clone source exists and the main document can show it through tracing paper.
    bool (*can_use_tracing_paper)() = kDoNothing;
    // Refreshes the document's embedded copy of its clone source.
    void (*update_embedded_clone_source)(canvas* document) = kDoNothing;
    // The auto-painting palette and the source-image palette's tracing values.
    void (*autopainting_update_ui)() = kDoNothing;
    void (*source_image_palette_update)(bool tracingOn, double tracingOpacity) = kDoNothing;
    // Makes the document's impasto record; false when it could not.
    bool (*create_impasto)(canvas* document) = kDoNothing;
    void (*rec_impasto_toggle)(bool on) = kDoNothing;
    // Selects a tool by its id (through the toolbox's set_tool).
    void (*set_tool)(int toolId) = kDoNothing;
    // The perspective bar's control (h, v for the points; the value in `a` otherwise).
    void (*perspective_bar_update)(PerspectiveControl control, double a, double b) = kDoNothing;
};

void SetViewModesHost(const ViewModesHost& host);
const ViewModesHost& GetViewModesHost();

}  // namespace Vimbo::Tessary::Document

// "document-in-full-screen-mode": the current document window follows every change.
extern Vimbo::Tessary::DataBinding::DataSource<bool> sDocumentInFullScreenMode;
extern int16_t nSelectionMode;
extern int16_t nWandSelectionMode;

// Tracing paper is on when the main document shows its own clone source through it.
bool is_tracing_paper_on();
// Switches tracing paper of the main document: to `on` when `explicitly`, else to the opposite.
void toggle_tracing_paper(bool explicitly, bool on);
// Switches the current document's impasto display (making its impasto record the first time).
void toggle_impasto();
void toggle_screen_mode();
// Invalidates every open document.
void inval_all_buffers();
short GetSelectionMode();
short GetWandSelectionMode();
void SetSelectionMode(short mode);
void SetWandSelectionMode(short mode);
