// Plug-in layers in the native file. The plug-in code owns the layer's state record; without it a
// layer read from a file keeps that record unread (in its first data handle) and is written back
// with it as it came, together with its own pixels and its source picture, so nothing is lost.
// Beside the state record the writer puts a small record (id 1) saying which blocks follow, so a
// reader without plug-in code knows them.
#include <cstring>

#include "document/items.h"
#include "formats/foreign_contract.h"
#include "formats/native_document.h"
#include "formats/native_host.h"
#include "host/memory.h"

namespace {

// 'PGFL' id 1: own pixels follow (byte 0), source picture follows (byte 1), two zero bytes, the
// layer's flags word (big-endian).
constexpr size_t kBlocksRecordSize = 8;

uint32_t LoadBig32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool KeepState(cruiser_plugin* p, const NativeBytes& record) {
    Handle h = NewHandle(static_cast<Size>(record.size()));
    if (!h) return false;
    if (!record.empty()) std::memcpy(*h, record.data(), record.size());
    if (p->data_1) DisposeHandle(p->data_1);
    p->data_1 = h;
    return true;
}

}  // namespace

namespace native_host {

NativeBytes plugin_blocks_record(const cruiser_plugin* item, NativePluginBlocks follows) {
    NativeBytes r(kBlocksRecordSize, 0);
    r[0] = follows.own_pixels ? 1 : 0;
    r[1] = follows.source_picture ? 1 : 0;
    for (int i = 0; i < 4; ++i) r[4 + size_t(i)] = static_cast<unsigned char>(item->instance_flags >> (24 - 8 * i));
    return r;
}

bool pack_plugin(cruiser_plugin* item, NativeBytes& out, NativePluginBlocks follows) {
    const NativeFileHost& host = GetNativeFileHost();
    out.clear();
    if (host.pack_plugin) return host.pack_plugin(item, out, follows);
    // Without plug-in code the layer can only have come from a file: its state goes back as read.
    if (!item->data_1) return false;
    const Size n = GetHandleSize(item->data_1);
    try {
        out.assign(reinterpret_cast<unsigned char*>(*item->data_1), reinterpret_cast<unsigned char*>(*item->data_1) + n);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

cruiser_plugin* make_plugin(canvas* doc, const NativeBytes& record, const NativeBytes* blocks,
                            NativePluginBlocks* follows) {
    const NativeFileHost& host = GetNativeFileHost();
    *follows = NativePluginBlocks{};
    if (blocks && blocks->size() >= kBlocksRecordSize) {
        follows->own_pixels = (*blocks)[0] != 0;
        follows->source_picture = (*blocks)[1] != 0;
    }
    if (host.make_plugin) {
        if (cruiser_plugin* made = host.make_plugin(doc, record, follows)) return made;
        // The plug-in could not restore its layer: the user is told, and the layer stays with
        // its state kept unread, so a later save writes it back as it came.
        caution_alert(kFileCautionList, kCautionPluginNotRestored);
    }
    auto* p = new (std::nothrow) cruiser_plugin();
    if (!p) return nullptr;
    if (!KeepState(p, record)) {
        p->Dispose();
        return nullptr;
    }
    if (blocks && blocks->size() >= kBlocksRecordSize) p->instance_flags = LoadBig32(blocks->data() + 4);
    return p;
}

}  // namespace native_host
