#include "document/layer_mask_menu.h"

#include <new>

#include "document/composite_host.h"

namespace DB = Vimbo::Tessary::DataBinding;

DB::EventHandler<LayerOperationsDispatcher>* gNewLayerOperationDispatcher = nullptr;

namespace {
LayerOperationsDispatcher g_dispatcher;
}

void LayerOperationsDispatcher::OnLayerMaskContextMenu(const DB::IEventSender*, const DB::IEventArguments*) {
    GetCompositeHost().show_context_menu("LayersPanelLayerMaskContextMenu");
}

bool install_layer_mask_menu_event() {
    if (gNewLayerOperationDispatcher) return true;
    gNewLayerOperationDispatcher = new (std::nothrow) DB::EventHandler<LayerOperationsDispatcher>(
        "onLayerMaskMenu", &g_dispatcher, &LayerOperationsDispatcher::OnLayerMaskContextMenu);
    return gNewLayerOperationDispatcher != nullptr;
}

void remove_layer_mask_menu_event() {
    delete gNewLayerOperationDispatcher;
    gNewLayerOperationDispatcher = nullptr;
}
