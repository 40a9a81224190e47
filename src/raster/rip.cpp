#include "raster/rip.h"

#include <omp.h>

#include <cstring>
#include <new>

#include "core/memory_blocks.h"
#include "raster/random_data.h"
#include "raster/swap_file.h"

CombineProc* IRIP::float_combine_proc = nullptr;
unsigned short* IRIP::float_combine_opacity = nullptr;
CombineCoordsProc* IRIP::set_combine_coords = nullptr;
int IRIP::combine_slots = 0;

unsigned char transfer_table_red[1024];
unsigned char* transfer_table_green = nullptr;
unsigned char* transfer_table_blue = nullptr;
unsigned char* transfer_table_alpha = nullptr;

namespace {

IRIP g_rip;

// Large allocations elsewhere first make room under the tile budget.
bool memory_prep_door(unsigned long long bytes) { return ITileManager::instance()->memory_prep(bytes); }

// The slot a thread of the caller's own (not OpenMP's) is bound to, or -1.
thread_local int t_bound_slot = -1;

// The slots a setter covers: the caller's own inside a parallel region or when bound, all of
// them outside.
template <class F>
void for_setter_range(F&& f) {
    if (t_bound_slot >= 0) {
        if (t_bound_slot < IRIP::combine_slots) f(t_bound_slot);
    } else if (omp_in_parallel()) {
        int k = omp_get_thread_num();
        if (k < IRIP::combine_slots) f(k);
    } else {
        for (int k = 0; k < IRIP::combine_slots; ++k) f(k);
    }
}

inline int own_slot() {
    int k = t_bound_slot >= 0 ? t_bound_slot : omp_get_thread_num();
    return k < IRIP::combine_slots ? k : 0;
}

}  // namespace

IRIP* RIP_instance() { return &g_rip; }

bool RIP_setup_transfer_tables() {
    transfer_table_green = transfer_table_red + 256;
    transfer_table_blue = transfer_table_red + 512;
    transfer_table_alpha = transfer_table_red + 768;
    return true;
}

bool IRIP::init() {
    InitializeFloatCombine();
    RIP::RRandomData::instance();
    RIP_setup_transfer_tables();
    SetMemoryPrepHook(memory_prep_door);
    return true;
}

void RIP_terminate() {
    ITileManager* m = ITileManager::instance();
    m->close_temp_file();
    RIP_instance()->FinalizeFloatCombine();
    SetMemoryPrepHook(nullptr);
    ITileManager::finalize();
}

// ---- Host services ----

void IRIP::SetFreeMemoryRequestCallback(bool (*cb)()) { HostInfoStorage::pfnAppFreeMemCallback = cb; }
void IRIP::SetReportRipErrorCallback(void (*cb)(short)) { HostInfoStorage::pfnAppStopAlertCallback = cb; }
void IRIP::SetGivenFSRefReturnUnicodeCharCallback(void (*cb)(FSRef&, char*)) {
    HostInfoStorage::pfnAppGivenFSRefReturnUnicodeChar = cb;
}
void IRIP::SetAbsorbtionDensityTables(short* absorption, unsigned char* density) {
    HostInfoStorage::absorption_table = absorption;
    HostInfoStorage::density_table = density;
}

// ---- Picture databases ----

IPictureDatabase* IRIP::CreatePictureDatabase(short width, short height, unsigned int background,
                                              tile_data_type type, double range_min, double range_max) {
    IPictureDatabase* db = new IPictureDatabase();
    db->new_database(width, height, background, type, range_min, range_max);
    return db;
}

// A null `like` yields an invalid database, as any failed build does.
IPictureDatabase* IRIP::CreatePictureDatabase(short width, short height, IPictureDatabase* like) {
    IPictureDatabase* db = new IPictureDatabase();
    if (like) db->new_database(width, height, like);
    return db;
}

ITileManager* IRIP::GetTileManager() { return ITileManager::instance(); }
IRandomData* IRIP::GetRandomData() { return RIP::RRandomData::instance(); }

// ---- Per-thread combine state ----

void IRIP::InitializeFloatCombine() {
    if (float_combine_proc) return;
    int n = omp_get_max_threads();
    if (n < 1) n = 1;
    float_combine_proc = new CombineProc[n]();
    float_combine_opacity = new unsigned short[n]();
    set_combine_coords = new CombineCoordsProc[n]();
    combine_slots = n;
}

void IRIP::FinalizeFloatCombine() {
    delete[] float_combine_proc;
    float_combine_proc = nullptr;
    delete[] float_combine_opacity;
    float_combine_opacity = nullptr;
    delete[] set_combine_coords;
    set_combine_coords = nullptr;
    combine_slots = 0;
}

void IRIP::BindCombineSlot(int slot) { t_bound_slot = slot; }

void IRIP::SetFloatCombineOpacity(unsigned short opacity) {
    for_setter_range([&](int k) { float_combine_opacity[k] = opacity; });
}

unsigned short IRIP::GetFloatCombineOpacity() { return float_combine_opacity[own_slot()]; }

void IRIP::SetFloatCombineProc(CombineProc proc) {
    for_setter_range([&](int k) { float_combine_proc[k] = proc; });
}

CombineProc IRIP::GetFloatCombineProc() { return float_combine_proc[own_slot()]; }

void IRIP::SetCombineCoordinates(int x, int y) {
    for_setter_range([&](int k) {
        if (set_combine_coords[k]) set_combine_coords[k](x, y);
    });
}

void IRIP::SetCombineCoordinatesProc(CombineCoordsProc proc) {
    for_setter_range([&](int k) { set_combine_coords[k] = proc; });
}

// ---- Memory and swap-file settings ----

void IRIP::SetPhysicalMemoryUsage(int percent) { ITileManager::instance()->SetPhysicalMemoryUsage(percent); }
unsigned long long IRIP::GetTotalMemForApp() { return ITileManager::instance()->GetTotalMemForApp(); }

// Each count is formed in 16 bits and sign-extended, as the memory dialog expects.
RIPInfo IRIP::GetRIPInfo() {
    ITileManager* m = ITileManager::instance();
    RIPInfo info;
    info.total_tiles = static_cast<int16_t>(static_cast<uint16_t>(m->get_n_tiles()));
    info.locked_tiles = static_cast<int16_t>(static_cast<uint16_t>(m->locked_tiles()));
    info.free_tiles = static_cast<int16_t>(static_cast<uint16_t>(m->free_tiles()));
    return info;
}

uint32_t IRIP::GetSystemReservedMemory() { return HostInfoStorage::gSystemReservedMemory; }
void IRIP::SetTempFileName(const HFSUniStr255& name) { ITileManager::instance()->SetTempFileName(name); }

void IRIP::SetSystemPreferences(const char* volume_name) {
    char* dst = HostInfoStorage::tempFileLocation;
    size_t n = 0;
    if (volume_name)
        while (n < 255 && volume_name[n]) ++n;
    std::memcpy(dst, volume_name ? volume_name : "", n);
    dst[n] = 0;
}

bool IRIP::IsTileServerMemorySwapPossible() { return HostInfoStorage::gTileServerIPCMemSwapPossible != 0; }
bool IRIP::IsTileServerMemorySwapOn() { return HostInfoStorage::gTileServerIPCMemSwapOn != 0; }
void IRIP::SetTileServerToMemorySwap(bool on) { HostInfoStorage::gTileServerIPCMemSwapOn = on ? 1 : 0; }
