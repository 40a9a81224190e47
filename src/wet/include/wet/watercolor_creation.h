#pragma once
// The layer operation that makes a new watercolour layer of a document: it names the layer,
// places it in the stack, reports the new row to the Layers panel and opens an undo entry.
#include <cstdint>

class canvas;
class cruiser;
class water_color_layer;

// What an operation changed, as the Layers panel data source reads it.
struct LayerChangeDescription {
    uint8_t operation_result = 0;  // 1: the operation changed the tree
    uint8_t change_kind = 0;       // 1: an item was added
    cruiser* item = nullptr;
    cruiser* parent = nullptr;  // the enclosing group's row, or none for the document
    int row = 0;                // position among its siblings, 0 at the top
    bool is_change() const { return operation_result == 1; }
};

class CreateWatercolorLayer {
public:
    CreateWatercolorLayer(canvas* doc, bool near_current) : doc(doc), near_current(near_current) {}
    virtual ~CreateWatercolorLayer() = default;
    virtual LayerChangeDescription operator()();
    virtual bool allowNotification() const { return true; }

    canvas* doc;
    bool near_current;
    water_color_layer* created = nullptr;
};
