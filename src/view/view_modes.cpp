#include "view/view_modes.h"

#include "binding/reflect.h"
#include "document/items.h"
#include "host/door_ledger.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/grid.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

namespace {
ViewModesHost gModesHost;
}  // namespace

void SetViewModesHost(const ViewModesHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetViewModesHost");
    gModesHost = host;
}
const ViewModesHost& GetViewModesHost() { return gModesHost; }

}  // namespace Vimbo::Tessary::Document

using Vimbo::Tessary::Document::EditArea;
using Vimbo::Tessary::Document::GetViewModesHost;

int16_t nSelectionMode = Vimbo::Tessary::Document::kSelectionNew;
int16_t nWandSelectionMode = Vimbo::Tessary::Document::kSelectionNew;

Vimbo::Tessary::DataBinding::DataSource<bool> sDocumentInFullScreenMode("document-in-full-screen-mode", false, true);

// The current document window moves in or out of full screen with the setting; its edit area is
// hidden meanwhile so the move does not draw a half-laid-out view.
TESSARY_FOLLOW_DATA_SOURCE(468, sDocumentInFullScreenMode) {
    EditArea* area = EditArea::GetCurrent();
    if (!area) return;
    Vimbo::Tessary::Document::DocWindow* window = area->getWindow();
    area->setVisible(false);
    const bool wanted = sDocumentInFullScreenMode.getValue();
    if (window && !wanted && window->isFullScreenMode())
        window->window_out_of_full_screen();
    else if (window && wanted && !window->isFullScreenMode())
        window->window_into_full_screen(true, false);
    area->setVisible(true);
}

bool is_tracing_paper_on() {
    const canvas* doc = canvas::main_buffer;
    return doc && doc->clone_prefs.use_source_image != 0 && doc->clone_prefs.tracing_paper_on != 0;
}

void toggle_tracing_paper(bool explicitly, bool on) {
    namespace D = Vimbo::Tessary::Document;
    const D::ViewModesHost& host = GetViewModesHost();
    canvas* doc = canvas::main_buffer;
    if (!doc || !host.can_use_tracing_paper()) return;
    const bool state = explicitly ? on : doc->clone_prefs.tracing_paper_on == 0;
    if (doc->clone_prefs.use_source_image) host.update_embedded_clone_source(doc);
    host.update_menu_category(D::kTracingPaperMenuCategory, state);
    host.update_bool_dispatcher(D::kTracingPaperCategory, state, true);
    if (state) {
        // Tracing paper and the grid overlay never show together.
        grid_tracing = false;
        host.update_menu_category(D::kGridMenuCategory, 0);
        host.update_menu_category(D::kGridShownMenuCategory, 0);
    }
    inval_all_buffers();
    doc->clone_prefs.tracing_paper_on = state ? 1 : 0;
    host.autopainting_update_ui();
    host.source_image_palette_update(state, 1.0 - doc->clone_prefs.tracing_amount);
}

void toggle_impasto() {
    EditArea* area = EditArea::GetCurrent();
    if (!area) return;
    const Vimbo::Tessary::Document::ViewModesHost& host = GetViewModesHost();
    canvas& doc = area->GetCanvas();
    const bool existed = doc.impasto_emap != nullptr;
    if (!existed && !host.create_impasto(&doc)) return;
    doc.impasto_on = !doc.impasto_on;
    host.rec_impasto_toggle(doc.impasto_on);
    if (existed) area->invalidate();
    host.update_menu_category(Vimbo::Tessary::Document::kImpastoMenuCategory, !doc.impasto_on);
}

void toggle_screen_mode() { sDocumentInFullScreenMode = !sDocumentInFullScreenMode.getValue(); }

void inval_all_buffers() {
    const Vimbo::Tessary::Document::ViewHost& host = Vimbo::Tessary::Document::GetViewHost();
    for (canvas* doc = host.first_open_document(); doc; doc = host.next_open_document(doc)) doc->Invalidate();
}

short GetSelectionMode() { return nSelectionMode; }
short GetWandSelectionMode() { return nWandSelectionMode; }

void SetSelectionMode(short mode) {
    nSelectionMode = mode;
    GetViewModesHost().update_short_dispatcher(Vimbo::Tessary::Document::kSelectionModeCategory, mode, true);
}

void SetWandSelectionMode(short mode) { nWandSelectionMode = mode; }
