#pragma once
// Presses on the rulers: a guide dragged out of a ruler or grabbed by its marker, the origin
// dragged out of the corner, the ruler and guide options on Option and double clicks. Also
// connects the rulers and guides to the tools' and the view's doors.
#include "core/door.h"

struct one_guide_rec;

namespace Vimbo::Tessary::Document {
class DocEvent;
}

namespace Vimbo::Tessary::Tools {

inline constexpr int kRulerGuideCursorVertical = 149;
inline constexpr int kRulerGuideCursorHorizontal = 150;
inline constexpr int kRulerOriginCursor = 216;

// The options dialogs the rulers open (default: none).
struct RulerDialogs {
    void (*ruler_options)() = kDoNothing;
    void (*guide_options)(one_guide_rec* guide, bool vertical) = kDoNothing;
};
void SetRulerDialogs(const RulerDialogs& dialogs);

void ruler_hit(const Document::DocEvent& event);
// Forgets the last ruler click (tests).
void ResetRulerClicks();
// Installs the rulers into the tools' and the view's doors (whether shown, the ruler press) and
// the guides into the replacement tools' guide drags.
void InstallRulersIntoTools();

} // namespace Vimbo::Tessary::Tools
