#pragma once
// The target of an effect, as the pixel writes and the document model read it: where the
// target's database lies in the document, whether it is the document itself, and its colour
// database. The effects framework fills the rest of its own record on top of this one.
#include <cstdint>

#include "document/database_handle.h"

class picture;

class IEffectArguments {
public:
    int16_t kind = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t offset_h = 0;  // database origin of the target in document pixels
    int16_t offset_v = 0;
    uint8_t is_pattern = 0;
    int16_t pattern_type = 0;
    int16_t pattern_offset = 0;
    uint8_t target_is_document = 0;
    uint8_t target_is_mask = 0;
    picture_database pd;  // the target's colour database

    // Takes the target's fields from a picture; the document flag is set exactly when the
    // picture is the open document (canvas::main_buffer). A null picture clears the record.
    void init(picture* p);
};
