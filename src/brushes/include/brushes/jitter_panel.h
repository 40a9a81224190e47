#pragma once
// The model of the jitter panel: the per-dab random variation of the current brush (eight
// jitter amounts, their scales and the colour-variability scale, six minimum fractions) as
// named float data sources the panel binds to. A change in the panel is written into bdef and
// recorded as the brush's differences; Update shows the current brush on the panel. UseJitter
// tells the brush engine whether any jitter is in force.
#include "binding/data_source.h"
#include "binding/reflect.h"

// X(data source, field, setter, counts for the use-jitter switch), in the order of the panel.
#define BRUSH_JITTER_AMOUNTS(X)                                                                                       \
  X("Radius-Jitter", radius_jitter, SetRadiusJitter, true)                                                            \
  X("radius_jitter_scale", radius_jitter_scale, Set_radius_jitter_scale, false)                                       \
  X("Angle-Jitter", angle_jitter, SetAngleJitter, true)                                                               \
  X("angle_jitter_scale", angle_jitter_scale, Set_angle_jitter_scale, false)                                          \
  X("Feature-Size-Jitter", feature_size_jitter, SetFeatureSizeJitter, true)                                           \
  X("feature_size_jitter_scale", feature_size_jitter_scale, Set_feature_size_jitter_scale, false)                     \
  X("Flow-Jitter", flow_jitter, SetFlowJitter, true)                                                                  \
  X("flow_jitter_scale", flow_jitter_scale, Set_flow_jitter_scale, false)                                             \
  X("Opacity-Jitter", opacity_jitter, SetOpacityJitter, true)                                                         \
  X("opacity_jitter_scale", opacity_jitter_scale, Set_opacity_jitter_scale, false)                                    \
  X("Grain-Jitter", grain_jitter, SetGrainJitter, true)                                                               \
  X("grain_jitter_scale", grain_jitter_scale, Set_grain_jitter_scale, false)                                          \
  X("Graduation-Jitter", graduation_jitter, SetGraduationJitter, true)                                                \
  X("graduation_jitter_scale", graduation_jitter_scale, Set_graduation_jitter_scale, false)                           \
  X("Depth-Jitter", depth_jitter, SetDepthJitter, true)
#define BRUSH_JITTER_DEPTH_SCALE(X)                                                                                   \
  X("depth_jitter_scale", depth_jitter_scale, Set_depth_jitter_scale, false)
#define BRUSH_JITTER_COLOR_SCALE(X)                                                                                   \
  X("color_variability_jitter_scale", color_variability_jitter_scale, Set_color_variability_jitter_scale, false)
#define BRUSH_JITTER_FRACTIONS(X)                                                                                     \
  X("Min-Feature-Size-Fraction", min_feature_size_fraction, SetMinFeatureSizeFraction, true)                          \
  X("Min-Opacity-Fraction", min_opacity_fraction, SetMinOpacityFraction, true)                                        \
  X("Min-Grain-Fraction", min_grain_fraction, SetMinGrainFraction, true)                                              \
  X("Min-Bleed-Fraction", min_bleed_fraction, SetMinBleedFraction, true)                                              \
  X("Min-Resat-Fraction", min_resat_fraction, SetMinResatFraction, true)                                              \
  X("Min-Depth-Fraction", min_depth_fraction, SetMinDepthFraction, true)
#define BRUSH_JITTER_VALUES(X)                                                                                        \
  BRUSH_JITTER_AMOUNTS(X) BRUSH_JITTER_DEPTH_SCALE(X) BRUSH_JITTER_COLOR_SCALE(X) BRUSH_JITTER_FRACTIONS(X)

namespace Vimbo::Tessary {

class JitterUI {
 public:
  static JitterUI* instance();
  void Initialize() {}
  void Finalize() {}
  // Shows the current brush on the panel; records nothing and writes nothing back.
  void Update();
  void UpdateUseJitter();
  void OnJitterDataChanged(const DataBinding::IDataSource* source);
  static bool UseJitter() { return m_bUseJitter; }

#define BRUSH_JITTER_SETTER(name, field, setter, counts) static void setter(float value);
  BRUSH_JITTER_VALUES(BRUSH_JITTER_SETTER)
#undef BRUSH_JITTER_SETTER

  // Whether any jitter amount or minimum fraction is above 0.
  static bool m_bUseJitter;

  JitterUI(const JitterUI&) = delete;
  JitterUI& operator=(const JitterUI&) = delete;

 private:
  JitterUI();
  ~JitterUI();

  bool m_bUpdating;
#define BRUSH_JITTER_MEMBERS(name, field, setter, counts)                                                             \
  DataBinding::DataSource<float> m_##field;                                                                           \
  DataBinding::ReflectBinding<JitterUI> m_##field##Binding;
  BRUSH_JITTER_VALUES(BRUSH_JITTER_MEMBERS)
#undef BRUSH_JITTER_MEMBERS
};

}  // namespace Vimbo::Tessary
