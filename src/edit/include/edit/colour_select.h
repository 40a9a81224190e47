#pragma once
// Colour range selection: Colour Select replaces the selection, New from Colour Range fills a new
// channel, with the pixels whose hue, saturation and lightness lie near one picked colour. Three
// tables of 4096 16.16 weights (one per component) turn the test into three look-ups; a pixel's
// weight is the product of its entries. The dialog is semi-modal: the document stays responsive,
// a press into it picks the colour, and a small preview shows the would-be selection tinted in
// the mask colour. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "binding/reflect.h"
#include "core/door.h"
#include "core/rect.h"

class canvas;
class cruiser;
class picture;
class user_mask;
struct mask_entry;
struct session_channel;
struct token_header;
namespace Vimbo::Tessary::Document {
class DocEvent;
}

// Script token, its undo code and the new channel's undo code.
inline constexpr short kTokenColourMask = 109;
inline constexpr short kColourSelectUndoCode = 109;
inline constexpr int kSccTableSize = 4096;
inline constexpr int kColourPreviewBox = 300;
inline constexpr const char* kColourSelectLayout = "Colour Select Dialog";
inline constexpr short kColourPickCursor = 204;
inline constexpr short kColourPanCursor = 205;

// Names of the dialog's data sources while a dialog lives.
inline constexpr const char* kColourSelectHRange = "colour-select-h-range";
inline constexpr const char* kColourSelectHFeather = "colour-select-h-feather";
inline constexpr const char* kColourSelectSRange = "colour-select-s-range";
inline constexpr const char* kColourSelectSFeather = "colour-select-s-feather";
inline constexpr const char* kColourSelectVRange = "colour-select-v-range";
inline constexpr const char* kColourSelectVFeather = "colour-select-v-feather";
inline constexpr const char* kColourSelectInverted = "colour-select-inverted";
inline constexpr const char* kColourSelectPreview = "colour-select-preview";
inline constexpr const char* kColourSelectTitle = "colour-select-title";
inline constexpr const char* kColourSelectReset = "on-colour-select-reset";

// What the dialog needs of the user interface and of later modules. Every door has a default
// (core/door.h): without a user interface no window opens, so the interactive commands end
// without effect; scripts run without a window.
struct ColourSelectHost {
    // Shows the semi-modal window of the layout; false when it cannot be had.
    bool (*open_window)(const char* layout) = kDoNothing;
    void (*close_window)() = kDoNothing;
    // A layer that is not plain pixels made into pixels, asking the user first when `ask`;
    // false when refused or impossible (default: refused).
    bool (*commit_to_floater)(cruiser* item, bool ask) = kDoNothing;
    // The current colour (0x00RRGGBB) and its setter.
    uint32_t (*current_colour)() = kDoNothing;
    void (*set_current_colour)(uint32_t rgb) = kDoNothing;
    // The composited colour of the document at a pixel (default: the document's own pixel).
    uint32_t (*composited_pixel)(canvas* doc, int16_t column, int16_t row) = nullptr;
    // A string of the table category "Colour Select Dialog" (default: none, empty title).
    bool (*dialog_string)(const char* key, std::wstring& out) = kDoNothing;
    // The preview image changed (default: nobody listens).
    void (*preview_changed)() = kDoNothing;
};
void SetColourSelectHost(const ColourSelectHost& host);
const ColourSelectHost& GetColourSelectHost();

// ---- The weight tables ----

struct SccTables {
    std::unique_ptr<int32_t[]> hue, sat, val;
    explicit operator bool() const { return hue && sat && val; }
};
// All three or none.
bool alloc_scc_tables(SccTables& t);
void dispose_scc_tables(SccTables& t);
// The ramp 1 - 3w^2 + 2w^3, in 16.16.
int32_t feather_function(int32_t w);
// The band of one component from its 16.16 feather and range: centre and half-width in
// 12-bit component units.
void scc_band(int32_t feather, int32_t range, short* centre, short* half);
void calc_scc_tables(SccTables& t, unsigned colour, short h_centre, short h_half, short s_centre, short s_half,
                     short v_centre, short v_half);
// The mask byte of a colour (0 fully selected, 255 not selected).
uint8_t scc_mask_byte(const SccTables& t, uint32_t pixel, bool inverted);

namespace Vimbo::Tessary::Effects {

// The parameter record (fields in the recorded order of the script parameters).
struct ColourSelectArguments {
    float h_range = 1.0f, s_range = 1.0f, v_range = 1.0f;
    float h_feather = 0.2f, s_feather = 1.0f, v_feather = 1.0f;
    bool inverted = false;
    int32_t colour = 0;
};

class IMiniPreviewDrawingDelegate {
public:
    virtual ~IMiniPreviewDrawingDelegate() = default;
    virtual void redrawPreview(bool no_tint) = 0;
};

// Serves a small preview: a press remembers the point, a drag pans the previewed part and asks
// for a redraw, a release asks for one too.
class MiniPreviewController {
public:
    MiniPreviewController(const std::string& name, IMiniPreviewDrawingDelegate* delegate);
    const std::string& name() const { return mName; }
    void onMouseDown(int32_t x, int32_t y);
    void onDrag(int32_t x, int32_t y);
    void onMouseUp();
    // The previewed part's offset into the picture area, in pixels.
    int32_t offset_h = 0, offset_v = 0;

private:
    std::string mName;
    IMiniPreviewDrawingDelegate* mDelegate;
    int32_t mLastH = 0, mLastV = 0;
};

class ColourSelectDialog : public IMiniPreviewDrawingDelegate {
public:
    // `colour_select`: Colour Select (true) or New from Colour Range; `scripted`: no window.
    ColourSelectDialog(bool colour_select, bool scripted);
    ~ColourSelectDialog() override;
    ColourSelectDialog(const ColourSelectDialog&) = delete;
    ColourSelectDialog& operator=(const ColourSelectDialog&) = delete;

    // The preparation: target, channel, area, preview and tables; false when anything fails
    // (whatever was made is left for `abandon`).
    bool init_data();
    // Binds the change listeners and copies the sources' values into the record.
    void bind_sources();
    // All six values inside their ranges (ranges 0 to 1, feathers 0 to 2).
    bool values_in_range() const;
    // The 16.16 copies and the tables from the record and the picked colour.
    void rebuild_tables();
    void take_colour(uint32_t rgb);
    void redrawPreview(bool no_tint) override;
    // Computes the mask bytes of the area (target coordinates) and writes them to the selection,
    // the new channel or the preview; false when cancelled or out of memory.
    bool selcm_rect(picture* target, Rect* area, bool to_selection, bool preview, bool no_tint);
    // The apply step; false when cancelled or failed (nothing recorded).
    bool do_change();
    void rec_colour_mask();
    // Cancel's clean-up: the new channel removed, the first entry current.
    void abandon();

    void on_h_range_slider_changed(const DataBinding::IDataSource* source);
    void on_h_feather_slider_changed(const DataBinding::IDataSource* source);
    void on_s_range_slider_changed(const DataBinding::IDataSource* source);
    void on_s_feather_slider_changed(const DataBinding::IDataSource* source);
    void on_v_range_slider_changed(const DataBinding::IDataSource* source);
    void on_v_feather_slider_changed(const DataBinding::IDataSource* source);
    void on_inv_check_box_changed(const DataBinding::IDataSource* source);
    void on_reset();

    ColourSelectArguments args;
    canvas* doc = nullptr;
    picture* target = nullptr;
    mask_entry* new_entry = nullptr;
    user_mask* new_channel = nullptr;
    Rect doc_area{0, 0, 0, 0};
    Rect target_area{0, 0, 0, 0};
    int32_t h_range16 = 0, s_range16 = 0, v_range16 = 0, h_feather16 = 0, s_feather16 = 0, v_feather16 = 0;
    SccTables tables;
    bool inverted = false;
    bool colour_select = true;
    bool scripted = false;
    // The preview: 0x00RRGGBB pixels of `preview_width` x `preview_height`, red and blue
    // exchanged for the user interface's images.
    std::vector<uint32_t> preview;
    int preview_width = 0, preview_height = 0;
    MiniPreviewController& previewController() { return *mPreviewController; }
    DataBinding::DataSource<std::wstring>& title() { return *mTitle; }

private:
    void copy_values();
    void after_change();
    std::unique_ptr<DataBinding::ResettableDataSource<float>> mHRange, mHFeather, mSRange, mSFeather, mVRange, mVFeather;
    std::unique_ptr<DataBinding::ResettableDataSource<bool>> mInverted;
    std::unique_ptr<MiniPreviewController> mPreviewController;
    // The preview buffers are set up for this dialog.
    bool mPreviewOpen = false;
    std::unique_ptr<DataBinding::DataSource<std::wstring>> mTitle;
    DataBinding::VirtualReflectManyBindings mListeners;
};

// The semi-modal base: while one is open, the document's presses, moves and releases and the
// current colour's changes go to it. `onOK` and `onCancel` close the window and destroy it.
class SemiModalDialog {
public:
    explicit SemiModalDialog(const char* layout) : mLayout(layout) {}
    virtual ~SemiModalDialog();
    virtual bool open();
    virtual void onOK();
    virtual void onCancel();
    virtual void onColorSelectChanged() {}
    virtual void onSemiModalMouseDown(const Document::DocEvent&) {}
    virtual void onSemiModalMouseUp(const Document::DocEvent&) {}
    virtual void onSemiModalMouseMove(const Document::DocEvent&) {}
    // The dialog open now, if any.
    static SemiModalDialog* current();

private:
    void close();
    const char* mLayout;
    bool mOpen = false;
};

template <class Dialog>
class ColourSelectSemiModalDialog : public SemiModalDialog {
public:
    explicit ColourSelectSemiModalDialog(bool colour_select);
    ~ColourSelectSemiModalDialog() override;
    bool open() override;
    void onOK() override;
    void onCancel() override;
    void onColorSelectChanged() override;
    void onSemiModalMouseDown(const Document::DocEvent& event) override;
    void onSemiModalMouseUp(const Document::DocEvent& event) override;
    void onSemiModalMouseMove(const Document::DocEvent& event) override;
    Dialog& dialog() { return mDialog; }

private:
    Dialog mDialog;
};

}  // namespace Vimbo::Tessary::Effects

// Filled by the playback of token 109.
extern Vimbo::Tessary::Effects::ColourSelectArguments scriptParams;
// The entry point of both commands and of playback.
void show_colour_select(bool scripted, bool colour_select);
// Token 109 in the five script modes.
bool proc_colour_mask_cs(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
