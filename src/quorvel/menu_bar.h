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
};

std::unique_ptr<MenuBarHost> MakeQtMenuBar(BarManager& bars,
                                           Vimbo::Tessary::Framework::ICombinedServices* services);

} // namespace quorvel
