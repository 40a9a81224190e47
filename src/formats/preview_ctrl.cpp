#include "formats/preview_ctrl.h"

#include "document/items.h"
#include "document/picture_factory.h"

void CPreviewCtrl::SetParentCtrl(DialogRef dialog, int32_t itemNumber) {
    fDialog = dialog;
    fItemNumber = itemNumber;
    // The item's kind, handle and rectangle would come from the dialog; there are no classic
    // dialog items here, so the handle stays none and the rectangle empty.
    fItemHandle = nullptr;
    fViewWidth = fItemRect.right - fItemRect.left;
    fViewHeight = fItemRect.bottom - fItemRect.top;
}

void CPreviewCtrl::SetImageInfo(int32_t width, int32_t height) {
    fImageWidth = width;
    fImageHeight = height;
    fViewCentreX = fViewWidth / 2;
    fViewCentreY = fViewHeight / 2;
    if (fViewWidth > fImageWidth && fViewHeight > fImageHeight) DisableHand();
    else EnableHand();
}

void CPreviewCtrl::SetPicture(picture* p) {
    fTmpPicture = p;
    SetImageInfo(p ? p->width : 0, p ? p->height : 0);
}

void CPreviewCtrl::DisposeTmpPicture() {
    if (!fTmpPicture) return;
    dispose_picture(fTmpPicture);
    fTmpPicture = nullptr;
}
