#pragma once
// The one record in which pointer, tablet and key events reach the document side: the window,
// the position in window and picture pixels (converted once, when the event is made), the
// modifiers in the classic bit layout and a tick stamp. A plain value, copied freely.
#include <cstdint>

struct EventRecord;
class canvas;

namespace Vimbo::Tessary::Document {

class DocWindow;
class EditArea;

// An integer point in whole pixels.
struct DocPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Classic modifier bits, and the mask tools compare exact combinations under.
inline constexpr uint32_t kDocCommand = 256;
inline constexpr uint32_t kDocShift = 512;
inline constexpr uint32_t kDocOption = 2048;
inline constexpr uint32_t kDocControl = 4096;
inline constexpr uint32_t kDocModifierMask = kDocCommand | kDocShift | kDocOption | kDocControl;

class DocEvent {
public:
    DocEvent(const DocEvent&) = default;
    DocEvent& operator=(const DocEvent&) = default;
    // No position yet; the window given, else the current edit area's.
    explicit DocEvent(DocWindow* window);
    explicit DocEvent(EditArea* area);
    DocEvent(DocWindow* window, DocPoint point, bool isLocal, unsigned modifiers);
    DocEvent(EditArea* area, DocPoint point, bool isLocal, unsigned modifiers);
    // The same, stamped `when` in ticks (0: the tick count now); the clock is read only when needed.
    DocEvent(EditArea* area, DocPoint point, bool isLocal, unsigned modifiers, uint32_t when);

    // Positions the event: the point cut to 16 bits, made window-local unless it is, then
    // converted into the picture by the window's edit area.
    void SetFromWindowPoint(DocPoint point, bool isLocal);
    // The classic record of the event: a null event at the (global unless local) window point.
    void Export(EventRecord& record, bool local) const;
    // A window with an edit area and a window-system reference.
    bool IsValid() const;
    EditArea* GetArea() const;
    canvas* GetCanvas() const;
    void* GetWindow() const;
    DocWindow* getWindow() const { return window; }
    // A mouse-down with exactly control held goes to the context menu.
    bool IsContextClick() const { return modifiers == kDocControl; }
    // The window point in 16.16 picture units through the window's edit area: the value found
    // with picture_point when the event was positioned, else converted now (the window point or
    // the edit area changed since, or the event was never positioned); 0, 0 without an area.
    void PictureFixed(int out[2]) const;

    DocWindow* window = nullptr;
    DocPoint picture_point;
    DocPoint window_point;
    uint32_t modifiers = 0;
    uint32_t when = 0;
    bool from_script = false;

private:
    // The 16.16 picture position found with picture_point, and the window point and edit area
    // it belongs to.
    int32_t picture_fixed[2] = {0, 0};
    DocPoint fixed_of{INT32_MIN, INT32_MIN};
    EditArea* fixed_area = nullptr;

    // Defined with the constructors (inline, so the window system's constructor, which runs for
    // every pointer and pen sample, takes these steps in its own body).
    inline void Initialize(DocWindow* window, uint32_t when = 0);
    inline void positionAt(DocPoint point, bool isLocal);
};

}  // namespace Vimbo::Tessary::Document
