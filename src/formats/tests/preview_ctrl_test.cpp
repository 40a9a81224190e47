#include <gtest/gtest.h>

#include "formats/preview_ctrl.h"
#include "formats_fixture.h"

namespace {

// A control whose dialog item has a size, as a platform with dialog items would give it.
class SizedPreview : public CPreviewCtrl {
public:
    SizedPreview(int32_t w, int32_t h) {
        fViewWidth = w;
        fViewHeight = h;
    }
};

}  // namespace

TEST(PreviewCtrl, HandIsOffOnlyWhenTheViewIsWiderAndTaller) {
    struct Case {
        int32_t width, height;
        bool hand;
    } const cases[] = {
        {99, 79, false}, {100, 50, true},  // exactly as wide, less tall: still panned
        {50, 80, true},  {200, 200, true}, {0, 0, false},
    };
    for (const Case& c : cases) {
        SizedPreview preview(100, 80);
        preview.SetImageInfo(c.width, c.height);
        EXPECT_EQ(preview.bIsHandEnabled(), c.hand) << c.width << " x " << c.height;
        EXPECT_EQ(preview.viewCentreX(), 50);
        EXPECT_EQ(preview.viewCentreY(), 40);
    }
}

TEST(PreviewCtrl, WithoutADialogItemTheViewIsEmpty) {
    CPreviewCtrl preview;
    preview.SetParentCtrl(nullptr, 3);
    EXPECT_EQ(preview.viewWidth(), 0);
    EXPECT_EQ(preview.viewHeight(), 0);
    preview.SetImageInfo(1, 1);
    EXPECT_TRUE(preview.bIsHandEnabled());
    EXPECT_EQ(preview.viewCentreX(), 0);
}

class PreviewCtrlPicture : public FormatsTest {};

TEST_F(PreviewCtrlPicture, SetPictureWithoutParentAndDisposeOnce) {
    CPreviewCtrl preview;
    EXPECT_FALSE(preview.bIsHandEnabled());
    canvas* pic = make_picture(20, 30, folder + "/p", 0, false, false);
    ASSERT_NE(pic, nullptr);
    preview.SetPicture(pic);  // the control owns it now
    EXPECT_EQ(preview.viewWidth(), -1);
    EXPECT_EQ(preview.viewHeight(), -1);
    EXPECT_TRUE(preview.bIsHandEnabled());
    EXPECT_EQ(preview.viewCentreX(), 0);
    EXPECT_EQ(preview.viewCentreY(), 0);
    EXPECT_EQ(preview.temporaryPicture(), pic);
    preview.DisposeTmpPicture();
    EXPECT_EQ(preview.temporaryPicture(), nullptr);
    preview.DisposeTmpPicture();  // nothing left to dispose
    EXPECT_EQ(preview.temporaryPicture(), nullptr);
}
