#include "document/items.h"

#include <cstdio>

#include "core/mip.h"
#include "document/document_host.h"
#include "document/masks.h"
#include "host/memory.h"

picture* main_drawing_picture = nullptr;
picture* clone_source = nullptr;
canvas* canvas::main_buffer = nullptr;

void cruiser::Dispose() { delete this; }

void dispose_cruiser(cruiser* item) {
    if (item) item->Dispose();
}

cruiser_group::~cruiser_group() {
    // The group owns its members.
    while (!emptyqueue(&children)) {
        queue* q = children.next;
        remqueue(q);
        dispose_cruiser(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
    }
}

picture::picture() {
    initqueue(&friskets);
    initqueue(&channels);
}

picture::~picture() {
    const DocumentHost& host = GetDocumentHost();
    if (main_drawing_picture == this) main_drawing_picture = nullptr;
    if (clone_source == this) {
        clone_source = nullptr;
        // A pattern taken from the library takes over as the clone source.
        if (picture* pattern = host.current_library_pattern()) clone_source = pattern;
    }
    delete mip;  // its pyramid is a scrap picture, disposed with it
    mip = nullptr;
    // The databases go even when other handles share their records; those then see none.
    for (picture_database* h : {&wd, &fd, &td, &dd, &pd})
        if (h->valid()) dispose_handle(*h);
    release_mask_params(this);
    if (!emptyqueue(&friskets)) host.free_frisket_queue(&friskets);
    if (digital_wet) {
        host.delete_digital_wet(digital_wet);
        digital_wet = nullptr;
    }
}

void release_mask_params(picture* p) {
    if (p) GetDocumentHost().dispose_mask_params(p);
}

// Without the channel services: every channel goes with its database, and a document's
// mask-list entries are freed (they only point at masks owned elsewhere).
void document_host_default::dispose_mask_params(picture* p) {
    if (p->channels.prev)
        while (!emptyqueue(&p->channels)) {
            queue* q = p->channels.next;
            remqueue(q);
            auto* m = static_cast<user_mask*>(q);
            dispose_handle(m->db);
            delete m;
        }
    if (auto* doc = dynamic_cast<canvas*>(p); doc && doc->mask_list.prev) {
        while (!emptyqueue(&doc->mask_list)) {
            queue* q = doc->mask_list.next;
            remqueue(q);
            delete static_cast<mask_entry*>(q);
        }
        doc->current_mask = nullptr;
    }
}

void picture::Dispose() {
    if (use_count > 1) {
        --use_count;
        return;
    }
    delete this;
}

picture_database* picture::database_of(int type) {
    switch (type) {
        case kLayerPD: return &pd;
        case kLayerWD: return &wd;
        case kLayerFD: return &fd;
        case kLayerDD: return &dd;
        default: return nullptr;
    }
}

bool picture::dump_to_text_file(const char* path, const char* title, bool append, bool flag) {
    if (!path) return false;
    std::FILE* f = std::fopen(path, append ? "a" : "w");
    if (!f) return false;
    std::fprintf(f, "%s\n", title ? title : "");
    const std::pair<const char*, picture_database*> order[] = {
        {"pd", &pd}, {"fd", &fd}, {"wd", &wd}, {"dd", &dd}, {"td", &td}};
    for (auto& [tag, h] : order) {
        if (!h->valid()) continue;
        std::string text = (*h)->GetDataAsText(width, height, flag);
        std::fprintf(f, "%s\n%s\n", tag, text.c_str());
    }
    std::fclose(f);
    return true;
}

layer::~layer() {
    if (bordered && reference_kind == 1 && reference_source) {
        cruiser* src = reference_source;
        reference_source = nullptr;
        src->Dispose();
    }
}

shape::~shape() {
    if (control_points) {
        DisposeHandle(control_points);
        control_points = nullptr;
    }
    while (!emptyqueue(&members)) {
        queue* q = members.next;
        remqueue(q);
        delete static_cast<cruiser*>(base_cruiser::FromQueue(q));
    }
}

text_cruiser::~text_cruiser() {
    // The text object belongs to the text layers, which install its deletion with it; until
    // then no text layer owns one.
    text = nullptr;
}

cruiser_plugin::~cruiser_plugin() {
    if (auxiliary) {
        cruiser* a = auxiliary;
        auxiliary = nullptr;
        a->Dispose();
    }
    if (data_1) DisposeHandle(data_1);
    if (data_2) DisposeHandle(data_2);
    data_1 = data_2 = nullptr;
    kind = kItemRaster;
}

int picture_init() { return 1; }
