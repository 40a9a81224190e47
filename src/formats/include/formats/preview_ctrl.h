#pragma once
// A dialog's picture preview: it shows a picture inside a dialog item and lets the user pan it
// with a hand cursor when the picture does not fit. The save dialogs derive their own previews
// from `CPreviewCtrl`; plug-in dialogs receive one as `IPreviewCtrl`. Main thread only.
#include <cstdint>

#include "core/rect.h"
#include "host/window_ref.h"

class picture;

class IPreviewCtrl {
public:
    virtual ~IPreviewCtrl() = default;
    virtual void DisableHand() = 0;
    virtual void EnableHand() = 0;
    virtual bool bIsHandEnabled() = 0;
    virtual void CleanUp() = 0;
    virtual void DisposeTmpPicture() = 0;
};

class CPreviewCtrl : public IPreviewCtrl {
public:
    CPreviewCtrl() = default;
    // Releases nothing: the owner calls DisposeTmpPicture first.
    ~CPreviewCtrl() override = default;

    // The dialog and its item. Dialog items have no rectangle on this platform, so the view is
    // 0 by 0 afterwards.
    void SetParentCtrl(DialogRef dialog, int32_t itemNumber);
    // The image size; the hand is off when the whole image fits inside the view.
    void SetImageInfo(int32_t width, int32_t height);
    // Takes the picture over (it becomes the temporary picture) and sets the image size from it.
    void SetPicture(picture* p);

    void DisableHand() override { fHandEnabled = false; }
    void EnableHand() override { fHandEnabled = true; }
    bool bIsHandEnabled() override { return fHandEnabled; }
    // Subclasses release their own preview state here.
    void CleanUp() override {}
    void DisposeTmpPicture() override;

    int32_t viewWidth() const { return fViewWidth; }
    int32_t viewHeight() const { return fViewHeight; }
    int32_t viewCentreX() const { return fViewCentreX; }
    int32_t viewCentreY() const { return fViewCentreY; }
    picture* temporaryPicture() const { return fTmpPicture; }

protected:
    DialogRef fDialog = nullptr;
    int32_t fItemNumber = -1;
    void* fItemHandle = nullptr;
    int32_t fViewWidth = -1, fViewHeight = -1;
    Rect fItemRect{0, 0, 0, 0};
    int32_t fImageWidth = -1, fImageHeight = -1;
    int32_t fViewCentreX = -1, fViewCentreY = -1;
    bool fHandEnabled = false;
    picture* fTmpPicture = nullptr;
};
