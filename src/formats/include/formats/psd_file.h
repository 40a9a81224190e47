#pragma once
// Photoshop documents (version 1, 8 bits per channel): the merged image with its resolution,
// colour profile and alpha channels, and the layer tree (raster layers with their names, opacity,
// visibility, blend modes and layer masks, and layer groups) as layer records.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

class canvas;

canvas* open_PhotoShop(std::istream& in, const std::string& path, bool revert, bool flag, bool clear_top_byte,
                       bool placing, bool interactive);
// 0 written, 1 not (reported); `save_mask` nonzero writes the document's channels as alpha channels.
int16_t create_PhotoShop(canvas* doc, uint16_t save_mask, bool interactive);
// Header probe: rows and columns (low 16 bits); checks nothing.
void read_PhotoShop_size(std::istream& in, int16_t& rows, int16_t& columns);

// PackBits as the writer packs every row: runs of 3 or more equal bytes as run packets, anything
// else as literal packets; `destination` holds 3 bytes for every 2 source bytes plus 1. False with
// nothing packed when a pointer is missing.
bool CompressRLE(const uint8_t* source, uint8_t* destination, size_t count, size_t& length);

// Layer blend keys and the composite methods they stand for.
#define TESSARY_PSD_BLEND_MODES(X) \
    X("norm", 8) X("diss", 9) X("mul ", 11) X("scrn", 12) X("over", 13) X("sLit", 14) X("hLit", 15) \
    X("dark", 17) X("lite", 18) X("diff", 19) X("hue ", 21) X("sat ", 22) X("colr", 23) X("lum ", 24)

// The key of a composite method ('norm' for one without a key); the method of a key, or -1.
uint32_t psd_blend_key(int16_t method);
int16_t psd_blend_method(uint32_t key);
