#pragma once
// The brush engine's state record. One instance lives in the host; the engine publishes its
// address in pBSR at start-up. Every store, tile and span procedure receives it, and the
// colour-mix helpers of the core keep the subtractive mixing tables in it. Fields keep their
// order; natural alignment is fine, as no file or foreign code reads the record.
#include <cstdint>

struct BrushStateRec {
  uint32_t cur_color = 0;              // paint colour of the dab being laid
  uint32_t bkg_color = 0x00FFFFFF;
  uint32_t paper_color = 0x00FFFFFF;   // paper colour of the document painted into
  int32_t grain = 0x10000;             // effective grain, 16.16
  uint16_t grain_m16447 = 16447;       // round(grain x N / 65,536) for N = 16447, 516, 258
  uint16_t grain_m516 = 516;
  uint16_t grain_m258 = 258;
  uint16_t grain_u16 = 0xFFFF;         // grain below 1.0, else 0xFFFF
  uint16_t grain_m257 = 257;
  uint16_t opacity_m16447 = 16447;     // the same five forms of the opacity
  uint16_t opacity_m516 = 516;
  uint16_t opacity_m258 = 258;
  uint16_t opacity_u16 = 0xFFFF;
  uint16_t opacity_m257 = 257;
  int32_t opacity = 0x10000;           // effective opacity, 16.16
  int32_t depth = 0x10000;             // impasto depth of the dab, 16.16
  int32_t smoothing = 0x10000;         // impasto smoothing, 16.16
  uint16_t depth_8_8 = 0x0100;
  uint16_t smoothing_8_8 = 0x0100;
  uint8_t z_drawing_type = 0;
  uint8_t z_drawing_mask = 1;          // bit 0 colour, bit 1 depth, bit 3 subtract
  const short* absorption_table = nullptr;          // 256 absorptions, one per channel value
  const unsigned char* density_table = nullptr;     // sum of absorptions back to a channel value
  const void* mask_table = nullptr;
  uint8_t drawing_mode = 1;            // 1 anywhere, 2 inside the selection, 3 outside
  uint8_t wet_mode = 2;
  uint8_t pick_up_color = 0;
  uint8_t clone_color = 0;
  uint8_t random_clone_lookup = 0;
  uint8_t alter_transparency = 0;      // painting a layer whose transparency may change
  uint8_t use_mask = 0;                // the selection row is separate from the destination
  int32_t dab_x = 0;                   // 16.16 document position of the dab being stored
  int32_t dab_y = 0;
  uint16_t mask_param = 4;             // bytes from one destination pixel to the next
  uint16_t mask_channel = 0;           // byte offset of the written channel in a pixel
};

// Null until the brush engine has been initialised.
extern BrushStateRec* pBSR;
