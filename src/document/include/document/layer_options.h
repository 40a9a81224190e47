#pragma once
// Three application-wide switches for working on layers, each a byte of the preference record:
// Auto Select Layer (the layer hit test reads it), Preserve Transparency and Pick Up Underlying
// Color (painting, fills, cuts and effects read them). Their change procedures store the byte,
// tell the check box and record the switch as a short parameter.
#include <cstddef>
#include <cstdint>

// Byte offsets in the preference record.
inline constexpr std::size_t kPrefsPickUpColourByte = 70, kPrefsAutoSelectLayerByte = 662,
                             kPrefsPreserveTransparencyByte = 663;
// Update categories of the check boxes (the other two live with the layer controls).
inline constexpr short kAutoSelectLayerCategory = 3;
// Short parameters in scripts.
inline constexpr short kAutoSelectLayerParameter = 126, kPreserveTransparencyParameter = 127,
                       kPickUpColourParameter = 129;

struct LayerOptionHost {
    // The preference byte at `offset` (default: bytes kept here for the run).
    uint8_t* (*option_byte)(std::size_t offset) = nullptr;
    // Chooses the drawing target and the brush procedures again (default: nothing to choose).
    void (*choose_brush_procedures)() = [] {};
};
void SetLayerOptionHost(const LayerOptionHost& host);
const LayerOptionHost& GetLayerOptionHost();

bool auto_select_layer();
bool preserve_transparency_on();
bool pick_up_underlying_color();

// Records a switch as its short parameter (0 or 1).
void record_option(short parameter, bool on);

// The check boxes' change procedures (the short is not used).
void auto_select_layer_changeproc(short, bool on);
void preserve_transparency_changeproc(short, bool on);
void pick_up_underlying_color_changeproc(short, bool on);
