#include "app/layer_mask_commands.h"

#include <string>

#include "app/command_registry.h"
#include "app/layers_ui_enabler.h"
#include "document/items.h"
#include "document/layer_masks.h"
#include "document/masks.h"
#include "platform/string_table.h"

namespace {

cruiser* current_layer() { return layer_mask_command_item(canvas::main_buffer); }

bool can_wear_mask(const cruiser* item) {
    switch (item->kind) {
        case kItemRaster:
        case kItemShape:
        case kItemWatercolor:
        case kItemLiquidInk:
        case kItemText: return true;
        default: return false;
    }
}

std::wstring general_string(const wchar_t* key) {
    bool found = false;
    std::wstring text = Vimbo::Tessary::Utility::String::Table::instance()->getString(L"General", key, found);
    return found ? text : std::wstring(key);
}

}  // namespace

void CMDNewFloaterLayerMask(CMDParams const&) { new_layer_mask(); }
void CMDNewFloaterLayerMaskFromTrans(CMDParams const&) { new_layer_mask_from_trans(nullptr); }
void CMDFloaterLayerMaskEnable(CMDParams const&) { layer_mask_enable(); }
void CMDFloaterLayerMaskApply(CMDParams const&) { layer_mask_apply(); }
void CMDFloaterLayerMaskDelete(CMDParams const&) { layer_mask_delete(); }

bool CMDNewFloaterLayerMaskUpdate(CMDUpdateParams& p) {
    if (!CMDGenericUpdate(p)) return false;
    const cruiser* l = current_layer();
    return l && !l->layer_mask && can_wear_mask(l) && Vimbo::Tessary::LayersUIEnabler::Instance()->value();
}

bool CMDNewFloaterLayerMaskFromTransUpdate(CMDUpdateParams& p) {
    if (!CMDGenericUpdate(p)) return false;
    const cruiser* l = current_layer();
    return l && !l->layer_mask && l->kind == kItemRaster && Vimbo::Tessary::LayersUIEnabler::Instance()->value();
}

bool CMDFloaterLayerMaskEnableUpdate(CMDUpdateParams& p) {
    if (!CMDGenericUpdate(p)) return false;
    const cruiser* l = current_layer();
    if (!l) return false;
    const layer_mask* m = l->layer_mask;
    p.caption = general_string(m && !m->enabled() ? L"Enable Layer Mask" : L"Disable Layer Mask");
    return m != nullptr;
}

bool CMDLayerMaskOperationsUpdate(CMDUpdateParams& p) {
    if (!CMDGenericUpdate(p)) return false;
    const cruiser* l = current_layer();
    return l && l->layer_mask;
}

void install_layer_mask_commands() {
    struct Command {
        const char* name;
        CMDExecuteProc execute;
    } const commands[] = {{"CMDNewFloaterLayerMask", CMDNewFloaterLayerMask},
                          {"CMDNewFloaterLayerMaskFromTrans", CMDNewFloaterLayerMaskFromTrans},
                          {"CMDFloaterLayerMaskEnable", CMDFloaterLayerMaskEnable},
                          {"CMDFloaterLayerMaskApply", CMDFloaterLayerMaskApply},
                          {"CMDFloaterLayerMaskDelete", CMDFloaterLayerMaskDelete}};
    for (const Command& c : commands) install_command_handler(c.name, c.execute);
    struct Update {
        const char* name;
        CMDUpdateProc update;
    } const updates[] = {{"CMDNewFloaterLayerMaskUpdate", CMDNewFloaterLayerMaskUpdate},
                         {"CMDNewFloaterLayerMaskFromTransUpdate", CMDNewFloaterLayerMaskFromTransUpdate},
                         {"CMDFloaterLayerMaskEnableUpdate", CMDFloaterLayerMaskEnableUpdate},
                         {"CMDLayerMaskOperationsUpdate", CMDLayerMaskOperationsUpdate}};
    for (const Update& u : updates) install_update_handler(u.name, u.update);
}
