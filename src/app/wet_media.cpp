#include "app/wet_media.h"

#include "brushes/live_stroke.h"
#include "brushes/stroke_playback.h"
#include "engine/digital_wet.h"
#include "engine/stroke.h"
#include "view/idle_table.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"
#include "wet/wet_span_procs.h"

namespace {

// A delayed entry that runs on the first idle pass; its handler then says when it wants the next.
// The handler owns its entry, so registering it again replaces it instead of running it twice.
void registerIdleEntry(const char* name, int (*handler)(uint32_t idle_ticks)) {
    const void* owner = reinterpret_cast<const void*>(handler);
    VTIdleTable& table = VTIdleTable::globalIdleTable();
    table.unregisterObject(owner);
    table.registerDelayedActivity(owner, name, handler, 0);
}

}  // namespace

void InstallWetMedia() {
    WetHost host = GetWetHost();
    host.register_idle_entry = registerIdleEntry;
    SetWetHost(host);
    // Registers the idle animation through the door above, so it comes after it.
    InstallWetServices();
    InstallDigitalWet();
    // Watercolour brushes lay their dabs into the layer's wet rasters through these.
    InstallWetSpanProcs();
    LiveStrokeDoor door = GetLiveStrokeDoor();
    door.unite_wet_area = wet_unite_area;
    door.flush_wet_layer = wet_flush_layer;
    door.apply_digital_wet = digital_wet_stroke_end;
    SetLiveStrokeDoor(door);
    SetWetAreaUniter(wet_unite_area);
    // A played watercolour or oil stroke makes its own layer next to the current one.
    StrokePlaybackDoor playback = GetStrokePlaybackDoor();
    playback.new_water_color_layer = [](bool oil) { return do_new_water_color_layer(true, oil); };
    SetStrokePlaybackDoor(playback);
}
