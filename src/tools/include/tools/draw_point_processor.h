#pragma once
// Between the brush tool and the stroke functions: the first point of a stroke goes straight to
// draw_first_point, the following ones to draw_next_point, except that a run of points lying
// on an almost straight line with almost the same pen values is held back and sent as its newest
// point, so the engine paints it as one longer segment. The current brush's boost switches the
// merging on (above 0) and scales how long a merged segment may grow.
#include "engine/brush_records.h"

namespace Vimbo::Tessary::Tools {

// A turn sharper than this (radians) ends a held run.
inline constexpr double kMergeTurnLimit = 0.031847;
// Pen values within this fraction of the last sent point's count as the same.
inline constexpr float kMergeTabletTolerance = 0.02f;
// The brush radius used in the length limit is held to this range (pixels).
inline constexpr float kMergeRadiusMin = 25.0f;
inline constexpr float kMergeRadiusMax = 100.0f;

class DrawPointProcessor {
public:
    static DrawPointProcessor& Instance();

    void QueueFirst(BrushSavePnt* point);
    void QueueNext(BrushSavePnt* point);
    // Sends the held point, if any.
    void DrawRemaining();
    // Drops a held run without sending it.
    void Clear() { m_bHolding = false; }

    void ProcessNextPoint(BrushSavePnt& point);
    // a: last sent point, b: a point of the run, c: the new point.
    bool CheckLine(const BrushSavePnt& a, const BrushSavePnt& b, const BrushSavePnt& c) const;
    bool CheckTabletParams(const BrushSavePnt& a, const BrushSavePnt& b) const;
    void CheckBrush() { m_bStarted = true; }

    bool Holding() const { return m_bHolding; }

    DrawPointProcessor(const DrawPointProcessor&) = delete;
    DrawPointProcessor& operator=(const DrawPointProcessor&) = delete;

private:
    DrawPointProcessor() = default;
    // Makes `point` the last sent point and hands a copy to draw_next_point (which moves the
    // copy into the layer's coordinates).
    void SendNext(const BrushSavePnt& point);

    BrushSavePnt m_LastSent;
    BrushSavePnt m_RunStart;
    BrushSavePnt m_Held;
    bool m_bHolding = false;
    bool m_bStarted = false;
};

// Where the processor's points go; by default the stroke functions. Tests and benchmarks may
// watch the points on their way.
struct DrawPointSink {
    void (*first)(BrushSavePnt* point) = nullptr;
    void (*next)(BrushSavePnt* point) = nullptr;
};
void SetDrawPointSink(const DrawPointSink& sink);

}  // namespace Vimbo::Tessary::Tools
