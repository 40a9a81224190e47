#pragma once
// Building the classic dab set on demand: the build-needed test against built_bdef, the
// standard build test every size or shape control runs, the Build command with its script
// parameter 33, and the switch that defers building while a size change is in progress.
#include <cstdint>

struct session_channel;
struct token_header;

inline constexpr short kBuildParameter = 33;
inline constexpr short kBuildScriptLabel = 49;

// The dab set build of the brush library, reached through a door until it exists: 0 on
// success (the engine then copies bdef into built_bdef), 11 when memory runs short, another
// non-zero value when the build does not complete. The default is the engine's build of the
// pen set.
struct BuildBrushDoor {
  int (*build_brush)(unsigned char* penpic, bool interactive) = nullptr;
  unsigned char* (*penpic_body)() = nullptr;
  // Resets the cursor to the arrow after an interactive build.
  void (*reset_cursor)() = nullptr;
};
void SetBuildBrushDoor(const BuildBrushDoor& door);

bool pdef_modified();
// Builds the dab set from the current brush now, without the build test's record; the build's
// result code.
int16_t build_current_dab();
int16_t standard_build_test(bool interactive, bool force);
void build_btn_proc();
bool get_build_brush_enabled();
void set_build_brush_enabled(bool enabled);
bool proc_build(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
// A 16.16 angle in radians as whole degrees, as a counted string.
void angle_report_proc(int value, unsigned char* out, bool localized);
