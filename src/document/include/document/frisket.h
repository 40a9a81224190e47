#pragma once
// Selection paths: closed outlines in 16.16 picture pixels, kept by every picture in an ordered
// list (appended at the end; walks go from the last appended back to the first). A path may be
// a group of member paths, and a plain path may carry holes (inverted paths) as sub-paths.
#include <cstdint>
#include <string>
#include <vector>

#include "core/queue.h"

class picture;

// Bits of `frisket::flags`.
enum : uint16_t {
    kFrisketLocked = 0x0001,
    kFrisketSelected = 0x0002,
    kFrisketInverted = 0x0004,
    kFrisketControlPoints = 0x0008,
    kFrisketStored = 0x0200,
    kFrisketNoArea = 0x0400,
    kFrisketWinding = 0x0800,
    kFrisketRepresentative = 0x1000,
    kFrisketRendered = 0x2000,
    kFrisketControlPointsLocked = 0x4000,
    kFrisketBezierClosed = 0x8000,
};

struct frisket_point {
    int32_t x;
    int32_t y;
};

struct frisket_control_point {
    int32_t kind;
    int32_t anchor_x, anchor_y;
    int32_t handle1_x, handle1_y;
    int32_t handle2_x, handle2_y;
};

struct frisket : queue {
    uint16_t flags = 0;
    int16_t point_count = 0;  // distinct points; `points` repeats the first at the end
    std::vector<frisket_point> points;
    queue sub_paths;
    queue intersections;
    int32_t bounds[4] = {0, 0, 0, 0};  // x-min, y-min, x-max, y-max (16.16)
    int16_t group_level = 0;
    int16_t control_point_count = 0;
    std::vector<frisket_control_point> control_points;
    int32_t feather = 0;
    uint16_t opacity = 0;
    uint8_t is_group = 0;
    uint8_t is_open = 0;
    std::string name;
    int16_t scan_mode = 0;

    frisket();
    ~frisket();
    frisket(const frisket&) = delete;
    frisket& operator=(const frisket&) = delete;

    static frisket* FromQueue(queue* q) { return static_cast<frisket*>(q); }
};

// Frees a path with its sub-paths (already unlinked, or still linked: it is unlinked first).
void freefrisket(frisket* f);
// Frees every path of a list; the head is left an empty queue.
void free_frisket_queue(queue* q);
// Appends deep copies of every path of `src` to `dst` (an initialised queue); false when memory
// ran out (the copies made so far stay).
bool copy_frisket_queue(queue* dst, queue* src);
frisket* copy_frisket(const frisket* f);
// Moves the rendered plain paths (points, control points, holes and bounds) by a 16.16 delta;
// a group's bounds become the union of its rendered members'. Unrendered paths stay.
void translate_frisket_queue(queue* q, int32_t dx, int32_t dy);

// Any path of the picture's list, or a sub-path at any depth, with the selected or rendered flag.
bool are_selected_friskets(picture* p);
bool are_rendered_friskets(picture* p);
bool asf_2(const frisket* f);
bool arf_2(const frisket* f);
