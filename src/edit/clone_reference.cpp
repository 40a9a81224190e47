// The clone reference document: a second document showing its owner's current clone source image
// at the image's size. Its edits are offered back to the owner (as a new image, replacing the
// current one, or discarded) when the owner is current again or the reference closes.
#include <cstdio>
#include <cwchar>
#include <string>

#include "binding/data_source.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "edit/clone_commands.h"
#include "edit/clone_sources.h"
#include "edit/layer_attribute_dialog.h"
#include "host/door_ledger.h"
#include "platform/string_table.h"

Rect CloneReferenceStoredBounds{0, 0, 0, 0};
bool CloneReferenceInitialOpen = true;

namespace {

CloneReferenceHost gCloneReferenceHost;

constexpr int kRefWindowOffset = 40;
constexpr int kRefTileSide = 240;
constexpr uint32_t kRefPaper = 0x00FFFFFFu;
constexpr int kRefDialogOk = 1;
constexpr const char* kRefFeaturePresets = "AutoPaintingPresets";

int ref_width(const picture* p) { return p->bounds.right - p->bounds.left; }
int ref_height(const picture* p) { return p->bounds.bottom - p->bounds.top; }
int ref_tiles(int pixels) { return (pixels + kRefTileSide - 1) / kRefTileSide; }

// Runs a dialog layout once; its answer, or -1 when it cannot be made.
int ref_run_dialog(const char* layout) {
    using Vimbo::Tessary::GetLayerDialogHost;
    void* dialog = GetLayerDialogHost().create(layout);
    if (!dialog) return -1;
    const int answer = GetLayerDialogHost().run_modal(dialog);
    GetLayerDialogHost().release(dialog);
    return answer;
}

std::wstring ref_text(const wchar_t* key, const std::wstring& file) {
    std::wstring text = Vimbo::Tessary::Utility::String::Table::instance()->getString(L"CommitCloneRef", key);
    const std::wstring marker = L"{file}";
    for (size_t at = text.find(marker); at != std::wstring::npos; at = text.find(marker, at + file.size()))
        text.replace(at, marker.size(), file);
    return text;
}

// The edited reference becomes a new current image of the owner (after the current one went).
void ref_take_edits(canvas* owner, canvas* reference, int answer) {
    if (answer == kCommitReplacingImage) RemoveCurrentCloneSource(owner, false);
    if (answer == kCommitReplacingImage || answer == kCommitAsNewImage) CloneUsingCanvas(reference, owner);
}

}  // namespace

void SetCloneReferenceHost(const CloneReferenceHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCloneReferenceHost");
    gCloneReferenceHost = host;
}
const CloneReferenceHost& GetCloneReferenceHost() { return gCloneReferenceHost; }

bool CloneReferenceIsOpen(const canvas* owner) { return owner && owner->clone_reference; }
bool IsCloneReferenceCanvas(const canvas* doc) { return doc && doc->reference_owner; }

void CloneSourceReferenceInitialLayout(canvas* owner) {
    Rect frame{0, 0, 0, 0};  // x, y, width, height in top, left, bottom, right order of use below
    if (!owner || !gCloneReferenceHost.window_frame(owner, &frame)) return;
    const int x = frame.left, y = frame.top, w = frame.right, h = frame.bottom;
    CloneReferenceStoredBounds = Rect{static_cast<int16_t>(y + kRefWindowOffset), static_cast<int16_t>(x + kRefWindowOffset),
                                      static_cast<int16_t>(y + h + kRefWindowOffset),
                                      static_cast<int16_t>(x + w + kRefWindowOffset)};
}

void CloneReferenceRememberWindow(canvas* reference) {
    Rect bounds{0, 0, 0, 0};
    if (reference && gCloneReferenceHost.content_bounds(reference, &bounds)) CloneReferenceStoredBounds = bounds;
}

void CloneSourceReferenceNew(canvas* owner) {
    CloneSourceImage* image = CloneSourceImageFind(owner);
    if (!owner || owner->clone_reference || !image) return;
    gCloneReferenceHost.leave_full_screen();
    const std::string name = gCloneReferenceHost.name_prefix() + image->name.GetUTF8();
    canvas* reference = make_picture(image->height, image->width, name, kRefPaper, true, true);
    if (!reference) return;
    reference->file_name = name;
    if (CloneReferenceInitialOpen) CloneSourceReferenceInitialLayout(owner);
    CloneReferenceInitialOpen = false;
    const Rect& b = CloneReferenceStoredBounds;
    char placement[64];
    std::snprintf(placement, sizeof placement, "%d %d %d %d", b.left, b.top, b.right, b.bottom);
    if (!gCloneReferenceHost.make_window(reference, placement)) {
        dispose_picture(reference);
        return;
    }
    owner->clone_reference = reference;
    reference->reference_owner = owner;
    reference->changed.setSilently(false);
    CloneReferenceRememberWindow(reference);
    gCloneReferenceHost.retitle(reference);
}

void CloneSourceReferenceLoad(canvas* owner) {
    canvas* reference = owner ? owner->clone_reference : nullptr;
    CloneSourceImage* image = CloneSourceImageFind(owner);
    if (!reference || !reference->reference_owner || !image || !reference->pd.valid()) return;
    const int h = image->height, w = image->width;
    const bool resized = ref_height(reference) != h || ref_width(reference) != w;
    if (resized) {
        IPictureDatabase* db = reference->pd.get();
        if (!db->resize_database(0, 0, static_cast<short>(ref_tiles(h) - db->tiles_down),
                                 static_cast<short>(ref_tiles(w) - db->tiles_across)))
            return;
        reference->height = static_cast<int16_t>(h);
        reference->width = static_cast<int16_t>(w);
        reference->bounds = Rect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
    }
    const int H = ref_height(reference), W = ref_width(reference);
    const int top = (H - h) / 2, left = (W - w) / 2;
    std::vector<uint32_t> row(static_cast<size_t>(W));
    for (int y = 0; y < H; ++y) {
        std::fill(row.begin(), row.end(), static_cast<uint32_t>(owner->paper_colour));
        if (y >= top && y < top + h) image->pixels->pb_get(static_cast<short>(y - top), 0, static_cast<short>(w), row.data() + left);
        reference->pd->pb_put(static_cast<short>(y), 0, static_cast<short>(W), row.data());
    }
    if (resized) gCloneReferenceHost.fit_window(reference);
    gCloneReferenceHost.invalidate(reference);
    reference->reference_source_name = reference->file_name = image->name.GetUTF8();
    gCloneReferenceHost.retitle(reference);
    reference->changed.setSilently(false);
}

void CloneReferenceOpen(canvas* owner) {
    if (!owner || owner->clone_reference) return;
    CloneSourceReferenceNew(owner);
    CloneSourceReferenceLoad(owner);
}

int CloneSourceReferenceHandleModifiedDialog(canvas* doc) {
    using Vimbo::Tessary::DataBinding::DataSource;
    using Vimbo::Tessary::DataBinding::WideString;
    if (!doc) return kCommitCancelled;
    DataSource<WideString> question(kCommitCloneRefQuestion, WideString());
    DataSource<WideString> hint(kCommitCloneRefHint, WideString());
    DataSource<WideString> to(kCommitCloneRefTo, WideString(L"0"));
    const std::string shown = IsCloneReferenceCanvas(doc) ? doc->file_name : doc->clone_prefs.current_source_name;
    const std::wstring file = TKVStringUTF8(shown).GetWide();
    question.setValue(ref_text(L"Question", file), nullptr);
    hint.setValue(ref_text(L"HelpfulHint", file), nullptr);
    if (ref_run_dialog(kCommitCloneRefLayout) != kRefDialogOk) return kCommitCancelled;
    return static_cast<int>(std::wcstol(to.getValue().c_str(), nullptr, 10));
}

bool CloneReferenceSync(canvas* owner) {
    canvas* reference = owner ? owner->clone_reference : nullptr;
    if (!reference || !reference->changed) return false;
    const int answer = CloneSourceReferenceHandleModifiedDialog(owner);
    if (answer != kCommitAsNewImage && answer != kCommitReplacingImage && answer != kCommitDiscard) return false;
    ref_take_edits(owner, reference, answer);
    GetCloneSourceHost().ready_document(reference, false);
    reference->dispose_undo_redo();
    CloneSourceReferenceLoad(owner);
    reference->edit_warned = false;
    return true;
}

bool CloneReferenceCanUserClose(canvas* doc, int* answer_out) {
    if (!doc) return true;
    bool cancelled = false;
    canvas* owner = doc->reference_owner;
    if (owner && doc->changed) {
        const int answer = CloneSourceReferenceHandleModifiedDialog(doc);
        if (answer_out) *answer_out = answer;
        ref_take_edits(owner, doc, answer);
        doc->edit_warned = false;
        cancelled = answer == kCommitCancelled;
    }
    canvas* reference = doc->clone_reference;
    if (reference && reference->changed) {
        const int answer = CloneSourceReferenceHandleModifiedDialog(reference);
        if (answer_out) *answer_out = answer;
        ref_take_edits(doc, reference, answer);
        if (answer == kCommitAsNewImage || answer == kCommitReplacingImage) doc->changed = true;
        reference->edit_warned = false;
        cancelled = cancelled || answer == kCommitCancelled;
    }
    return !cancelled;
}

void CloneReferenceClose(canvas* owner) {
    canvas* reference = owner ? owner->clone_reference : nullptr;
    if (!reference || !reference->window) return;
    owner->clone_reference = nullptr;
    gCloneReferenceHost.close_window(reference);
    gCloneReferenceHost.make_current(owner);
}

bool CloneSourceReferenceModifiedWarningDialog(canvas* doc) {
    if (GetCloneSourceHost().feature(kRefFeaturePresets)) return false;
    if (gCloneReferenceHost.do_not_warn() || !IsCloneReferenceCanvas(doc) || doc->edit_warned) return false;
    if (ref_run_dialog(kCloneRefEditLayout) < 0) return false;
    doc->edit_warned = true;
    return true;
}
