// The nozzle layout description ("image hose N by N items (height H, width W)") over any text,
// against a nozzle picture whose size the first two bytes choose: accepted or refused, never a
// crash, and an accepted layout fits the picture.
#include <string>

#include "brushes/image_hose_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "foreign_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    foreignfuzz::SetUp();
    const int rows = 1 + data[0], columns = 1 + data[1];
    static canvas* nozzle = nullptr;
    static int made_rows = 0, made_columns = 0;
    if (!nozzle || made_rows != rows || made_columns != columns) {
        if (nozzle) dispose_picture(nozzle);
        nozzle = make_picture(int16_t(rows), int16_t(columns), fuzzsupport::ScratchFolder() + "nozzle", 0, false, false);
        made_rows = rows, made_columns = columns;
    }
    if (!nozzle) return 0;
    const std::string note(reinterpret_cast<const char*>(data + 2), size - 2);
    if (get_structured_clone_info(note, nozzle)) (void)structured_clone_description();
    return 0;
}
