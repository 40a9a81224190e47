#pragma once
// Marching ants: the outline of the selection mask traced into straight edges along pixel
// boundaries (a value below 128 is inside), kept in pooled blocks of 1,000 edges, rendered into a
// one-bit bitmap of the edit area and coloured band by band with an eight-step dash pattern.
// The band images go to the edit area's overlay through a door. Main thread only.
#include <cstdint>
#include <vector>

#include "core/queue.h"
#include "core/rect.h"
#include "document/items.h"

class IPictureDatabase;

inline constexpr int kEdgesPerChunk = 1000;
inline constexpr int kMarqueeBandRows = 40;

struct edge_chunk;
struct marquee_edge : queue {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // 16.16 picture coordinates
    edge_chunk* chunk = nullptr;
};
struct edge_chunk : queue {
    int16_t use_count = 0;
    marquee_edge edges[kEdgesPerChunk];
};

// The canvas's three edge queues: the traced outline, the blocks, the unused records.
inline queue& marquee_edges(canvas* c) { return c->edge_queue_1; }
inline queue& edge_chunks(canvas* c) { return c->edge_queue_2; }
inline queue& free_edges(canvas* c) { return c->edge_queue_3; }

void init_edges(canvas* doc);
// Frees every block of the canvas, taking its records out of whatever queue holds them.
void cleanup_edges(canvas* doc);
// Traces the mask bytes inside `rect` into `edges` (horizontal runs merged) and returns the bounds
// of the values other than 255 there; empty when there are none or memory ran out.
Rect trace_marquee(IPictureDatabase* db, const Rect* rect, queue* edges);
// Gives every edge of the queue back to the main canvas's pool.
void invalidate_marquee(const Rect* unused, queue* edges);
void offset_mask_outline(canvas* doc, short dx, short dy);
void inval_marquee_bits();
bool add_edge(const int32_t* from, const int32_t* to, queue* edges);
bool do_sel_edges(short type, int32_t x, int32_t y, queue* edges);

// The one-bit bitmap of the ants in window coordinates (bit 0x80 is the leftmost of a byte).
struct marquee_bitmap {
    std::vector<uint8_t> bits;
    int16_t row_bytes = 0;
    Rect bounds{0, 0, 0, 0};
    bool test(int x, int y) const {
        return x >= 0 && y >= 0 && x < bounds.right - bounds.left && y < bounds.bottom - bounds.top &&
               (bits[static_cast<size_t>(y) * static_cast<size_t>(row_bytes) + static_cast<size_t>(x >> 3)] & (0x80 >> (x & 7)));
    }
};
extern bool gMarqueeRendered;
extern marquee_bitmap gmask_bitmap;
extern int32_t gmask_bytesize;
extern int32_t last_marquee_ticks;
extern int16_t tick_org;

// Renders the canvas's outline into gmask_bitmap for a window area; false when there is no room.
bool render_marquee_bitmap(canvas* doc, const Rect& area);
// Row `r` of the dash pattern for a start offset: 0xF0 rotated left by (offset + r) mod 8.
uint8_t marquee_pattern_row(int offset, int r);
// Draws the ants of the canvas over the window area (edit-area bounds, rulers already taken off):
// steps the phase, rebuilds the bitmap when needed and hands 40-row bands of ARGB pixels to the
// overlay door.
void put_marquee(canvas* doc, const Rect& area, bool animate);
// The idle check: invalidates the ants' window bounds once more than 4 ticks have passed.
void marquee_checkAnim(canvas* doc);
// The window rectangle holding the ants and the selected paths' outlines, grown by `hot_spot` + 1.
Rect frisket_fetchWindowBounds(canvas* doc, int hot_spot);

// Door: the overlay drawing of one band image (`rows` x `width` ARGB pixels) at a window point.
using MarqueeBandProc = void (*)(const uint32_t* pixels, int width, int rows, int left, int top);
void SetMarqueeBandProc(MarqueeBandProc proc);
