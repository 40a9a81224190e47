#include "ui/palette_object.h"

namespace Vimbo::Tessary::UI {

void palette_obj::translate(short dh, short dv) {
    rect.left = static_cast<short>(rect.left + dh);
    rect.right = static_cast<short>(rect.right + dh);
    rect.top = static_cast<short>(rect.top + dv);
    rect.bottom = static_cast<short>(rect.bottom + dv);
    for (palette_obj* child : children)
        if (child) child->translate(dh, dv);
}

}  // namespace Vimbo::Tessary::UI
