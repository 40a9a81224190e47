#include "platform/tablet.h"

#include <cmath>
#include <cstring>

#include "host/ticks.h"
#include "platform/tablet_driver.h"

namespace Vimbo::Tessary::Utility::KV {
namespace {

constexpr uint32_t kProximityEventType = 0x57655078;  // 'WePx'
constexpr uint16_t kWacomVendor = 0x056A;

// Seconds to ticks (1/60 s), rounded; wraps like the 32-bit tick counter.
uint32_t SecondsToTicks(double seconds) {
    double t = std::floor(seconds * 60.0 + 0.5);
    if (!std::isfinite(t)) return 0;
    double wrapped = std::fmod(t, 4294967296.0);
    if (wrapped < 0) wrapped += 4294967296.0;
    return static_cast<uint32_t>(wrapped);
}

// Rounds half away from zero and keeps the low 16 bits, sign-extended, as the classic
// 16-bit point did.
int32_t RoundTo16(double v) {
    double r = std::trunc(v + (v < 0 ? -0.5 : 0.5));
    if (!std::isfinite(r)) return 0;
    double wrapped = std::fmod(r, 65536.0);
    if (wrapped < 0) wrapped += 65536.0;
    return static_cast<int16_t>(static_cast<uint16_t>(wrapped));
}

}  // namespace

// --- the platform-neutral part ---

TKVTablet::TKVTablet() {
    const double kTwoPi = 6.28318530717959;
    const double kFivePi = 15.707963267948966;
    for (int i = 0; i < 31; ++i) {
        for (int j = 0; j < 31; ++j) {
            double a = (i - 15) * M_PI / 36.0;  // row: tilt Y
            double b = (j - 15) * M_PI / 36.0;  // column: tilt X
            double tilt = std::sqrt(b * b + a * a) * 3060.0 / kFivePi;
            int tiltByte = tilt > 255.0 ? 255 : static_cast<int>(tilt);
            double theta = std::atan2(a, b);
            if (theta < 0) theta += kTwoPi;
            if (theta >= kTwoPi) theta -= kTwoPi;
            double bearing = theta * 255.0 / kTwoPi;
            int bearingByte = bearing > 255.0 ? 255 : static_cast<int>(bearing);
            if (tiltByte < 0) tiltByte = 0;
            if (bearingByte < 0) bearingByte = 0;
            fTiltGrid[i * 31 + j] = static_cast<uint16_t>(tiltByte * 256 + bearingByte);
        }
    }
    for (int v = -100; v <= 100; ++v) {
        int r = ((v % 7) + 7) % 7;
        int h = (v - r) / 7;
        if (h < -15) h = -15, r = 0;
        if (h > 15) h = 15, r = 0;
        fCell[v + 100] = static_cast<int16_t>(h + 15);
        fRowOffset[v + 100] = static_cast<int16_t>(h * 31 + 465);
        fFraction[v + 100] = static_cast<uint16_t>((r * 65536) / 7);
    }
}

void TKVTablet::ConvertTiltBearing(TKVScaledTabletPacket& packet) {
    int tx = static_cast<int8_t>(static_cast<uint8_t>(packet.tiltX & 0xFF));
    int ty = static_cast<int8_t>(static_cast<uint8_t>(packet.tiltY & 0xFF));
    // The tables cover -100..100; the signed-byte range beyond it is held at the edge.
    tx = tx < -100 ? -100 : tx > 100 ? 100 : tx;
    ty = ty < -100 ? -100 : ty > 100 ? 100 : ty;
    int idx = fCell[tx + 100] + fRowOffset[ty + 100];
    int32_t fx = fFraction[tx + 100];
    int32_t fy = fFraction[ty + 100];

    auto t = [&](int i) { return static_cast<int32_t>(fTiltGrid[i] >> 8); };
    auto b = [&](int i) { return static_cast<int32_t>(fTiltGrid[i] & 0xFF); };
    // Stepping to the next row across the zero bearing counts the next byte as 256.
    auto wrapped = [](int32_t from, int32_t next) { return (from > 128 && next == 0) ? 256 : next; };

    int32_t t00 = t(idx), b00 = b(idx);
    int64_t T, B;
    // Neighbours are read only when their weight is non-zero, which keeps every read
    // inside the grid at its edges.
    if (fx == 0 && fy == 0) {
        T = int64_t{t00} * 65536;
        B = int64_t{b00} * 65536;
    } else if (fx == 0) {
        int32_t t01 = t(idx + 31), b01 = wrapped(b00, b(idx + 31));
        T = int64_t{t00} * 65536 + int64_t{t01 - t00} * fy;
        B = int64_t{b00} * 65536 + int64_t{b01 - b00} * fy;
    } else if (fy == 0) {
        int32_t t10 = t(idx + 1), b10 = b(idx + 1);
        T = int64_t{t00} * 65536 + int64_t{t10 - t00} * fx;
        B = int64_t{b00} * 65536 + int64_t{b10 - b00} * fx;
    } else {
        int32_t t01 = t(idx + 31), b01 = wrapped(b00, b(idx + 31));
        int32_t t10 = t(idx + 1), b10 = b(idx + 1);
        int32_t t11 = t(idx + 32), b11 = wrapped(b10, b(idx + 32));
        int64_t T0 = int64_t{t00} * 65536 + int64_t{t01 - t00} * fy;
        int64_t B0 = int64_t{b00} * 65536 + int64_t{b01 - b00} * fy;
        int64_t T1 = int64_t{t10} * 65536 + int64_t{t11 - t10} * fy;
        int64_t B1 = int64_t{b10} * 65536 + int64_t{b11 - b10} * fy;
        T = T0 + static_cast<int64_t>(std::trunc(static_cast<double>(T1 - T0) * fx / 65536.0));
        B = B0 + static_cast<int64_t>(std::trunc(static_cast<double>(B1 - B0) * fx / 65536.0));
    }
    double tilt = static_cast<double>(T) / 16777216.0;
    packet.scaledTilt = tilt < 0 ? 0 : tilt > 1 ? 1 : tilt;
    double bearing = static_cast<double>(B) / 16777216.0;
    if (bearing < 0) bearing += 1.0;
    if (bearing >= 1.0) bearing -= 1.0;
    packet.scaledBearing = bearing;
}

void TKVTablet::ScalePacket(TKVScaledTabletPacket& p) {
    if (p.kind != 2) {
        p.scaledX = p.x;
        p.scaledY = p.y;
        p.scaledPressure = 1.0;
        p.scaledZ = p.scaledWheel = p.scaledTilt = p.scaledBearing = p.scaledRotation = 0;
        return;
    }
    p.scaledX = p.hasSubPixelPosition ? p.subPixelX : p.x;
    p.scaledY = p.hasSubPixelPosition ? p.subPixelY : p.y;
    p.scaledZ = p.hasZ ? p.z : 0;
    p.scaledPressure = p.hasPressure ? std::min(p.pressure / 4095.0, 1.0) : 1.0;
    p.scaledWheel = p.hasWheel ? std::min(p.wheel / 4095.0, 1.0) : 1.0;
    if (p.hasTilt) {
        ConvertTiltBearing(p);
    } else {
        p.scaledTilt = p.scaledBearing = 0;
    }
    p.scaledRotation = p.hasRotation ? std::min(p.rotation / 23040.0, 1.0) : 0;
}

bool TKVTablet::ReadScaledPacket(TKVScaledTabletPacket& packet) {
    if (!ReadPacket(packet)) return false;
    ScalePacket(packet);
    return true;
}

bool TKVTablet::ReadScaledHoverPacket(TKVScaledTabletPacket& packet) {
    if (!ReadHoverPacket(packet)) return false;
    ScalePacket(packet);
    return true;
}

TKVTablet* TKVTablet::Create(int, int) {
    auto* t = new THostKVTablet();
    THostKVTablet::mTabletInstalled = true;
    return t;
}

// --- ring buffer ---

THostKVTablet::CRingBuffer::CRingBuffer(int capacity) {
    if (capacity > 0) {
        fFirst = new TSpoolerPoint[static_cast<size_t>(capacity)];
        fLast = fFirst + capacity - 1;
        fWrite = fRead = fFirst;
    }
}

THostKVTablet::CRingBuffer::~CRingBuffer() { delete[] fFirst; }

bool THostKVTablet::CRingBuffer::Push(TSpoolerPoint const* point) {
    if (!fFirst || !point) return true;
    *fWrite = *point;
    fWrite = fWrite == fLast ? fFirst : fWrite + 1;
    return true;
}

TSpoolerPoint* THostKVTablet::CRingBuffer::GetNextPoint() {
    if (fRead == fWrite) return nullptr;
    TSpoolerPoint* p = fRead;
    fRead = fRead == fLast ? fFirst : fRead + 1;
    return p;
}

bool THostKVTablet::CRingBuffer::SetReadPtr(int when, int x, int y) {
    if (fRead == fWrite) return false;
    for (TSpoolerPoint* p = fFirst; p <= fLast; ++p) {
        if (p->transition == 1 && p->eventTicks == static_cast<uint32_t>(when) && p->x == x && p->y == y) {
            fRead = p;
            return true;
        }
    }
    return false;
}

bool THostKVTablet::CRingBuffer::Flush() {
    fRead = fWrite = fFirst;
    return true;
}

// --- the tablet object over the host's events ---

bool THostKVTablet::mTabletInstalled = false;
bool THostKVTablet::mWacom = false;
bool THostKVTablet::mNewProximity = false;
host::TabletProximityRec THostKVTablet::mProximityRec;
std::deque<host::TabletProximityRec> THostKVTablet::mProximityQueue;
bool THostKVTablet::mFloatingPointMouse = true;

THostKVTablet::THostKVTablet() {
    fPressureLevels = 4096;
    fRingBuffer = new CRingBuffer(kRingCapacity);
    mProximityRec = host::TabletProximityRec();
    static const host::EventTypeSpec kTabletEvents[] = {
        {host::kEventClassMouse, host::kEventMouseMoved},   {host::kEventClassMouse, host::kEventMouseDragged},
        {host::kEventClassMouse, host::kEventMouseDown},    {host::kEventClassMouse, host::kEventMouseUp},
        {host::kEventClassTablet, host::kEventTabletPoint}, {host::kEventClassTablet, host::kEventTabletProximity},
    };
    if (host::InstallEventHandler(kTabletEvents, 6, &THostKVTablet::TabletEventHandler, this, &fTabletHandlerRef) == 0)
        fEventsInstalled = true;
    static const host::EventTypeSpec kAppEvents[] = {{host::kEventClassApplication, host::kEventAppActivated}};
    host::InstallEventHandler(kAppEvents, 1, &THostKVTablet::AppActivatedEventHandler, this, &fAppHandlerRef);
}

THostKVTablet::~THostKVTablet() {
    if (fTabletHandlerRef) host::RemoveEventHandler(fTabletHandlerRef);
    if (fAppHandlerRef) host::RemoveEventHandler(fAppHandlerRef);
    delete fRingBuffer;
}

bool THostKVTablet::Push(TSpoolerPoint const& point) { return fRingBuffer ? fRingBuffer->Push(&point) : false; }

bool THostKVTablet::MouseEventHandler(host::HostEvent const& event, TSpoolerPoint& point) {
    if (!event.hasLocation) return false;
    int32_t x = RoundTo16(event.x), y = RoundTo16(event.y);
    if (!mFloatingPointMouse) {
        x = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(event.x)));
        y = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(event.y)));
    }
    switch (event.kind) {
        case host::kEventMouseDown:
            point.transition = 1;
            point.flags = TSpoolerPoint::kButtonDown;
            break;
        case host::kEventMouseDragged: point.flags = TSpoolerPoint::kButtonDown; break;
        case host::kEventMouseUp: point.transition = 2; break;
        case host::kEventMouseMoved: point.flags = TSpoolerPoint::kHover; break;
        default: return false;
    }
    point.x = x;
    point.y = y;
    point.eventTicks = SecondsToTicks(event.time);
    point.receiptTicks = static_cast<uint32_t>(TickCount());
    return true;
}

int THostKVTablet::TabletEventHandler(host::HostEvent const& event, void* user) {
    TSpoolerPoint point;
    auto* tablet = static_cast<THostKVTablet*>(user);
    if (!tablet) return host::eventNotHandledErr;
    if (event.hasTabletType && event.tabletType == host::kEventTabletProximity) {
        ProximityEventHandler(event);
        return host::eventNotHandledErr;
    }
    if (!MouseEventHandler(event, point)) return host::eventNotHandledErr;
    if (!event.hasTabletType) {
        if (point.flags & TSpoolerPoint::kHover) {
            tablet->fLastHoverPoint = point;
        } else {
            tablet->Push(point);
        }
        return host::eventNotHandledErr;
    }
    if (!event.hasPoint) return host::eventParameterNotFoundErr;
    host::TabletPointRec const& rec = event.point;
    if (rec.deviceID != mProximityRec.deviceID && mWacom) {
        ResendLastTabletEventofType(kProximityEventType);
        if (rec.deviceID != mProximityRec.deviceID) return host::eventNotHandledErr;
    }
    if (mProximityRec.pointerID != 0) return host::eventNotHandledErr;
    point.flags |= TSpoolerPoint::kTabletData;
    point.subPixelX = static_cast<float>(event.x);
    point.subPixelY = static_cast<float>(event.y);
    point.hasSubPixelPosition = true;
    point.z = rec.absZ;
    point.pressure = static_cast<uint16_t>(rec.pressure >> 4);
    point.wheel = static_cast<int16_t>(rec.tangentialPressure >> 3);
    point.tiltX = static_cast<int16_t>(rec.tiltX >> 9);
    point.tiltY = static_cast<int16_t>(rec.tiltY >> 9);
    point.rotation = rec.rotation;
    point.buttons = rec.buttons;
    point.pointerType = mProximityRec.pointerType;
    uint32_t caps = mProximityRec.capabilityMask;
    if (caps & 0x0400) point.flags |= TSpoolerPoint::kPressureValid;
    if (caps & 0x1000) point.flags |= TSpoolerPoint::kTiltValid | TSpoolerPoint::kRotationValid;
    if (caps & 0x0800) point.flags |= TSpoolerPoint::kWheelValid;
    if (caps & 0x0200) point.flags |= TSpoolerPoint::kZValid;
    point.vendorPointerType = mProximityRec.vendorPointerType;
    point.serialNumber = mProximityRec.pointerSerialNumber;
    if (point.flags & TSpoolerPoint::kHover) {
        tablet->fLastHoverPoint = point;
    } else {
        tablet->Push(point);
    }
    return host::eventNotHandledErr;
}

int THostKVTablet::ProximityEventHandler(host::HostEvent const& event) {
    if (!event.hasProximity || event.proximity.pointerID != 0) return host::eventNotHandledErr;
    if (mNewProximity) {
        mProximityQueue.push_back(event.proximity);
    } else {
        mProximityRec = event.proximity;
        mNewProximity = true;
    }
    mWacom = event.proximity.vendorID == kWacomVendor;
    return host::eventNotHandledErr;
}

int THostKVTablet::AppActivatedEventHandler(host::HostEvent const&, void*) {
    if (mWacom) ResendLastTabletEventofType(kProximityEventType);
    return host::eventNotHandledErr;
}

bool THostKVTablet::ProximityChangeHook(TKVTabletEventData& data) {
    if (!mTabletInstalled) return false;
    data.reserved = 0;
    data.cursorKind = 7;
    data.toolID = 0;
    if (!mNewProximity) return false;
    if (mProximityRec.enterProximity) {
        data.proximityTransition = 1;
        data.cursorKind = GetWacomCursorType(mProximityRec.pointerType, mProximityRec.vendorPointerType, mWacom);
        if (mWacom)
            data.toolID = (uint64_t{mProximityRec.vendorPointerType} << 32) | mProximityRec.pointerSerialNumber;
    } else {
        data.proximityTransition = 2;
    }
    if (mProximityQueue.empty()) {
        mNewProximity = false;
    } else {
        mProximityRec = mProximityQueue.front();
        mProximityQueue.pop_front();
    }
    return true;
}

uint8_t THostKVTablet::GetWacomCursorType(uint8_t pointerType, uint16_t vendorPointerType, bool isWacom) {
    if (isWacom && vendorPointerType != 0) {
        switch (vendorPointerType & 0x0F06) {
            case 0x004: return 4;
            case 0x006: return 3;
            case 0x902: return pointerType == 1 ? 5 : 6;
            default: return pointerType == 1 ? 1 : 2;
        }
    }
    switch (pointerType) {
        case 1: return 1;
        case 2: return 3;
        case 3: return 2;
        default: return 7;
    }
}

void THostKVTablet::TabletPacketFromSpoolerPoint(TKVTabletPacket& packet, TSpoolerPoint const& point) {
    packet.kind = static_cast<uint8_t>((point.flags & TSpoolerPoint::kTabletData) + 1);
    packet.buttonDown = (point.flags & TSpoolerPoint::kButtonDown) != 0;
    packet.eraser = point.pointerType == 3;
    packet.hasPressure = (point.flags & TSpoolerPoint::kPressureValid) != 0;
    packet.hasWheel = (point.flags & TSpoolerPoint::kWheelValid) != 0;
    packet.hasTilt = (point.flags & TSpoolerPoint::kTiltValid) != 0;
    packet.hasZ = (point.flags & TSpoolerPoint::kZValid) != 0;
    packet.hasRotation = (point.flags & TSpoolerPoint::kRotationValid) != 0;
    packet.hasSubPixelPosition = point.hasSubPixelPosition;
    packet.buttons = point.buttons;
    packet.reserved = 0;
    packet.cursorKind = GetWacomCursorType(point.pointerType, point.vendorPointerType, mWacom);
    packet.toolID = (uint64_t{point.vendorPointerType} << 32) | point.serialNumber;
    packet.x = point.x;
    packet.y = point.y;
    packet.z = point.z;
    packet.subPixelX = point.subPixelX;
    packet.subPixelY = point.subPixelY;
    packet.receiptTicks = point.receiptTicks;
    packet.eventTicks = point.eventTicks;
    packet.pressure = static_cast<int16_t>(point.pressure);
    packet.wheel = point.wheel;
    packet.rotation = static_cast<int16_t>(point.rotation);
    packet.tiltX = point.tiltX;
    packet.tiltY = point.tiltY;
}

bool THostKVTablet::SyncOSMouseDown(int when, int x, int y) {
    if (!fRingBuffer) return false;
    if (!fRingBuffer->SetReadPtr(when, x, y)) return false;
    host::SetMouseCoalescingEnabled(false);
    return true;
}

bool THostKVTablet::ReadPacket(TKVTabletPacket& packet) {
    if (!fRingBuffer) return false;
    if (host::HostEvent const* pending = host::PeekFirstMouseEvent(host::kEventMouseDragged, host::kEventMouseUp)) {
        if (pending->kind == host::kEventMouseUp) {
            host::HostEvent copy = *pending;  // stays queued; its own dispatch buffers it again later
            TabletEventHandler(copy, this);
        }
    }
    host::HostEvent drag;
    if (host::RemoveFirstMouseEvent(host::kEventMouseDragged, drag)) TabletEventHandler(drag, this);

    if (TSpoolerPoint* p = fRingBuffer->GetNextPoint()) {
        TabletPacketFromSpoolerPoint(packet, *p);
        fLastPacket = packet;
        if (packet.buttonDown) return true;
    } else {
        packet = fLastPacket;
        packet.buttonDown = host::Button();
        if (packet.buttonDown) return true;
    }
    host::SetMouseCoalescingEnabled(true);
    return true;
}

bool THostKVTablet::ReadHoverPacket(TKVTabletPacket& packet) {
    if (!(fLastHoverPoint.flags & TSpoolerPoint::kHover)) return false;
    TabletPacketFromSpoolerPoint(packet, fLastHoverPoint);
    return true;
}

}  // namespace Vimbo::Tessary::Utility::KV
