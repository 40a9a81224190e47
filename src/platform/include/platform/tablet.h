#pragma once
// Pen-tablet and mouse samples for the stroke spooler. Event handlers buffer every
// press, drag and release sample in a ring buffer of 10,000 points and keep the latest
// hover sample apart; the reader takes raw packets or packets scaled to fixed ranges
// (pressure 0..1, tilt as a fraction of 75 degrees, bearing as a fraction of a turn).
#include <cstdint>
#include <deque>

#include "host/tablet_events.h"

namespace Vimbo::Tessary::Utility::KV {

struct TKVTabletPacket {
    uint8_t kind = 0;  // 1 mouse, 2 tablet
    bool buttonDown = false;
    bool eraser = false;
    bool hasPressure = false;
    bool hasWheel = false;
    bool hasTilt = false;
    bool hasZ = false;
    bool hasRotation = false;
    bool hasSubPixelPosition = false;
    uint16_t buttons = 0;
    uint16_t reserved = 0;
    uint8_t cursorKind = 0;  // 1..7
    uint64_t toolID = 0;     // vendor pointer type << 32 | serial number
    int32_t x = 0, y = 0;
    int32_t z = 0;
    float subPixelX = 0, subPixelY = 0;
    uint32_t receiptTicks = 0;
    uint32_t eventTicks = 0;
    int16_t pressure = 0;  // 0..4095
    int16_t wheel = 0;     // -4096..4095
    int16_t rotation = 0;  // 1/64 degree
    int32_t tiltX = 0, tiltY = 0;  // -64..63
};

struct TKVScaledTabletPacket : TKVTabletPacket {
    double scaledX = 0, scaledY = 0, scaledZ = 0;
    double scaledPressure = 0, scaledWheel = 0, scaledTilt = 0, scaledBearing = 0, scaledRotation = 0;
};

class TKVTablet {
public:
    // Makes the one tablet object; the two arguments are ignored.
    static TKVTablet* Create(int, int);
    virtual ~TKVTablet() = default;

    bool ReadScaledPacket(TKVScaledTabletPacket& packet);
    bool ReadScaledHoverPacket(TKVScaledTabletPacket& packet);
    void ScalePacket(TKVScaledTabletPacket& packet);
    virtual void ConvertTiltBearing(TKVScaledTabletPacket& packet);
    virtual bool SyncOSMouseDown(int when, int x, int y) = 0;
    virtual bool ReadPacket(TKVTabletPacket& packet) = 0;
    virtual bool ReadHoverPacket(TKVTabletPacket& packet) = 0;

    bool EventsInstalled() const { return fEventsInstalled; }
    uint16_t PressureLevels() const { return fPressureLevels; }

protected:
    TKVTablet();

    bool fEventsInstalled = false;
    uint16_t fPressureLevels = 0;

private:
    uint16_t fTiltGrid[961];
    int16_t fCell[201];
    int16_t fRowOffset[201];
    uint16_t fFraction[201];
};

struct TSpoolerPoint {
    static constexpr uint16_t kTabletData = 0x0001, kButtonDown = 0x0002, kPressureValid = 0x0004,
                              kWheelValid = 0x0008, kTiltValid = 0x0010, kZValid = 0x0020,
                              kRotationValid = 0x0040, kHover = 0x0080;
    uint16_t flags = 0;
    uint8_t pointerType = 0;
    uint16_t buttons = 0;
    uint16_t pressure = 0;
    int16_t wheel = 0;
    int16_t tiltX = 0, tiltY = 0;
    uint16_t rotation = 0;
    int32_t x = 0, y = 0;
    int32_t z = 0;
    float subPixelX = 0, subPixelY = 0;
    uint16_t vendorPointerType = 0;
    uint32_t serialNumber = 0;
    uint32_t eventTicks = 0;
    uint32_t receiptTicks = 0;
    bool hasSubPixelPosition = false;
    uint8_t transition = 0;  // 1 press, 2 release
};

struct TKVTabletEventData {
    uint16_t reserved = 0;
    uint8_t proximityTransition = 0;  // 1 entering, 2 leaving
    uint8_t cursorKind = 7;
    uint64_t toolID = 0;
};

// The tablet object over the host's event stand-in.
class THostKVTablet : public TKVTablet {
public:
    class CRingBuffer {
    public:
        explicit CRingBuffer(int capacity);
        ~CRingBuffer();
        CRingBuffer(CRingBuffer const&) = delete;
        CRingBuffer& operator=(CRingBuffer const&) = delete;
        bool Push(TSpoolerPoint const* point);
        TSpoolerPoint* GetNextPoint();
        bool SetReadPtr(int when, int x, int y);
        bool Flush();
        bool IsEmpty() const { return fRead == fWrite; }

    private:
        TSpoolerPoint* fFirst = nullptr;
        TSpoolerPoint* fLast = nullptr;
        TSpoolerPoint* fWrite = nullptr;
        TSpoolerPoint* fRead = nullptr;
    };

    static constexpr int kRingCapacity = 10000;

    THostKVTablet();
    ~THostKVTablet() override;
    THostKVTablet(THostKVTablet const&) = delete;  // owns its ring buffer and handlers
    THostKVTablet& operator=(THostKVTablet const&) = delete;

    bool SyncOSMouseDown(int when, int x, int y) override;
    bool ReadPacket(TKVTabletPacket& packet) override;
    bool ReadHoverPacket(TKVTabletPacket& packet) override;

    bool Push(TSpoolerPoint const& point);
    static void TabletPacketFromSpoolerPoint(TKVTabletPacket& packet, TSpoolerPoint const& point);
    static uint8_t GetWacomCursorType(uint8_t pointerType, uint16_t vendorPointerType, bool isWacom);
    static bool ProximityChangeHook(TKVTabletEventData& data);
    static int TabletEventHandler(host::HostEvent const& event, void* tablet);
    static int ProximityEventHandler(host::HostEvent const& event);
    static bool MouseEventHandler(host::HostEvent const& event, TSpoolerPoint& point);
    static int AppActivatedEventHandler(host::HostEvent const& event, void* tablet);

    static bool mTabletInstalled;
    static bool mWacom;
    static bool mNewProximity;
    static host::TabletProximityRec mProximityRec;
    static std::deque<host::TabletProximityRec> mProximityQueue;
    static bool mFloatingPointMouse;

private:
    CRingBuffer* fRingBuffer = nullptr;
    TKVTabletPacket fLastPacket;
    TSpoolerPoint fLastHoverPoint;
    host::EventHandlerRef fAppHandlerRef = 0;
    host::EventHandlerRef fTabletHandlerRef = 0;
};

}  // namespace Vimbo::Tessary::Utility::KV
