// Saving the document's selected paths into the path library.
#include <algorithm>
#include <string>

#include "core/queue.h"
#include "document/frisket.h"
#include "document/frisket_icon.h"
#include "document/frisket_list.h"
#include "document/frisket_pack.h"
#include "document/items.h"
#include "edit/path_library_tokens.h"
#include "host/memory.h"
#include "platform/image_buffer.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"

namespace {

constexpr short kOverwriteAlert = 222, kOverwriteString = 25, kOverwriteType = 2, kOverwriteCancel = 2;
constexpr short kUntitledList = 1, kUntitledIndex = 6;
constexpr short kSelectedPaths = 0x0002;

// The first selected path, from the first appended, that has a name.
frisket* lib_named_selected(canvas* doc) {
    for (queue* e = doc->friskets.next; e != &doc->friskets; e = e->next) {
        frisket* f = frisket::FromQueue(e);
        if ((f->flags & kFrisketSelected) && !f->name.empty()) return f;
    }
    return nullptr;
}

// The item to write: an existing one (when the user agrees to overwrite it) or a new one.
void* lib_target(const PathLibraryHost& h, const std::string& name) {
    if (void* existing = h.current_item ? h.current_item(name) : nullptr) {
        const short answer = h.caution_alert ? h.caution_alert(kOverwriteAlert, kOverwriteString, kOverwriteType) : 1;
        return answer == kOverwriteCancel ? nullptr : existing;
    }
    return h.add_new_item ? h.add_new_item(name) : nullptr;
}

void lib_set_size(const PathLibraryHost& h, void* item, canvas* doc) {
    // Every path counts, selected or not.
    int32_t b[4];
    empty_frisket_bounds(b);
    for (queue* e = doc->friskets.next; e != &doc->friskets; e = e->next) {
        const frisket* f = frisket::FromQueue(e);
        if (f->bounds[0] > f->bounds[2] || f->bounds[1] > f->bounds[3]) continue;
        b[0] = std::min(b[0], f->bounds[0]), b[1] = std::min(b[1], f->bounds[1]);
        b[2] = std::max(b[2], f->bounds[2]), b[3] = std::max(b[3], f->bounds[3]);
    }
    if (b[0] > b[2] || b[1] > b[3] || !h.set_size) return;
    h.set_size(item, static_cast<int16_t>((b[2] >> 16) - (b[0] >> 16)), static_cast<int16_t>((b[3] >> 16) - (b[1] >> 16)));
}

void lib_set_icon(const PathLibraryHost& h, void* item, Handle block) {
    Vimbo::Tessary::Utility::ImageBuffer image;
    render_frisket_bw(block, image);
    unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    if (image.saveToJPG(&jpeg, &length) && h.set_icon) h.set_icon(item, jpeg, length);
    delete[] jpeg;
}

}  // namespace

void save_frisket() {
    canvas* doc = canvas::main_buffer;
    const PathLibraryHost& h = GetPathLibraryHost();
    if (!doc || !h.ask_name) return;
    frisket* named = lib_named_selected(doc);
    std::string default_name = named ? named->name : std::string();
    if (!named) {
        TKVStringUTF8 untitled;
        GetIndexString(untitled, kUntitledList, kUntitledIndex);
        default_name = untitled.GetUTF8();
    }
    const std::string name = h.ask_name("SaveFrisket|Prompt", "SaveFrisket|Title", default_name);
    if (name.empty()) return;
    if (named) named->name = name;
    void* item = lib_target(h, name);
    if (!item) return;
    Handle block = pack_frisket_queue(&doc->friskets, kSelectedPaths, true);
    if (!block) return;
    if (h.set_data) h.set_data(item, *block, static_cast<long>(GetHandleSize(block)));
    lib_set_size(h, item, doc);
    lib_set_icon(h, item, block);
    DisposeHandle(block);
    if (h.save_item) h.save_item(item);
}
