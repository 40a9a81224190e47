#pragma once
// The tile manager: the one owner of every resident tile, the memory budget, least-recently-used
// recycling, constant tiles and the swap file's place map.
#include <cstdint>
#include <vector>

#include "host/file_types.h"
#include "host/file_ref.h"
#include "raster/tile.h"

// What the host supplies to the engine. Every service is called only when set.
struct HostInfoStorage {
    static char tempFileLocation[1024];
    static short* absorption_table;
    static unsigned char* density_table;
    static bool (*pfnAppFreeMemCallback)();
    static void (*pfnAppStopAlertCallback)(short code);
    static void (*pfnAppGivenFSRefReturnUnicodeChar)(FSRef& file, char* buffer);
    static uint32_t gSystemReservedMemory;
    static uint8_t gTileServerIPCMemSwapPossible;
    static uint8_t gTileServerIPCMemSwapOn;
};

enum gft_types : int { gft_any = 0, gft_reuse = 1, gft_any2 = 2, gft_const = 3 };

struct RIPInfo {
    int32_t total_tiles;
    int32_t locked_tiles;
    int32_t free_tiles;
};

// Accounting unit of the budget: the tile's data block plus an allowance for its header.
inline constexpr unsigned long long kTileAccountBytes = 230496;
inline constexpr long long kSwapPlaceBytes = 230400;

// Installed memory in megabytes. The default asks the system; tests install a fixed figure so
// that the budget does not depend on the machine. Null restores the default.
using InstalledMemoryQuery = long long (*)();
void SetInstalledMemoryQuery(InstalledMemoryQuery query);
long long InstalledMemoryMegabytes();

// The swap folder used when the volume preference names no usable folder:
// $XDG_CACHE_HOME/Tessary when XDG_CACHE_HOME is set, else $TMPDIR, else /tmp.
std::string DefaultSwapFolder();

class ITileManager {
public:
    uint32_t max_tiles = 8;
    uint32_t n_tiles = 0;
    int32_t memory_percent = 75;
    uint8_t temp_file_open = 0;
    uint8_t temp_file_overflow = 0;
    int64_t desired_free_mem = 5000000;
    queue pool;
    std::vector<ITile*> const_tiles;
    queue lru_list;
    int fork_ref = -1;
    FSRef file_ref;
    HFSUniStr255 temp_name;
    int64_t place_map_size = 2000;
    uint8_t* place_map = nullptr;
    int64_t file_places = 0;
    int64_t place_size = 0;
    uint8_t disk_error = 0;

    static ITileManager* m_instance;
    static bool bOnce;

    static ITileManager* instance();
    static void finalize();

    // Budget.
    void SetPhysicalMemoryUsage(int percent);
    bool init_tiles();
    void SetupMaximumTiles();
    unsigned long long GetTotalMemForApp() const;
    long long GetFreeMem() const;
    long long GetDesiredFreeMem() const { return desired_free_mem; }

    // Choosing and returning tiles.
    ITile* get_free_tile(gft_types type, unsigned value);
    ITile* grab_tile();
    void ungrab_tile(ITile* tile);
    void MoveToListFront(ITile* tile);
    void MoveToListBack(ITile* tile);
    void virtual_reserve_pages(short count);
    bool flush_tile(ITile* tile, bool detach);
    bool write_dirty_buffer();

    // Constant tiles.
    void UpdateConstiness(ITile* tile);
    ITile* FindConstTile(unsigned value);

    // Releasing memory.
    bool memory_prep(unsigned long long bytes);
    long long free_mem(long long bytes);

    // Counts.
    // Worker threads read these counters and flags while others change them.
    uint32_t get_n_tiles() const { return __atomic_load_n(&n_tiles, __ATOMIC_RELAXED); }
    int free_tiles();
    int locked_tiles();
    int memory_free_tiles();

    // Stand-alone tiles.
    static ITile* AllocTile();
    void FreeTile(ITile* tile);
    static int getNumElements(const char* text);

    static int lruDirtyComparison(queue* a, queue* b);
    static void queue_mergesort(queue* head, int (*compare)(queue*, queue*), queue* put_back);

    // Swap file (names as the file's own operations).
    void SetTempFileName(const HFSUniStr255& name);
    bool generate_mac_swap_file_path();
    char* getSwapFilePath();
    bool open_temp_file(bool unused = false);
    bool close_temp_file();
    void cleanupTiles();
    bool expand_temp_file(long long index);
    bool allocate_tile_in_temp_file(ITileControl* slot);
    void free_tile_in_temp_file(ITileControl* slot);
    bool write_tile(ITile* tile, ITileControl* slot);
    bool read_tile(ITile* tile, long long offset);
    bool GetTempFileOpen() const { return __atomic_load_n(&temp_file_open, __ATOMIC_ACQUIRE) != 0; }
    bool GetTempFileOverflow() const { return __atomic_load_n(&temp_file_overflow, __ATOMIC_RELAXED) != 0; }
    void SetTempFileOverflow(bool on) { __atomic_store_n(&temp_file_overflow, on ? 1 : 0, __ATOMIC_RELAXED); }
    bool GetDiskError() const { return disk_error != 0; }
    void SetDiskError(bool on) { disk_error = on ? 1 : 0; }
    static void GetUnicodeString(const unsigned char* text, HFSUniStr255& name);

    ITileManager();
    ~ITileManager();
    ITileManager(const ITileManager&) = delete;
    ITileManager& operator=(const ITileManager&) = delete;

private:
    friend class IPictureDatabase;
    // get_free_tile's choice, handed back held: no other thread touches the tile until the
    // caller releases it (tile_sync.h).
    ITile* choose_tile(gft_types type, unsigned value);
    void fix_budget();
    long long release_tiles(unsigned long long count);
    // The path of the swap folder and of the file, from the preferences (see DefaultSwapFolder).
    std::string swap_folder() const;
    std::string swap_file_name() const;
};

// Set while the failure to create or open the swap file waits to be reported (code 603).
extern bool showSwapFileError;
// Receives the swap file's path text from the host's path service.
extern char pathBuffer[2048];
// Reports a waiting swap-file error once through the host's report service.
void ReportPendingSwapFileError();
