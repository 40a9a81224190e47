#include "wet/water_color_layer.h"

#include "document/current_layer.h"
#include "document/layer_host.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "engine/brush_definition.h"
#include "engine/color_converter.h"
#include "wet/lbm_watercolor.h"
#include "wet/scan_rows.h"
#include "wet/wet_host.h"

const int16_t* water_color_layer::atab = nullptr;
const uint8_t* water_color_layer::dtab = nullptr;

namespace {

// Pen types of the lattice brushes: watercolour build-up to added dried cover, then oil.
constexpr int16_t kFirstLatticeWatercolorPen = 25;
constexpr int16_t kLastLatticeWatercolorPen = 29;
constexpr int16_t kLatticeOilPen = 30;

short newest_committed_code(canvas* doc) {
    base_undo_stack_entry* b = doc ? doc->get_latest_commited_undo() : nullptr;
    if (!b || b->is_group) return -1;
    return static_cast<undo_stack_entry*>(b)->op_code;
}

}  // namespace

// ---- Brush tests ----

bool is_lattice_dab_type(int32_t dab) {
    return dab == kDabCircular || dab == kDabSinglePixel || dab == kDabStaticBristle || dab == kDabCaptured ||
           dab == kDabComputedElliptic;
}

bool is_lattice_watercolor_brush(const BrushDefinition& b) {
    return is_lattice_dab_type(b.dab_type) && b.pen_type >= kFirstLatticeWatercolorPen &&
           b.pen_type <= kLastLatticeWatercolorPen;
}

bool is_lattice_oil_brush(const BrushDefinition& b) {
    return is_lattice_dab_type(b.dab_type) && b.pen_type == kLatticeOilPen;
}

bool is_lattice_brush(const BrushDefinition& b) { return is_lattice_watercolor_brush(b) || is_lattice_oil_brush(b); }

// ---- The layer ----

water_color_layer::~water_color_layer() { LBM_Watercolor::instance()->UnlinkWCLayer(this); }

void water_color_layer::SetFlowType() {
    // A copy: the substitution may change its brush while we look.
    const BrushDefinition b = *GetWetHost().substituted_brush();
    if (is_lattice_watercolor_brush(b))
        flow_type = kFlowLatticeWatercolor;
    else if (is_lattice_oil_brush(b))
        flow_type = kFlowLatticeOil;
    else
        flow_type = kFlowClassic;
}

bool water_color_layer::CheckForWetMediaSwitch(bool after_oil_commit) {
    const BrushDefinition b = *GetWetHost().substituted_brush();
    switch (flow_type) {
        case kFlowClassic:
            if (!is_lattice_brush(b)) return false;
            flow_type = kFlowNone;
            GetWetHost().dry_water_color_layer();
            return true;
        case kFlowLatticeWatercolor:
            if (is_lattice_watercolor_brush(b)) return false;
            break;
        case kFlowLatticeOil:
            if (is_lattice_oil_brush(b) &&
                !(after_oil_commit && newest_committed_code(canvas::main_buffer) == kAutomaticStrokeCode))
                return false;
            break;
        default:
            return false;
    }
    flow_type = kFlowNone;
    LBM_Watercolor::instance()->Finalize(true, false);
    return true;
}

void water_color_layer::PoseAsFloatingPictureType(bool pose) {
    kind = pose ? kItemRaster : kItemWatercolor;
    for (picture_database* h : {&sus_water(), &paper_dye(), &sus_dye()})
        if (h->get()) h->get()->valid = pose ? 0 : 1;
}

bool water_color_layer::Commit() {
    PoseAsFloatingPictureType(true);
    layer* copy = GetWetHost().duplicate_layer(this);
    PoseAsFloatingPictureType(false);
    if (!copy) return false;
    canvas* doc = canvas::main_buffer;
    selected = 0;
    queue* predecessor = prev;
    add_undo_delete(this, nullptr);
    GetLayerHost().remove_from_layer_view(this);
    add_undo_insert(copy, nullptr, doc);
    if (predecessor) insqueue(predecessor, copy);
    GetWetHost().layers_raw_layer_created(doc, copy);
    GetLayerHost().inval_floating_selection(doc, this, nullptr);
    if (doc) set_floating_picture(doc, copy, true, true);
    GetUndoHost().mask_list_reset();
    redo_flo_list();
    GetUndoHost().menu_update();
    return true;
}

bool water_color_layer::use_dye_tables() {
    ColorConverter::Initialize();
    atab = ColorConverter::m_atab;
    dtab = ColorConverter::m_dtab;
    return atab && dtab;
}

bool water_color_layer::init_layers() {
    water_color_layer_buffers* rows = water_color_layer_buffers::instance();
    if (width < 0 || width > kMaxWetLayerWidth || !rows->is_ready(static_cast<unsigned long>(width))) return false;
    if (!use_dye_tables()) return false;
    rows->init_paper_dye_scan(static_cast<unsigned long>(width));
    rows->init_sus_dye_scan(static_cast<unsigned long>(width));
    rows->init_sus_water_scan(static_cast<unsigned long>(width));
    return true;
}

water_color_layer* current_water_color_layer() {
    canvas* doc = canvas::main_buffer;
    cruiser* c = doc ? doc->selected_cruiser : nullptr;
    return c && c->kind == kItemWatercolor ? dynamic_cast<water_color_layer*>(c) : nullptr;
}
