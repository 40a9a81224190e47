#include "app/info_palette.h"

#include <cstdio>
#include <string>

#include "app/command_registry.h"
#include "app/main_dispatcher.h"
#include "app/monitors.h"
#include "host/door_ledger.h"
#include "host/memory.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "platform/record_byte_order.h"
#include "platform/units.h"
#include "scripting/scripting_host.h"
#include "tools/tools_host.h"
#include "view/window_utilities.h"

namespace {

constexpr int kDefaultFontSize = 8;
constexpr unsigned int kPiktType = 0x50494B54;  // 'PIKT'

short gRGBMode = 0;
short gPreviewMode = 0;
Point gMouse{0, 0};
Rect gInfoRect{0, 0, 0, 0};
int gLabelFontSize = kDefaultFontSize;
int gScoreCardTitleFontSize = kDefaultFontSize;

// A size entry of the metrics list into its cache: an empty entry or one without a number keeps
// the cache; a size of 0 or less becomes 8.
int fontSize(short index, int& cache) {
    if (!IndexStringExists(kInterfaceMetricsList, index)) return cache;
    TKVStringUTF8 text;
    GetIndexString(text, kInterfaceMetricsList, index);
    const std::string utf8 = text.GetUTF8();
    if (utf8.empty()) return cache;
    int value = 0;
    if (std::sscanf(utf8.c_str(), "%d", &value) == 1) cache = value;
    if (cache > 0) return cache;
    cache = kDefaultFontSize;
    return cache;
}

}  // namespace

// ---- Palette state ----

void InfoPalSetRGBMode(short mode) {
    if (mode == gRGBMode) return;
    gRGBMode = mode;
    update_menu_category(kInfoRGBActualCategory, mode == 0);
    update_menu_category(kInfoRGBPercentageCategory, mode == 1);
    update_menu_category(kInfoRGBHexCategory, mode == 2);
    GetDispatcherHost().update_void_dispatcher(kInfoRGBModeUpdate, false);
}
void InfoPal_SetRGBMode(short mode) { InfoPalSetRGBMode(mode); }
short InfoPal_GetRGBMode() { return gRGBMode; }

void InfoPal_SetPreviewMode(short mode) {
    gPreviewMode = mode;
    GetDispatcherHost().update_void_dispatcher(kInfoPreviewModeUpdate, false);
    GetDispatcherHost().update_thumbnail_ui();
}
short InfoPal_GetPreviewMode() { return gPreviewMode; }

void InfoPal_SetMousePt(Point pt) { gMouse = pt; }
Point InfoPal_GetMousePt() { return gMouse; }
void InfoPal_SetSelRect(Rect r) { gInfoRect = r; }
Rect InfoPal_GetSelRect() { return gInfoRect; }

bool get_update_cat_value(short category) {
    switch (category) {
    case kInfoRGBActualCategory: return gRGBMode == 0;
    case kInfoRGBPercentageCategory: return gRGBMode == 1;
    case kInfoRGBHexCategory: return gRGBMode == 2;
    case kInfoPreviewCanvasCategory: return gPreviewMode == 0;
    case kInfoPreviewLayoutCategory: return gPreviewMode == 1;
    default: return false;
    }
}

// The menu items read their checks from their update handlers, which answer from the state
// above; a change of category only has to have the menus asked again.
void update_menu_category(short, bool) { GetDispatcherHost().menu_update(); }

// ---- Interface metrics ----

int getLabelFontSize() { return fontSize(kLabelFontSizeIndex, gLabelFontSize); }
int getScoreCardTitleFontSize() { return fontSize(kScoreCardTitleFontSizeIndex, gScoreCardTitleFontSize); }

void GetMenuBarRect(Rect& r) {
    const Rect* main = Monitors::instance()->getRect(0);
    const Rect m = main ? *main : Rect{0, 0, 0, 0};
    r = Rect{0, m.left, m.top, m.right};
}

void ByteSwapPIKT(char** record, bool fromFile) {
    if (!record || !*record) return;
    const Size size = GetHandleSize(record);
    if (size <= 0) return;
    ByteSwapper(fromFile ? kSwapFileToHost : kSwapHostToFile, kPiktType, static_cast<long>(size), *record);
}

int UtlGetDblTime() { return Vimbo::Tessary::Utility::CocoaKitchenSink::GetDblTime(); }

void init_utility() {}
void term_utility() {}

// ---- Classic dialog and event helpers ----

DialogRef GetCenterDialog(short, unsigned char*, WindowRef) { return nullptr; }
DialogRef GetCenterDialogNoShow(short, unsigned char*, WindowRef) { return nullptr; }
void SetDialogPosition(DialogRef, short, short) {}
void GetDialogPosition(DialogRef, short*, short*) {}
bool myDialogSelect(EventRecord*, DialogRef*, short*) { return false; }
void frame_the_titled_box(DialogRef, Rect, short, bool) {}
void Vimbo::Tessary::CEventHandlingHelper::waitForXNullEvents(int) {}
void Vimbo::Tessary::CEventHandlingHelper::waitForEmptyMessageQueue(int) {}

// ---- Commands ----

namespace {

void CMDInfoRGBActual(CMDParams const&) { InfoPalSetRGBMode(0); }
void CMDInfoRGBPercentage(CMDParams const&) { InfoPalSetRGBMode(1); }
void CMDInfoRGBHex(CMDParams const&) { InfoPalSetRGBMode(2); }
void CMDInfoPreviewCanvas(CMDParams const&) { InfoPal_SetPreviewMode(0); }
void CMDInfoPreviewLayout(CMDParams const&) { InfoPal_SetPreviewMode(1); }

// Always enabled; checked while the category is on.
template <short Category>
bool CheckedByCategory(CMDUpdateParams& params) {
    params.checked = get_update_cat_value(Category) ? 1 : 2;
    return true;
}

}  // namespace

void install_interface_doors() {
    install_command_handler("CMDInfoRGBActual", CMDInfoRGBActual);
    install_command_handler("CMDInfoRGBPercentage", CMDInfoRGBPercentage);
    install_command_handler("CMDInfoRGBHex", CMDInfoRGBHex);
    install_command_handler("CMDInfoPreviewCanvas", CMDInfoPreviewCanvas);
    install_command_handler("CMDInfoPreviewLayout", CMDInfoPreviewLayout);
    install_update_handler("CMDInfoRGBActualUpdate", CheckedByCategory<kInfoRGBActualCategory>);
    install_update_handler("CMDInfoRGBPercentageUpdate", CheckedByCategory<kInfoRGBPercentageCategory>);
    install_update_handler("CMDInfoRGBHexUpdate", CheckedByCategory<kInfoRGBHexCategory>);
    install_update_handler("CMDInfoPreviewCanvasUpdate", CheckedByCategory<kInfoPreviewCanvasCategory>);
    install_update_handler("CMDInfoPreviewLayoutUpdate", CheckedByCategory<kInfoPreviewLayoutCategory>);

    // The pointer's picture point as the tools track it.
    namespace T = Vimbo::Tessary::Tools;
    T::ToolsHost tools = T::GetToolsHost();
    tools.info_mouse_point = [](int x, int y) { InfoPal_SetMousePt(Point{static_cast<int16_t>(y), static_cast<int16_t>(x)}); };
    T::SetToolsHost(tools);

    // Numbers typed into fields report through the program's stop alerts.
    Vimbo::Tessary::Utility::NumericTextHost numbers = Vimbo::Tessary::Utility::GetNumericTextHost();
    numbers.stop_alert = [](short alert) { stop_alert(alert); };
    Vimbo::Tessary::Utility::SetNumericTextHost(numbers);
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_interface_doors");
}
