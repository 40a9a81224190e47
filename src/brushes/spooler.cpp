#include "brushes/spooler.h"

#include <cmath>
#include <cstdlib>

#include "brushes/current_brush.h"
#include "core/fixed_point.h"
#include "engine/brush_variant_xml.h"
#include "host/door_ledger.h"
#include "host/fixed_math.h"
#include "platform/tablet.h"

using Vimbo::Tessary::Utility::KV::TKVScaledTabletPacket;
using Vimbo::Tessary::Utility::KV::TKVTablet;

TKVTablet* tablet = nullptr;
bool wacom_available = false;
int32_t pscale = 65536;
int32_t ppower = 146145;
int32_t global_mouse_pressure = 65536;
int32_t global_mouse_wheel = 65536;

CSpooler* CSpooler::mpInstance = nullptr;
int32_t CSpooler::mCounter = 0;

namespace {

SpoolerViewDoor g_view;
constexpr int32_t kFull = 65536;

const BrushDefinition& brush() {
  const BrushDefinition* current = BrushSubstitution::instance().getCurrentBrush();
  return current ? *current : bdef;
}

}  // namespace

void SetSpoolerViewDoor(const SpoolerViewDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetSpoolerViewDoor");
    g_view = door;
}

CSpooler* CSpooler::getInstance() {
  if (!mpInstance) mpInstance = new CSpooler();
  return mpInstance;
}

void CSpooler::dispose() {
  delete mpInstance;
  mpInstance = nullptr;
}

CSpooler::~CSpooler() { std::free(mpPressureTable); }

void CSpooler::build_table(int scale, int power) {
  if (!tablet) return;
  const int levels = tablet->PressureLevels();
  const int n = levels - 1;
  const int entries = levels > 2 ? levels : 2;
  if (entries != mTableEntries || !mpPressureTable) {
    std::free(mpPressureTable);
    mpPressureTable = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * entries));
    mTableEntries = entries;
  }
  mTableMax = static_cast<int16_t>(n);
  if (n <= 1) {
    mpPressureTable[0] = mpPressureTable[1] = kFull;
    return;
  }
  for (int i = 0; i <= n; ++i) {
    // The platform ratio takes 16-bit arguments; a device with more than 32,767 levels would
    // wrap them, so levels beyond that take the same ratio in double precision.
    const int32_t ratio = n <= 32767 ? FixRatio(static_cast<short>(i), static_cast<short>(n))
                                     : saturating_fixed(static_cast<double>(i) / n, Rounding::kHalfAway);
    double v = scale != 0 ? static_cast<double>(ratio) / scale * 65536.0 : kFull;
    if (v > kFull) v = kFull;
    mpPressureTable[i] = FixedPower(static_cast<int32_t>(v), power);
  }
}

void CSpooler::init() { build_table(pscale, ppower); }

void CSpooler::tableCalc(bool force, int scale, int power) {
  if (!tablet) return;
  if (tablet->PressureLevels() == mTableEntries && !force) return;
  build_table(scale, power);
}

void CSpooler::mouseDown(Point global, int when) {
  if (!tablet) return;
  if (tablet->PressureLevels() != mTableEntries) build_table(pscale, ppower);
  mDone = !tablet->SyncOSMouseDown(when, global.h, global.v);
}

int32_t CSpooler::pressure_of_level(int level) const {
  if (!mpPressureTable || level < 0) return 0;
  return mpPressureTable[level < mTableEntries ? level : mTableEntries - 1];
}

void CSpooler::convertPacket(const TKVScaledTabletPacket& packet, int* x, int* y, int* pressure, int* time, int* tilt,
                             int* bearing, int* wheel, int* rotation) const {
  const BrushDefinition& b = brush();
  *x = saturating_fixed(packet.scaledX, Rounding::kHalfAway);
  *y = saturating_fixed(packet.scaledY, Rounding::kHalfAway);
  *pressure = packet.hasPressure ? pressure_of_level(packet.pressure) : global_mouse_pressure;
  *time = static_cast<int>(packet.eventTicks);
  *tilt = packet.hasTilt ? round_fixed(packet.scaledTilt) : round_fixed(b.mouse_tilt);
  *bearing = packet.hasTilt ? round_fixed(packet.scaledBearing) : round_fixed(b.mouse_bearing);
  *wheel = packet.hasWheel ? round_fixed(packet.scaledWheel) : global_mouse_wheel;
  if (rotation) *rotation = packet.hasRotation ? round_fixed(packet.scaledRotation) : round_fixed(b.mouse_rotation);
}

bool CSpooler::dragEvent(int* x, int* y, int* pressure, int* time, int* tilt, int* bearing, int* wheel,
                         int* rotation) {
  if (!tablet || mDone) return false;
  TKVScaledTabletPacket packet;
  if (!tablet->ReadScaledPacket(packet)) return false;
  convertPacket(packet, x, y, pressure, time, tilt, bearing, wheel, rotation);
  mDone = !packet.buttonDown;
  return packet.buttonDown;
}

bool CSpooler::moveEvent(int* x, int* y, int* pressure, int* time, int* tilt, int* bearing, int* wheel,
                         int* rotation) {
  if (!tablet) return false;
  TKVScaledTabletPacket packet;
  if (!tablet->ReadScaledHoverPacket(packet)) return false;
  convertPacket(packet, x, y, pressure, time, tilt, bearing, wheel, rotation);
  return true;
}

void CSpooler::mouseUp() {
  BrushSubstitution::instance();
  if (g_view.switch_to_main) g_view.switch_to_main();
}

bool CSpooler::isAlwaysOn() const { return g_view.brush_ghost_always_on && g_view.brush_ghost_always_on(); }

void CSpooler::Prepare(const DocEvent& event, Point&) {
  CSpooler* s = getInstance();
  Point global{0, 0};
  int when = 0;
  if (g_view.event_global_point) g_view.event_global_point(event, global, when);
  s->mouseDown(global, when);
  if (tablet && !s->mDone) {
    TKVScaledTabletPacket packet;
    if (tablet->ReadScaledPacket(packet)) s->mDone = !packet.buttonDown;
  }
  mCounter = 0;
}

bool CSpooler::StillDown() { return getInstance()->notDoneStroke(); }

bool CSpooler::GetPoint(EditArea& area, Point& pt, int every) {
  CSpooler* s = getInstance();
  if (!tablet || s->mDone) return false;
  TKVScaledTabletPacket packet;
  if (!tablet->ReadScaledPacket(packet)) return false;
  const int32_t x = saturating_fixed(packet.scaledX, Rounding::kHalfAway), y = saturating_fixed(packet.scaledY, Rounding::kHalfAway);
  s->mDone = !packet.buttonDown;
  if (!packet.buttonDown) return false;
  if (every != 0 && mCounter++ % every != 0) return false;
  const Point offset = g_view.global_origin_to_local ? g_view.global_origin_to_local(area) : Point{0, 0};
  pt.h = static_cast<int16_t>((int64_t{x} + offset.h * 65536 + 32768) >> 16);
  pt.v = static_cast<int16_t>((int64_t{y} + offset.v * 65536 + 32768) >> 16);
  return true;
}

void CSpooler::YeldToPaintMessages(EditArea& area) {
  if (g_view.dispatch_modifier_events) g_view.dispatch_modifier_events(area);
}
