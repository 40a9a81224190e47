#pragma once
// The opacity, feather, stroke-width and fill controls of the selected layers: a setter keeps
// the control's value, a respond procedure applies it with undo and records a script token.
#include <cstdint>

#include "binding/data_source.h"
#include "document/undo_host.h"

class cruiser;
class picture;
struct queue;

// The layer opacity control: a 16.16 fraction of full opacity (0 to 0x10000) in the data source
// "layer-opacity", which user-interface controls bind to by name.
class FloaterOpacity : public Vimbo::Tessary::DataBinding::IDataListener {
public:
    Vimbo::Tessary::DataBinding::DataSource<int> source;
    bool assigning = false;

    FloaterOpacity();
    ~FloaterOpacity() override;
    operator int() const { return source.getValue(); }
    FloaterOpacity& operator=(int const& value);
    void onSourceChanged(const Vimbo::Tessary::DataBinding::IDataSource* source) override;
};

extern FloaterOpacity floater_opacity;
extern int32_t floater_feather;
extern int32_t old_feather;
extern int32_t local_lineWidth;
extern bool is_fill_on;

// Update categories of the controls.
inline constexpr short kLayerOpacityCategory = 194;
inline constexpr short kFeatherCategory = 187;
inline constexpr short kLineWidthCategory = 306;
inline constexpr short kFillCategory = 304;

// A control value as a stored 16-bit opacity: 0x10000 and above is 0xFFFF, below 0 is 0.
uint16_t stored_opacity(int value);

bool set_floater_opacity(int value);
void undo_set_floater_opacity(int value);
void opacity_floating_changeproc();
void opacity_floating_respond_proc();
void change_opacity_proc(cruiser* item);
void new_opacity_value(cruiser* item, int value);

void feather_floating_changeproc();
void set_floater_feather(int value);
void feather_floating_respond_proc();
void new_feather_value(picture* p, int value, bool with_undo);

void linewidth_shape_changeproc();
void set_shape_linewidth(int value);
void linewidth_shape_respond_proc();
void change_linewidth_proc(cruiser* item);
void new_linewidth_value(cruiser* item, int value);

void shape_fill_changeproc(short, bool fill_on);
void change_fill_proc(cruiser* item);

// Script tokens 98 "floating_opacity", 97 "floating_feather", 213 "shape_linewidth", 210
// "shape_fill".
bool proc_floatwin_opacity(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_floatwin_feather(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_floatwin_linewidth(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_shape_fill(short mode, session_channel* channel, token_header* token, char** text, bool);
