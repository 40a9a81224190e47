#pragma once
// The Info palette's state: how colours are written (0 actual values, 1 percentages,
// 2 hexadecimal), which thumbnail it shows (0 canvas, 1 layout), and the last pointer point and
// selection rectangle reported for it. Beside it a few interface metrics (label font sizes, the
// menu bar strip, the double-click time), the byte order of the stored picture record 'PIKT',
// and the classic dialog and event helpers, which have nothing to do here. Main thread.
#include "core/qd_point.h"
#include "core/rect.h"
#include "host/window_ref.h"

struct EventRecord;

// Menu update categories answered from the palette's state.
inline constexpr short kInfoRGBActualCategory = 117;
inline constexpr short kInfoRGBPercentageCategory = 118;
inline constexpr short kInfoRGBHexCategory = 119;
inline constexpr short kInfoPreviewCanvasCategory = 120;
inline constexpr short kInfoPreviewLayoutCategory = 121;
// Panel update categories pushed when the modes change.
inline constexpr short kInfoPreviewModeUpdate = 358;
inline constexpr short kInfoRGBModeUpdate = 363;

// The font sizes are entries of this string list.
inline constexpr short kInterfaceMetricsList = 16031;
inline constexpr short kLabelFontSizeIndex = 12;
inline constexpr short kScoreCardTitleFontSizeIndex = 13;

void InfoPalSetRGBMode(short mode);
void InfoPal_SetRGBMode(short mode);
short InfoPal_GetRGBMode();
void InfoPal_SetPreviewMode(short mode);
short InfoPal_GetPreviewMode();
void InfoPal_SetMousePt(Point pt);
Point InfoPal_GetMousePt();
void InfoPal_SetSelRect(Rect r);
Rect InfoPal_GetSelRect();

// Whether a menu update category is on now (the palette's five; false for others).
bool get_update_cat_value(short category);
// The items of the category show its new state: the menus are brought up to date.
void update_menu_category(short category, bool state);

// Sizes from the string tables; a missing entry answers the cached size (8 at first), a size of
// 0 or less gives 8.
int getLabelFontSize();
int getScoreCardTitleFontSize();
// The strip between the top of the screen and the top of the main monitor's usable area.
void GetMenuBarRect(Rect& r);
// Converts a 'PIKT' record (rectangle, then its pixels) in place; `fromFile`: the record is in
// the file's byte order. A block shorter than its rectangle says is left untouched.
void ByteSwapPIKT(char** record, bool fromFile);
// The double-click time in ticks.
int UtlGetDblTime();
void init_utility();
void term_utility();

// The classic dialog and event helpers.
DialogRef GetCenterDialog(short id, unsigned char* title, WindowRef behind);
DialogRef GetCenterDialogNoShow(short id, unsigned char* title, WindowRef behind);
void SetDialogPosition(DialogRef dialog, short h, short v);
void GetDialogPosition(DialogRef dialog, short* h, short* v);
bool myDialogSelect(EventRecord* event, DialogRef* dialog, short* item);
void frame_the_titled_box(DialogRef dialog, Rect box, short title, bool bold);

namespace Vimbo::Tessary {
class CEventHandlingHelper {
public:
    static void waitForXNullEvents(int count);
    static void waitForEmptyMessageQueue(int milliseconds);
};
}  // namespace Vimbo::Tessary

// The five Info commands and their update handlers, the tools' pointer report and the number
// reader's alerts (start-up).
void install_interface_doors();
