#pragma once
// The stroke input spooler: the one object through which tools read the samples of a mouse or
// pen drag from the tablet layer's ring buffer, one sample per call, in the stroke sample units
// (16.16 position, pressure through the pressure table, tilt, bearing, wheel and rotation as
// 16.16 fractions, time in ticks), with the current brush's mouse-emulation values for sensors
// the device lacks. No smoothing, no dropped samples.
#include <cstdint>

#include "brushes/brush_substitution.h"
#include "core/qd_point.h"
#include "document/window_types.h"

// The view's event record, known here by name only.
namespace Vimbo::Tessary::Document {
class DocEvent;
}  // namespace Vimbo::Tessary::Document
using Vimbo::Tessary::Document::DocEvent;

namespace Vimbo::Tessary::Utility::KV {
class TKVTablet;
struct TKVScaledTabletPacket;
}  // namespace Vimbo::Tessary::Utility::KV

// The tablet object of the platform layer (null when there is none).
extern Vimbo::Tessary::Utility::KV::TKVTablet* tablet;
// Whether the tablet object hears the system's pointer events (set when the start-up makes it).
extern bool wacom_available;
// Brush tracking's pressure scale and power (16.16; 1.0 and 2.23 until tracking stores its own).
extern int32_t pscale;
extern int32_t ppower;
// The mouse-emulation pressure and wheel (16.16) for devices without those sensors.
extern int32_t global_mouse_pressure;
extern int32_t global_mouse_wheel;

// What the spooler needs of the view and the event loop, built later. Defaults: the window's
// global origin is at (0, 0), events carry no position, nothing waits to be dispatched.
struct SpoolerViewDoor {
  Point (*global_origin_to_local)(EditArea& area) = nullptr;
  // The event's position in global coordinates and its tick stamp; false for none.
  bool (*event_global_point)(const DocEvent& event, Point& global, int& when) = nullptr;
  void (*dispatch_modifier_events)(EditArea& area) = nullptr;
  bool (*brush_ghost_always_on)() = nullptr;
  // Brush substitution switches back to the main brush when a drag ends.
  void (*switch_to_main)() = &switch_to_main_brush;
};
void SetSpoolerViewDoor(const SpoolerViewDoor& door);

class CSpooler {
 public:
  static CSpooler* getInstance();
  static void dispose();

  void init();
  void tableCalc(bool force, int scale, int power);
  void mouseDown(Point global, int when);
  bool dragEvent(int* x, int* y, int* pressure, int* time, int* tilt, int* bearing, int* wheel, int* rotation);
  bool moveEvent(int* x, int* y, int* pressure, int* time, int* tilt, int* bearing, int* wheel, int* rotation);
  bool WacomDragEvent(int* x, int* y, int* pressure, int* time, int* tilt, int* bearing, int* wheel,
                      int* rotation) {
    return dragEvent(x, y, pressure, time, tilt, bearing, wheel, rotation);
  }
  bool WacomMoveEvent(int* x, int* y, int* pressure, int* time, int* tilt, int* bearing, int* wheel,
                      int* rotation) {
    return moveEvent(x, y, pressure, time, tilt, bearing, wheel, rotation);
  }
  bool notDoneStroke() const { return !mDone; }
  // Goes on reading the drag in the tablet buffer after a stroke was ended and restarted in the
  // middle of it (a pen switch), where no press sample starts it.
  void continueDrag() { mDone = tablet == nullptr; }
  void mouseUp();
  void activate() {}
  bool isAlwaysOn() const;
  void convertPacket(const Vimbo::Tessary::Utility::KV::TKVScaledTabletPacket& packet, int* x, int* y,
                     int* pressure, int* time, int* tilt, int* bearing, int* wheel, int* rotation) const;

  static void Prepare(const DocEvent& event, Point& point);
  static bool StillDown();
  static bool GetPoint(EditArea& area, Point& pt, int every);
  static void YeldToPaintMessages(EditArea& area);

  // The table entry of a raw pressure level (tests and tools).
  int32_t pressure_of_level(int level) const;
  int16_t table_max() const { return mTableMax; }

  ~CSpooler();
  CSpooler(const CSpooler&) = delete;
  CSpooler& operator=(const CSpooler&) = delete;

 private:
  CSpooler() = default;
  void build_table(int scale, int power);

  bool mDone = true;
  int16_t mTableMax = -10;
  int32_t* mpPressureTable = nullptr;
  int mTableEntries = 0;  // entries of the table (mTableMax + 1 does not fit 16 bits for every device)

  static CSpooler* mpInstance;
  static int32_t mCounter;
};
