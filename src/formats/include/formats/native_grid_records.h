#pragma once
// The fixed-size records in which a native file keeps a document's composition aids: the
// golden-ratio grid, the layout grid, the perspective guides, the symmetry settings and the
// clone-source preferences. Each record is filled from the document's fields and restored into
// them; its bytes are in host order here (the file code converts them to the file's order).
#include <cstdint>
#include <vector>

class canvas;

inline constexpr long kGoldenGridRecordSize = 68;
inline constexpr long kLayoutGridRecordSize = 74;
inline constexpr long kPerspectiveRecordSize = 148;
inline constexpr long kSymmetryRecordSize = 42;
inline constexpr long kClonePrefsRecordSize = 6;
inline constexpr int kPerspectiveSetCount = 3;

struct RIFF_Golden_Grid {
    int32_t enabled = 0;
    int32_t orientation = 0;
    double size = 0, angle = 0;
    int32_t grid_shown = 0;
    uint32_t grid_colour = 0;
    int32_t spiral_shown = 0;
    uint32_t spiral_colour = 0;
    int32_t axis_shown = 0;
    uint32_t axis_colour = 0;
    double centre_x = 0, centre_y = 0;
    int16_t opacity = 0, levels = 0;
};

struct RIFF_Layout_Grid {
    int32_t enabled = 0;
    int16_t columns = 0, rows = 0;
    int32_t sync = 0;
    int32_t size_sync = 0;
    double size_v = 0, size_h = 0, centre_x = 0, centre_y = 0, angle = 0;
    int32_t vertical_shown = 0;
    uint32_t vertical_colour = 0;
    int32_t horizontal_shown = 0;
    uint32_t horizontal_colour = 0;
    int16_t opacity = 0;
};

struct RIFF_Perspective_Set {
    uint8_t on = 0;
    int32_t word = 0;
    int32_t points[3][2] = {};
};

struct RIFF_Perspective_Grid_Data {
    uint8_t flags[5] = {};
    int32_t active_set = 0;
    uint32_t colour_1 = 0;
    double value_1 = 0;
    uint32_t colour_2 = 0;
    double value_2 = 0, value_3 = 0;
    uint32_t colour_3 = 0;
    double value_4 = 0;
    int32_t set_count = 0;  // as the record declares it; only the sets that were read count
    int sets_read = 0;
    RIFF_Perspective_Set sets[kPerspectiveSetCount];
};

struct RIFF_Symmetry_Data {
    int16_t mode = 0;
    int16_t painting = 0;
    double plane_angle_offset = 0;
    int16_t planes_visible = 0;
    int32_t planes_colour = 0;
    int16_t plane_flags[2] = {};
    int32_t segments = 0;
    double centre[2] = {};
};

struct RIFF_Clone_Source_Prefs {
    uint8_t use_source_image = 0;
    uint8_t tracing_paper_on = 0;
    float tracing_amount = 0;
};

// Each Save fills its record and answers whether the file keeps it.
bool SaveGoldenGridSettings(const canvas& doc, RIFF_Golden_Grid* r);
bool SaveLayoutGridSettings(const canvas& doc, RIFF_Layout_Grid* r);
bool SavePerspectiveGridSettings(const canvas& doc, RIFF_Perspective_Grid_Data* r);
bool SaveSymmetryPaintingSettings(const canvas& doc, RIFF_Symmetry_Data* r);
bool SaveCloneSourcePrefs(const canvas& doc, RIFF_Clone_Source_Prefs* r);

void RestoreGoldenGridSettings(canvas& doc, const RIFF_Golden_Grid& r);
void RestoreLayoutGridSettings(canvas& doc, const RIFF_Layout_Grid& r);
void RestorePerspectiveGridSettings(canvas& doc, const RIFF_Perspective_Grid_Data& r);
void RestoreSymmetryPaintingSettings(canvas& doc, const RIFF_Symmetry_Data& r);
void RestoreCloneSourcePrefs(canvas& doc, const RIFF_Clone_Source_Prefs& r);

// The records as the native file's settings records ('GGIO', 'LGIO', '3PPG', 'SPIO', 'CSPR' and
// the current clone-source name 'CSCN'), in host order. `pack_canvas_setting` answers false when
// the record is not to be written; `unpack_canvas_setting` ignores a record of the wrong size.
bool is_canvas_setting(uint32_t type);
bool pack_canvas_setting(canvas* doc, uint32_t type, std::vector<unsigned char>& out);
void unpack_canvas_setting(canvas* doc, uint32_t type, const std::vector<unsigned char>& record);
