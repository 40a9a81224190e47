#include "app/edit_commands.h"

#include "app/command_registry.h"
#include "app/prefs.h"
#include "app/quorvel_bridge.h"
#include "app/shutdown.h"
#include "document/items.h"
#include "edit/clipboard.h"
#include "edit/fill_operation.h"
#include "edit/paint_bucket_options.h"
#include "edit/pasteboard.h"

// Without the Fill dialog the effect runs as the dialog opens: the current colour and fill
// source at full amount.
void CMDFill(CMDParams const&) {
    if (!canvas::main_buffer) return;
    FillEffectArguments args;
    args.fill_source = FillWith::get_fill_with_value();
    args.amount = 1.0f;
    const BucketHost& bucket = GetBucketHost();
    args.fill_colour = bucket.current_colour ? bucket.current_colour() : 0u;
    EffectsManager::scriptEffect("Fill", args, kTokenEditFill);
}

void CMDCopy(CMDParams const&) { copy(); }
void CMDCut(CMDParams const&) { cut(); }
void CMDCopyMerged(CMDParams const&) { copy_merged(); }

void install_edit_commands() {
    install_command_handler("CMDFill", CMDFill);
    install_command_handler("CMDCopy", CMDCopy);
    install_command_handler("CMDCut", CMDCut);
    install_command_handler("CMDCopyMerged", CMDCopyMerged);
    InstallFillScriptHandlers();
    ClipboardHost clipboard = GetClipboardHost();
    clipboard.message = [](const char* key, int argument) {
        using namespace Vimbo::Tessary::Framework;
        if (QuorvelBridge::sInstance) Quorvel<IMessageBox>().ConfirmMessage(key, argument);
    };
    SetClipboardHost(clipboard);
    // At quit the promised pictures are delivered and the system clipboard emptied.
    SetQuitStep(14, [] {
        finalize_mac_scrap();
        return true;
    });
    update_cut_copy_paste_state();
}
