#include "edit/script_handlers.h"

#include "edit/auto_mask.h"
#include "edit/canvas_size.h"
#include "edit/clipboard.h"
#include "edit/document_scripts.h"
#include "edit/fill_operation.h"
#include "edit/flip.h"
#include "edit/mask_edit.h"
#include "edit/mask_tokens.h"
#include "edit/paint_bucket.h"
#include "edit/paint_bucket_options.h"
#include "edit/selection_channel_dialog.h"
#include "edit/shift_pattern.h"

void install_edit_script_handlers() {
    InstallAutoMaskScriptHandlers();
    InstallCanvasSizeScriptHandlers();
    InstallClipboardScriptHandlers();
    InstallDocumentScriptHandlers();
    InstallFillScriptHandlers();
    InstallFlipScriptHandlers();
    InstallMaskEditScriptHandlers();
    InstallMaskScriptHandlers();
    InstallPaintBucketClickHandlers();
    InstallPaintBucketScriptHandlers();
    InstallSelectionChannelScriptHandlers();
    InstallLayerStateScriptHandlers();
    InstallShiftPatternScriptHandlers();
}
