// Frame-stack movie files over any bytes: the header is refused or the file opens, and every
// frame it says it has is read or refused, without asking for memory out of proportion to the
// file (the fuzzer's memory limit catches a buffer made from the header alone).
#include "document/items.h"
#include "document/picture_factory.h"
#include "formats/movie_file.h"
#include "foreign_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    foreignfuzz::SetUp();
    const std::string path = fuzzsupport::WriteInput("movie.frm", data, size);
    multiframe_file* m = open_multiframe_file(path, false, 0, 0);
    if (!m) return 0;
    fuzzsupport::Check(m->width >= 1 && m->height >= 1 && m->width <= kMaxDocumentSide && m->height <= kMaxDocumentSide,
                       "an open movie has a frame size a document may have");
    if (uint64_t(m->width) * uint64_t(m->height) <= 512 * 512) {
        canvas* frame = make_picture(m->height, m->width, fuzzsupport::ScratchFolder() + "frame", 0, false, false);
        if (frame) {
            for (int32_t f = 0; f < m->frames && f < 4; ++f) load_frame_from_file(m, f, frame);
            load_frame_from_file(m, m->frames, frame);
            dispose_picture(frame);
        }
    }
    close_multiframe_file(m);
    delete m;  // the record stays after closing; its owner frees it
    return 0;
}
