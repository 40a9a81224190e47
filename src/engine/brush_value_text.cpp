#include "engine/brush_value_text.h"

#include <cstdio>
#include <cstring>

#include "platform/kv_string.h"

char* format_float(float value, const char* format, char* buffer) {
  std::snprintf(buffer, kBrushTextBufferSize, format, static_cast<double>(value));
  char* text = buffer;
  while (*text == ' ') ++text;
  if (std::strchr(text, '.')) {
    char* end = text + std::strlen(text);
    while (end - text >= 2 && end[-1] == '0' && end[-2] != '.') --end;
    *end = '\0';
  }
  return text;
}

char* format_bool(bool value, char* buffer) {
  std::strcpy(buffer, value ? "True" : "False");
  return buffer;
}

char* format_pascal_string(const unsigned char* counted, char* buffer) {
  const int n = counted ? counted[0] : 0;
  if (n) std::memcpy(buffer, counted + 1, n);
  buffer[n] = '\0';
  return buffer;
}

std::string format_wstring(const std::wstring& text) { return w_to_utf8(text); }

bool string_to_float(float& value, const char* text) {
  int error = 0;
  return brush_text::read_float(value, text, error);
}

namespace brush_text {

namespace {

enum class FloatPhase { Start, Integer, Fraction, Exponent };
constexpr int kMaxExponent = 35;

}  // namespace

// Reads in four phases; the running value is kept in single precision and stored after every
// digit, so a failed read leaves the digits read so far.
bool read_float(float& value, const char* text, int& error) {
  value = 0.0f;
  FloatPhase phase = FloatPhase::Start;
  bool negative = false, digits = false, exponent_digits = false, exponent_negative = false;
  float scale = 1.0f;
  int exponent = 0;
  for (const char* p = text;; ++p) {
    const char c = *p;
    if (c == '\0') break;
    if (c >= '0' && c <= '9') {
      const int d = c - '0';
      if (phase == FloatPhase::Exponent) {
        exponent = exponent * 10 + d;
        exponent_digits = true;
        if (exponent > kMaxExponent) return error = kFloatExponentTooLarge, false;
        continue;
      }
      if (phase == FloatPhase::Start) phase = FloatPhase::Integer;
      if (phase == FloatPhase::Integer) {
        value = value * 10.0f + static_cast<float>(d);
      } else {
        scale *= 0.1f;
        value += static_cast<float>(d) * scale;
      }
      digits = true;
    } else if (c == '.' && (phase == FloatPhase::Start || phase == FloatPhase::Integer)) {
      phase = FloatPhase::Fraction;
    } else if ((c == 'e' || c == 'E') && (phase == FloatPhase::Integer || phase == FloatPhase::Fraction)) {
      phase = FloatPhase::Exponent;
      if (p[1] == '-') {
        exponent_negative = true;
        ++p;
      }
    } else if (c == '-' && p == text) {
      negative = true;
    } else {
      return error = kFloatSyntax, false;
    }
  }
  if (!digits || (phase == FloatPhase::Exponent && !exponent_digits)) return error = kFloatSyntax, false;
  if (negative) value = -value;
  // An exponent without "-" scales up, so "1e2" reads as the 100 it says.
  const float step = exponent_negative ? 0.1f : 10.0f;
  for (int i = 0; i < exponent; ++i) value *= step;
  error = kFloatRead;
  return true;
}

namespace {

const char* const k_dab_type_names[] = {
    "Circular", "SinglePixel", "StaticBristle", "Captured", "Eraser", "CamelHair", "Flat",
    "PaletteKnife", "BristleSpray", "Airbrush", "PixelAirbrush", "LineAirbrush", "Projection",
    "Rendered", "LiquidInkCamelHair", "LiquidInkFlat", "LiquidInkPaletteKnife",
    "LiquidInkBristleSpray", "LiquidInkAirbrush", "WaterColorCamelHair", "WaterColorFlat",
    "WaterColorPaletteKnife", "WaterColorBristleSpray", "WaterColorAirbrush", "BlendCamelHair",
    "BlendFlat", "DigitalOilTool", "ComputedElliptic", "OrbitParticles", "FlowParticles",
    "SpringParticles"};
const char* const k_stroke_type_names[] = {"Single", "Multi", "Rake", "ImageHose"};
const char* const k_pen_type_names[] = {
    "FlatOverwrite", "Opacity", "Subtractive", "GrainFlatOpacity", "GrainPenOpacity",
    "GrainPenSubtractive", "GrainThresholdOverwrite", "GrainBandpassOpacity",
    "GrainBandpassSubtractive", "BandpassSubtractive", "CloneOpacity", "GrainCloneOpacity",
    "CloneFlatOverwrite", "GrainCloneBandpassOpacity", "Eraser", "MaskColorize", "Drop",
    "CloneDrop", "RemoveDensity", "IncreaseDensity", "GrainThresholdSubtractive",
    "GrainWetSubtractive", "WetRemoveDensity", "WetDiffuseSubtractive", "WetLBMBuildup",
    "WetLBMCover", "WetLBMReplace", "WetLBMAddDriedBuildup", "WetLBMAddDriedCover", "WetLBMOil",
    "GrainDrop", "HardDrop", "HardGrainDrop", "Frisket", "FlatFrisket",
    "GrainBandpassOpacityMask", "GrainThresholdOverwriteMask", "GrainPenOpacityMask", "Linoleum",
    "GrainColorize", "GrainDigitalWetSubtractive", "DigitalWetRemoveDensity",
    "DigitalWetDiffuseSubtractive", "GrainMarkerSubtractive", "GrainMarkerOpacity", "AlphaBlend"};
const char* const k_brush_source_names[] = {"Color", "Gradient", "GradientRepeat", "Pattern",
                                         "PatternWithMask", "PatternOpacity"};
const char* const k_liquid_ink_type_names[] = {"InkPlusColor", "InkOnly", "ColorOnly",
                                           "SoftenInkPlusColor", "SoftenInkOnly", "SoftenColorOnly",
                                           "Resist", "Erase", "PresoftenedInkPlusColor"};
const char* const k_profile_names[] = {"Cusp", "Cubic", "Linear", "Rounded", "WaterColor",
                                     "Trapezoid", "Pencil", "SoftRound", "PointedRake",
                                     "FlatRake", "Flat", "Chisel", "Wedge"};
const char* const k_z_drawing_type_names[] = {"Default", "Pen", "PenLimit", "PenGrain",
                                          "PenOriginalLum", "PenWeaving"};
const char* const k_color_variability_type_names[] = {"HSV", "RGB", "Gradient", "ColorSet"};
const char* const k_animator_names[] = {"None", "Velocity", "Angle", "Pressure", "Wheel", "Tilt",
                                      "Bearing", "Rotation", "Clone", "Random", "Sequential"};
const char* const k_clone_type_names[] = {"NoOffsetClone0", "NormalClone1", "RotateScaleClone2",
                                       "ScaleClone2", "RotateClone2", "RotateMirrorClone2",
                                       "RotateScaleShearClone3", "BilinearClone4",
                                       "PerspectiveClone4"};
const char* const k_spring_geometry_names[] = {"Nucleus", "Chain", "Geometric"};


const FlagName k_dab_flags_names[] = {{0, "SinglePixel"}, {1, "NewFormat"}, {2, "PenPicture"},
                                  {3, "PenSpeckle"}, {4, "PenStructuredClone"},
                                  {5, "SaveRestoreDamping"}, {6, "SaveRestoreMouseParams"}};
const FlagName k_behavior_flags_names[] = {
    {0, "Grain"}, {1, "BristleModel"}, {2, "RandomGrainLookup"}, {3, "SizeInvert"},
    {4, "RandomCloneLookup"}, {5, "FullEdge"}, {21, "MultiColorBrush"},
    {6, "TwoDimensionalWell"}, {7, "JitterInvert"}, {8, "OpacityInvert"}, {9, "GrainInvert"},
    {10, "ColorInvert"}, {11, "AngleInvert"}, {12, "ResaturationInvert"}, {13, "BleedInvert"},
    {14, "FeatureSizeInvert"}, {15, "FlowInvert"}, {16, "DepthInvert"}, {17, "Rank1Invert"},
    {18, "Rank2Invert"}, {19, "Rank3Invert"}, {22, "DeformableBrush"}};
const FlagName k_pen_control_flags_names[] = {
    {9, "PluginFloater"}, {8, "PluginBrush"}, {1, "SaveColors"}, {0, "CurrentVariant"}};
const FlagName k_clone_flags_names[] = {{0, "CloneObeySourceSelection"},
                                    {1, "CloneCopySourceSelection"}, {2, "Clone4PtTiling"}};
const FlagName k_z_drawing_mask_names[] = {
    {3, "Subtract"}, {2, "Invert"}, {1, "DrawDepth"}, {0, "DrawColor"}};
const FlagName k_brush_control_flags_names[] = {
    {31, "SpacingSize"}, {30, "MinSpacing"}, {29, "BristlesNo"}, {28, "DabLocPlacement"},
    {27, "CloneLocVar"}, {26, "CloneLocTime"}, {25, "RandBrushGrain"}, {24, "RandCloneSrc"},
    {23, "BristleThickness"}, {22, "BristleClumpiness"}, {21, "BristleHairScale"},
    {20, "BristleScaleSize"}, {19, "RakeContactAngle"}, {18, "RakeBrushScale"},
    {17, "RakeTurnAmount"}, {16, "RakeSpreadBristle"}, {15, "RakeSoftenBrEdge"},
    {14, "Resaturation"}, {13, "Bleed"}, {12, "Dryout"}, {11, "Diffusion"}, {10, "WetFringe"},
    {9, "HCVar"}, {8, "SCVar"}, {7, "VCVar"}, {6, "UseCloneColor"}, {5, "NozzleScale"},
    {4, "UseBrushGrid"}, {3, "AddToMask"}, {2, "CloneType"}, {1, "UseCloneSel"},
    {0, "CopyCloneSel"}};
const FlagName k_brush_control_flags2_names[] = {
    {31, "Size"}, {30, "PlusMinusSize"}, {29, "SizeStep"}, {28, "Squeeze"}, {27, "Angle"},
    {26, "AngRng"}, {25, "AngStep"}, {24, "4PointCloning"}, {23, "BrushLoading"},
    {22, "Damping"}, {21, "ContinuousTimeDeposition"}, {20, "Source"}, {19, "MinSize"},
    {18, "Feature"}, {17, "ImpastoDrawTo"}, {16, "ImpastoDrawMethod"}, {15, "ImpastoInvert"},
    {14, "ImpastoNegativeDepth"}, {13, "ImpastoDepth"}, {12, "ImpastoSmoothing"},
    {11, "ImpastoPlow"}, {10, "AirbrushSpread"}, {9, "AitbrushFlow"}, {8, "AirbrushMinFlow"}};


template <typename T, int N>
constexpr int count_of(const T (&)[N]) {
  return N;
}

}  // namespace

#define BRUSH_TEXT_DEFINE_ENUM(name, type, first, last, error, fallback, offset) \
  const EnumTable k_##name##_table{k_##name##_names, first, last, error, EnumFallback::fallback, offset};
BRUSH_TEXT_ENUMERATIONS(BRUSH_TEXT_DEFINE_ENUM)
#undef BRUSH_TEXT_DEFINE_ENUM

#define BRUSH_TEXT_DEFINE_FLAGS(name, type, unknown, syntax)                                    \
  const FlagTable k_##name##_table{k_##name##_names, count_of(k_##name##_names), \
                                   static_cast<int>(sizeof(type) * 8), unknown, syntax};
BRUSH_TEXT_FLAG_SETS(BRUSH_TEXT_DEFINE_FLAGS)
#undef BRUSH_TEXT_DEFINE_FLAGS

char* write_enum(const EnumTable& table, long value, char* buffer) {
  if (value >= table.first && value <= table.last) {
    std::strcpy(buffer, table.names[value - table.first]);
  } else if (table.fallback == EnumFallback::FirstName) {
    std::strcpy(buffer, table.names[0]);
  } else if (table.fallback == EnumFallback::Plugin) {
    std::snprintf(buffer, kBrushTextBufferSize, "Plugin-%ld", value - table.plugin_offset);
  } else {
    buffer[0] = '\0';
  }
  return buffer;
}

char* write_flags(const FlagTable& table, uint32_t value, char* buffer) {
  buffer[0] = '\0';
  char* end = buffer;
  for (int i = 0; i < table.count; ++i) {
    if (!(value & (1u << table.names[i].bit))) continue;
    if (end != buffer) *end++ = '|';
    const std::size_t n = std::strlen(table.names[i].name);
    std::memcpy(end, table.names[i].name, n + 1);
    end += n;
  }
  return buffer;
}

}  // namespace brush_text
