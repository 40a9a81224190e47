// Guides: the two sorted lists of a document, their stored form, snapping to them and the menu
// switches. Drawing them and dragging them out of the rulers go through the view's overlay and
// the replacement tools.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "document/items.h"
#include "document/layer_host.h"
#include "platform/string_table.h"
#include "view/edit_area.h"
#include "view/rulers.h"
#include "view/view_host.h"
#include "view/view_modes.h"

using Vimbo::Tessary::Document::EditArea;

namespace {

constexpr int32_t kGuideFixedHalf = 32768;
constexpr int kGuideMarkerBefore = 5;
constexpr int kGuideMarkerAfter = 6;
// ---- Stored guide record: offsets of its fields ----
constexpr std::size_t kGuidOrientation = 0, kGuidPosition = 2, kGuidColor = 6, kGuidLocked = 10;

one_guide_rec* guideOf(queue* q) {
    return reinterpret_cast<one_guide_rec*>(q);
}

queue* guideList(guide_settings_rec* g, bool vertical) {
    return vertical ? &g->verticalGuides : &g->horizontalGuides;
}

// Inserts before the first guide placed further on; at the end when there is none.
void insertSorted(queue* head, one_guide_rec* guide) {
    queue* q = head->next;
    while (q != head && guideOf(q)->position <= guide->position)
        q = q->next;
    insqueue(q->prev, &guide->link);
}

void freeGuides(queue* head) {
    while (!emptyqueue(head)) {
        queue* q = head->next;
        remqueue(q);
        delete guideOf(q);
    }
}

// Both window points of a guide's ends, ordered.
bool guideWindowEnds(const EditArea& area, const one_guide_rec* guide, bool vertical, Point* a, Point* b) {
    int from[2], to[2];
    if (!get_guide_coords(area, guide, vertical, from, to)) return false;
    area.picture_fixed_to_window_point(from, a);
    area.picture_fixed_to_window_point(to, b);
    if (a->h > b->h) std::swap(a->h, b->h);
    if (a->v > b->v) std::swap(a->v, b->v);
    return true;
}

void guideChanged(canvas* doc, short category, bool value) {
    Vimbo::Tessary::Document::GetViewModesHost().update_bool_dispatcher(category, value, false);
    doc->changed = true;
    Vimbo::Tessary::Document::GetViewHost().menu_update();
}

template <class T> void guidePut(std::vector<unsigned char>& out, std::size_t at, T value) {
    std::memcpy(out.data() + at, &value, sizeof value);
}
template <class T> T guideGet(const unsigned char* data, std::size_t at) {
    T value{};
    std::memcpy(&value, data + at, sizeof value);
    return value;
}

int16_t guideShort(int v) {
    return static_cast<int16_t>(v);
}

} // namespace

guide_settings_rec* guide_settings_of(const canvas* doc) {
    return doc ? static_cast<guide_settings_rec*>(doc->guides) : nullptr;
}

void* make_guide_settings() {
    auto* g = new (std::nothrow) guide_settings_rec();
    if (!g) return nullptr;
    initqueue(&g->verticalGuides);
    initqueue(&g->horizontalGuides);
    return g;
}

void free_ruler_or_guide_settings(void* block) {
    if (!block) return;
    uint32_t tag = 0;
    std::memcpy(&tag, block, sizeof tag);
    if (tag == kGuideRecordTag) {
        auto* g = static_cast<guide_settings_rec*>(block);
        freeGuides(&g->verticalGuides);
        freeGuides(&g->horizontalGuides);
        delete g;
    } else if (tag == kRulerRecordTag) {
        delete static_cast<ruler_settings_rec*>(block);
    }
}

void InstallRulersAndGuides() {
    LayerHost host = GetLayerHost();
    host.make_ruler_settings = make_ruler_settings;
    host.make_guides = make_guide_settings;
    host.free_platform_block = free_ruler_or_guide_settings;
    SetLayerHost(host);
}

one_guide_rec* add_guide_direct(canvas* doc, int position, bool vertical) {
    guide_settings_rec* g = guide_settings_of(doc);
    if (!g) return nullptr;
    auto* guide = new (std::nothrow) one_guide_rec();
    if (!guide) return nullptr;
    guide->position = position;
    insertSorted(guideList(g, vertical), guide);
    return guide;
}

void delete_guide(one_guide_rec* guide) {
    if (!guide) return;
    remqueue(&guide->link);
    delete guide;
}

void readd_guide(one_guide_rec* guide, bool vertical) {
    guide_settings_rec* g = guide_settings_of(canvas::main_buffer);
    if (!g || !guide) return;
    queue* head = guideList(g, vertical);
    if (countqueue(head) < 2) return;
    remqueue(&guide->link);
    insertSorted(head, guide);
}

std::vector<one_guide_rec*> guides_in_order(const canvas* doc, bool vertical) {
    std::vector<one_guide_rec*> out;
    guide_settings_rec* g = guide_settings_of(doc);
    if (!g) return out;
    queue* head = guideList(g, vertical);
    for (queue* q = head->next; q != head; q = q->next)
        out.push_back(guideOf(q));
    return out;
}

bool get_guide_coords(const EditArea& area, const one_guide_rec* guide, bool vertical, int* from, int* to) {
    const canvas& doc = area.GetCanvas();
    if (!guide || !ruler_settings_of(&doc)) return false;
    if (vertical) {
        from[0] = to[0] = guide->position;
        from[1] = 0;
        to[1] = int32_t{doc.height} << 16;
    } else {
        from[1] = to[1] = guide->position;
        from[0] = 0;
        to[0] = int32_t{doc.width} << 16;
    }
    return true;
}

bool get_guide_windowrect(const EditArea& area, const one_guide_rec* guide, bool vertical, Rect* rect,
                          bool withMarker) {
    Point a{0, 0}, b{0, 0};
    if (!rect || !guideWindowEnds(area, guide, vertical, &a, &b)) return false;
    if (withMarker && vertical)
        *rect = Rect{0, guideShort(a.h - kGuideMarkerBefore), guideShort(b.v + 1),
                     guideShort(a.h + kGuideMarkerAfter)};
    else if (withMarker)
        *rect = Rect{guideShort(a.v - kGuideMarkerBefore), 0, guideShort(a.v + kGuideMarkerAfter),
                     guideShort(b.h + 1)};
    else
        *rect = Rect{a.v, a.h, guideShort(b.v + 1), guideShort(b.h + 1)};
    return true;
}

void snap_to_guides(canvas* doc, Point* windowPoint) {
    EditArea* area = doc ? doc->GetEditArea() : nullptr;
    if (!area || !windowPoint || !guide_settings_of(doc)) return;
    int p[2];
    area->window_point_to_picture_fixed(windowPoint, p);
    for (one_guide_rec* guide : guides_in_order(doc, true)) {
        int at[2] = {guide->position, p[1]};
        Point w{0, 0};
        area->picture_fixed_to_window_point(at, &w);
        if (std::abs(w.h - windowPoint->h) < kGuideSnapDistance) {
            p[0] = guide->position;
            break;
        }
    }
    for (one_guide_rec* guide : guides_in_order(doc, false)) {
        int at[2] = {p[0], guide->position};
        Point w{0, 0};
        area->picture_fixed_to_window_point(at, &w);
        if (std::abs(w.v - windowPoint->v) < kGuideSnapDistance) {
            p[1] = guide->position;
            break;
        }
    }
    area->picture_fixed_to_window_point(p, windowPoint);
}

namespace {

// The snapped coordinate for a dragged extent [edge, edge + size] held `offset` from the point.
bool snapExtent(int g, int point, int offset, int size, int* out) {
    const int edge = point - offset;
    if (std::abs(edge - g) < kGuideSnapDistance)
        *out = g + offset;
    else if (std::abs(point - g) < kGuideSnapDistance)
        *out = g;
    else if (std::abs(edge + size - g) < kGuideSnapDistance)
        *out = g + offset - size;
    else
        return false;
    return true;
}

} // namespace

void snap_rect_to_guides(EditArea& area, Point* windowPoint, Rect rect, short dx, short dy) {
    canvas& doc = area.GetCanvas();
    if (!windowPoint || !guide_settings_of(&doc)) return;
    Point p{0, 0};
    area.window_point_to_picture_point(windowPoint, &p);
    int x = p.h, y = p.v;
    for (one_guide_rec* guide : guides_in_order(&doc, true))
        if (snapExtent((guide->position + kGuideFixedHalf) >> 16, p.h, dx, rect.right - rect.left, &x)) break;
    for (one_guide_rec* guide : guides_in_order(&doc, false))
        if (snapExtent((guide->position + kGuideFixedHalf) >> 16, p.v, dy, rect.bottom - rect.top, &y)) break;
    Point snapped{guideShort(y), guideShort(x)};
    area.picture_point_to_window_point(&snapped, windowPoint);
}

void toggle_guides(canvas* doc) {
    guide_settings_rec* g = guide_settings_of(doc);
    if (!g) return;
    g->guidesShown = !g->guidesShown;
    if (EditArea* area = doc->GetEditArea()) area->invalidateOverlay(true);
    guideChanged(doc, kGuidesShownCategory, g->guidesShown);
}

void toggle_snap_to_guides(canvas* doc) {
    guide_settings_rec* g = guide_settings_of(doc);
    if (!g) return;
    g->snapToGuides = !g->snapToGuides;
    guideChanged(doc, kSnapToGuidesCategory, g->snapToGuides);
}

void reset_show_hide_guides(std::wstring& caption) {
    const guide_settings_rec* g = guide_settings_of(canvas::main_buffer);
    caption = Vimbo::Tessary::Utility::String::Table::instance()->getString(
        std::string(g && g->guidesShown ? "General|Hide Guides" : "General|Show Guides"));
}

std::vector<unsigned char> pack_guides(const canvas* doc) {
    std::vector<unsigned char> out;
    for (bool vertical : {true, false}) {
        const std::vector<one_guide_rec*> list = guides_in_order(doc, vertical);
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const std::size_t at = out.size();
            out.resize(at + kGuideRecordBytes, 0);
            out[at + kGuidOrientation] = vertical ? 1 : 0;
            guidePut<int32_t>(out, at + kGuidPosition, (*it)->position);
            guidePut<uint32_t>(out, at + kGuidColor, (*it)->color);
            out[at + kGuidLocked] = (*it)->locked ? 1 : 0;
        }
    }
    return out;
}

void unpack_guides(canvas* doc, const unsigned char* data, std::size_t size) {
    guide_settings_rec* g = guide_settings_of(doc);
    if (!g || !data) return;
    for (std::size_t at = 0; at + kGuideRecordBytes <= size; at += kGuideRecordBytes) {
        auto* guide = new (std::nothrow) one_guide_rec();
        if (!guide) return;
        guide->position = guideGet<int32_t>(data, at + kGuidPosition);
        guide->color = guideGet<uint32_t>(data, at + kGuidColor);
        guide->locked = data[at + kGuidLocked] != 0;
        insqueue(guideList(g, data[at + kGuidOrientation] != 0), &guide->link);
    }
}
