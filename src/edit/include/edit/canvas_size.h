#pragma once
// Canvas Size: margins asked for (or given), the document or the current layer resized in one
// undo entry, and the "canvas_size" / "crop" tokens.

#include <cstdint>
#include <memory>

#include "binding/data_source.h"
#include "platform/kv_string.h"

class canvas;
class cruiser;
struct session_channel;
struct token_header;

inline constexpr int16_t kTokenCanvasSize = 135;  // also the undo code when a margin is positive
inline constexpr int16_t kTokenCrop = 265;        // also the undo code when none is
inline constexpr short kCanvasSizeUndoKind = 21;

// Whether the margins are asked for, and whether a current layer is set aside so the document
// is resized (Canvas Size, crop, scripts) or is itself the target (expand, plug-ins).
enum class MarginsFrom : uint8_t { Dialog, Given };
enum class LayerRole : uint8_t { SetAside, Target };

void canvas_size(MarginsFrom from, int16_t top, int16_t left, int16_t bottom, int16_t right, LayerRole role);

// Sets the current layer aside for one Canvas Size and makes it current again afterwards,
// unless it left the document.
class CAutoSelectCanvasHelper {
public:
    CAutoSelectCanvasHelper() = default;
    CAutoSelectCanvasHelper(const CAutoSelectCanvasHelper&) = delete;
    CAutoSelectCanvasHelper& operator=(const CAutoSelectCanvasHelper&) = delete;
    ~CAutoSelectCanvasHelper();
    void DeselectFloater(canvas* doc);
    static void RestoreSelection(cruiser* item);
    static CAutoSelectCanvasHelper* g_pThis;

private:
    canvas* mDocument = nullptr;
    cruiser* mFloater = nullptr;
};

// The margin dialog's model: four margins in 16.16 pixels and the present size as text.
inline constexpr char kCanvasTopSource[] = "Dlg-Canvas-Size-Top-Pixels";
inline constexpr char kCanvasRightSource[] = "Dlg-Canvas-Size-Right-Pixels";
inline constexpr char kCanvasBottomSource[] = "Dlg-Canvas-Size-Bottom-Pixels";
inline constexpr char kCanvasLeftSource[] = "Dlg-Canvas-Size-Left-Pixels";
inline constexpr char kCanvasWidthLabelSource[] = "Dlg-Canvas-Size-Width-Label";
inline constexpr char kCanvasHeightLabelSource[] = "Dlg-Canvas-Size-Height-Label";
inline constexpr char kCanvasSizeLayout[] = "Canvas Size";

class CanvasSizeDialog {
public:
    CanvasSizeDialog();
    CanvasSizeDialog(const CanvasSizeDialog&) = delete;
    CanvasSizeDialog& operator=(const CanvasSizeDialog&) = delete;
    bool execute(canvas* doc, int16_t& top, int16_t& left, int16_t& bottom, int16_t& right);

private:
    Vimbo::Tessary::DataBinding::DataSource<int> mTop, mRight, mBottom, mLeft;
    Vimbo::Tessary::DataBinding::DataSource<Vimbo::Tessary::DataBinding::WideString> mWidthLabel, mHeightLabel;
};

// The new-size dialog's model (the edition's simple form): the chosen size in 16.16 pixels.
inline constexpr char kCanvasNewWidthSource[] = "Dialog-CanvasSize-NewWidth";
inline constexpr char kCanvasNewHeightSource[] = "Dialog-CanvasSize-NewHeight";
class CanvasSizeDialogData {
public:
    CanvasSizeDialogData(float width, float height, float resolution);
    CanvasSizeDialogData(const CanvasSizeDialogData&) = delete;
    CanvasSizeDialogData& operator=(const CanvasSizeDialogData&) = delete;
    int32_t newWidth() const { return mNewWidth.getValue(); }
    int32_t newHeight() const { return mNewHeight.getValue(); }

private:
    Vimbo::Tessary::DataBinding::DataSource<int> mNewWidth, mNewHeight;
    float mResolution;
};
// The margins of a new size: half the change on each side, the odd pixel at the bottom and right.
void margins_for_new_size(int width, int height, int32_t new_width_fixed, int32_t new_height_fixed, int16_t& top,
                          int16_t& left, int16_t& bottom, int16_t& right);

// What Canvas Size needs of the view, the edition and plug-ins; the defaults: an edit area,
// no movie, no dialog, the margin dialog, nothing else.
struct CanvasSizeHost {
    bool (*has_edit_area)() = [] { return true; };
    bool (*is_movie)(canvas* doc) = [](canvas*) { return false; };
    int (*run_modal)(const char* layout) = [](const char*) { return 0; };
    bool (*simple_canvas_size)() = [] { return false; };
    // A plug-in layer adapts to its new size.
    void (*pf_resize)(cruiser* item, int16_t top, int16_t left, int16_t bottom, int16_t right) =
        [](cruiser*, int16_t, int16_t, int16_t, int16_t) {};
    // Document information, navigator dimensions and the clone source's refresh.
    void (*after_resize)(canvas* doc) = [](canvas*) {};
};
void SetCanvasSizeHost(const CanvasSizeHost& host);
const CanvasSizeHost& GetCanvasSizeHost();

bool proc_canvas_size(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_crop(short mode, session_channel* channel, token_header* header, char** text, bool);
void InstallCanvasSizeScriptHandlers();
