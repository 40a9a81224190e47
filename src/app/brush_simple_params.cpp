// The settings that scripts carry as simple parameters: the watercolour, mouse, dynamic,
// merge-mode, flow-map, jitter and particle settings of the current brush.
#include <iterator>

#include "app/brush_doors.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/jitter_panel.h"
#include "engine/brush_variant_xml.h"
#include "scripting/simple_params.h"
#include "wet/lattice_switches.h"

namespace {

using Vimbo::Tessary::JitterUI;
using Kind = SimpleParamKind;

// The brush a panel writes: the substitute while one is set, else the current brush.
BrushDefinition& brush() {
    BrushDefinition* current = BrushSubstitution::instance().getCurrentBrush();
    return current ? *current : bdef;
}

// Dab opacity and hardness shape the dab, so a change of either runs the build test as the
// dynamic-settings panel does.
void set_dab_opacity(float v) {
    brush().dab_opacity = v;
    standard_build_test(false, false);
}
void set_hardness(float v) {
    brush().hardness = v;
    standard_build_test(false, false);
}
// The lattice reads the flow-map switch from its panel's source; the brush keeps it too.
void set_use_flowmap_as_source(bool on) {
    brush().use_flowmap_as_source = on ? 1 : 0;
    Vimbo::Tessary::LBM_WatercolorUI::instance()->use_flowmap_as_source.setValue(on, nullptr);
}

#define FLOAT_FIELD(number, keyword, field) \
    {number, keyword, Kind::Float, 0.0f, 1.0f, [](float v) { brush().field = v; }, nullptr, nullptr}
#define BOOL_FIELD(number, keyword, field) \
    {number, keyword, Kind::Bool, 0.0f, 0.0f, nullptr, nullptr, [](bool v) { brush().field = v ? 1 : 0; }}
#define JITTER(number, keyword, setter) {number, keyword, Kind::Float, 0.0f, 1.0f, &JitterUI::setter, nullptr, nullptr}
// The flow maps are not part of the program yet: their settings are refused when played.
#define FLOW_MAP(number, keyword, low, high) {number, keyword, Kind::Float, low, high, nullptr, nullptr, nullptr}

const SimpleParamRow kRows[] = {
    FLOAT_FIELD(194, "lbm_wetness", lbm_wetness),
    FLOAT_FIELD(195, "lbm_paper_roughness", paper_roughness),
    FLOAT_FIELD(196, "lbm_paper_permeability", paper_permeability),
    FLOAT_FIELD(197, "lbm_evaporation", evaporation),
    FLOAT_FIELD(198, "lbm_paper_absorbtion", paper_absorption),
    FLOAT_FIELD(199, "lbm_viscosity", viscosity),
    FLOAT_FIELD(200, "lbm_granulation", granulation),
    FLOAT_FIELD(201, "lbm_fixture_rate", fixture_rate),
    FLOAT_FIELD(202, "lbm_pigment_weight", pigment_weight),
    FLOAT_FIELD(203, "lbm_pickup_rate", pickup_rate),
    FLOAT_FIELD(204, "lbm_concentration", concentration),
    FLOAT_FIELD(205, "lbm_oil_blend_rate", blend_rate),
    FLOAT_FIELD(206, "mouse_rotation", mouse_rotation),
    BOOL_FIELD(207, "use_stroke_attributes", use_stroke_attributes),
    {208, "merge_mode", Kind::Short, 0.0f, 26.0f, nullptr, [](short v) { brush().merge_mode = v; }, nullptr},
    FLOAT_FIELD(209, "stroke_opacity", stroke_opacity),
    {210, "dab_opacity", Kind::Float, 0.0f, 1.0f, set_dab_opacity, nullptr, nullptr},
    {211, "hardness", Kind::Float, 0.0f, 1.0f, set_hardness, nullptr, nullptr},
    {212, "lbm_use_flowmap_as_source", Kind::Bool, 0.0f, 0.0f, nullptr, nullptr, set_use_flowmap_as_source},
    FLOW_MAP(213, "flowmap_scale", 0.25f, 4.0f),
    FLOW_MAP(214, "flowmap_brightness", 0.0f, 1.0f),
    FLOW_MAP(215, "flowmap_contrast", 0.0f, 4.0f),
    {216, "flowmap_invert", Kind::Bool, 0.0f, 0.0f, nullptr, nullptr, nullptr},
    JITTER(218, "radius_jitter", SetRadiusJitter),
    JITTER(219, "angle_jitter", SetAngleJitter),
    JITTER(220, "feature_size_jitter", SetFeatureSizeJitter),
    JITTER(221, "flow_jitter", SetFlowJitter),
    JITTER(222, "opacity_jitter", SetOpacityJitter),
    JITTER(223, "grain_jitter", SetGrainJitter),
    JITTER(224, "graduation_jitter", SetGraduationJitter),
    JITTER(225, "depth_jitter", SetDepthJitter),
    JITTER(226, "radius_jitter_scale", Set_radius_jitter_scale),
    JITTER(227, "angle_jitter_scale", Set_angle_jitter_scale),
    JITTER(228, "feature_size_jitter_scale", Set_feature_size_jitter_scale),
    JITTER(229, "flow_jitter_scale", Set_flow_jitter_scale),
    JITTER(230, "opacity_jitter_scale", Set_opacity_jitter_scale),
    JITTER(231, "grain_jitter_scale", Set_grain_jitter_scale),
    JITTER(232, "graduation_jitter_scale", Set_graduation_jitter_scale),
    JITTER(233, "depth_jitter_scale", Set_depth_jitter_scale),
    JITTER(234, "color_variability_jitter_scale", Set_color_variability_jitter_scale),
    JITTER(235, "min_feature_size_fraction", SetMinFeatureSizeFraction),
    JITTER(236, "min_opacity_fraction", SetMinOpacityFraction),
    JITTER(237, "min_grain_fraction", SetMinGrainFraction),
    JITTER(238, "min_bleed_fraction", SetMinBleedFraction),
    JITTER(239, "min_resat_fraction", SetMinResatFraction),
    JITTER(240, "min_depth_fraction", SetMinDepthFraction),
    BOOL_FIELD(241, "particle_use_glow", particle_use_glow),
    BOOL_FIELD(242, "particle_flow_randomize_chaos", particle_flow_randomize_chaos),
    FLOAT_FIELD(243, "particle_count", particle_count),
    FLOAT_FIELD(244, "particle_weight", particle_weight),
    FLOAT_FIELD(245, "particle_weight_jitter", particle_weight_jitter),
    FLOAT_FIELD(246, "particle_damping", particle_damping),
    FLOAT_FIELD(247, "particle_damping_jitter", particle_damping_jitter),
    FLOAT_FIELD(248, "particle_global_noise", particle_global_noise),
    FLOAT_FIELD(249, "particle_local_noise", particle_local_noise),
    FLOAT_FIELD(250, "particle_global_noise_scale", particle_global_noise_scale),
    FLOAT_FIELD(251, "particle_local_noise_scale", particle_local_noise_scale),
    FLOAT_FIELD(252, "particle_wind_strength", particle_wind_strength),
    FLOAT_FIELD(253, "particle_wind_direction", particle_wind_direction),
    FLOAT_FIELD(254, "particle_flowmap", particle_flowmap),
    FLOAT_FIELD(255, "particle_orbit_velocity", particle_orbit_velocity),
    FLOAT_FIELD(256, "particle_orbit_acceleration", particle_orbit_acceleration),
    FLOAT_FIELD(257, "particle_orbit_gravity", particle_orbit_gravity),
    FLOAT_FIELD(258, "particle_emission_jitter", particle_emission_jitter),
    FLOAT_FIELD(259, "particle_emission_lum_sketch", particle_emission_lum_sketch),
    FLOAT_FIELD(260, "particle_emission_grad_sketch", particle_emission_grad_sketch),
    FLOAT_FIELD(261, "particle_spring_stiffness", particle_spring_stiffness),
    FLOAT_FIELD(262, "particle_spring_stiffness_jitter", particle_spring_stiffness_jitter),
    FLOAT_FIELD(263, "particle_spring_length_jitter", particle_spring_length_jitter),
    FLOAT_FIELD(264, "particle_spring_min_length", particle_spring_min_length),
    FLOAT_FIELD(265, "particle_spring_path_opacity", particle_spring_path_opacity),
    FLOAT_FIELD(266, "particle_spring_link_opacity", particle_spring_link_opacity),
    {267, "particle_spring_geometry", Kind::Short, 0.0f, 3.0f, nullptr,
     [](short v) { brush().particle_spring_geometry = v; }, nullptr},
};

#undef FLOAT_FIELD
#undef BOOL_FIELD
#undef JITTER
#undef FLOW_MAP

}  // namespace

const SimpleParamRow* brush_simple_param_rows(std::size_t& count) {
    count = std::size(kRows);
    return kRows;
}
