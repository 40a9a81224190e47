// Shadow seed fill (after Fishkin): pending row intervals instead of recursion, so the
// stack stays flat however large or convoluted the region is.
#include "core/flood.h"

#include "host/memory.h"

#include <cstdint>

namespace {

struct Shadow {
    Shadow* next;
    int32_t first_col;
    int32_t last_col;
    int32_t row;
    int32_t from_row; // the row that cast it; equal to row only for the seed
    int32_t active;   // nonzero while still to be scanned
};

FloodInteriorProc isInterior = nullptr;
FloodSpanProc spanRoutine = nullptr;
Shadow* pendHead = nullptr; // pending shadows, newest first
Shadow* rowHead = nullptr;  // shadows of the row being scanned, by first_col
Shadow* freeHead = nullptr; // recycled records
Shadow* seedShadow = nullptr;
int32_t currRow = 0;
bool outOfMemory = false;

void releaseList(Shadow*& head) {
    while (head) {
        Shadow* next = head->next;
        DisposePtr(reinterpret_cast<Ptr>(head));
        head = next;
    }
}

void releaseAll() {
    releaseList(pendHead);
    releaseList(rowHead);
    releaseList(freeHead);
    if (seedShadow) {
        DisposePtr(reinterpret_cast<Ptr>(seedShadow));
        seedShadow = nullptr;
    }
}

void recycle(Shadow* s) {
    s->next = freeHead;
    freeHead = s;
}

// Pushes a new active shadow on the front of the pending list. On exhaustion the fill is
// marked aborted and false is returned; the caller unwinds.
bool push(int32_t first, int32_t last, int32_t row, int32_t from) {
    Shadow* s = freeHead;
    if (s) {
        freeHead = s->next;
    } else {
        s = reinterpret_cast<Shadow*>(NewPtr(sizeof(Shadow)));
        if (!s) {
            outOfMemory = true;
            flood_aborted = 1;
            return false;
        }
    }
    s->first_col = first;
    s->last_col = last;
    s->row = row;
    s->from_row = from;
    s->active = 1;
    s->next = pendHead;
    pendHead = s;
    return true;
}

// Moves the pending shadows of the next row to scan into the row list, sorted by first
// column. Returns false when nothing active is pending.
bool gatherRow() {
    Shadow* newPend = nullptr;
    bool haveRow = false;
    rowHead = nullptr;
    Shadow* s = pendHead;
    pendHead = nullptr;
    while (s) {
        Shadow* next = s->next;
        if (!s->active) {
            recycle(s);
        } else if (!haveRow) {
            haveRow = true;
            currRow = s->row;
            s->next = nullptr;
            rowHead = s;
        } else if (s->row == currRow) {
            Shadow** link = &rowHead;
            while (*link && (*link)->first_col < s->first_col)
                link = &(*link)->next;
            s->next = *link;
            *link = s;
        } else {
            s->next = newPend;
            newPend = s;
        }
        s = next;
    }
    pendHead = newPend;
    return haveRow;
}

Shadow* newestPendingInRow(int32_t row) {
    for (Shadow* s = pendHead; s; s = s->next)
        if (s->row == row)
            return s;
    return nullptr;
}

// Casts the shadows of run [left, right] found while scanning seedShadow.
bool castShadows(int32_t left, int32_t right) {
    if (currRow == seedShadow->from_row) {
        return push(left, right, currRow + 1, currRow) && push(left, right, currRow - 1, currRow);
    }
    const int32_t d = seedShadow->from_row < currRow ? 1 : -1;
    if (!push(left, right, currRow + d, currRow))
        return false;
    if (left < seedShadow->first_col - 1 && !push(left, seedShadow->first_col - 2, currRow - d, currRow))
        return false;
    if (right > seedShadow->last_col + 1 && !push(seedShadow->last_col + 2, right, currRow - d, currRow))
        return false;
    return true;
}

// Trims work that the run just found makes redundant: the parts of later shadows of this
// row that the run covers, and the parts of the new shadows that fall on rows already
// scanned by the runs those shadows came from.
bool removeOverlaps(int32_t right) {
    for (Shadow* r = rowHead; r && r->first_col <= right; r = r->next) {
        if (!r->active)
            continue;
        Shadow* n = newestPendingInRow(r->from_row);
        if (!n)
            continue;
        const int32_t nFirst = n->first_col, nLast = n->last_col, nRow = n->row;
        if (nFirst < r->first_col - 1 && !push(nFirst, r->first_col - 2, nRow, currRow))
            return false;
        if (nLast > r->last_col + 1 && !push(r->last_col + 2, nLast, nRow, currRow))
            return false;
        if (r->last_col > nLast + 1)
            r->first_col = nLast + 2;
        else
            r->active = 0;
        n->active = 0;
    }
    return true;
}

// Scans the active part of seedShadow. False on exhaustion.
bool scanShadow() {
    const int32_t first = seedShadow->first_col;
    const int32_t last = seedShadow->last_col;
    for (int32_t x = first; x <= last;) {
        if (!isInterior(x, currRow)) {
            ++x;
            continue;
        }
        int32_t left = x;
        if (x == first) {
            while (isInterior(left - 1, currRow))
                --left;
        }
        int32_t right = x;
        while (isInterior(right + 1, currRow))
            ++right;
        if (spanRoutine)
            spanRoutine(left, right, currRow);
        if (!castShadows(left, right) || !removeOverlaps(right))
            return false;
        x = right + 2; // right + 1 is known not to be interior
    }
    return true;
}

} // namespace

int flood_aborted = 0;

void abort_flood() { flood_aborted = 1; }

void doflood(int x, int y, FloodInteriorProc interior, FloodSpanProc span) {
    isInterior = interior;
    spanRoutine = span;
    pendHead = rowHead = freeHead = seedShadow = nullptr;
    outOfMemory = false;
    flood_aborted = 0;
    if (!push(x, x, y, y)) {
        releaseAll();
        return;
    }
    while (gatherRow()) {
        while (rowHead) {
            if (flood_aborted) {
                releaseAll();
                return;
            }
            seedShadow = rowHead;
            rowHead = rowHead->next;
            if (seedShadow->active && !scanShadow()) {
                releaseAll();
                return;
            }
            recycle(seedShadow);
            seedShadow = nullptr;
        }
    }
    releaseAll();
}

int flood_fill(int x, int y, FloodInteriorProc interior, FloodSpanProc span) {
    flood_aborted = 0;
    if (!interior)
        return 0;
    doflood(x, y, interior, span);
    return (flood_aborted || outOfMemory) ? -1 : 0;
}
