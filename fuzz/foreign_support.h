#pragma once
// Shared pieces of the foreign image file targets: a raster engine set up once with a fixed
// memory figure and a swap file in the scratch folder, alerts and messages swallowed, and one
// read of the input through the reader of a file type code.
#include <sstream>
#include <string>

#include "document/items.h"
#include "document/picture_factory.h"
#include "formats/foreign_contract.h"
#include "fuzz_support.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace foreignfuzz {

inline void SetUp() {
    static const bool ready = [] {
        SetInstalledMemoryQuery([]() -> long long { return 512; });
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(fuzzsupport::ScratchFolder().c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        ForeignHost host;
        host.stop_alert = [](short) {};
        SetForeignHost(host);
        return true;
    }();
    (void)ready;
}

// Reads the bytes through the reader of `code` (from a file for the readers that open their path);
// a document that comes back has a size a document may have, and goes again.
inline void Read(int16_t code, const uint8_t* data, size_t size, bool through_file) {
    SetUp();
    std::string path = fuzzsupport::ScratchFolder() + "input";
    if (through_file) path = fuzzsupport::WriteInput("input", data, size);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ForeignReadFlags flags;
    flags.interactive = false;
    canvas* doc = foreign_reader(code)(in, path, flags);
    if (!doc) return;
    fuzzsupport::Check(doc->height >= 1 && doc->width >= 1 && doc->height <= kMaxDocumentSide &&
                           doc->width <= kMaxDocumentSide,
                       "a document read has a size a document may have");
    dispose_picture(doc);
}

}  // namespace foreignfuzz
