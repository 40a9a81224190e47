#pragma once
// The menu bar on screen (Qt back end): one set of menus built from the bars, shown in the
// framework's own application frame and in every document window.
#include <memory>
#include <string>

namespace Vimbo::Tessary::Framework {
class ICombinedServices;
}

namespace quorvel {

class BarManager;

class MenuBarHost {
public:
    virtual ~MenuBarHost() = default;
    virtual void Create(const std::string& barName) = 0;
    // Plays one of the menu bar's action steps; false for a verb that is not the bar's.
    virtual bool RunAction(const std::string& verb, const std::string& rest) = 0;
};

std::unique_ptr<MenuBarHost> MakeQtMenuBar(BarManager& bars,
                                           Vimbo::Tessary::Framework::ICombinedServices* services);

} // namespace quorvel
