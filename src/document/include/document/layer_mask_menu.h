#pragma once
// The Layers panel's "onLayerMaskMenu" event: it opens the layer-mask context menu.
#include "binding/reflect.h"

class LayerOperationsDispatcher {
public:
    void OnLayerMaskContextMenu(const Vimbo::Tessary::DataBinding::IEventSender* sender,
                                const Vimbo::Tessary::DataBinding::IEventArguments* arguments);
};

extern Vimbo::Tessary::DataBinding::EventHandler<LayerOperationsDispatcher>* gNewLayerOperationDispatcher;

// Creates the handler, registered under "onLayerMaskMenu" (once; start-up), and removes it (exit).
bool install_layer_mask_menu_event();
void remove_layer_mask_menu_event();
