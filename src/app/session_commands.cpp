// The commands of an artist's first session that the menus and the key set reach but no module
// installed: Undo and Redo of the current document, Close of its window and Quit. Each update
// handler answers whether its command can run now, so the menu item and its shortcut are live
// exactly when they do something.
#include "app/session_commands.h"

#include "app/application.h"
#include "app/command_registry.h"
#include "app/document_windows.h"
#include "core/queue.h"
#include "document/items.h"
#include "document/undo.h"

namespace {

bool hasEntries(queue* q) {
    return q && countqueue(q) > 0;
}

bool undoUpdate(CMDUpdateParams& p) {
    canvas* doc = canvas::main_buffer;
    return CMDGenericUpdate(p) && doc && hasEntries(doc->get_undo_stack());
}

bool redoUpdate(CMDUpdateParams& p) {
    canvas* doc = canvas::main_buffer;
    return CMDGenericUpdate(p) && doc && hasEntries(doc->get_redo_stack());
}

} // namespace

void install_session_commands() {
    install_command_handler("CMDUndo", [](CMDParams const&) {
        if (canvas::main_buffer) undo(false, true);
    });
    install_command_handler("CMDRedo", [](CMDParams const&) {
        if (canvas::main_buffer) redo();
    });
    install_update_handler("CMDUndoUpdate", undoUpdate);
    install_update_handler("CMDRedoUpdate", redoUpdate);
    // Close asks to save a changed document; the window stays when the answer is Cancel.
    install_command_handler("CMDClose", [](CMDParams const&) { close_file(true); });
    // Quit goes through the application's terminate request, which asks about every changed
    // document and keeps running on Cancel.
    install_command_handler("CMDQuit", [](CMDParams const&) { VTAppQuit(); });
}
