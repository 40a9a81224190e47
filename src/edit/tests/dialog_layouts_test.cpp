// Every name a dialog's layout binds (its sources and formatters) is registered by the dialog's
// model while the model lives, so no widget of the shipped layouts comes up disabled for want of
// a source.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "binding/data_source_registry.h"
#include "edit/canvas_size.h"
#include "edit/colour_select.h"
#include "edit/layer_attribute_dialog.h"
#include "edit/selection_channel_dialog.h"
#include "edit/set_transform_dialog.h"
#include "edit/wet_layer_dialogs.h"

namespace {

using Vimbo::Tessary::DataBinding::DataSourceRegistry;
using namespace Vimbo::Tessary;

std::vector<std::string> boundNames(const std::string& layout) {
    std::ifstream in(std::string(TESSARY_RESOURCE_DIR) + "/Framework/Layouts/" + layout + ".xml");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> names;
    const std::regex attribute(R"re(\b(?:source|formatter)="([^"]+)")re");
    const std::string body = text.str();
    for (std::sregex_iterator it(body.begin(), body.end(), attribute), end; it != end; ++it) names.push_back((*it)[1]);
    return names;
}

struct DialogModel {
    const char* layout;
    std::function<std::shared_ptr<void>()> make;
};

TEST(DialogLayouts, BindOnlyNamesTheirModelsRegister) {
    const DialogModel models[] = {
        {kCanvasSizeLayout, [] { return std::make_shared<CanvasSizeDialog>(); }},
        {kLayerAttributeLayout, [] { return std::make_shared<LayerAttributeDialog>(); }},
        {kLiquidInkLayout, [] { return std::make_shared<LiquidLayerDialog>(); }},
        {kLoadSelectionLayout, [] { return std::make_shared<SaveLoadChannelDialog>(); }},
        {kSaveSelectionLayout, [] { return std::make_shared<SaveLoadChannelDialog>(); }},
        {kColourSelectLayout, [] { return std::make_shared<Effects::ColourSelectDialog>(true, true); }},
        {kSetTransformLayout, [] { return std::shared_ptr<void>(&set_transform_sources(), [](void*) {}); }},
    };
    for (const DialogModel& m : models) {
        const std::vector<std::string> names = boundNames(m.layout);
        EXPECT_FALSE(names.empty()) << m.layout << ": no layout, or one that binds nothing";
        std::shared_ptr<void> model = m.make();
        for (const std::string& name : names)
            EXPECT_NE(DataSourceRegistry::instance()->find(name, false), nullptr) << m.layout << " binds " << name;
    }
}

}  // namespace
