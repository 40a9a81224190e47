#include "document/changes_bool.h"

#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/masks.h"

bool CChangesBool::m_MainLoopChange = false;
bool CChangesBool::m_WasTracking = false;
std::set<cruiser*> CChangesBool::mCollected;

CChangesBool& CChangesBool::operator=(const bool& v) {
    setChangeStatus(v, false);
    return *this;
}

void CChangesBool::setSilently(bool v) { setChangeStatus(v, true); }

void CChangesBool::setChangeStatus(bool v, bool silently) {
    value = v;
    if (v && owner) raise(!silently);
}

void CChangesBool::CollectAllSelected(cruiser* item) {
    if (item) mCollected.insert(item);
}

void CChangesBool::raise(bool warn) {
    m_MainLoopChange = true;
    const LayerHost& host = GetLayerHost();
    if (warn && owner->reference_owner) host.clone_reference_modified_warning(owner);
    CThumbnails* thumbnails = owner->thumbnails;
    if (!thumbnails) return;
    host.thumbnails_dirty_combined(thumbnails);
    mask_entry* m = owner->current_mask;
    if (m && (m->type == 2 || m->type == kMaskEntryLayerChannel || m->type == kMaskEntryLayerMask) && m->owner) {
        host.thumbnails_dirty(thumbnails, m->owner);
        return;
    }
    mCollected.clear();
    if (owner->selected_cruiser)
        mCollected.insert(owner->selected_cruiser);
    else
        host.thumbnails_dirty(thumbnails, owner);
    for_all_selected_floaters_on_canvas(owner, CollectAllSelected);
    for (cruiser* item : mCollected) {
        item->SetCacheDirty(true);
        host.thumbnails_dirty(thumbnails, item);
    }
}
