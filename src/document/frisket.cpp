#include "document/frisket.h"

#include <new>

#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"

frisket::frisket() : queue{nullptr, nullptr} {
    initqueue(&sub_paths);
    initqueue(&intersections);
}

frisket::~frisket() {
    free_frisket_queue(&sub_paths);
    free_frisket_queue(&intersections);
}

void freefrisket(frisket* f) {
    if (!f) return;
    if (f->next && f->prev && f->next != f) remqueue(f);
    delete f;
}

void free_frisket_queue(queue* q) {
    if (!q || !q->next) return;
    while (!emptyqueue(q)) {
        queue* e = q->next;
        remqueue(e);
        delete frisket::FromQueue(e);
    }
    initqueue(q);
}

frisket* copy_frisket(const frisket* f) {
    auto* c = new (std::nothrow) frisket();
    if (!c) return nullptr;
    try {
        c->flags = f->flags;
        c->point_count = f->point_count;
        c->points = f->points;
        for (int i = 0; i < 4; ++i) c->bounds[i] = f->bounds[i];
        c->group_level = f->group_level;
        c->control_point_count = f->control_point_count;
        c->control_points = f->control_points;
        c->feather = f->feather;
        c->opacity = f->opacity;
        c->is_group = f->is_group;
        c->is_open = f->is_open;
        c->name = f->name;
        c->scan_mode = f->scan_mode;
    } catch (const std::bad_alloc&) {
        delete c;
        return nullptr;
    }
    if (!copy_frisket_queue(&c->sub_paths, const_cast<queue*>(&f->sub_paths))) {
        delete c;
        return nullptr;
    }
    return c;
}

bool copy_frisket_queue(queue* dst, queue* src) {
    if (!dst || !src || !src->next) return true;
    if (!dst->next) initqueue(dst);
    for (queue* e = src->next; e != src; e = e->next) {
        frisket* c = copy_frisket(frisket::FromQueue(e));
        if (!c) return false;
        insqueue(dst->prev, c);
    }
    return true;
}

namespace {
bool any_with(const queue* q, uint16_t flag) {
    if (!q || !q->next) return false;
    for (const queue* e = q->next; e != q; e = e->next) {
        const frisket* f = static_cast<const frisket*>(e);
        if ((f->flags & flag) || any_with(&f->sub_paths, flag)) return true;
    }
    return false;
}
}  // namespace

bool asf_2(const frisket* f) { return f && ((f->flags & kFrisketSelected) || any_with(&f->sub_paths, kFrisketSelected)); }
bool arf_2(const frisket* f) { return f && ((f->flags & kFrisketRendered) || any_with(&f->sub_paths, kFrisketRendered)); }
bool are_selected_friskets(picture* p) { return p && any_with(&p->friskets, kFrisketSelected); }
bool are_rendered_friskets(picture* p) { return p && any_with(&p->friskets, kFrisketRendered); }

void document_host_default::free_frisket_queue(queue* q) { ::free_frisket_queue(q); }
void document_host_default::copy_frisket_queue(queue* dst, queue* src) { ::copy_frisket_queue(dst, src); }
void document_host_default::translate_frisket_queue(queue* q, int32_t dx, int32_t dy) { ::translate_frisket_queue(q, dx, dy); }

void set_frisket_queue_feather(queue* paths, int32_t feather) {
    if (!paths || !paths->next) return;
    for (queue* e = paths->next; e != paths; e = e->next) {
        frisket* f = frisket::FromQueue(e);
        f->feather = feather;
        set_frisket_queue_feather(&f->sub_paths, feather);
    }
}
