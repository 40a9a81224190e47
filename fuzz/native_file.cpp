// The native document reader: any bytes either open as a whole document or give an alert and no
// document, within bounded memory; a document that opens writes and reads back to the same size.
#include <cstdlib>

#include "document/display_state.h"
#include "document/items.h"
#include "formats/native_document.h"
#include "fuzz_support.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

long long fuzz_memory() { return 512; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TESSARY_RESOURCE_DIR", TESSARY_RESOURCE_DIR, 1);
    SetInstalledMemoryQuery(&fuzz_memory);
    RIP_instance()->init();
    RIP_instance()->SetSystemPreferences(fuzzsupport::ScratchFolder().c_str());
    RIP_instance()->SetPhysicalMemoryUsage(75);
    NativeFileHost host;
    host.stop_alert = [](short) {};
    SetNativeFileHost(host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemoryDataStream in(data, size);
    canvas* doc = open_RIFF(&in, "", OpenRiffOptions{});
    if (!doc) return 0;
    CMemoryDataStream out;
    fuzzsupport::Check(write_RIFF(&out, doc, true, false) == 0, "an opened document writes");
    CMemoryDataStream again(out.bytes().data(), out.bytes().size());
    canvas* back = open_RIFF(&again, "", OpenRiffOptions{});
    fuzzsupport::Check(back != nullptr, "a written document opens");
    fuzzsupport::Check(back->height == doc->height && back->width == doc->width, "and keeps its size");
    dispose_read_document(back);
    dispose_read_document(doc);
    return 0;
}
