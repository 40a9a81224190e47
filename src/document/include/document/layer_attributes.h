#pragma once
// Renaming, moving and annotating a layer-tree item as one undoable step (undo kind 16, code
// 91), and token 91 that records the rename-and-move: the vertical and horizontal offsets the
// item moved by, the composite method and the complete new name.
#include <cstdint>
#include <string>

class canvas;
class cruiser;
struct session_channel;

inline constexpr short kTokenFloatName = 91;
inline constexpr short kUndoNameAndAttributesKind = 16, kUndoNameAndAttributesCode = 91;
// The longest name the token holds (one length byte).
inline constexpr size_t kFloatNameTokenMax = 255;

// The token's name field: a length byte, the characters (system encoding, at most 255) and a
// zero byte when that makes the field odd, so it is always even.
std::string float_name_field(const std::string& name);
// Records token 91 into every recording session (or into `channel` when given).
void rec_float_name(const std::string& name, short top, short left, short algorithm,
                    session_channel* channel = nullptr);

// The Layer Attributes operation on `item` of `doc`: renames it, moves it so that its bounds
// start at (top, left) when `set_position`, sets the note when one is given (null keeps the old
// note), records token 91 with the move and the layer's method, marks the document changed.
// False when no undo entry could be opened (nothing changed).
bool set_name_and_attributes(canvas* doc, cruiser* item, const std::string& name, bool set_position, short top,
                             short left, const std::string* note);
