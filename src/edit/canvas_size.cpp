// Canvas Size: one entry for the command, crop, the expand command, plug-ins and scripts. It picks
// the target (the document, a layer or a group), opens the undo entry, resizes by margins and
// records "canvas_size" or, when nothing is added, "crop".
#include "edit/canvas_size.h"

#include <cstdio>
#include <string>

#include "document/current_layer.h"
#include "document/document_host.h"
#include "document/floating_items.h"
#include "document/items.h"
#include "document/layer_tree.h"
#include "document/picture_bounds.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "edit/canvas_resize.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

CanvasSizeHost gCanvasSizeHost;

constexpr short kCanvasUndoFailed = 249;
constexpr short kCanvasFixedPlugin = 574;
constexpr uint32_t kPluginFixedSize = 1u << 3;
constexpr int kCanvasDialogOk = 1;
constexpr double kCanvasFixedOne = 65536.0;
constexpr int kCanvasFixedShift = 16;
constexpr int32_t kCanvasFixedHalf = 1 << 15;
constexpr short kUnitWordList = 6, kUnitWordIndex = 1;
constexpr int32_t kCanvasTokenLength = kTokenHeaderBytes + 8;
constexpr int kLargestMargin = 32767;
constexpr short kCanvasSizeLabels[4] = {255, 256, 257, 258};
constexpr short kCropLabels[4] = {403, 404, 405, 406};

int16_t canvas_short(int v) { return static_cast<int16_t>(v); }

void record_canvas_size(session_channel* channel, int16_t token, const int16_t values[4]) {
    token_header h{token, 0, kCanvasTokenLength};
    if (channel) {
        token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put_inner(channel, reinterpret_cast<const char*>(values), 8, kPayloadShorts);
    } else {
        token_put(reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put(reinterpret_cast<const char*>(values), 8, kPayloadShorts);
    }
}

bool ask_margins(canvas* doc, int16_t& top, int16_t& left, int16_t& bottom, int16_t& right) {
    if (gCanvasSizeHost.simple_canvas_size()) {
        CanvasSizeDialogData data(doc->width, doc->height, doc->resolution);
        if (gCanvasSizeHost.run_modal(kCanvasSizeLayout) != kCanvasDialogOk) return false;
        margins_for_new_size(doc->width, doc->height, data.newWidth(), data.newHeight(), top, left, bottom, right);
        return true;
    }
    CanvasSizeDialog dialog;
    return dialog.execute(doc, top, left, bottom, right);
}

// The resize of the chosen target inside the open entry.
void resize_target(canvas* doc, cruiser* target, CanvasMargins m) {
    if (!target) {
        do_canvas_size_on_background(doc, m);
        return;
    }
    switch (target->kind) {
    case kItemGroup: do_canvas_size_group(target, m); break;
    case kItemPlugin: {
        do_canvas_size_on_floater(dynamic_cast<picture*>(target), m);
        gCanvasSizeHost.pf_resize(target, m.top, m.left, m.bottom, m.right);
        Rect area{0, 0, 0, 0};
        floating_selection_inval_rect(doc, target, &area);
        inval_picture_rect(doc, &area);
        break;
    }
    case kItemRaster:
    case kItemWatercolor:
    case kItemLiquidInk: do_canvas_size_on_floater(dynamic_cast<picture*>(target), m); break;
    default: break;  // other kinds (text) are left as they are
    }
}

}  // namespace

void SetCanvasSizeHost(const CanvasSizeHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCanvasSizeHost");
    gCanvasSizeHost = host;
}
const CanvasSizeHost& GetCanvasSizeHost() { return gCanvasSizeHost; }

// ---- The set-aside layer ----

CAutoSelectCanvasHelper* CAutoSelectCanvasHelper::g_pThis = nullptr;

void CAutoSelectCanvasHelper::DeselectFloater(canvas* doc) {
    mDocument = doc;
    if (!doc || !doc->selected_cruiser) return;
    mFloater = doc->selected_cruiser;
    set_floating_picture(doc, nullptr, true, true);
}

void CAutoSelectCanvasHelper::RestoreSelection(cruiser* item) {
    if (g_pThis && g_pThis->mFloater && item == g_pThis->mFloater)
        set_floating_picture(g_pThis->mDocument, item, true, true);
}

CAutoSelectCanvasHelper::~CAutoSelectCanvasHelper() {
    g_pThis = this;
    if (canvas* doc = canvas::main_buffer) {
        // Every item of the tree, groups included: a set-aside group is found again too.
        std::vector<cruiser*> items;
        std::vector<queue*> heads{&doc->children};
        while (!heads.empty()) {
            queue* head = heads.back();
            heads.pop_back();
            for (queue* q = head->next; q && q != head; q = q->next) {
                auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(q));
                items.push_back(item);
                if (auto* g = dynamic_cast<cruiser_group*>(item)) heads.push_back(&g->children);
            }
        }
        for (cruiser* item : items) RestoreSelection(item);
    }
    g_pThis = nullptr;
}

// ---- The dialogs' models ----

CanvasSizeDialog::CanvasSizeDialog()
    : mTop(kCanvasTopSource, 0),
      mRight(kCanvasRightSource, 0),
      mBottom(kCanvasBottomSource, 0),
      mLeft(kCanvasLeftSource, 0),
      mWidthLabel(kCanvasWidthLabelSource, Vimbo::Tessary::DataBinding::WideString()),
      mHeightLabel(kCanvasHeightLabelSource, Vimbo::Tessary::DataBinding::WideString()) {}

bool CanvasSizeDialog::execute(canvas* doc, int16_t& top, int16_t& left, int16_t& bottom, int16_t& right) {
    if (!doc) return false;
    std::wstring unit;
    GetIndexString(unit, kUnitWordList, kUnitWordIndex);
    mWidthLabel.setValue(std::to_wstring(doc->width) + L" " + unit, nullptr);
    mHeightLabel.setValue(std::to_wstring(doc->height) + L" " + unit, nullptr);
    if (gCanvasSizeHost.run_modal(kCanvasSizeLayout) != kCanvasDialogOk) return false;
    auto pixels = [](const Vimbo::Tessary::DataBinding::DataSource<int>& s) {
        return canvas_short(static_cast<int>(static_cast<float>(s.getValue()) / static_cast<float>(kCanvasFixedOne)));
    };
    top = pixels(mTop);
    left = pixels(mLeft);
    bottom = pixels(mBottom);
    right = pixels(mRight);
    return true;
}

CanvasSizeDialogData::CanvasSizeDialogData(float width, float height, float resolution)
    : mNewWidth(kCanvasNewWidthSource, static_cast<int>(width * kCanvasFixedOne)),
      mNewHeight(kCanvasNewHeightSource, static_cast<int>(height * kCanvasFixedOne)),
      mResolution(resolution) {}

void margins_for_new_size(int width, int height, int32_t new_width_fixed, int32_t new_height_fixed, int16_t& top,
                          int16_t& left, int16_t& bottom, int16_t& right) {
    const int dw = ((new_width_fixed + kCanvasFixedHalf) >> kCanvasFixedShift) - width;
    const int dh = ((new_height_fixed + kCanvasFixedHalf) >> kCanvasFixedShift) - height;
    top = canvas_short(dh / 2);
    bottom = canvas_short(dh / 2 + dh % 2);
    left = canvas_short(dw / 2);
    right = canvas_short(dw / 2 + dw % 2);
}

// ---- The command ----

void canvas_size(MarginsFrom from, int16_t top, int16_t left, int16_t bottom, int16_t right, LayerRole role) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !gCanvasSizeHost.has_edit_area()) return;
    CAutoSelectCanvasHelper helper;
    if (role == LayerRole::SetAside && doc->selected_cruiser) helper.DeselectFloater(doc);
    cruiser* target = doc->selected_cruiser;
    if (target && target->kind == kItemShape) return;
    if (!target && gCanvasSizeHost.is_movie(doc)) return;
    if (auto* plugin = dynamic_cast<cruiser_plugin*>(target); plugin && target->kind == kItemPlugin && (plugin->instance_flags & kPluginFixedSize)) {
        GetDocumentHost().stop_alert(kCanvasFixedPlugin);
        return;
    }
    if (from == MarginsFrom::Dialog && !ask_margins(doc, top, left, bottom, right)) return;
    if (top < 0 || left < 0 || bottom < 0 || right < 0) {
        Rect r = target ? target->bounds : doc->marquee_rect;
        inval_picture_rect(doc, &r);
    }
    const bool crop = top <= 0 && left <= 0 && bottom <= 0 && right <= 0;
    const int16_t code = crop ? kTokenCrop : kTokenCanvasSize;
    if (!init_other_undo(doc, kCanvasSizeUndoKind, code, true)) {
        GetDocumentHost().stop_alert(kCanvasUndoFailed);
        return;
    }
    resize_target(doc, target, CanvasMargins{top, left, bottom, right});
    done_with_undo();
    GetUndoHost().menu_update();
    if (crop) {
        const int16_t cut[4] = {canvas_short(-top), canvas_short(-left), canvas_short(-bottom), canvas_short(-right)};
        record_canvas_size(nullptr, kTokenCrop, cut);
    } else {
        const int16_t add[4] = {top, left, bottom, right};
        record_canvas_size(nullptr, kTokenCanvasSize, add);
    }
    gCanvasSizeHost.after_resize(doc);
}

// ---- Tokens ----

namespace {

struct CanvasTokenForm {
    int16_t token;
    const char* keyword;
    const char* words[4];
    int least;
    const short* labels;
};
constexpr CanvasTokenForm kCanvasSizeForm{kTokenCanvasSize, "canvas_size", {"add_top", "add_left", "add_bottom", "add_right"}, -kLargestMargin, kCanvasSizeLabels};
constexpr CanvasTokenForm kCropForm{kTokenCrop, "crop", {"cut_top", "cut_left", "cut_bottom", "cut_right"}, 0, kCropLabels};

bool read_margins(session_channel* channel, int16_t values[4]) {
    return session_get_bytes(channel, reinterpret_cast<char*>(values), 8, kPayloadShorts) == kReadOk;
}

bool canvas_token(const CanvasTokenForm& f, short mode, session_channel* channel, char** text, script_proc self) {
    int16_t values[4] = {0, 0, 0, 0};
    switch (mode) {
    case kScriptRegister:
        register_keyword(f.keyword, self);
        register_token(f.token, self, TOKEN_NEEDS_DOCUMENT);
        return true;
    case kScriptParse:
        for (int i = 0; i < 4; ++i) {
            // Read wide, then clamped: a 16-bit read would wrap before the clamp.
            int v = 0;
            if (!kw_int(text, f.words[i], &v, f.least, kLargestMargin)) return false;
            values[i] = canvas_short(v);
        }
        if (!assure_eol(text)) return false;
        record_canvas_size(channel, f.token, values);
        return true;
    case kScriptPrint: {
        if (!read_margins(channel, values)) return false;
        char line[128];
        std::snprintf(line, sizeof line, "%s %s %d %s %d %s %d %s %d\n", f.keyword, f.words[0], values[0], f.words[1], values[1],
                      f.words[2], values[2], f.words[3], values[3]);
        script_output(line);
        return true;
    }
    case kScriptPlay:
        if (!read_margins(channel, values)) return false;
        if (!canvas::main_buffer) return true;
        if (f.token == kTokenCrop)
            for (int16_t& v : values) v = canvas_short(-v);
        canvas_size(MarginsFrom::Given, values[0], values[1], values[2], values[3], LayerRole::SetAside);
        return true;
    case kScriptList: {
        const int at = get_session_offset(channel);
        // The labels are the script editor's strings (list 24).
        for (int i = 0; i < 4; ++i) add_sl_short(f.labels[i], at + 2 * i, canvas_short(f.least), kLargestMargin);
        return read_margins(channel, values);
    }
    default: return true;
    }
}

}  // namespace

bool proc_canvas_size(short mode, session_channel* channel, token_header*, char** text, bool) {
    return canvas_token(kCanvasSizeForm, mode, channel, text, proc_canvas_size);
}

bool proc_crop(short mode, session_channel* channel, token_header*, char** text, bool) {
    return canvas_token(kCropForm, mode, channel, text, proc_crop);
}

void InstallCanvasSizeScriptHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_canvas_size, proc_canvas_size);
    install_script_handler(ScriptHandlerSlot::proc_crop, proc_crop);
}
