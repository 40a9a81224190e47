#pragma once
// Channels, layer masks and the document's mask list, as far as the document model and undo
// use them. 8-bit masks are stored four values to a 32-bit word, so a stored tile row is 960
// mask values wide.
#include <cstdint>
#include <string>

#include "core/queue.h"
#include "core/rect.h"
#include "document/database_handle.h"

class cruiser;

// A channel. `represents` is its view-masked flag: set, the values are masked amounts (equal to
// the selection mask value); clear, they are selected amounts (255 fully selected).
class user_mask : public queue {
public:
    picture_database db;
    uint8_t represents = 0;
    uint8_t visible = 0;
    int16_t setting16 = 0;
    int32_t setting32 = 0;
    std::string name;
    uint32_t display_color = 0;
    uint16_t display_opacity = 0x8000;
    user_mask() : queue{nullptr, nullptr} {}
    virtual ~user_mask() = default;
};

// A layer's mask keeps its values the way a channel does.
class layer_mask : public user_mask {
public:
    uint8_t flag = 0;
    Rect bounds{0, 0, 0, 0};  // full rectangle in document pixels
    Rect GetFullRect() const { return bounds; }
};

class picture;
// Releases a picture's channels and, for a document, its mask list (through the channel
// services when installed).
void release_mask_params(picture* p);
// Disposes an item's layer mask, if any, and clears the item's pointer.
void dispose_layer_mask(cruiser* item);

// Entry types of the mask list.
enum : uint8_t { kMaskEntrySelection = 0, kMaskEntryChannel = 2, kMaskEntryLayerChannel = 3, kMaskEntryLayerMask = 4 };

struct mask_entry : queue {
    uint8_t type = 0;
    uint8_t selected = 0;
    std::string name;
    cruiser* owner = nullptr;
    void* mask = nullptr;  // user_mask* for types 2 and 3, layer_mask* for type 4
    mask_entry() : queue{nullptr, nullptr} {}
};
