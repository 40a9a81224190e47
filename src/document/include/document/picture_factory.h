#pragma once
// Making raster items and giving them pixels: documents, scrap layers, floating layers, and
// the reuse of the open document on revert. Sizes are rows before columns.
#include <cstdint>
#include <string>

#include "core/rect.h"

class canvas;
class cruiser;
class layer;
class picture;
class picture_database;

// Largest side of a document.
inline constexpr int kMaxDocumentSide = 16382;

canvas* make_picture(int16_t height, int16_t width, const std::string& path, uint32_t fill, bool busy,
                     bool colour_managed);
canvas* make_picture_givendb(int16_t height, int16_t width, const std::string& path, const picture_database& db,
                             uint32_t fill, bool busy, bool colour_managed);
layer* make_picture_scrap(int16_t height, int16_t width, uint32_t fill, bool busy);
layer* make_picture_scrap(layer* item, int16_t height, int16_t width, uint32_t fill, bool busy);
layer* make_floating_picture(canvas* doc, Rect rect, uint32_t fill, bool exact, int margin_h, int margin_v,
                             bool busy);
canvas* revert_picture(int16_t height, int16_t width, bool discard);
void dispose_picture(cruiser* item);
void dispose_picture_scrap(cruiser* item);
void database_new_picture(picture_database& handle, picture* p);
void resume_mem_with_mainbuf();
