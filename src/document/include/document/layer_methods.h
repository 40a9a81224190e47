#pragma once
// The current layer's composite and depth methods and item masking from their controls, with
// undo and script records, and the rename-and-move step of the layer option dialogs.
#include <cstdint>
#include <string>

class cruiser;

// The masking controls' mirrors of the current layer. Item masking as a 1-based mode: 1 off,
// 2 on and inverted, 3 on; image masking: 1 off, 2 on, 3 on and inverted.
extern bool local_item_protect, local_item_inverted;
extern int16_t local_item_mode;
extern bool local_image_protect, local_image_inverted;
extern int16_t local_image_mode;

// Script numbers: short parameters 74 and 128, token 99 (header argument 1: item masking).
inline constexpr short kCompositingMethodParameter = 74;
inline constexpr short kDepthCompositingMethodParameter = 128;
inline constexpr short kTokenFloatingMasking = 99;
// Undo: methods (kind 20, code 2), shapes' attributes (32, 211), item masking (17, 99).
inline constexpr short kUndoMethodsKind = 20, kUndoMethodsCode = 2;
inline constexpr short kUndoShapeAttributesKind = 32, kUndoShapeMethodCode = 211;
inline constexpr short kUndoItemMaskingKind = 17, kUndoItemMaskingCode = 99;
inline constexpr short kLastCompositeMethod = 25, kLastDepthMethod = 3;

void set_composite_method(short method);
void set_composite_depth_method(short method);
void respond_composite_menu();
void respond_composite_depth_menu();
void compositing_method_proc(cruiser* item);
void external_set_item_mask(short value);
// Playback of token 99 with item masking (mode 1 to 3) on the current layer, without undo.
void play_item_mask_mode(short mode);
void change_float_item(cruiser* item, const std::string& name, short dTop, short dLeft, short method);
