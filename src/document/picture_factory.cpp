#include "document/picture_factory.h"

#include <new>

#include "document/channels.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/load_selection.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "raster/rip.h"

namespace {

void cursor(int id) {
    GetDocumentHost().set_cursor(id);
}

void empty_queues(picture* p) {
    initqueue(&p->friskets);
    initqueue(&p->children);
    initqueue(&p->channels);
}

// Fills a fresh or reused layer with a colour database of the size.
bool fit_layer(layer* l, int16_t height, int16_t width, uint32_t fill) {
    l->height = height;
    l->width = width;
    empty_queues(l);
    l->is_document = 0;
    picture_database::new_database(l->pd, l, width, height, fill, tile_data_pixels, true, 0.0, 0.0);
    l->resolution = 72.0f;
    l->settings[1] = 2;
    l->settings[2] = 2;
    l->settings[3] = 1;
    return l->pd.valid();
}

// A document's mask list always starts with its selection entry, current until another entry is
// chosen: loads and saves of the selection and the painting target find the selection through it.
bool add_selection_entry(canvas* doc) {
    std::string name;  // the entry's own indexed name
    mask_entry* e = new_mask(doc, doc, kMaskEntrySelection, name, nullptr);
    if (!e) return false;
    select_mask(doc, e, true);
    return true;
}

std::string file_part(const std::string& path) {
    auto k = path.find_last_of('/');
    return k == std::string::npos ? path : path.substr(k + 1);
}

}  // namespace

canvas* make_picture_givendb(int16_t height, int16_t width, const std::string& path, const picture_database& db,
                             uint32_t fill, bool busy, bool colour_managed) {
    if (height < 1 || width < 1 || height > kMaxDocumentSide || width > kMaxDocumentSide) return nullptr;
    if (busy) cursor(4);
    canvas* doc = new (std::nothrow) canvas(colour_managed);
    if (!doc) {
        if (busy) cursor(-1);
        return nullptr;
    }
    doc->height = height;
    doc->width = width;
    doc->bounds = Rect{doc->bounds.top, doc->bounds.left, static_cast<int16_t>(doc->bounds.top + height),
                       static_cast<int16_t>(doc->bounds.left + width)};
    doc->name_counters[7] = 1;
    if (db.ref && db.ref->database) {
        doc->pd = db;
    } else {
        picture_database::new_database(doc->pd, doc, width, height, fill, tile_data_pixels, true, 0.0, 0.0);
    }
    if (!doc->pd.valid()) {
        dispose_cruiser(doc);
        if (busy) cursor(-1);
        return nullptr;
    }
    doc->window_rect = Rect{100, 100, 300, 300};
    doc->view_rotation[0] = doc->view_rotation[3] = 0x10000;
    doc->view_rotation[1] = doc->view_rotation[2] = 0;
    doc->picture_centre = CFixedPoint2(width * 32768, height * 32768);
    doc->window_centre = CFixedPoint2(200 * 65536, 200 * 65536);
    doc->zoom = 0x10000;
    doc->view_angle = 0;
    doc->transforms.Init(doc->picture_centre, doc->window_centre, doc->zoom, doc->view_rotation);
    doc->name = file_part(path);
    doc->setFullPathPOSIX(path);
    doc->selected = 1;
    doc->set_selected_cruiser(nullptr);
    doc->header_word_a = 256;
    doc->header_word_b = 7;
    doc->resolution = 72.0f;
    const LayerHost& host = GetLayerHost();
    doc->width_units = doc->height_units = host.unit_preference();
    doc->resolution_units = 1;
    doc->ruler_settings = host.make_ruler_settings();
    doc->guides = host.make_guides();
    doc->thumbnails = host.make_thumbnails(doc);
    doc->symmetry.ResetData(height, width);
    if (!add_selection_entry(doc) || !ensure_display_state()) {
        dispose_cruiser(doc);
        if (busy) cursor(-1);
        return nullptr;
    }
    return doc;
}

canvas* make_picture(int16_t height, int16_t width, const std::string& path, uint32_t fill, bool busy,
                     bool colour_managed) {
    picture_database none;
    return make_picture_givendb(height, width, path, none, fill, busy, colour_managed);
}

layer* make_picture_scrap(int16_t height, int16_t width, uint32_t fill, bool busy) {
    if (height <= 0 || width <= 0) return nullptr;
    if (busy) cursor(4);
    layer* l = new (std::nothrow) layer();
    if (!l || !fit_layer(l, height, width, fill)) {
        if (l) dispose_cruiser(l);
        if (busy) cursor(-1);
        return nullptr;
    }
    if (busy) cursor(-1);
    return l;
}

layer* make_picture_scrap(layer* l, int16_t height, int16_t width, uint32_t fill, bool busy) {
    if (height <= 0 || width <= 0) return nullptr;
    if (busy) cursor(4);
    if (!l) {
        if (busy) cursor(-1);
        return nullptr;
    }
    l->pd.release();
    bool ok = fit_layer(l, height, width, fill);
    if (busy) cursor(-1);
    return ok ? l : nullptr;
}

layer* make_floating_picture(canvas* doc, Rect rect, uint32_t fill, bool exact, int margin_h, int margin_v,
                             bool busy) {
    int top, left, bottom, right;
    if (doc) {
        if (exact) {
            top = rect.top, left = rect.left, bottom = rect.bottom, right = rect.right;
        } else {
            margin_h = margin_v = 50;
            top = std::min(rect.top - 50, doc->bounds.top - 50);
            left = std::min(rect.left - 50, doc->bounds.left - 50);
            bottom = std::max(rect.bottom + 50, doc->bounds.bottom + 50);
            right = std::max(rect.right + 50, doc->bounds.right + 50);
        }
    } else {
        top = rect.top, left = rect.left, bottom = rect.bottom, right = rect.right;
    }
    const int h = bottom - top, w = right - left;
    // Sizes the 16-bit fields cannot hold give nothing, as an empty area does.
    if (h < 1 || w < 1 || h > 32767 || w > 32767) return nullptr;
    if (doc) {
        // Rounded up to whole tiles, which must still fit the 16-bit size fields.
        if ((h + 239) / 240 * 240 > 32767 || (w + 239) / 240 * 240 > 32767) return nullptr;
    }
    layer* l = new (std::nothrow) layer();
    if (!l) return nullptr;
    if (busy) cursor(4);
    bool ok = fit_layer(l, static_cast<int16_t>(h), static_cast<int16_t>(w), fill);
    if (busy) cursor(-1);
    if (!ok) {
        dispose_cruiser(l);
        return nullptr;
    }
    if (doc) {
        l->bordered = 1;
        l->content_h = static_cast<int16_t>(rect.left >= 0 ? margin_h + rect.left : margin_h);
        l->content_v = static_cast<int16_t>(rect.top >= 0 ? margin_v + rect.top : margin_v);
        l->height = static_cast<int16_t>(l->pd->tiles_down * 240);
        l->width = static_cast<int16_t>(l->pd->tiles_across * 240);
    }
    return l;
}

canvas* revert_picture(int16_t height, int16_t width, bool discard) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    for (queue* q : {&doc->undo_queue, &doc->redo_queue}) {
        while (!emptyqueue(q)) {
            queue* e = q->next;
            remqueue(e);
            dispose_undo_stack_entry(base_undo_stack_entry::FromQueue(e));
        }
    }
    const bool resize = height != doc->height || width != doc->width;
    if (resize && (height < 1 || width < 1 || height > kMaxDocumentSide || width > kMaxDocumentSide)) {
        GetDocumentHost().stop_alert(73);
        return nullptr;
    }
    const DocumentHost& host = GetDocumentHost();
    if (discard || resize) {
        if (!emptyqueue(&doc->friskets)) host.free_frisket_queue(&doc->friskets);
        initqueue(&doc->friskets);
        doc->set_selected_cruiser(nullptr);
        while (!emptyqueue(&doc->children)) {
            queue* q = doc->children.next;
            remqueue(q);
            dispose_cruiser(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
        }
        release_mask_params(doc);
    }
    if (resize) {
        cursor(4);
        int rows = (height + 239) / 240, cols = (width + 239) / 240;
        if (!doc->pd.valid() ||
            !doc->pd->resize_database(0, 0, static_cast<short>(rows - doc->pd->tiles_down),
                                      static_cast<short>(cols - doc->pd->tiles_across))) {
            cursor(-1);
            host.stop_alert(73);
            return nullptr;
        }
        if (doc->dd.valid()) {
            // A fresh impasto depth database of the new size, flat.
            const bool flag = doc->dd.flag;
            dispose_handle(doc->dd);
            picture_database::new_database(doc->dd, doc, width, height, 32768, tile_data_integer, flag, 0.0, 0.0);
        }
        doc->height = height;
        doc->width = width;
        doc->bounds.bottom = static_cast<int16_t>(doc->bounds.top + height);
        doc->bounds.right = static_cast<int16_t>(doc->bounds.left + width);
    }
    if (discard || resize) {
        initqueue(&doc->mask_list);
        doc->name_counters[7] = 1;
        initqueue(&doc->channels);
        add_selection_entry(doc);
    }
    return doc;
}

void dispose_picture(cruiser* item) {
    if (item) item->Dispose();
}
void dispose_picture_scrap(cruiser* item) {
    if (item) item->Dispose();
}

void database_new_picture(picture_database& handle, picture*) {
    if (handle.valid()) handle->database_new_picture();
}

void resume_mem_with_mainbuf() {
    ITileManager* m = RIP_instance()->GetTileManager();
    m->memory_prep(static_cast<unsigned long long>(m->GetDesiredFreeMem()));
}
