#pragma once
// The dropper: picks the current colour from the pixel under the pointer (the composited image,
// or the current mask as grey), follows the pointer while the button is down and records the
// colour change once, at the release. Its static operations are also the Option pick of the
// other tools and of the dropper replacement.
#include <cstdint>

#include "core/qd_point.h"
#include "tools/adjuster_tool.h"

class canvas;

namespace Vimbo::Tessary::Tools {

inline constexpr uint16_t kOptionKeyCode = 58;
inline constexpr uint16_t kSecondSelectorKeyCode = 120;
inline constexpr uint16_t kFirstSelectorKeyCode = 122;
inline constexpr short kTokenWhichForeground = 1;
inline constexpr short kTokenWhichBackground = 0;

class CDropperTool : public CBaseAdjusterTool {
public:
    CDropperTool() = default;
    ~CDropperTool() override;
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;

    static void dropper_down(const DocEvent& event, bool multiColour, bool picking);
    static void dropper_move(const DocEvent& event, bool multiColour);
    static void dropper_up(const DocEvent& event, bool multiColour);
    // The colour at a picture point by the pick's rule (mask grey or composited colour).
    static uint32_t get_dropper_color(canvas& document, Point point);
    static int get_dropper_color_selector();

    static bool droppering;
    static bool droppering_mask;
    static Point last_dropper_loc;

private:
    static bool layerGesture(const DocEvent& event);
};

// Makes tool id 29 a dropper (called once at start-up; the selector's registry keeps it).
void RegisterDropperTool();

}  // namespace Vimbo::Tessary::Tools
