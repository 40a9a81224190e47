#pragma once
// Shared state of the flattening compositor's files: the static buffers, the impasto row cache
// and the one walker over a picture's tree in compositing order.
#include <cstdint>
#include <vector>

#include "core/queue.h"
#include "document/flatten.h"
#include "document/items.h"

namespace flatten {

// Each row buffer holds a span plus the one extra pixel the impasto rows read to the left.
inline constexpr int kRowPixels = kCompositeSpanMax + 2;

extern uint32_t* itembuf;
extern uint32_t* itembuf2;
extern uint32_t* itemdepth;
extern uint32_t* lastitemdepth;
extern uint8_t* pLMBuf;
extern int lastitemrow;
extern int lastitemcol;
extern int lastitemleng;

struct WalkLevel {
    queue* head;
    queue* next;
};

// Visits every item of `root`'s tree in compositing order, bottom-most first: groups are
// entered and contribute nothing themselves, a raster item with children is visited before
// them, every visited item gets `level` (its depth, 1 for a child of `root`). The walk ends at
// `stop`, which is left out with everything after it. Any nesting depth is walked. `visit`
// returns false to end the walk.
template <class Visit>
void walk_items(picture* root, cruiser* stop, Visit&& visit) {
    thread_local std::vector<WalkLevel> stack;
    const size_t base = stack.size();  // a walk started inside another keeps the outer levels
    stack.push_back({&root->children, root->children.next});
    while (stack.size() > base) {
        WalkLevel& at = stack.back();
        if (!at.next || at.next == at.head) {
            stack.pop_back();
            continue;
        }
        auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(at.next));
        at.next = at.next->next;
        if (item == stop) break;
        const int depth = static_cast<int>(stack.size() - base);
        auto* container = dynamic_cast<cruiser_group*>(item);
        if (item->kind != kItemGroup) {
            item->level = static_cast<int16_t>(depth > 32767 ? 32767 : depth);
            if (!visit(item)) break;
        }
        const bool enters = item->kind == kItemGroup || item->kind == kItemRaster;
        if (container && enters && !emptyqueue(&container->children))
            stack.push_back({&container->children, container->children.next});
    }
    stack.resize(base);
}

enum class Axis : uint8_t { Row, Column };

// A run of document pixels: `count` along a row, or down a column, from (row, col).
struct Run {
    int row, col, count;
    Axis axis;
    int start() const { return axis == Axis::Row ? col : row; }
};

// Allocates the buffers when composite_init has not run; false when they cannot be had.
bool ready();

// Depth rows and the impasto step (flatten_depth.cpp).
enum class ImpastoForm : uint8_t { Opaque, Alpha };
bool impasto_applies(canvas* doc);
void impasto_row(canvas* doc, cruiser* stop, int row, int col, int count, uint32_t* out, ImpastoForm form);
void impasto_column(canvas* doc, cruiser* stop, int row, int col, int count, uint32_t* out);

}  // namespace flatten
