#include "document/layer_host.h"

#include "document/current_layer.h"
#include "document/items.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"

namespace {
LayerHost g_host;
}

void SetLayerHost(const LayerHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerHost");
    g_host = host;
}
const LayerHost& GetLayerHost() { return g_host; }

void insert_new_layer(canvas* doc, layer* item, bool above_current) {
    if (!doc || !item) return;
    queue* after = doc->children.prev;  // top-most
    if (above_current) {
        cruiser* current = doc->selected_cruiser;
        after = current ? static_cast<queue*>(current) : &doc->children;
    }
    insqueue(after, item);
}

void make_floater_current(canvas* doc, cruiser* item, bool select, bool, bool) {
    if (!doc || !select) return;
    set_floating_picture(doc, item, true, true);
}

bool default_index_string(short list, short index, std::string& out) {
    if (!IndexStringExists(list, index)) return false;
    TKVStringUTF8 text;
    GetIndexString(text, list, index);
    out = text.StrGet() ? text.StrGet() : "";
    return true;
}
