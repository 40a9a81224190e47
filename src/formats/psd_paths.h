#pragma once
// PSD guides and grid (resource 1032) and selection paths (resources 2000 and up): the bytes of
// their resource data, written and read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct queue;
struct frisket_control_point;

namespace psd_paths {

inline constexpr uint16_t kGuidesResource = 1032;
inline constexpr uint16_t kFirstPathResource = 2000;
// Ids 2000 to 2997 are written; a reader takes up to 2998.
inline constexpr uint16_t kPathWriteEnd = 2998;
inline constexpr uint16_t kPathReadLast = 2998;
inline constexpr size_t kRecordBytes = 26;

// The data of resource 1032: version, grid spacings x 32, the vertical then the horizontal guides
// (16.16 pixel positions) as pixels x 32 with their direction.
std::vector<uint8_t> guides_data(const std::vector<int32_t>& vertical, const std::vector<int32_t>& horizontal,
                                 float grid_horizontal, float grid_vertical);

struct GuidesRead {
    int grid_horizontal = 0, grid_vertical = 0;  // whole pixels
    std::vector<int32_t> vertical, horizontal;   // 16.16 pixel positions, file order
};
// False when the data is shorter than its guide count says.
bool read_guides(const uint8_t* data, size_t size, GuidesRead& out);

// One path resource: its 8-bit name and its records.
struct PathResource {
    std::string name;
    std::vector<uint8_t> data;
};
// The resources of a list of selection paths (a group gives one resource per member), with ids
// from 2000 in list order. When a path would need id 2998, it and every later path are left out
// and `too_many` is set.
std::vector<PathResource> path_resources(queue* paths, int rows, int columns, bool* too_many);

// One knot point from a file's 8.24 fractions into 16.16 pixels: `which` 0 the anchor, 1 the
// control point leaving it, 2 the one arriving at the next anchor; other values clear the third.
void ps_to_tessary(const int32_t point[2], frisket_control_point* knot, short which, int rows, int columns);

// Reads one path resource into paths appended to `out` (a queue of `frisket`), each subpath its
// own path named after the resource. False on a record out of place (the file is damaged).
bool read_path(const uint8_t* data, size_t size, const std::string& name, int rows, int columns, queue* out);

}  // namespace psd_paths
