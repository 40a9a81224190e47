#pragma once
// The brush parameter control protocol on its two members that honour brush substitution,
// opacity and grain: setter, change procedure, respond procedure, stuffer and script handler,
// keeping the 16.16 global, the field of bdef and the controls of the update category in step.
#include <cstdint>
#include <memory>

struct session_channel;
struct token_header;

namespace Vimbo::Tessary {

// An integer bound to a named data source: set stores and publishes, get reads, and a change of
// the data source from outside calls the given setter.
class SubstitutionValue {
 public:
  SubstitutionValue(const char* source_name, void (*on_outside_change)(int));
  ~SubstitutionValue();
  SubstitutionValue(const SubstitutionValue&) = delete;
  SubstitutionValue& operator=(const SubstitutionValue&) = delete;
  void set(int value);
  int get() const;
  // Changes the data source as a control would (the setter runs).
  void set_from_outside(int value);

 private:
  struct Binding;
  std::unique_ptr<Binding> binding_;
};

}  // namespace Vimbo::Tessary

extern Vimbo::Tessary::SubstitutionValue subst_opacity;
extern Vimbo::Tessary::SubstitutionValue subst_grain;

// The legacy slider: the value cell it shows and changes.
struct slider {
  int32_t* value_cell = nullptr;
};

// X(family, parameter number, keyword, handler, category, editor label, global, field)
#define BRUSH_SUBSTITUTED_SLIDERS(X)                                                              \
  X(opacity, 2, "concentration_slider", proc_conc_slider, 73, 40, global_opacity, opacity)        \
  X(grain, 1, "penetration_slider", proc_opacity_slider, 47, 39, global_grain, grain)

inline constexpr short kOpacityCategory = 73;
inline constexpr short kGrainCategory = 47;
inline constexpr short kOpacityParameter = 2;
inline constexpr short kGrainParameter = 1;
inline constexpr short kScriptLabelList = 24;

void set_brush_opacity(int value);
void opacity_changeproc();
void opacity_respond_proc();
int32_t* opacity_stuffer(slider* control);
bool proc_conc_slider(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
float get_brush_opacity();

void set_brush_grain(int value);
void grain_changeproc();
void grain_respond_proc();
int32_t* grain_stuffer(slider* control);
bool proc_opacity_slider(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
float get_brush_grain();

// Reads the 4-byte value of a long parameter token; false when the session has no 4 bytes.
bool read_long_value(session_channel* channel, int32_t& value);
// Reads the 2-byte value of a short parameter token.
bool read_short_value(session_channel* channel, int16_t& value);
