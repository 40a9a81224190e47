#include "formats/native_host.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "document/document_host.h"
#include "document/frisket_pack.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "formats/foreign_contract.h"
#include "formats/native_file_types.h"
#include "formats/riff_container.h"
#include "formats/save_flow.h"
#include "host/door_ledger.h"
#include "platform/record_byte_order.h"

namespace {

NativeFileHost& host() {
    static NativeFileHost h;
    return h;
}


}  // namespace

void SetNativeFileHost(const NativeFileHost& h) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetNativeFileHost");
    host() = h;
}

bool pack_layer_friskets(layer* item, NativeBytes& out) {
    if (!item || !item->friskets.next || emptyqueue(&item->friskets)) return false;
    Handle block = pack_frisket_queue(&item->friskets, 0, true);
    if (!block) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(*block);
    out.assign(bytes, bytes + GetHandleSize(block));
    DisposeHandle(block);
    return true;
}

void unpack_layer_friskets(layer* item, const NativeBytes& record) {
    if (!item) return;
    if (!item->friskets.next) initqueue(&item->friskets);
    // A damaged block adds nothing: the unpacker frees what it read of it.
    unpack_frisket_queue(&item->friskets, record.data(), record.size(), false, nullptr);
}

bool native_file_startup() {
    InstallFlippers();
    LayerHost layers = GetLayerHost();
    layers.make_file_type = [] { return new (std::nothrow) TsryFileType(); };
    layers.delete_file_type = [](TsryFileType* type) { delete type; };
    SetLayerHost(layers);
    install_foreign_readers();
    return riff_init();
}
const NativeFileHost& GetNativeFileHost() { return host(); }

namespace native_host {

void stop_alert(short id) {
    if (host().stop_alert) host().stop_alert(id);
    else if (GetDocumentHost().stop_alert) GetDocumentHost().stop_alert(id);
}

void caution_alert(short id, short string_id) {
    if (host().caution_alert) host().caution_alert(id, string_id);
}

bool feature(const char* name) {
    if (host().feature_enabled) return host().feature_enabled(name);
    // Every edition reads its file types, groups and plug-in layers unless told otherwise.
    return std::strncmp(name, "ft_", 3) == 0 || std::strcmp(name, "LayerGroups") == 0 ||
           std::strcmp(name, "PluginsCode") == 0;
}

void progress_begin(short title) {
    if (host().progress_begin) host().progress_begin(title);
}

bool progress(int32_t value) { return host().progress_update ? host().progress_update(value) : true; }

void progress_end() {
    if (host().progress_end) host().progress_end();
}

void file_error(const char* key, const std::string& path) {
    if (host().show_file_error) host().show_file_error(key, shown_file_path(path));
}

bool save_uncompressed(canvas* doc) {
    if (host().save_uncompressed) return host().save_uncompressed(doc);
    return doc && doc->save_uncompressed;
}

void set_save_uncompressed(canvas* doc, bool uncompressed) {
    if (host().set_save_uncompressed) return host().set_save_uncompressed(doc, uncompressed);
    if (doc) doc->save_uncompressed = uncompressed;
}

bool pack_setting(canvas* doc, uint32_t type, NativeBytes& out) {
    out.clear();
    return host().pack_setting && host().pack_setting(doc, type, out);
}

void unpack_setting(canvas* doc, uint32_t type, const NativeBytes& record) {
    if (host().unpack_setting) host().unpack_setting(doc, type, record);
}

}  // namespace native_host
