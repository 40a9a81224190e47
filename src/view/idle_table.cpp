#include "view/idle_table.h"

#include <algorithm>
#include <cstdio>

#include "host/ticks.h"

namespace {

IdleRunLoop gLoop;
constexpr std::size_t kInitialRoom = 10;

uint32_t now() { return static_cast<uint32_t>(TickCount()); }

}  // namespace

struct VTIdleTable::Entry {
    const void* object = nullptr;
    std::string name;
    IdleHandler handler;
    bool active = true;
    bool delayed = false;
    // Interval entries.
    int32_t priority = 0;
    uint32_t interval = 1;
    uint32_t offset = 0;
    // Delayed entries.
    int32_t initialDelay = 0;
    int32_t activeDelay = 0;

    void activate() {
        active = true;
        if (delayed) activeDelay = initialDelay;
    }

    int32_t trigger(uint32_t idleTime) {
        int32_t r = handler ? handler(idleTime) : 0;
        if (r < 0) active = false;
        return r;
    }

    // Regular-interval test between the previous pass and now (unsigned arithmetic throughout).
    int32_t callFrom(uint32_t from, uint32_t to) {
        if (!active) return -1;
        int32_t remaining = static_cast<int32_t>(interval - ((to + offset) % interval));
        if ((from + offset) / interval == (to + offset) / interval) return remaining;
        int32_t r = trigger(0);
        return r < 0 ? r : remaining;
    }

    int32_t callIdleTime(uint32_t idleTime) {
        if (!active) return -1;
        if (activeDelay > static_cast<int32_t>(idleTime)) return activeDelay - static_cast<int32_t>(idleTime);
        int32_t r = trigger(idleTime);
        if (r < 0) {
            activeDelay = -1;
            return r;
        }
        if (r == kMagicDelay) return r;
        activeDelay = static_cast<int32_t>(idleTime) + r;
        return r;
    }
};

VTIdleTable& VTIdleTable::globalIdleTable() {
    static VTIdleTable table;
    return table;
}

void VTIdleTable::SetRunLoop(const IdleRunLoop& loop) { gLoop = loop; }

VTIdleTable::VTIdleTable() { reset(); }
VTIdleTable::~VTIdleTable() = default;

void VTIdleTable::reset() {
    for (auto* list : {&aIntervals, &aDelayed, &aInactiveIntervals, &aInactiveDelayed}) {
        list->clear();
        list->reserve(kInitialRoom);
    }
    mReleased.clear();
    lastEvent = lastIdleTime = now();
    mPending = -1;
    mUserActed = false;
}

void VTIdleTable::registerRegularInterval(const void* object, const char* name, IdleHandler handler,
                                          uint32_t interval, int32_t offset, int32_t priority) {
    auto e = std::make_unique<Entry>();
    e->object = object;
    e->name = name ? name : "";
    e->handler = std::move(handler);
    e->interval = interval ? interval : 1;
    e->offset = static_cast<uint32_t>(offset);
    e->priority = priority;
    // Behind the first entry of lower priority, walking from the end: the newest of equal priority
    // stands ahead of the older ones and so runs after them (passes run from the end).
    std::size_t i = aIntervals.size();
    while (i > 0 && aIntervals[i - 1]->priority >= priority) --i;
    aIntervals.insert(aIntervals.begin() + static_cast<std::ptrdiff_t>(i), std::move(e));
}

void VTIdleTable::insertDelayed(std::unique_ptr<Entry> e) {
    // Descending by activeDelay; among equal delays the newer is examined first (nearer the end).
    std::size_t i = aDelayed.size();
    while (i > 0 && aDelayed[i - 1]->activeDelay < e->activeDelay) --i;
    aDelayed.insert(aDelayed.begin() + static_cast<std::ptrdiff_t>(i), std::move(e));
}

void VTIdleTable::registerDelayedActivity(const void* object, const char* name, IdleHandler handler, int32_t delay) {
    auto e = std::make_unique<Entry>();
    e->object = object;
    e->name = name ? name : "";
    e->handler = std::move(handler);
    e->delayed = true;
    e->initialDelay = e->activeDelay = delay;
    insertDelayed(std::move(e));
}

void VTIdleTable::unregisterObject(const void* object) {
    for (auto* list : {&aIntervals, &aInactiveIntervals, &aDelayed, &aInactiveDelayed}) {
        for (std::size_t i = list->size(); i-- > 0;) {
            if ((*list)[i]->object != object) continue;
            (*list)[i]->active = false;
            mReleased.push_back(std::move((*list)[i]));
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (mPassDepth == 0) mReleased.clear();
}

void VTIdleTable::eventReceived(std::optional<int> kind) {
    int k = kind.value_or(kIdleKeyDown);
    bool user = (k >= kIdleLeftMouseDown && k <= kIdleRightMouseUp) || k == kIdleLeftMouseDragged ||
                k == kIdleRightMouseDragged || k == kIdleKeyDown ||
                (k >= kIdleOtherMouseDown && k <= kIdleOtherMouseDragged);
    if (!user) return;
    lastEvent = now();
    mUserActed = true;
    if (mPending != 0) sendIdle(0);
}

void VTIdleTable::sendIdle(uint32_t ticks) {
    if (ticks == 0) {
        if (mPending > 0) cancelPendingIdle();
        if (mPending != 0) {
            mPending = 0;
            if (gLoop.postIdle) gLoop.postIdle();
        }
        return;
    }
    if (mPending >= 0) return;
    mPending = static_cast<int32_t>(std::min<uint32_t>(ticks, kNoWish));
    if (gLoop.scheduleWake) gLoop.scheduleWake(ticks);
}

void VTIdleTable::cancelPendingIdle() {
    if (gLoop.cancelWake) gLoop.cancelWake();
    mPending = -1;
}

void VTIdleTable::deferredIdleReceived() {
    mPending = -1;
    sendIdle(0);
}

void VTIdleTable::idleReceived() {
    mPending = -1;
    tickIdle();
}

bool VTIdleTable::runIntervals(uint32_t t, int32_t& next) {
    for (std::size_t i = aIntervals.size(); i-- > 0;) {
        if (i >= aIntervals.size()) continue;  // a handler removed entries
        Entry* e = aIntervals[i].get();
        int32_t r = e->callFrom(lastIdleTime, t);
        if (i >= aIntervals.size() || aIntervals[i].get() != e) continue;
        if (r < 0) {
            aInactiveIntervals.push_back(std::move(aIntervals[i]));
            aIntervals.erase(aIntervals.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            next = std::min(next, r);
        }
    }
    return true;
}

bool VTIdleTable::runDelayed(uint32_t t, uint32_t idleTime, int32_t& next) {
    if (aDelayed.empty()) return true;
    Entry* e = aDelayed.back().get();
    int32_t r = e->callIdleTime(idleTime);
    if (aDelayed.empty() || aDelayed.back().get() != e) return true;  // removed by its handler
    if (r < 0) {
        aInactiveDelayed.push_back(std::move(aDelayed.back()));
        aDelayed.pop_back();
        if (aDelayed.empty()) return true;
        lastIdleTime = t;
        sendIdle(0);
        return false;
    }
    if (r == kMagicDelay) {
        if (next < 2) return true;
        lastIdleTime = t;
        sendIdle(1);
        return false;
    }
    next = std::min(next, r);
    if (r != 0 && aDelayed.size() > 1 && aDelayed[aDelayed.size() - 2]->activeDelay < e->activeDelay) {
        std::unique_ptr<Entry> moved = std::move(aDelayed.back());
        aDelayed.pop_back();
        insertDelayed(std::move(moved));
    }
    return true;
}

void VTIdleTable::tickIdle() {
    ++mPassDepth;
    uint32_t t = now();
    uint32_t sinceLastPass = t - lastIdleTime;
    uint32_t idleTime = t - lastEvent;
    // Wake the sleepers once per user event. Comparing the tick counts alone would wake them again
    // on every further pass within the tick of the event, calling handlers that asked to sleep.
    if (mUserActed && idleTime <= sinceLastPass) {
        mUserActed = false;
        reAwaken();
    }
    int32_t next = kNoWish;
    if (t != lastIdleTime) runIntervals(t, next);
    bool finish = runDelayed(t, idleTime, next);
    if (finish) {
        lastIdleTime = t;
        if (next != kNoWish) sendIdle(static_cast<uint32_t>(next));
    }
    if (--mPassDepth == 0) mReleased.clear();
}

void VTIdleTable::reAwaken() {
    for (std::size_t i = aInactiveIntervals.size(); i-- > 0;) aInactiveIntervals[i]->activate();
    for (auto& e : aInactiveIntervals) aIntervals.push_back(std::move(e));
    aInactiveIntervals.clear();
    std::stable_sort(aIntervals.begin(), aIntervals.end(),
                     [](const auto& a, const auto& b) { return a->priority < b->priority; });
    for (auto& e : aInactiveDelayed) aDelayed.push_back(std::move(e));
    aInactiveDelayed.clear();
    for (std::size_t i = aDelayed.size(); i-- > 0;) aDelayed[i]->activate();
    std::stable_sort(aDelayed.begin(), aDelayed.end(),
                     [](const auto& a, const auto& b) { return a->activeDelay > b->activeDelay; });
}

std::string VTIdleTable::dumpState() const {
    std::string out = "Idle events state-----------\n";
    char line[512];
    auto delayed = [&](const char* heading, const auto& list) {
        if (list.empty()) return;
        out += heading;
        out += "\n";
        for (const auto& e : list) {
            std::snprintf(line, sizeof line, "  %p->%s atDelay: %d (initially %d)\n", e->object, e->name.c_str(),
                          e->activeDelay, e->initialDelay);
            out += line;
        }
    };
    auto intervals = [&](const char* heading, const auto& list) {
        if (list.empty()) return;
        out += heading;
        out += "\n";
        for (const auto& e : list) {
            std::snprintf(line, sizeof line, "  %p->%s atInterval: %d+%d, priority %d\n", e->object,
                          e->name.c_str(), static_cast<int>(e->interval), static_cast<int>(e->offset), e->priority);
            out += line;
        }
    };
    delayed("Active delayed events:", aDelayed);
    delayed("Inactive delayed events:", aInactiveDelayed);
    intervals("Active intervals events:", aIntervals);
    intervals("Inactive intervals events:", aInactiveIntervals);
    out += "----------------------------\n";
    return out;
}
