#pragma once
// Offsetting selection paths by a distance: widen (grow outward), contract (shrink) and border
// (keep the path, inverted, and add one grown around it, so that only the band between them
// stays selected). One engine offsets a path with its sub-paths, repairs the edges that the
// offset turned round and cuts the loops that are left.
#include <cstdint>

struct frisket;
struct queue;

enum WidenType : int16_t { kWidenGrow = 0, kWidenContract = 1, kWidenBorder = 2 };

enum WidenResult : int {
    kWidenDone = 0,
    kWidenFailed = -1,     // out of memory, or an offset point left the coordinate range
    kWidenVanished = -2,   // every edge collapsed, or nothing was left
};

// The distances of the three operations (16.16 pixels; 10 pixels at start).
extern int32_t widen_amount, contract_amount, border_amount;
extern bool had_memory_error;

// Offsets one path in place by a signed distance (positive grows the area of a path in the
// standard orientation), with all its sub-paths.
int widen_frisket(frisket* f, int32_t amount, bool unused);
// Removes the loops of a self-intersecting outline, keeping the longer part at each crossing.
void trim_self_intersections(frisket* f, int32_t* unused_bounds);
// Offsets the taking-part paths of a list (selected ones, or all), entering open groups.
void widen_queue(queue* q, bool all, int type);

// The command: asks for the distance (when interactive), opens the undo step and offsets the
// current document's selected paths.
void do_widen(short type, bool interactive);

// The dialog and messages of the command. `run_dialog` shows the dialog with the title and
// text keys of category "Do-Widen", starting from `*pixels`; it answers 1 for OK (with the
// value in `*pixels`). Defaults: no dialog (answers 0, nothing changes) and no message.
struct WidenHost {
    short (*run_dialog)(const char* title_key, const char* text_key, float* pixels) = nullptr;
    void (*message)(const char* category, const char* key) = nullptr;
};
void SetWidenHost(const WidenHost& host);
const WidenHost& GetWidenHost();
