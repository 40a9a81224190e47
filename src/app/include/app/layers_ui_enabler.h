#pragma once
// The enabler of the layers user interface: the boolean data source "enable-layers-UI", false
// while there is no current document or its current layer is a floating selection, true
// otherwise. Widgets bind to the name; the layer commands' update handlers read it last.
#include "binding/data_source.h"

namespace Vimbo::Tessary {

class LayersUIEnabler {
public:
    static LayersUIEnabler* Instance();
    // The value for the current document, stored into the data source (whose listeners hear a
    // change) and returned. Nothing watches the layer tree for it yet, so it is worked out again
    // each time it is asked.
    bool value();
    DataBinding::DataSource<bool>& source() { return source_; }

private:
    LayersUIEnabler();
    DataBinding::DataSource<bool> source_;
};

}  // namespace Vimbo::Tessary
