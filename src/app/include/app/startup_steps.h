#pragma once
// The start-up steps that hand the painting core its services: the raster engine's callbacks,
// the picture, selection and magic-wand modules, the swap file's name and folder, the processor
// paths, the stroke spooler with the tablet, the memory and clipboard refresh after start-up, and
// the crash-report check. The start-up's step table names them; each answers whether it worked.
#include <cstddef>

struct FSRef;

// The processor has the vector units the SSE paths need (always so on x86-64); `emmx` is the copy
// the start-up takes, by which the display and brush-engine paths are chosen.
extern bool has_emmx;
extern bool emmx;

// Thin wrappers over the raster engine's single instance.
bool RIP_init();
void RIP_SetFreeMemoryRequestCallback(bool (*callback)());
void RIP_SetReportRipErrorCallback(void (*callback)(short));
void RIP_SetGivenFSRefReturnUnicodeCharCallback(void (*callback)(FSRef&, char*));

// The raster engine's error report: entry `code` of message list 1 ("Str#|1_{code}") in the
// framework's message box (style 1); logged instead while alerts are off.
void ReportError(short code);
// The raster engine's path service: the file's path, UTF-8, zero-terminated, cut at a character
// boundary to fit the engine's buffer of kRipPathBufferBytes.
inline constexpr std::size_t kRipPathBufferBytes = 2048;
void GivenFSRefReturnUnicodeChar(FSRef& file, char* buffer);

// The display resamplers for the processor (the texture-map kernels join them when they exist).
void SelectTessaryProcessorOptions(bool emmx);

// The one tablet object of the run, in `tablet`; `wacom_available` says whether it hears the
// system's pointer events. A tablet that cannot be made ends the process.
void test_wacom();
// Destroys the tablet object and clears both (quit).
void close_wacom();

namespace StartupSteps {
bool rasterEngineCallbacks();  // 14
bool pictureModule();          // 17
bool selectionModule();        // 18
bool magicWand();              // 20
bool swapFileName();           // 21
bool processorPaths();         // 22
bool spoolerAndTablet();       // 45
bool memoryClipboardMenus();   // 47
bool crashReportCheck();       // 58
}  // namespace StartupSteps
