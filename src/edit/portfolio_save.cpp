// Save to Image Portfolio: the layer is stored under a name the user types (asking before an
// item of that name is replaced) and then leaves the document.
#include "edit/portfolio_save.h"

#include "binding/data_source.h"
#include "document/items.h"
#include "document/layer_drop.h"
#include "edit/selection_channel_dialog.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"

namespace {

PortfolioHost gPortfolio;

constexpr int kDialogOk = 1;
constexpr int kMessagePlain = 1, kMessageReplace = 5;
constexpr int kAnswerKeep = 2;

std::wstring message(const wchar_t* key) {
    return Vimbo::Tessary::Utility::String::Table::instance()->getString(L"Save-Image", key);
}

}  // namespace

void SetPortfolioHost(const PortfolioHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetPortfolioHost");
    gPortfolio = host;
}
const PortfolioHost& GetPortfolioHost() { return gPortfolio; }

bool save_cruiser_to_portfolio(canvas* document, cruiser* item) {
    if (!document || !item) return true;
    const cruiser* current = document->selected_cruiser;
    // Registered under its name for the dialog while the command runs.
    Vimbo::Tessary::DataBinding::DataSource<TKVStringUTF8> name(
        kPortfolioNameSource, TKVStringUTF8(current ? current->name.c_str() : ""));
    for (;;) {
        if (GetSelectionDialogHost().run_modal(kPortfolioSaveLayout) != kDialogOk) return true;
        const TKVStringUTF8 chosen = name.getValue();
        if (chosen.IsEmpty()) continue;
        if (chosen.Length() > kPortfolioNameLimit) {
            gPortfolio.show_message(message(L"WarningChar"), kMessagePlain);
            continue;
        }
        if (gPortfolio.has_item(chosen) && gPortfolio.show_message(message(L"WarningReplace"), kMessageReplace) == kAnswerKeep)
            return false;
        // A layer that could not be stored stays in the document.
        if (!gPortfolio.store_layer(chosen, item)) return false;
        delete_btn_proc(true);
        return true;
    }
}
