#pragma once
// The edit area: the document view inside a document window. It shows one canvas through a view
// transform (zoom, rotation, pan) whose state lives in the canvas, so it survives a rebuilt edit
// area, and it is the one place where window and picture pixels are converted. It also keeps the
// registry from windows to edit areas and the one current edit area.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/qd_point.h"
#include "core/rect.h"
#include "document/canvas_transforms.h"
#include "view/multi_touch.h"
#include "view/view_tree.h"

class canvas;
class picture;

namespace Vimbo::Neutral {
class QNDrawingContext;
class QNRect;
}  // namespace Vimbo::Neutral

namespace Vimbo::Tessary::Document {

class DocEvent;
class EditArea;
struct SpanTarget;

// The outline of the brush that follows the pointer over an edit area. Ghost kinds derive from
// this; the edit area owns at most one.
class CBrushGhost {
public:
    explicit CBrushGhost(EditArea* area) : editArea(area) {}
    virtual ~CBrushGhost() = default;
    CBrushGhost(const CBrushGhost&) = delete;
    CBrushGhost& operator=(const CBrushGhost&) = delete;

    // Redraws the ghost where it is; follows a brush change; draws it into the overlay.
    virtual void invalidate() {}
    virtual void update() {}
    virtual void draw(Neutral::QNDrawingContext&) {}

    uint8_t visible = 0;      // only 1 counts as visible
    uint8_t windowReady = 0;  // the drawing surface matches the current brush
    int32_t lastX = 0, lastY = 0;
    EditArea* const editArea;
};

// Snap-to zoom factors (16.16), smallest first; there is no 300 %.
inline constexpr int32_t kSnapToScaleFactors[] = {3277,   6554,   16384,  21845,  32768,  43691,
                                                  49152,  65536,  98304,  131072, 262144, 327680,
                                                  393216, 524288, 655360, 786432, 1048576};
inline constexpr int32_t kMinViewScale = 655;       // 1 %
inline constexpr int32_t kMaxViewScale = 1048576;   // 1600 %
inline constexpr int32_t kScaleTolerance = 66;      // within rounding of a table value
inline constexpr int32_t kFixedOne = 65536;
inline constexpr int kScrollBarWidth = 15;
inline constexpr int kSpanBufferPixels = 262144;

// The span buffer as a pixel map for the copy to the screen: row bytes carry the pixel-map mark.
inline constexpr int32_t kPixMapMark = 0x8000;
struct SpanPixMap {
    uint32_t* baseAddr = nullptr;
    int32_t rowBytes = 0;
    ::Rect bounds{0, 0, 0, 0};
};

// Whether the whole picture is being redrawn for a scroll-bar move.
extern bool g_bItsJustAPaint;

class EditArea : public View, public IEditArea {
public:
    EditArea(const Rect& frame, canvas& document, DocWindow* owner);
    ~EditArea() override;

    // ---- Registry and the current edit area ----
    static EditArea* GetCurrent() { return sCurrent; }
    bool IsCurrent() const { return sCurrent == this; }
    static void SetCurrent(EditArea* area);
    static EditArea* GetFromWindow(DocWindow* window);
    static EditArea* GetFromWindowRef(void* windowRef);
    static EditArea* GetFromPoint(Point globalPoint);
    static void EditAreasShowScrollBars(bool show);
    canvas& GetCanvas() const { return document; }
    bool isFullScreenMode() const;
    // Sets the window's title from the document's name and zoom (view/window_title.h).
    void UpdateWindowTitle();

    // ---- Operations the window-system subclass fills ----
    using View::invalidate;
    void invalidate() const override {}
    virtual void invalidateWindow(const Rect&) const {}
    virtual void OnActivate(bool active);
    virtual int GetMonitorIndex() const;
    virtual void UpdateCursor() {}
    virtual void RegisterAllDevicesForFingerRead() {}
    virtual void UnregisterAllDevicesForFingerRead() {}
    virtual void RegisterDeviceForFingerRead(int /*device*/, int /*fingers*/) {}
    virtual void UnregisterDeviceForFingerRead(int /*device*/) {}
    // Two-finger gestures (view/multi_touch.h): the settings, the area's geometry, the double tap.
    bool IgnoreFingerData() override;
    bool DoPan() override;
    bool DoZoom() override;
    bool DoRotate() override;
    float GetPanThreshold() override;
    float GetPanSensitivity() override;
    float GetZoomThreshold() override;
    float GetRotateThreshold() override;
    void areaBounds(double& left, double& top, double& right, double& bottom) const override;
    void areaGlobalToLocal(double& x, double& y) const override;
    double areaGetViewRotAngle() const override;
    double areaGetScaleFactor() const override;
    void OnDoubleFingerDoubleTap() override;
    // The brush ghost of this area, of the kind the preferences ask for (none in the base).
    virtual CBrushGhost* getBrushGhost() { return nullptr; }
    // Scrolls the pixels already shown by (dh, dv) inside `area` and invalidates what is uncovered.
    virtual void move_window_real(::Rect area, int dh, int dv);
    void setModalDelegate(void* delegate) { modalDelegate = delegate; }
    void* getModalDelegate() const { return modalDelegate; }

    // ---- Activation and clicks ----
    bool OnExitMoveSize();
    // True when a click on an inactive window only activates it; false when it picked a colour.
    bool ClickActivate(const DocEvent& event);
    void ContextClick(const DocEvent& event);

    // ---- View transform and scrolling ----
    void set_view_transform_canvas();
    void set_view_transform();
    void set_view_transform_inval(bool inval);
    void compute_raster_rect();
    void compute_edit_rect();
    void move_window(int dh, int dv, bool clamp);
    void MoveViewport(int dx, int dy);
    int32_t GetNewScaleFactor(bool up);
    const std::vector<int32_t>& GetSnapToScaleFactors();
    void PanZoomRotate(double cx, double cy, double dx, double dy, double scale, double angle);
    void ResetCenterOffset();
    bool pivotOffsetsActive() const { return pivot_offsets_active; }

    // ---- Conversions (through the canvas's transforms) ----
    void window_point_to_picture_point(Point* in, Point* out) const;
    void window_point_to_picture_fixed(Point* in, int* out) const;
    // Both of the above from one conversion: `fixed` as window_point_to_picture_fixed gives it,
    // `pixel` as window_point_to_picture_point does.
    void window_point_to_picture_both(Point in, int fixed[2], Point* pixel) const;
    void window_fixed_to_picture_fixed(int* in, int* out) const;
    void window_fixed_to_picture_fixed_vector(int* in, int* out) const;
    void picture_point_to_window_point(Point* in, Point* out) const;
    void picture_point_to_window_fixed(Point* in, int* out) const;
    void picture_fixed_to_window_point(int* in, Point* out) const;
    void picture_fixed_to_window_fixed(int* in, int* out) const;
    void picture_rect_to_window_rect(::Rect* in, ::Rect* out) const;
    void picture_rect_to_window_rect4(::Rect* in, int* out) const;
    void window_rect_to_picture_rect(::Rect* in, ::Rect* out) const;
    bool screen_bounding_rect(::Rect* in, ::Rect* out) const;
    void picture_to_window_pair(short* h, short* v) const;
    void picture_fixed_to_raster_long(int* in, long_point* out) const;
    void raster_bounding_longrect(::Rect* in, long_rect* out) const;
    int one_pixel() const;
    int at_least_one_pixel() const;

    // ---- Drawing span by span (view/span_iterator.h) ----
    class span_iterator;
    // A walk over the window rectangle showing `pictureRect` (null: the whole picture).
    span_iterator begin(::Rect* pictureRect);
    // The same walk drawing in place into `target` where it can (view/span_iterator.h).
    span_iterator begin(::Rect* pictureRect, const SpanTarget* target);
    span_iterator end();
    // The shared display buffer of SpanBufferSize() pixels; null when no memory could be freed.
    static uint32_t* SpanBuffer();
    static constexpr int SpanBufferSize() { return kSpanBufferPixels; }
    static SpanPixMap& SpanPix();
    // The view modes of the drawing buffers: tracing paper (the clone source shown through the
    // picture) and impasto lighting (never both: tracing paper wins).
    bool isTracing() const;
    bool isImpasto() const;
    bool isLayerMaskDisplayed() const;
    // Composites `source` into the tracing rows of the span and blends them over the span's
    // pixels at the document's tracing opacity; true when the compositing was interrupted.
    bool applyTracingPaper(uint32_t* pixels, uint32_t* tracing, picture* source, ::Rect& spanRect, unsigned long rows,
                           unsigned long width, bool highQuality);
    // Lights the span's pixels from the impasto depth of the visible layers, composited band by
    // band into `depth` (`depthSize` pixels) in picture pixels; each band repeats the rows above
    // it that the lighting reads. `spanPictureRect` receives the span's picture rectangle. True
    // when the depth compositing was interrupted.
    bool applyImpasto(uint32_t* pixels, uint32_t* depth, unsigned long depthSize, ::Rect& spanRect,
                      ::Rect& spanPictureRect, ::Rect& pictureBounds, ::Rect updateRect,
                      CanvasTransforms& depthTransforms, bool highQuality);

    // ---- Around and over the picture ----
    // Fills the parts of `bounds` outside `pictureRect` with the window background colour.
    void draw_gray_area(Neutral::QNRect& bounds, Neutral::QNRect& pictureRect, Neutral::QNDrawingContext& ctx);
    // The selection marquee and path hot spots (current area only), the tool overlay, the
    // shapes' control points and the brush ghost, over the finished picture.
    void drawOverlay(Neutral::QNDrawingContext& ctx);
    // Invalidates the overlay over the area's bounds, leaving the rulers out unless `full`.
    void invalidateOverlay(bool full);
    virtual void invalidateOverlay(const Neutral::QNRect&) const {}
    // The current area's brush ghost redraws itself or follows the brush (nothing without one).
    static void invalidateBrushGhost();
    static void updateBrushGhost();
    void preDrawPicture() {}
    // A modal delegate draws its own overlay after the picture.
    void postDrawPicture(Neutral::QNDrawingContext& ctx);
    // Whether an overlay drawing across the whole view forces every redraw to cover `view_rect`.
    bool drawsWholeView() const;

    // The canvas's view state, under the names of the view (bound once at construction).
    int32_t* view_scale;
    int32_t* view_angle;
    int32_t* view_rotation;  // m00, m01, m10, m11
    CFixedPoint2* window_center;
    CFixedPoint2* picture_center;
    CFixedPoint2* window_center_offset;
    CFixedPoint2* picture_center_offset;
    ::Rect* view_rect;
    ::Rect* edit_rect;
    long_rect* raster_extent;
    long_rect* visible_raster_rect;
    int32_t* raster_margin_v;
    int32_t* raster_margin_h;
    int16_t* scroll_unit;

private:
    CFixedPoint2 pictureUnderWindowCenter() const;
    int viewWidth() const;
    int viewHeight() const;

protected:
    // The ghost and whether it is the enhanced kind (made by the window-system side).
    std::unique_ptr<CBrushGhost> brushGhost;
    bool enhancedGhost = false;

private:
    canvas& document;
    void* modalDelegate = nullptr;
    bool pivot_offsets_active = false;
    std::vector<int32_t> snapTable;

    static EditArea* sCurrent;
    static std::map<DocWindow*, EditArea*> sMap;
};

// Tracing paper over `count` picture pixels: each byte becomes p (1 - t) + q t, rounded; at
// exactly one half both pixels are halved and added (each byte's low bit dropped).
void BlendTracingPaper(uint32_t* pixels, const uint32_t* tracing, std::size_t count, float opacity);

// Lets the document find and invalidate the edit area of its window.
void InstallViewIntoDocument();

// The view's 16.16 rotation matrix of an angle in radians: m00 = m11 = cos, m01 = sin,
// m10 = -sin, each rounded half away from zero; and the stored angle (angle x 65536 + 0.5).
void RotationFromAngle(double angle, int32_t* storedAngle, int32_t matrix[4]);

}  // namespace Vimbo::Tessary::Document
