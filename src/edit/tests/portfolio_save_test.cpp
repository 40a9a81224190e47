// Save to Image Portfolio through a scripted dialog and portfolio: the name field's start, names
// refused and asked again, replacing or keeping an item of the same name, and the layer leaving
// the document only once it is stored.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "binding/data_source_registry.h"
#include "document/items.h"
#include "document/layer_tree.h"
#include "document/undo.h"
#include "edit/portfolio_save.h"
#include "edit/selection_channel_dialog.h"
#include "platform/kv_string.h"
#include "layer_edit_fixture.h"

namespace portfolio_save_test {

// Each run of the dialog: the name typed (null: leave the field) and the button.
struct PortfolioStep {
    const char* name;
    int answer;
};
std::vector<PortfolioStep> gSteps;
std::vector<std::string> gFieldSeen;  // the name field as each run found it
std::vector<int> gMessages;           // message box kinds shown
int gReplaceAnswer = 1;
bool gStoreWorks = true;
std::map<std::string, std::string> gPortfolio;  // name -> layer stored

using NameSource = Vimbo::Tessary::DataBinding::DataSource<TKVStringUTF8>;

int RunPortfolioDialog(const char*) {
    auto* field = dynamic_cast<NameSource*>(
        Vimbo::Tessary::DataBinding::DataSourceRegistry::instance()->find(std::string(kPortfolioNameSource), false));
    if (!field || gSteps.empty()) return 0;
    gFieldSeen.emplace_back(field->getValue().GetUTF8());
    const PortfolioStep step = gSteps.front();
    gSteps.erase(gSteps.begin());
    if (step.name) field->setValue(TKVStringUTF8(step.name), nullptr);
    return step.answer;
}

class PortfolioSave : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        gSteps.clear(), gFieldSeen.clear(), gMessages.clear(), gPortfolio.clear();
        gReplaceAnswer = 1;
        gStoreWorks = true;
        SelectionDialogHost dialogs;
        dialogs.run_modal = RunPortfolioDialog;
        SetSelectionDialogHost(dialogs);
        PortfolioHost p;
        p.has_item = [](const TKVStringUTF8& n) { return gPortfolio.count(n.GetUTF8()) != 0; };
        p.store_layer = [](const TKVStringUTF8& n, cruiser* item) {
            if (gStoreWorks) gPortfolio[n.GetUTF8()] = item->name;
            return gStoreWorks;
        };
        p.show_message = [](const std::wstring&, int kind) {
            gMessages.push_back(kind);
            return kind == 5 ? gReplaceAnswer : 1;
        };
        SetPortfolioHost(p);
        a = Bare("Cloud", &doc->children);
        b = Bare("Hill", &doc->children);
    }
    void TearDown() override {
        SetSelectionDialogHost(SelectionDialogHost{});
        SetPortfolioHost(PortfolioHost{});
        LayerEditTest::TearDown();
    }
    int Layers() {
        int n = 0;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next) ++n;
        return n;
    }
    cruiser* a = nullptr;
    cruiser* b = nullptr;
};

TEST_F(PortfolioSave, AnEmptyNameAsksAgainAndCancelChangesNothing) {
    gSteps = {{nullptr, 1}, {nullptr, 0}};
    EXPECT_TRUE(save_cruiser_to_portfolio(doc, a));
    EXPECT_EQ(gFieldSeen, (std::vector<std::string>{"", ""}));  // the canvas is current
    EXPECT_TRUE(gPortfolio.empty());
    EXPECT_EQ(Layers(), 2);
    // Gone with the command.
    EXPECT_EQ(Vimbo::Tessary::DataBinding::DataSourceRegistry::instance()->find(std::string(kPortfolioNameSource), false),
              nullptr);
}

TEST_F(PortfolioSave, LongNamesAreRefusedAndAStoredLayerLeavesTheDocument) {
    Current(b);
    const std::string limit(31, 'x'), over(32, 'x');
    gSteps = {{over.c_str(), 1}, {limit.c_str(), 1}};
    EXPECT_TRUE(save_cruiser_to_portfolio(doc, b));
    EXPECT_EQ(gFieldSeen, (std::vector<std::string>{"Hill", over}));
    EXPECT_EQ(gMessages, (std::vector<int>{1}));
    EXPECT_EQ(gPortfolio, (std::map<std::string, std::string>{{limit, "Hill"}}));
    EXPECT_EQ(Layers(), 1);
    EXPECT_EQ(doc->children.next, static_cast<queue*>(a));
    // The deletion is one undo step.
    undo(false);
    EXPECT_EQ(Layers(), 2);
}

TEST_F(PortfolioSave, ASameNamedItemIsReplacedOnlyWhenTheUserAgrees) {
    Current(b);
    gPortfolio["Sky"] = "old";
    gReplaceAnswer = 2;
    gSteps = {{"Sky", 1}};
    EXPECT_FALSE(save_cruiser_to_portfolio(doc, b));
    EXPECT_EQ(gPortfolio["Sky"], "old");
    EXPECT_EQ(Layers(), 2);
    gReplaceAnswer = 1;
    gSteps = {{"Sky", 1}};
    EXPECT_TRUE(save_cruiser_to_portfolio(doc, b));
    EXPECT_EQ(gPortfolio["Sky"], "Hill");
    EXPECT_EQ(Layers(), 1);
    // A layer the portfolio could not take stays.
    Current(a);
    gStoreWorks = false;
    gSteps = {{"Cloud", 1}};
    EXPECT_FALSE(save_cruiser_to_portfolio(doc, a));
    EXPECT_EQ(Layers(), 1);
}

}  // namespace portfolio_save_test
