#pragma once
// Typed records of item edits. An operation that opened an entry (usually kind 30) calls one of the
// recorders per change; the record keeps the state before the change and is exchanged with the live
// item when the entry is applied. Records own what they hold while it is out of the document (a
// deleted item, saved databases, a copied string or block).
#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "document/database_handle.h"
#include "document/undo_entry.h"
#include "platform/kv_string.h"

class cruiser;
class cruiser_group;
class shape;

// Record types of `records`.
enum : int16_t {
    kRecordInserted = 0,
    kRecordDeleted = 1,
    kRecordMoved = 2,
    kRecordTrans = 3,
    kRecordTransFixed = 4,
    kRecordReference = 5,
    kRecordGroupBounds = 6,
    kRecordPluginPicture = 7,
    kRecordPluginData = 8,
    kRecordTextInsert = 9,
    kRecordTextDelete = 10,
    kRecordTextParameters = 11,
    kRecordTextCurve = 12,
};

struct item_record : undo_record {
    cruiser* item = nullptr;
};

// Types 0, 1 and 2. `predecessor` is the item before `item` in its list, or the list head when
// it was first. While the record is of type 1 the item is out of the tree and the record owns it.
struct item_link_record : item_record {
    queue* predecessor = nullptr;
    cruiser* partner = nullptr;
    ~item_link_record() override;
};

struct trans_record : item_record {
    int16_t delta_h = 0, delta_v = 0;
    Rect mask_rect{0, 0, 0, 0};
};

struct trans_fixed_record : item_record {
    int32_t delta_h = 0, delta_v = 0;
};

struct reference_record : item_record {
    int32_t transform[12] = {};
    uint8_t flag = 0;
    uint8_t flag_2 = 0;
    int16_t words[2] = {0, 0};
};

struct plugin_picture_record : item_record {
    picture_database pd_copy, dd_copy, fd_copy;
    bool has_pd = false, has_fd = false, has_dd = false, has_geometry = false;
    int16_t height = 0, width = 0, content_h = 0, content_v = 0;
    int16_t origin_h = 0, origin_v = 0;
    Rect bounds{0, 0, 0, 0};
    ~plugin_picture_record() override;
};

// The plug-in owns the blocks it hands over; it is told of each application (pf_private_undo).
struct plugin_data_record : item_record {
    char** data_handle = nullptr;
    char** private_handle = nullptr;
    void* saved_pointer = nullptr;
    uint8_t rerender = 0;
};

// Types 9 and 10: `end` is -1 for an insertion.
struct text_edit_record : item_record {
    int16_t position = 0, end = -1;
    TKVStringUTF8* text = nullptr;
    ~text_edit_record() override;
};

// The text layer's properties as its own code stores them.
struct text_parameters_record : item_record {
    std::vector<unsigned char> parameters;
};

// `curve` is a pointer block holding the packed curve, owned by the record.
struct text_curve_record : item_record {
    char* curve = nullptr;
    ~text_curve_record() override;
};

// Geometry of one shape (`attribute_swaps`, newest first). `points` is a handle holding a copy
// of the control-point block (40 bytes a point plus 40).
struct shape_data_swap : undo_record {
    shape* item = nullptr;
    uint32_t flags = 0;
    int16_t count = 0;
    char** points = nullptr;
    Rect bounds{0, 0, 0, 0};
    int32_t geometry[4] = {0, 0, 0, 0};
    ~shape_data_swap() override;
};

// Attributes of one shape (`string_records`, oldest first).
struct shape_attr_swap : undo_record {
    shape* item = nullptr;
    uint32_t flags = 0;
    TKVStringUTF8* name = nullptr;
    uint8_t bytes[2] = {0, 0};
    int32_t values[4] = {0, 0, 0, 0};
    int16_t value = 0;
    uint16_t opacities[2] = {0xFFFF, 0xFFFF};  // fill, stroke
    ~shape_attr_swap() override;
};

// `item_moves`: an item and its partner (another item, or a remembered predecessor, which may be
// a list head), and the predecessor noted when the item was taken out.
struct item_move_record : undo_record {
    cruiser* item = nullptr;
    queue* partner = nullptr;
    queue* predecessor = nullptr;
};

// `mosaic_records` and `mosaic_swaps`: a mosaic tile (linked by its queue node), its bounds, and
// for a swap the value exchanged with `*tile_value`. While a tile is out of its list the record
// owns it and releases it through `dispose_tile`.
struct mosaic_record : undo_record {
    queue* tile = nullptr;
    queue* predecessor = nullptr;
    Rect bounds{0, 0, 0, 0};
    int32_t* tile_value = nullptr;
    int32_t value = 0;
    bool detached = false;
    void (*dispose_tile)(queue* tile) = nullptr;
    ~mosaic_record() override;
};

// The plug-in API's requests (their first fields as the plug-in layer fills them).
struct PFloaterPictureUndo {
    picture_ptr picture = nullptr;
    Rect rect{0, 0, 0, 0};
    uint8_t save_now = 0, save_geometry = 0, save_pd = 0, save_fd = 0, save_dd = 0;
};
struct PFloaterControlUndo {
    cruiser* layer = nullptr;
    char** private_handle = nullptr;
    char** data_handle = nullptr;
    void* saved_pointer = nullptr;
    uint8_t rerender = 0;
};

void add_undo_insert(cruiser* item, picture* partner, canvas* doc);
void add_undo_delete(cruiser* item, picture* partner);
void add_undo_move(cruiser* item);
trans_record* add_undo_trans(cruiser* item, short delta_h, short delta_v);
void add_undo_trans_fixed(cruiser* item, int delta_h, int delta_v);
void add_ref_trans_swap(cruiser* layer);
void add_undo_group_bounds(cruiser_group* group);
int add_undo_plugin_floater_picture(void* request);
int add_undo_plugin_floater(void* request);
void add_undo_text_insert(cruiser* text_layer, short position, const TKVStringUTF8& characters);
void add_undo_text_delete(cruiser* text_layer, short position, short end, const TKVStringUTF8& characters);
text_parameters_record* add_undo_text_parameters(cruiser* text_layer);
void add_undo_text_curve_parameters(cruiser* text_layer);
shape_data_swap* add_shape_data_swap(shape* s);
shape_attr_swap* add_shape_attr_swap(shape* s);
