#include "platform/tablet.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/tablet_driver.h"

namespace {

using namespace Vimbo::Tessary::Utility::KV;

class TabletTest : public testing::Test {
protected:
    void SetUp() override {
        host::FlushEventQueue();
        host::SetButtonState(false);
        host::SetMouseCoalescingEnabled(true);
        THostKVTablet::mNewProximity = false;
        THostKVTablet::mProximityQueue.clear();
        THostKVTablet::mWacom = false;
        tablet.reset(static_cast<THostKVTablet*>(TKVTablet::Create(250, 10000)));
    }
    void TearDown() override { tablet.reset(); }

    static host::HostEvent Mouse(uint32_t kind, double x, double y, double t) {
        host::HostEvent e;
        e.eventClass = host::kEventClassMouse;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.time = t;
        return e;
    }
    static host::HostEvent Pen(uint32_t kind, double x, double y, double t, uint16_t pressure, int16_t tiltX,
                               int16_t tiltY, uint16_t rotation) {
        host::HostEvent e = Mouse(kind, x, y, t);
        e.hasTabletType = true;
        e.tabletType = host::kEventTabletPoint;
        e.hasPoint = true;
        e.point.pressure = pressure;
        e.point.tiltX = tiltX;
        e.point.tiltY = tiltY;
        e.point.rotation = rotation;
        return e;
    }
    static void EnterProximity(uint32_t caps, uint16_t vendor = 0x1234) {
        host::HostEvent e;
        e.eventClass = host::kEventClassTablet;
        e.kind = host::kEventTabletProximity;
        e.hasTabletType = true;
        e.tabletType = host::kEventTabletProximity;
        e.hasProximity = true;
        e.proximity.vendorID = vendor;
        e.proximity.capabilityMask = caps;
        e.proximity.pointerType = 1;
        e.proximity.enterProximity = 1;
        host::DispatchEvent(e);
    }

    std::unique_ptr<THostKVTablet> tablet;
};

TEST_F(TabletTest, ScalingOfMouseAndTabletSamples) {
    TKVScaledTabletPacket p;
    p.kind = 1;
    p.x = 10;
    p.y = -4;
    tablet->ScalePacket(p);
    EXPECT_EQ(p.scaledPressure, 1.0);
    EXPECT_EQ(p.scaledWheel, 0.0);
    EXPECT_EQ(p.scaledTilt, 0.0);
    EXPECT_EQ(p.scaledRotation, 0.0);
    EXPECT_EQ(p.scaledX, 10.0);
    EXPECT_EQ(p.scaledY, -4.0);

    TKVScaledTabletPacket bare;
    bare.kind = 2;
    tablet->ScalePacket(bare);
    EXPECT_EQ(bare.scaledPressure, 1.0);
    EXPECT_EQ(bare.scaledWheel, 1.0);
    EXPECT_EQ(bare.scaledTilt, 0.0);
    EXPECT_EQ(bare.scaledBearing, 0.0);
    EXPECT_EQ(bare.scaledRotation, 0.0);

    TKVScaledTabletPacket t;
    t.kind = 2;
    t.hasPressure = t.hasWheel = t.hasRotation = true;
    const struct { int16_t pressure, wheel, rotation; double p, w, r; } cases[] = {
        {4095, 4095, 11520, 1.0, 1.0, 0.5},
        {2048, -4096, 23040, 2048 / 4095.0, -4096 / 4095.0, 1.0},
        {0, 0, 30000, 0.0, 0.0, 1.0},
    };
    for (auto const& c : cases) {
        t.pressure = c.pressure;
        t.wheel = c.wheel;
        t.rotation = c.rotation;
        tablet->ScalePacket(t);
        EXPECT_DOUBLE_EQ(t.scaledPressure, c.p);
        EXPECT_DOUBLE_EQ(t.scaledWheel, c.w);
        EXPECT_DOUBLE_EQ(t.scaledRotation, c.r);
    }
    EXPECT_NEAR(2048 / 4095.0, 0.5001221, 1e-7);
}

TEST_F(TabletTest, TiltAndBearingFromTheGrid) {
    const struct { int tx, ty; double tilt, bearing, tol; } cases[] = {
        {0, 0, 0.0, 0.0, 0},
        {7, 0, 17 / 256.0, 0.0, 0},
        {0, 7, 17 / 256.0, 63 / 256.0, 0},
        {-7, 0, 17 / 256.0, 127 / 256.0, 0},
        {0, -7, 17 / 256.0, 191 / 256.0, 0},
        {7, 7, 0.09375, 0.12109375, 0},
        {63, 63, 0.84375, 0.12109375, 0},
        {0, -1, 0.0094873, 0.96372, 1e-5},
        {3, 0, 0.028459, 0.0, 1e-5},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << "," << c.ty);
        TKVScaledTabletPacket p;
        p.tiltX = c.tx;
        p.tiltY = c.ty;
        tablet->ConvertTiltBearing(p);
        EXPECT_NEAR(p.scaledTilt, c.tilt, c.tol);
        EXPECT_NEAR(p.scaledBearing, c.bearing, c.tol);
    }
    // Every signed-byte tilt reads inside the tables and gives results in range.
    for (int tx = -128; tx < 128; tx += 5) {
        for (int ty = -128; ty < 128; ty += 3) {
            TKVScaledTabletPacket p;
            p.tiltX = tx;
            p.tiltY = ty;
            tablet->ConvertTiltBearing(p);
            ASSERT_GE(p.scaledTilt, 0.0);
            ASSERT_LE(p.scaledTilt, 1.0);
            ASSERT_GE(p.scaledBearing, 0.0);
            ASSERT_LT(p.scaledBearing, 1.0);
        }
    }
}

TEST_F(TabletTest, RecordedStrokeComesOutInOrderWithScaling) {
    EXPECT_TRUE(tablet->EventsInstalled());
    EXPECT_EQ(tablet->PressureLevels(), 4096);
    EnterProximity(0x0400 | 0x1000 | 0x0800);
    TKVTabletEventData prox;
    ASSERT_TRUE(THostKVTablet::ProximityChangeHook(prox));
    EXPECT_EQ(prox.proximityTransition, 1);
    EXPECT_EQ(prox.cursorKind, 1);

    // Press, three drags and a release, as the front end delivers them.
    host::DispatchEvent(Pen(host::kEventMouseDown, 100.4, 50.6, 1.0, 0x8000, 7 << 9, 0, 11520));
    host::HostEvent drag = Pen(host::kEventMouseDragged, 101.5, 51.0, 1.1, 0xFFFF, 0, 7 << 9, 0);
    drag.point.tangentialPressure = -32768;
    host::DispatchEvent(drag);
    drag = Pen(host::kEventMouseDragged, -2.5, 52.0, 1.2, 0x1000, -(7 << 9), 0, 23040);
    drag.point.tangentialPressure = 32767;
    host::DispatchEvent(drag);
    host::DispatchEvent(Pen(host::kEventMouseMoved, 300, 300, 1.25, 0, 0, 0, 0));  // hover, kept apart
    host::DispatchEvent(Pen(host::kEventMouseUp, 103.0, 53.0, 1.3, 0, 0, 0, 0));

    host::SetButtonState(true);
    ASSERT_TRUE(tablet->SyncOSMouseDown(60, 100, 51));
    EXPECT_FALSE(host::MouseCoalescingEnabled());

    struct Expect { int x, y; bool down; double pressure, wheel, tilt, bearing, rotation; uint32_t ticks; };
    const Expect expected[] = {
        {100, 51, true, 2048 / 4095.0, 0.0, 17 / 256.0, 0.0, 0.5, 60},
        {102, 51, true, 1.0, -4096 / 4095.0, 17 / 256.0, 63 / 256.0, 0.0, 66},
        {-3, 52, true, 256 / 4095.0, 4095 / 4095.0, 17 / 256.0, 127 / 256.0, 1.0, 72},
        {103, 53, false, 0.0, 0.0, 0.0, 0.0, 0.0, 78},
    };
    for (auto const& e : expected) {
        TKVScaledTabletPacket p;
        ASSERT_TRUE(tablet->ReadScaledPacket(p));
        EXPECT_EQ(p.kind, 2);
        EXPECT_EQ(p.x, e.x);
        EXPECT_EQ(p.y, e.y);
        EXPECT_EQ(p.buttonDown, e.down);
        EXPECT_TRUE(p.hasPressure && p.hasTilt && p.hasRotation && p.hasWheel && !p.hasZ);
        EXPECT_EQ(p.eventTicks, e.ticks);
        EXPECT_DOUBLE_EQ(p.scaledPressure, e.pressure);
        EXPECT_DOUBLE_EQ(p.scaledWheel, e.wheel);
        EXPECT_DOUBLE_EQ(p.scaledTilt, e.tilt);
        EXPECT_DOUBLE_EQ(p.scaledBearing, e.bearing);
        EXPECT_DOUBLE_EQ(p.scaledRotation, e.rotation);
    }
    EXPECT_TRUE(host::MouseCoalescingEnabled());

    TKVScaledTabletPacket hover;
    ASSERT_TRUE(tablet->ReadScaledHoverPacket(hover));
    EXPECT_EQ(hover.x, 300);
    ASSERT_TRUE(tablet->ReadScaledHoverPacket(hover));  // not consumed
}

TEST_F(TabletTest, EmptyBufferRepeatsLastPacketWhileButtonIsDown) {
    TKVScaledTabletPacket p;
    EXPECT_FALSE(tablet->ReadScaledHoverPacket(p));
    host::DispatchEvent(Mouse(host::kEventMouseDown, 5, 6, 2.0));
    ASSERT_TRUE(tablet->SyncOSMouseDown(120, 5, 6));
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.kind, 1);
    EXPECT_TRUE(p.buttonDown);
    host::SetButtonState(true);
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_TRUE(p.buttonDown);
    EXPECT_EQ(p.x, 5);
    host::SetButtonState(false);
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_FALSE(p.buttonDown);
    EXPECT_TRUE(host::MouseCoalescingEnabled());
}

TEST_F(TabletTest, PendingDragsAndReleaseAreTakenFromTheQueue) {
    host::DispatchEvent(Mouse(host::kEventMouseDown, 1, 1, 0.5));
    host::PostEvent(Mouse(host::kEventMouseDragged, 2, 2, 0.6));
    host::PostEvent(Mouse(host::kEventMouseUp, 3, 3, 0.7));
    ASSERT_TRUE(tablet->SyncOSMouseDown(30, 1, 1));
    host::SetButtonState(true);
    TKVScaledTabletPacket p;
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.x, 1);
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.x, 2);  // the queued drag was taken on the first read
    EXPECT_TRUE(p.buttonDown);
    ASSERT_TRUE(tablet->ReadScaledPacket(p));
    EXPECT_EQ(p.x, 3);  // the queued release ends the stroke
    EXPECT_FALSE(p.buttonDown);
    EXPECT_NE(host::PeekFirstMouseEvent(host::kEventMouseUp, host::kEventMouseUp), nullptr);  // still queued
}

TEST_F(TabletTest, FullRingBufferOverwritesOldestAndLosesThePress) {
    host::DispatchEvent(Mouse(host::kEventMouseDown, 7, 7, 1.0));
    for (int i = 0; i < THostKVTablet::kRingCapacity; ++i)
        host::DispatchEvent(Mouse(host::kEventMouseDragged, i % 100, 0, 1.0 + i / 60.0));
    // The press was overwritten: the stroke falls back to mouse events.
    EXPECT_FALSE(tablet->SyncOSMouseDown(60, 7, 7));
    EXPECT_TRUE(host::MouseCoalescingEnabled());

    THostKVTablet::CRingBuffer ring(3);
    TSpoolerPoint a;
    for (int i = 1; i <= 3; ++i) {
        a.x = i;
        ring.Push(&a);
    }
    // Three pushes into three slots wrap onto the read position: the buffer reads empty.
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(ring.GetNextPoint(), nullptr);
    a.x = 4;
    ring.Push(&a);
    // One more makes the latest point the only readable one.
    TSpoolerPoint* latest = ring.GetNextPoint();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->x, 4);
    EXPECT_EQ(ring.GetNextPoint(), nullptr);
    THostKVTablet::CRingBuffer none(0);
    EXPECT_TRUE(none.Push(&a));
    EXPECT_EQ(none.GetNextPoint(), nullptr);
}

TEST_F(TabletTest, ProximityQueueAndCursorKinds) {
    EnterProximity(0, 0x056A);
    host::HostEvent leave;
    leave.eventClass = host::kEventClassTablet;
    leave.kind = host::kEventTabletProximity;
    leave.hasTabletType = true;
    leave.tabletType = host::kEventTabletProximity;
    leave.hasProximity = true;
    leave.proximity.vendorID = 0x1111;
    host::DispatchEvent(leave);
    EXPECT_FALSE(THostKVTablet::mWacom);  // reflects the later arrival
    TKVTabletEventData d;
    ASSERT_TRUE(THostKVTablet::ProximityChangeHook(d));
    EXPECT_EQ(d.proximityTransition, 1);
    ASSERT_TRUE(THostKVTablet::ProximityChangeHook(d));
    EXPECT_EQ(d.proximityTransition, 2);
    EXPECT_FALSE(THostKVTablet::ProximityChangeHook(d));

    EXPECT_EQ(THostKVTablet::GetWacomCursorType(3, 0, true), 2);
    EXPECT_EQ(THostKVTablet::GetWacomCursorType(1, 0x0902, true), 5);
    EXPECT_EQ(THostKVTablet::GetWacomCursorType(2, 0x0902, true), 6);
    EXPECT_EQ(THostKVTablet::GetWacomCursorType(2, 0x0812, true), 2);
    EXPECT_EQ(THostKVTablet::GetWacomCursorType(0, 0x0006, true), 3);
    EXPECT_EQ(THostKVTablet::GetWacomCursorType(0, 0x0004, true), 4);
    EXPECT_EQ(THostKVTablet::GetWacomCursorType(0, 0, false), 7);
    EXPECT_EQ(THostKVTablet::GetWacomCursorType(2, 0x0902, false), 3);
}

TEST_F(TabletTest, WacomSampleFromAnotherDeviceIsDroppedWithoutADriver) {
    EnterProximity(0x0400, 0x056A);
    TKVTabletEventData d;
    THostKVTablet::ProximityChangeHook(d);
    host::HostEvent e = Pen(host::kEventMouseDown, 1, 1, 1.0, 0x8000, 0, 0, 0);
    e.point.deviceID = 9;  // the proximity report named device 0
    host::DispatchEvent(e);
    EXPECT_FALSE(tablet->SyncOSMouseDown(60, 1, 1));
}

TEST(TabletDriverTest, RequestsFailWithoutADriverAndAddressTheRightObjects) {
    SetTabletDriverTransport(nullptr);
    EXPECT_EQ(ResendLastTabletEventofType(0x57655078), kProcNotFound);
    uint32_t count = 77;
    EXPECT_EQ(GetNumberOfTabletsAttached(count), kProcNotFound);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(CountTabletObjects(nullptr, nullptr), -1);
    EXPECT_EQ(GetData_ofSize_ofType_ofContext_ForAttribute(nullptr, 4, 0, 1, 2), -1);

    TAEObject drvr{0x44727672, 0, 0, 0, 0};  // 'Drvr'
    EXPECT_TRUE(TabletCountContainer(drvr).empty());
    TAEObject butn{0x4275746E, 2, 3, 4, 5};  // 'Butn'
    auto count_chain = TabletCountContainer(butn);
    ASSERT_EQ(count_chain.size(), 4u);
    EXPECT_EQ(count_chain[3].desiredClass, 0x5472616Eu);  // 'Tran'
    EXPECT_EQ(count_chain[3].key, 4u);
    auto chain = TabletObjectChain(butn, 0x41424344);
    ASSERT_EQ(chain.size(), 6u);
    EXPECT_EQ(chain[0].key, 1u);
    EXPECT_EQ(chain[1].key, 2u);
    EXPECT_EQ(chain[2].key, 3u);
    EXPECT_EQ(chain[3].key, 4u);
    EXPECT_EQ(chain[4].desiredClass, 0x4275746Eu);
    EXPECT_EQ(chain[4].key, 5u);
    EXPECT_EQ(chain[5].key, 0x41424344u);

    static TTabletDriverRequest seen;
    SetTabletDriverTransport([](TTabletDriverRequest const& r, TTabletDriverReply& reply) {
        seen = r;
        reply.directObject = {0, 0, 0, 2};
        return 0;
    });
    EXPECT_EQ(GetNumberOfTabletsAttached(count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(seen.eventID, 0x636E7465u);  // 'cnte'

    // A reply without a direct object is a failure, and the buffer stays as it was.
    SetTabletDriverTransport([](TTabletDriverRequest const& r, TTabletDriverReply&) {
        seen = r;
        return 0;
    });
    unsigned char buffer[4] = {9, 9, 9, 9};
    TAEObject tablet{0x54626C74, 1, 0, 0, 0};  // 'Tblt'
    EXPECT_EQ(GetData_ofSize_ofType_ofTabletObject_ForAttribute(buffer, 4, 0x6C6F6E67, &tablet, 0x6E616D65), -1701);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(seen.returnType, 0x6C6F6E67u);
    SetTabletDriverTransport(nullptr);

    AEDesc target;
    ASSERT_EQ(GetTabletDriverTarget(&target), 0);
    EXPECT_EQ(target.descriptorType, 0x7369676Eu);  // 'sign'
    EXPECT_EQ(target.data, (std::vector<unsigned char>{'W', 'a', 'C', 'M'}));
    EXPECT_EQ(GetTabletDriverTarget(nullptr), -50);
}

}  // namespace
