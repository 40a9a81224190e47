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
class canvas;
class picture;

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

// A layer's mask: 8-bit values over a rectangle of its own that moves with its layer, a default
// value everywhere outside it. `bounds` is that rectangle in document pixels (the full
// rectangle); `layer_rect` is the layer's bounds when the mask was last fitted to it, and its
// top-left is the mask's origin, so the mask rectangle proper is `bounds` relative to it.
class layer_mask : public user_mask {
public:
    // Bits of `flag`, as the native file's flag word keeps them in bits 8 and 9.
    static constexpr uint8_t kStored = 1;
    static constexpr uint8_t kEnabled = 2;
    // The bytes of one apply buffer: 240 rows of 960 values.
    static constexpr int kApplyRowBytes = 960;
    static constexpr int kApplyRows = 240;
    static constexpr size_t kApplyBytes = static_cast<size_t>(kApplyRowBytes) * kApplyRows;

    uint8_t flag = 0;
    uint8_t default_value = 0;
    Rect layer_rect{0, 0, 0, 0};
    Rect bounds{0, 0, 0, 0};
    int32_t apply_cache_count = 0;
    uint8_t** apxApplyCache = nullptr;

    layer_mask() = default;
    ~layer_mask() override { dispose_apxApplyCache(); }
    layer_mask(const layer_mask&) = delete;
    layer_mask& operator=(const layer_mask&) = delete;

    bool enabled() const { return (flag & kEnabled) != 0; }
    void set_enabled(bool on) { flag = static_cast<uint8_t>(on ? flag | kEnabled : flag & ~kEnabled); }
    Rect GetFullRect() const { return bounds; }
    // The values of n document pixels of a row from column `left`, `default_value` outside.
    void get_row(int row, int left, int n, uint8_t* out) const;
    // The full rectangle relative to the mask's origin, and its setter (which keeps the origin).
    Rect mask_rect() const;
    void set_mask_rect(const Rect& m);
    // The layer rectangle in mask-local coordinates.
    Rect GetUpdateRect() const;
    picture* getOwnerPicture() const { return db.owner; }

    // The mask over the compositor tile whose top-left document position is (y, x): the calling
    // thread's 240 x 960 buffer, `default_value` outside the mask. With `other` wearing a mask,
    // the values come from that mask's database in this mask's geometry.
    const uint8_t* GetApplyTile(short y, short x, cruiser* other);
    bool initialize_apxApplyCache();
    uint8_t* get_apxApplyCache();
    void dispose_apxApplyCache();

    // Mirrors about a document column (row), growing the mask so nothing is lost; false when
    // the new database cannot be had (the mask is left as it was).
    bool FlipHorizontal(short column);
    bool FlipVertical(short row);
    // Resamples the values by the factors and scales the rectangles; `scale` only the latter.
    bool Resample(float sx, float sy);
    void scale(float sx, float sy);

    static bool IsLayerMaskSelected(cruiser* item, canvas* doc);
    static void layer_mask_trans_rect(Rect& r, short dy, short dx, bool add);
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
