#include "wet/wet_host.h"

#include <cstring>
#include <vector>

#include "document/items.h"
#include "document/picture_factory.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"
#include "host/door_ledger.h"
#include "raster/rip.h"

namespace {
WetHost g_wet_host;
}  // namespace

namespace wet_host_default {

const BrushDefinition* current_brush() {
    static const BrushDefinition empty;
    return glbTessary.bdef ? glbTessary.bdef : &empty;
}

void flat_grain(int, int, int count, uint8_t* out) {
    constexpr uint8_t kFlatGrain = 128;
    if (count > 0) std::memset(out, kFlatGrain, static_cast<size_t>(count));
}

IPictureDatabase* create_database(short width, short height, unsigned background, tile_data_type type) {
    return RIP_instance()->CreatePictureDatabase(width, height, background, type, 0.0, 0.0);
}

layer* duplicate_layer(layer* item) {
    if (!item || !item->pd.valid()) return nullptr;
    layer* copy = make_picture_scrap(item->height, item->width, item->pd->background, false);
    if (!copy) return nullptr;
    std::vector<unsigned> row(static_cast<size_t>(item->width));
    for (int y = 0; y < item->height; ++y) {
        item->pd->pb_get(static_cast<short>(y), 0, item->width, row.data());
        copy->pd->pb_put(static_cast<short>(y), 0, item->width, row.data());
    }
    copy->kind = kItemRaster;
    copy->bounds = item->bounds;
    copy->origin_h = item->origin_h;
    copy->origin_v = item->origin_v;
    copy->content_h = item->content_h;
    copy->content_v = item->content_v;
    copy->opacity = item->opacity;
    copy->composite_method = item->composite_method;
    copy->item_protect = item->item_protect;
    copy->flags = item->flags;
    copy->name = item->name;
    copy->level = item->level;
    return copy;
}

}  // namespace wet_host_default

void SetWetHost(const WetHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetWetHost");
    g_wet_host = host;
}
const WetHost& GetWetHost() { return g_wet_host; }
