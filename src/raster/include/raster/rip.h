#pragma once
// The raster engine's facade: start-up, host services, picture databases, per-thread combine
// state and the memory and swap-file settings.
#include <cstdint>

#include "host/file_types.h"
#include "host/file_ref.h"
#include "raster/picture_database.h"
#include "raster/tile_manager.h"
#include "raster/view_transfer.h"

class IRandomData;

// A layer combine procedure: combines `count` source words into the destination words.
using CombineProc = void (*)(unsigned int* dst, unsigned int* src, short count);
// Told the position of the first pixel of each span (dissolve places its pattern with it).
using CombineCoordsProc = void (*)(int x, int y);

class IRIP {
public:
    bool init();

    void SetFreeMemoryRequestCallback(bool (*callback)());
    void SetReportRipErrorCallback(void (*callback)(short));
    void SetGivenFSRefReturnUnicodeCharCallback(void (*callback)(FSRef&, char*));
    void SetAbsorbtionDensityTables(short* absorption, unsigned char* density);

    IPictureDatabase* CreatePictureDatabase(short width, short height, unsigned int background,
                                            tile_data_type type, double range_min, double range_max);
    IPictureDatabase* CreatePictureDatabase(short width, short height, IPictureDatabase* like);

    ITileManager* GetTileManager();
    IRandomData* GetRandomData();

    // Per-thread combine state: one slot per OpenMP thread.
    static CombineProc* float_combine_proc;
    static unsigned short* float_combine_opacity;
    static CombineCoordsProc* set_combine_coords;
    static int combine_slots;

    // Binds the calling thread to slot `slot` (a thread of the caller's own, which OpenMP numbers
    // 0), or unbinds it with -1: its getters and setters then use that slot alone.
    static void BindCombineSlot(int slot);

    void InitializeFloatCombine();
    void FinalizeFloatCombine();
    void SetFloatCombineOpacity(unsigned short opacity);
    static unsigned short GetFloatCombineOpacity();
    void SetFloatCombineProc(CombineProc proc);
    CombineProc GetFloatCombineProc();
    void SetCombineCoordinates(int x, int y);
    // Stores the coordinate callback (or none) in every slot a setter covers.
    void SetCombineCoordinatesProc(CombineCoordsProc proc);

    // Chooses the calling thread's combine procedure (every thread's outside a parallel region)
    // from a layer's or a shape's settings; see combine.h for the procedures.
    void float_combine_setup(unsigned short opacity, bool view_mask, short method, bool item_protect,
                             bool item_inverted, bool image_protect, bool image_inverted, bool premultiplied,
                             bool no_view_mask);
    void float_combine_setup_shapes(unsigned short opacity, short method);
    // Puts the dissolve pattern back to its start.
    void ResetDissolveSeed();

    // Memory and swap-file settings.
    void SetPhysicalMemoryUsage(int percent);
    unsigned long long GetTotalMemForApp();
    RIPInfo GetRIPInfo();
    uint32_t GetSystemReservedMemory();
    void SetTempFileName(const HFSUniStr255& name);
    void SetSystemPreferences(const char* volume_name);
    bool IsTileServerMemorySwapPossible();
    bool IsTileServerMemorySwapOn();
    void SetTileServerToMemorySwap(bool on);

    // The tracing view transfer for 2 to 5 sources (picture included); null for any other count.
    static ViewTransferProc get_view_tracing(short sources);
};

IRIP* RIP_instance();
bool RIP_setup_transfer_tables();
void RIP_terminate();

// The view-transfer block: red, green, blue and alpha tables of 256 bytes each.
extern unsigned char transfer_table_red[1024];
extern unsigned char* transfer_table_green;
extern unsigned char* transfer_table_blue;
extern unsigned char* transfer_table_alpha;
