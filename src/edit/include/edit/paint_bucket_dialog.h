#pragma once
// The model of the Paint Bucket Options dialog: the lock-out colour, the lock-out switch and the
// cel threshold being edited, and the Set button that takes the current colour.
#include <memory>

#include "binding/data_source.h"
#include "binding/event.h"

namespace Vimbo::Tessary {

class PaintBucketOption {
public:
    PaintBucketOption();
    PaintBucketOption(const PaintBucketOption&) = delete;
    PaintBucketOption& operator=(const PaintBucketOption&) = delete;
    ~PaintBucketOption();

    // Runs the dialog over the three values: true after OK (they then hold the dialog's values);
    // a cancelled dialog, or none, leaves them as they were.
    bool execute(unsigned int& colour, bool& lockout, int& threshold);
    void onSetClicked(const DataBinding::IEventSender* sender, const DataBinding::IEventArguments* arguments);

    DataBinding::DataSource<unsigned int>& colour() { return mColour; }
    DataBinding::DataSource<bool>& lockout() { return mLockOut; }
    DataBinding::DataSource<float>& threshold() { return mThreshold; }
    bool dialogOpen() const { return mDialogOpen; }

private:
    class SetHandler : public DataBinding::EventResponder {
    public:
        explicit SetHandler(PaintBucketOption& owner) : EventResponder("onSetEffect"), mOwner(owner) {}
        void onEvent(const DataBinding::IEvent*, const DataBinding::IEventSender* sender,
                     const DataBinding::IEventArguments* arguments) override {
            mOwner.onSetClicked(sender, arguments);
        }

    private:
        PaintBucketOption& mOwner;
    };

    SetHandler mHandler;
    DataBinding::DataSource<unsigned int> mColour;
    DataBinding::DataSource<bool> mLockOut;
    DataBinding::DataSource<float> mThreshold;
    bool mDialogOpen = false;
};

}  // namespace Vimbo::Tessary
