#pragma once
// The document-changed flag. Raising it (setting true) marks the thumbnails of the edited items
// dirty and tells the idle loop that something changed; clearing it only stores the value.
#include <set>

class canvas;
class cruiser;

class CChangesBool {
public:
    bool value = false;
    canvas* owner = nullptr;

    // A document changed since the idle thumbnail update last ran.
    static bool m_MainLoopChange;
    // The brush tool is tracking a press (read and cleared by the idle thumbnail update).
    static bool m_WasTracking;
    // Items whose thumbnails the last raise refreshed, ordered by address.
    static std::set<cruiser*> mCollected;

    CChangesBool() = default;
    explicit CChangesBool(canvas* o) : owner(o) {}
    CChangesBool(const CChangesBool&) = delete;
    CChangesBool& operator=(const CChangesBool&) = delete;

    CChangesBool& operator=(const bool& v);
    void setSilently(bool v);
    void setChangeStatus(bool v, bool silently);
    operator bool() const { return value; }

    static void CollectAllSelected(cruiser* item);

private:
    void raise(bool warn);
};
