// The Window menu's list of open documents: a separator, then one entry per window in the order
// they were opened; picking one brings its document forward.
#include <memory>

#include "app/command_registry.h"
#include "app/document_windows.h"
#include "app/features.h"
#include "app/menu_bridge.h"
#include "app/menu_doors.h"
#include "binding/data_source_registry.h"
#include "binding/list_data_source.h"
#include "document/items.h"
#include "view/doc_window.h"
#include "view/edit_area.h"

using namespace Vimbo::Tessary::DataBinding;
using Vimbo::Tessary::Document::EditArea;
using Vimbo::Tessary::Document::windows_on_menu;

namespace {

constexpr char kSeparator[] = "MenuFile|(-";

class WindowsReaction : public IDataListener {
public:
    void onSourceChanged(const IDataSource* source) override;
};

struct WindowsMenu {
    ListDataSource<short> list{ByteString(kWindowsMenuSource), short(-1), false};
    WindowsReaction reaction;
    WindowsMenu() { list.registerForChangeNotifications(&reaction, false); }
    ~WindowsMenu() { list.unregisterForChangeNotifications(&reaction); }
};

WindowsMenu& windowsMenu() {
    static WindowsMenu menu;
    return menu;
}

std::wstring fileNamePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return TKVStringUTF8(slash == std::string::npos ? path : path.substr(slash + 1));
}

void WindowsReaction::onSourceChanged(const IDataSource*) {
    const ListIndex index = windowsMenu().list.getSelectedIndex();
    // The separator, and no selection (the largest index), do nothing.
    if (index == 0 || index > windows_on_menu.size()) return;
    EditArea* area = windows_on_menu[index - 1];
    if (area && area != EditArea::GetCurrent()) make_buffer_active(&area->GetCanvas());
}

void CMDSetCurrentImage(CMDParams const& params) {
    if (params.menu != 0) MenuHandleDatasource::onCommand(kWindowsMenuSource, params.item);
}

} // namespace

void init_windows_menu() {
    // The list joins the registry of the running program, made anew when the program restarts
    // its data sources.
    auto& list = windowsMenu().list;
    // A registry that was finalised let go of the list's listeners too.
    list.unregisterForChangeNotifications(&windowsMenu().reaction);
    list.registerForChangeNotifications(&windowsMenu().reaction, false);
    if (!DataSourceRegistry::instance()->find(ByteString(kWindowsMenuSource)))
        DataSourceRegistry::instance()->add(&list);
    MenuHandleDatasource::bridge(kWindowsMenuSource, "MenuWindow|Window", "MenuWindow|SetCurrentImage");
}

void redo_windows_menu() {
    if (Vimbo::Tessary::Feature::Enabled("Sketchbook")) return;
    ListDataSource<short>& list = windowsMenu().list;
    list.batchChange(true);
    list.clear();
    if (!windows_on_menu.empty()) {
        list.addBack(short(0), TKVStringUTF8(kSeparator), true);
        for (EditArea* area : windows_on_menu) {
            if (!area) continue;
            list.addBack(short(0), fileNamePart(area->GetCanvas().getFullPathPOSIX()), true);
            list.setIsEnabledAtIndex(list.count() - 1, true);
            if (area == EditArea::GetCurrent()) list.setSelectedIndex(list.count() - 1);
        }
    }
    list.batchChange(false);
    // The underpainting panel's colour-match menu of source documents is not built yet.
}

void install_windows_menu_handlers() {
    install_command_handler("CMDSetCurrentImage", CMDSetCurrentImage);
}
