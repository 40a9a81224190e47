#include "tools/draw_point_processor.h"

#include <algorithm>
#include <cmath>

#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "engine/brush_variant_xml.h"

namespace Vimbo::Tessary::Tools {

namespace {

DrawPointSink g_sink;

void send_first(BrushSavePnt* point) {
    if (g_sink.first) g_sink.first(point);
    else draw_first_point(point, false, nullptr, 0);
}

void send_next(BrushSavePnt* point) {
    if (g_sink.next) g_sink.next(point);
    else draw_next_point(point);
}

const BrushDefinition& current_brush() {
    const BrushDefinition* current = BrushSubstitution::instance().getCurrentBrush();
    return current ? *current : bdef;
}

constexpr double kPixel = 65536.0;

bool within(int32_t reference, int32_t value) {
    const float a = static_cast<float>(reference), b = static_cast<float>(value);
    return b >= a * (1.0f - kMergeTabletTolerance) && b <= a * (1.0f + kMergeTabletTolerance);
}

}  // namespace

void SetDrawPointSink(const DrawPointSink& sink) { g_sink = sink; }

DrawPointProcessor& DrawPointProcessor::Instance() {
    static DrawPointProcessor instance;
    return instance;
}

bool DrawPointProcessor::CheckLine(const BrushSavePnt& a, const BrushSavePnt& b, const BrushSavePnt& c) const {
    const BrushDefinition& brush = current_brush();
    if (!(brush.boost > 0.0f)) return false;
    const double ux = (b.x - a.x) / kPixel, uy = (b.y - a.y) / kPixel;
    const double wx = (c.x - b.x) / kPixel, wy = (c.y - b.y) / kPixel;
    const double turn = std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
    if (std::fabs(turn) > kMergeTurnLimit) return false;
    const double r = std::clamp(brush.radius, kMergeRadiusMin, kMergeRadiusMax);
    return wx * wx + wy * wy <= r * r * brush.boost;
}

bool DrawPointProcessor::CheckTabletParams(const BrushSavePnt& a, const BrushSavePnt& b) const {
    return within(a.pressure, b.pressure) && within(a.tilt, b.tilt) && within(a.bearing, b.bearing) &&
           within(a.wheel, b.wheel) && within(a.rotation, b.rotation);
}

void DrawPointProcessor::SendNext(const BrushSavePnt& point) {
    m_LastSent = point;
    BrushSavePnt copy = point;
    send_next(&copy);
}

void DrawPointProcessor::QueueFirst(BrushSavePnt* point) {
    if (!point) return;
    // The previous stroke's tail, when it ended without DrawRemaining.
    if (m_bHolding) {
        SendNext(m_Held);
        m_bHolding = false;
    }
    m_LastSent = *point;
    BrushSavePnt copy = *point;
    send_first(&copy);
    CheckBrush();
}

void DrawPointProcessor::QueueNext(BrushSavePnt* point) {
    if (!point) return;
    if (!m_bStarted) {
        BrushSavePnt copy = *point;
        send_next(&copy);
        return;
    }
    ProcessNextPoint(*point);
}

void DrawPointProcessor::ProcessNextPoint(BrushSavePnt& point) {
    if (m_bHolding) {
        if (CheckLine(m_LastSent, m_RunStart, point) && CheckLine(m_LastSent, m_Held, point) &&
            CheckTabletParams(m_LastSent, point)) {
            m_Held = point;
            return;
        }
        SendNext(m_Held);
        m_RunStart = m_Held = point;
        return;
    }
    if (CheckTabletParams(m_LastSent, point)) {
        m_RunStart = m_Held = point;
        m_bHolding = true;
        return;
    }
    SendNext(point);
}

void DrawPointProcessor::DrawRemaining() {
    if (!m_bHolding) return;
    SendNext(m_Held);
    m_bHolding = false;
}

}  // namespace Vimbo::Tessary::Tools
