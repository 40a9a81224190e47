#pragma once
// Document windows on the desktop: the window-system document window over a top-level widget,
// its edit area with the display cache and background work, the edit-area view that draws the
// picture and turns pointer, tablet, wheel and key input into document events, and the scroll
// bars over the toolkit's scroll bars. The rules themselves live in the neutral classes and in
// window_rules.h; these classes translate.
#include <cstdint>
#include <memory>
#include <string>

#include "core/door.h"
#include "desktop/window_rules.h"
#include "view/display_cache.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/zoom_control.h"

class QWidget;
class QRect;
class QScrollBar;
class QTabletEvent;
class QEvent;
class canvas;

namespace Vimbo::Neutral {
class QNDrawingContext;
}

namespace Vimbo::Tessary::Desktop {
class EditAreaView;
class NativeDocWindow;

// The text tool and the background work of an edit area, reached through doors (defaults do
// the least: no text tool, nothing to animate, memory never short).
struct DocumentViewHost {
    void (*insert_text_character)(canvas* document, char16_t c) = kDoNothing;
    void (*text_tool_return)(canvas* document) = kDoNothing;
    void (*delete_text_character)(canvas* document) = kDoNothing;
    void (*text_arrow_key)(canvas* document, int key) = kDoNothing;
    void (*text_arrow_key_select)(canvas* document, int key) = kDoNothing;
    // Idle work: the wet layer's wait before animating (0: none), one animation step (false when
    // there was nothing to do), whether the brush's wet flow time is set.
    int (*wet_timeout)() = kDoNothing;
    bool (*wet_step)() = kDoNothing;
    bool (*wet_flow_time)() = kDoNothing;
    // Brings tile memory back to its desired free amount; false while it stays short.
    bool (*resume_memory)() = [] { return true; };
    // Recomputes a current layer's stale mask bounds; false when none needed it.
    bool (*recompute_mask_bounds)() = kDoNothing;
    // Reads and clears the swap-file overflow and disk-error reports.
    bool (*take_swap_overflow)() = kDoNothing;
    bool (*take_disk_error)() = kDoNothing;
    void (*stop_alert)(int alert) = kDoNothing;
    // Marching ants and the crop marquee of an edit area; true when something animated.
    bool (*animate_selection)(Document::EditArea* area) = kDoNothing;
    bool (*animate_crop)(Document::EditArea* area) = kDoNothing;
    void (*remove_crop_rect)(Document::EditArea* area) = kDoNothing;
    // The text caret's blink (true: the text tool is current with a document).
    bool (*text_loop)() = kDoNothing;
    // The text tool's font name and its caret bounds (x0, y0, x1, y1 in picture pixels; false
    // without a caret), for the input method's composition text.
    std::wstring (*current_font_name)() = [] { return std::wstring(L"DejaVu Sans"); };
    bool (*text_caret_bounds)(canvas* document, float bounds[4]) = kDoNothing;
    // The application is in its modal menu state (a modal dialog holds the menus).
    bool (*modal_menu_state)() = kDoNothing;
    bool (*legacy_window_feature)() = kDoNothing;

    // ---- Drawing over the picture ----
    // The colour space the view draws the picture in: the document's current profile's while
    // its colour management is on and it is not soft-proofed (proofed pixels are converted
    // already); null otherwise. The display's rendering intent.
    void* (*display_colour_space)(canvas* document) = kDoNothing;
    int (*display_rendering_intent)() = kDoNothing;
    // The current tool's ghosts and handles of the document.
    void (*draw_ghosts)(canvas* document) = kDoNothing;
    // The document has guides and shows them; the guides and the rulers drawn into the view.
    bool (*guides_shown)(canvas* document) = kDoNothing;
    void (*draw_guides)(const Document::EditArea& area, Neutral::QNDrawingContext& context) = kDoNothing;
    void (*draw_rulers)(Document::EditArea& area, Neutral::QNDrawingContext& context) = kDoNothing;

    // ---- Input beyond the classic entry points ----
    // The wheel: scrolls, zooms or turns the current edit area (window point, classic
    // modifiers, notches; positive away from the user). Default: the view's zoom control.
    void (*handle_mouse_wheel)(Point point, unsigned modifiers, int delta) = ::HandleMouseWheel;
    // Multi-touch: the tablet preference that switches it on, and the touch-device registry
    // that sends finger reports to an edit area (the window frame as the hit rectangle).
    bool (*multi_touch_enabled)() = kDoNothing;
    void (*register_all_finger_devices)(Document::EditArea* area, float x, float y, float w, float h) = kDoNothing;
    void (*register_finger_device)(Document::EditArea* area, int device, int fingers) = kDoNothing;
    void (*unregister_all_finger_devices)() = kDoNothing;
    void (*unregister_finger_device)(int device) = kDoNothing;
    // Makes the brush ghost of an edit area: the enhanced kind (nib, bristles, particles in a
    // window of its own) or the standard outline. Default: a ghost that draws nothing.
    Document::CBrushGhost* (*make_brush_ghost)(Document::EditArea* area, bool enhanced) =
        [](Document::EditArea* area, bool) { return new Document::CBrushGhost(area); };
};
void SetDocumentViewHost(const DocumentViewHost& host);
const DocumentViewHost& GetDocumentViewHost();

// Idle ticks of a memory retry while tile memory stays short.
inline constexpr int kMemoryRetryTicks = 30;
inline constexpr int kSwapOverflowAlert = 74;
inline constexpr int kDiskErrorAlert = 75;

// Installs the window-system factories of edit areas and scroll bars into the document view.
void InstallDesktopDocumentWindows();
// Hands a proximity event of the pen to the tablet layer.
void DeliverTabletProximity(const QTabletEvent& event);

// Global top-left coordinates through the window system's bottom-left ones: one flip against
// the primary screen's height.
double PrimaryScreenHeight();

}  // namespace Vimbo::Tessary::Desktop

namespace Vimbo::Tessary::Document::Cocoa {

class DocWindow : public Document::DocWindow {
public:
    DocWindow(const Utility::Rect& rect, canvas& document);
    ~DocWindow() override;
    static DocWindow* CreateDocWindow(canvas& document, const Utility::Rect& rect);

    Rect getFrame() const override;
    void setFrame(const Rect& frame) override;
    void* GetWindowRef() const override;
    void Activate(bool active) override;
    bool isActive() const override;
    void Enable(bool enable) override;
    void BringWindowToFront() override;
    void disposeNativeWindow() override;
    void GlobalToLocal(Point* point) const override;
    void LocalToGlobal(Point* point) const override;
    void window_into_full_screen(bool a, bool b) override;
    void window_out_of_full_screen() override;

    void setTitle(const std::string& title) override;
    std::string getTitle() const override;
    bool isEnabled() const;
    // The enabled state as the window's own widgets read it on each input event.
    const bool* inputEnabledFlag() const;
    // The zoom toggle between the ideal content size and the frame before.
    void zoom();
    // The close button: false when the window stays open.
    bool windowShouldClose();
    QWidget* getNSWindow() const;
    // Lays the document's views out in the window's content area (below a menu bar the framework
    // put there) after the window changed size.
    void fitContentToWindow();
    Desktop::SystemRect savedFrame() const { return saved; }
    // The document window under the event's point: 3 (a click in a window's content) with its
    // window reference and document, or 0 with both null (nothing there, or not a document).
    static int FindWindowRef(const DocEvent& event, void** windowRef, canvas** document);

private:
    Desktop::NativeDocWindow* native = nullptr;
    Desktop::SystemRect saved;
    Desktop::ZoomState zoomState;
    bool fitting = false;
};

class EditArea : public Document::EditArea {
public:
    EditArea(const Rect& frame, canvas& document, Document::DocWindow* window);
    ~EditArea() override;

    void create() override;
    void invalidate() const override;
    void invalidate(const Rect& r) const override { invalidateWindow(r); }
    void invalidateWindow(const Rect& r) const;
    using Document::EditArea::invalidateOverlay;
    void invalidateOverlay(const Neutral::QNRect& r) const override;
    void setVisible(bool visible) override;
    int GetMonitorIndex() const override;
    void move_window_real(::Rect area, int dh, int dv) override;
    // Redraws a picture rectangle (null: all); the cache keeps its pixels during a plain repaint.
    bool drawPicture(::Rect* pictureRect, bool colourManaged);
    void forceDrawIfNeeded();
    // Places the view in its window (window coordinates) without resizing the window again.
    void placeView(const QRect& geometry);
    void onBoundsChanged();
    void windowBecameActive();
    void windowBecameInactive();
    CBrushGhost* getBrushGhost() override;
    void RegisterAllDevicesForFingerRead() override;
    void UnregisterAllDevicesForFingerRead() override;
    void RegisterDeviceForFingerRead(int device, int fingers) override;
    void UnregisterDeviceForFingerRead(int device) override;

    Neutral::DisplayCache::QNDisplayCache& displayCache() const { return cache; }
    Desktop::EditAreaView* view() const { return areaView; }

    // The background work (idle entries), also run by tests.
    int handleIdleWetData(uint32_t idleTime);
    int handleIdleLongTime(uint32_t idleTime);
    int handleIdleDiskErr(uint32_t idleTime);
    int handleIdleSelectionMarquee();
    int handleIdleCursor();

private:
    mutable Neutral::DisplayCache::QNDisplayCache cache;
    Desktop::EditAreaView* areaView = nullptr;
    Utility::Rect lastBounds{0, 0, 0, 0};
    double lastForcedDraw = -1;
};

class ScrollBar : public Document::ScrollBar {
public:
    explicit ScrollBar(const Rect& frame);
    ~ScrollBar() override;
    void create() override;
    void setVisible(bool visible) override;
    void updateBarPosition() override;
    void setKnobPosition(float k);
    float getKnobPosition() const { return knob; }
    int getDocumentSize() const;
    void scrollerFeedback(Desktop::ScrollerPart part);
    QScrollBar* scroller() const { return bar; }

private:
    QScrollBar* bar = nullptr;
    float knob = 0;
};

}  // namespace Vimbo::Tessary::Document::Cocoa
