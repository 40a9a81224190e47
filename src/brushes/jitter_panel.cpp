#include "brushes/jitter_panel.h"

#include "brushes/brush_controls_door.h"
#include "brushes/current_brush.h"
#include "brushes/modified_fields.h"

namespace Vimbo::Tessary {

bool JitterUI::m_bUseJitter = false;

JitterUI* JitterUI::instance() {
  static JitterUI panel;
  return &panel;
}

#define BRUSH_JITTER_INIT(name, field, setter, counts) \
  , m_##field(name, 0.0f, false), m_##field##Binding(this, &JitterUI::OnJitterDataChanged)
JitterUI::JitterUI() : m_bUpdating(false) BRUSH_JITTER_VALUES(BRUSH_JITTER_INIT) {
#undef BRUSH_JITTER_INIT
#define BRUSH_JITTER_BIND(name, field, setter, counts) \
  m_##field.registerForChangeNotifications(&m_##field##Binding, false);
  BRUSH_JITTER_VALUES(BRUSH_JITTER_BIND)
#undef BRUSH_JITTER_BIND
}

JitterUI::~JitterUI() {
#define BRUSH_JITTER_UNBIND(name, field, setter, counts) \
  m_##field.unregisterForChangeNotifications(&m_##field##Binding);
  BRUSH_JITTER_VALUES(BRUSH_JITTER_UNBIND)
#undef BRUSH_JITTER_UNBIND
}

namespace {

// A NaN on either side counts as a difference.
template <class Source>
void show_jitter_value(Source& source, float field) {
  if (source.getValue() == field) return;
  source.getValueDirect() = field;
  source.notify(nullptr);
}

// Greater than 0; a NaN is not.
bool jitter_in_force(float value) { return value > 0.0f; }

}  // namespace

void JitterUI::Update() {
  m_bUpdating = true;
  // The colour-variability scale is shown before the depth scale.
#define BRUSH_JITTER_SHOW(name, field, setter, counts) show_jitter_value(m_##field, bdef.field);
  BRUSH_JITTER_AMOUNTS(BRUSH_JITTER_SHOW)
  BRUSH_JITTER_COLOR_SCALE(BRUSH_JITTER_SHOW)
  BRUSH_JITTER_DEPTH_SCALE(BRUSH_JITTER_SHOW)
  BRUSH_JITTER_FRACTIONS(BRUSH_JITTER_SHOW)
#undef BRUSH_JITTER_SHOW
  UpdateUseJitter();
  m_bUpdating = false;
}

void JitterUI::UpdateUseJitter() {
  bool any = false;
#define BRUSH_JITTER_COUNT(name, field, setter, counts) any = any || (counts && jitter_in_force(m_##field.getValue()));
  BRUSH_JITTER_VALUES(BRUSH_JITTER_COUNT)
#undef BRUSH_JITTER_COUNT
  m_bUseJitter = any;
}

// Every change rewrites all the values, then records what differs from the brush before it.
void JitterUI::OnJitterDataChanged(const DataBinding::IDataSource*) {
  if (m_bUpdating) return;
  const BrushDefinition before = bdef;
#define BRUSH_JITTER_WRITE(name, field, setter, counts) bdef.field = m_##field.getValue();
  BRUSH_JITTER_VALUES(BRUSH_JITTER_WRITE)
#undef BRUSH_JITTER_WRITE
  UpdateUseJitter();
  brush_controls::variant_preview();
  encode_modified_fields(bdef, before, nullptr);
}

#define BRUSH_JITTER_SETTER(name, field, setter, counts) \
  void JitterUI::setter(float value) { instance()->m_##field.setValue(value, nullptr); }
BRUSH_JITTER_VALUES(BRUSH_JITTER_SETTER)
#undef BRUSH_JITTER_SETTER

}  // namespace Vimbo::Tessary
