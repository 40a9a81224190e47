// The brush variant file: the writer (one attribute per line in the file's own order), the
// reader over the XML model's piecewise parse with the encoding fixed to ISO-8859-1, the
// validation that fills defaults, and the file-level read and write with their messages.
#include "engine/brush_variant_xml.h"

#include <expat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

#include "brush_attribute_table.h"
#include "engine/host_tables.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "platform/xml.h"

namespace XMLModel = Vimbo::Tessary::Utility::XML;
using namespace brush_attributes;

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>\n";
constexpr char kComment[] = "<!-- Tessary Brush Definition -->\n";
constexpr char kReadEncoding[] = "ISO-8859-1";
constexpr char kStampedRevision[] = "14.0";
constexpr int16_t kVersionNumber = 0;
constexpr int kPluginGroup = 11;
constexpr float kFlatDabRevision = 8.0f;
constexpr int8_t kAnimatorNone = 1, kAnimatorBearing = 7;

bool needs_escaping(unsigned char c) {
  return c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
}

// A value in the file: the XML model's entity escaping, then what else keeps the file readable
// by any XML reader. Tab, line feed and return become character references (a reader would turn
// literal ones into blanks); other control bytes, which XML 1.0 cannot carry, become "?"; bytes
// above 127 become character references, so the file is plain ASCII and each byte reads back as
// the ISO-8859-1 character it stood for.
void append_value(std::string& text, const char* value) {
  const char* p = value;
  while (*p && !needs_escaping(static_cast<unsigned char>(*p))) ++p;
  if (!*p) {
    text.append(value, p - value);
    return;
  }
  const std::string escaped = XMLModel::toSafeXML(value);
  for (const char c : escaped) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\t' || byte == '\n' || byte == '\r' || byte >= 0x80) {
      char reference[8];
      std::snprintf(reference, sizeof reference, "&#%u;", byte);
      text += reference;
    } else if (byte < 0x20) {
      text += '?';
    } else {
      text += c;
    }
  }
}

void write_group(std::string& text, BrushDefinition& d, int group, bool stampRevision) {
  int count = 0;
  const Spec* all = specs(count);
  const Spec* last = nullptr;
  for (int i = 0; i < count; ++i)
    if (all[i].group == group && all[i].write) last = &all[i];
  text += "\t<";
  text += kGroupNames[group];
  text += '\n';
  char buffer[kBrushTextBufferSize];
  for (int i = 0; i < count; ++i) {
    const Spec& s = all[i];
    if (s.group != group || !s.write) continue;
    const char* value =
        (s.number == kVersionNumber && stampRevision) ? kStampedRevision : s.write(d, s.format, buffer);
    text += "\t\t";
    text += s.name;
    text += "=\"";
    append_value(text, value);
    text += '"';
    if (&s == last) text += '>';
    text += '\n';
  }
  text += "\t</";
  text += kGroupNames[group];
  text += ">\n";
}

void note_problem(TBrushDefinitionParserState& s, const char* attribute) {
  std::strncpy(s.problem_attribute, attribute, kBrushParserMaxName);
  s.problem_attribute[kBrushParserMaxName] = '\0';
  s.problem_element = s.element;
}

void read_attributes(TBrushDefinitionParserState& s, int16_t group, const char** attributes) {
  BrushDefinition& d = *s.definition;
  for (const char** a = attributes; a && a[0]; a += 2) {
    const int32_t before = d.error_code;
    int16_t number = kStopAttribute - 1;
    if (!d.string_to_attribute_number(a[0], group, number)) {
      note_problem(s, a[0]);
      continue;
    }
    s.attribute = number;
    if (number == kStopAttribute) break;
    const bool ok = d.set_attribute(number, a[1]);
    if ((!ok && number != kBrushHashAttribute) || d.error_code != before) note_problem(s, a[0]);
    if (number >= 0 && number < kAttributeNumbers) s.mark_seen(number);
  }
}

// One read into `d` from `in`, leaving the reader's state for messages.
void run_read(BrushDefinition& d, std::istream& in, const std::wstring& name, TBrushDefinitionParserState& s) {
  if (!d.initialize_XML(s, name, nullptr)) return;
  XML_ParserStruct* parser = s.parser;
  const bool parsed = XMLModel::parseXML(parser, in, &brush_definition_start, &brush_definition_end, nullptr, &s);
  if (!parsed) {
    d.error(kBrushVariantError0);
    s.xml_line = XMLModel::parserErrorLine(parser);
    s.xml_message = XMLModel::parserErrorText(parser);
  } else {
    d.validate_XML(s);
  }
  XMLModel::freeParser(parser);
  s.parser = nullptr;
  d.xml_parser = nullptr;
}

BrushSubstitution::Door g_substitution;

std::string describe(const TBrushDefinitionParserState& s, const std::string& name, int32_t code) {
  if (code == kBrushVariantClean) return {};
  const char* problem = brush_variant_error_text(code);
  std::string message = "Brush variant \"" + name + "\": " + (problem ? problem : "an unknown problem");
  char detail[160];
  if (code == kBrushVariantError0) {
    std::snprintf(detail, sizeof detail, " at line %lu (%s)", s.xml_line, s.xml_message.c_str());
    message += detail;
  } else if (code == kBrushVariantError54 && s.missing_attribute >= 0) {
    if (const Spec* spec = spec_of_number(s.missing_attribute))
      message += std::string(" (\"") + spec->name + "\" of \"" + kGroupNames[spec->group] + "\")";
  } else if (s.problem_attribute[0] && s.problem_element >= 0) {
    message += std::string(" (\"") + s.problem_attribute + "\" in \"" + kGroupNames[s.problem_element] + "\")";
  }
  std::snprintf(detail, sizeof detail, " [code %d]", code);
  return message + detail;
}

}  // namespace

const char* brush_variant_error_text(int32_t code) {
  switch (code) {
#define BV_ERROR_CASE(number, text) \
  case number:                      \
    return text;
    BRUSH_VARIANT_ERRORS(BV_ERROR_CASE)
#undef BV_ERROR_CASE
    default:
      return nullptr;
  }
}

bool brush_variant_error_is_fatal(int32_t code) {
  return code == kBrushVariantError0 || code == kBrushVariantError4 || code == kBrushVariantError54;
}

BrushSubstitution& BrushSubstitution::instance() {
  static BrushSubstitution substitution;
  return substitution;
}

bool BrushSubstitution::hasSubstitution() { return g_substitution.hasSubstitution && g_substitution.hasSubstitution(); }

BrushDefinition* BrushSubstitution::getSubstitution() {
  return g_substitution.getSubstitution ? g_substitution.getSubstitution() : nullptr;
}

BrushDefinition* BrushSubstitution::getCurrentBrush() {
  return g_substitution.getCurrentBrush ? g_substitution.getCurrentBrush() : glbTessary.bdef;
}

BrushDefinition* BrushSubstitution::getMainBrush() {
  return g_substitution.getMainBrush ? g_substitution.getMainBrush() : glbTessary.bdef;
}

void BrushSubstitution::SetDoor(const Door& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetDoor");
    g_substitution = door;
}

void BrushSubstitution::SetCurrentBrushDoor(CurrentBrushProc proc) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCurrentBrushDoor");
    g_substitution.getCurrentBrush = proc;
}

std::ostream& BrushDefinition::save_to_XML(std::ostream& out, bool noDeclaration, bool stampRevision) {
  std::string text;
  text.reserve(16384);
  if (!noDeclaration) text += kDeclaration;
  text += kComment;
  text += '<';
  text += kRootName;
  text += ">\n";
  for (int group = 0; group < kWrittenGroupCount; ++group) {
    // A file carries a plug-in identity only where it is in use.
    if (group == kPluginGroup) {
      zero_pcf_plugin_floater();
      zero_pcf_plugin_brush();
    }
    write_group(text, *this, group, stampRevision);
  }
  text += "</";
  text += kRootName;
  text += ">\n";
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  return out;
}

bool BrushDefinition::initialize_XML(TBrushDefinitionParserState& state, const std::wstring& fileName,
                                     XML_ParserStruct** parser) {
  state = TBrushDefinitionParserState{};
  state.definition = this;
  const std::string name = w_to_utf8(fileName);
  std::strncpy(state.file_name, name.c_str(), kBrushParserFileNameBytes);
  state.file_name[kBrushParserFileNameBytes] = '\0';
  XML_ParserStruct* p = parser ? *parser : nullptr;
  if (!p) {
    p = XMLModel::createParser(kReadEncoding);
    if (!p) return false;
    XML_SetElementHandler(p, &brush_definition_start, &brush_definition_end);
    if (parser) *parser = p;
  }
  XML_SetUserData(p, &state);
  state.parser = p;
  xml_parser = p;
  return true;
}

bool BrushDefinition::open_from_XML(std::istream& in, const std::wstring& fileName) {
  TBrushDefinitionParserState state;
  run_read(*this, in, fileName, state);
  return true;
}

bool BrushDefinition::validate_XML(TBrushDefinitionParserState& state) {
  if (!state.element_seen) return error(kBrushVariantError4), false;
  for (int number = 0; number < kAttributeNumbers; ++number) {
    if (state.was_seen(number)) continue;
    const Spec* spec = spec_of_number(number);
    if (!spec) continue;
    switch (spec->absent) {
      case Absent::Required:
        state.missing_attribute = static_cast<int16_t>(number);
        return error(kBrushVariantError54), false;
      case Absent::Default:
        spec->store(*this, spec->default_value);
        break;
      case Absent::Computed:
        use_multicore = get_default_multicore();
        break;
      case Absent::Nothing:
        break;
    }
  }
  // Flat dabs of older revisions followed the pen's bearing without saying so.
  const bool flat = dab_type == 6 || dab_type == 15 || dab_type == 20 || dab_type == 25;
  if (version_number < kFlatDabRevision && flat && angle_animator == kAnimatorNone)
    angle_animator = kAnimatorBearing;
  return true;
}

void brush_definition_start(void* user, const char* name, const char** attributes) {
  auto& s = *static_cast<TBrushDefinitionParserState*>(user);
  const uint32_t depth = s.depth++;
  if (depth == 0) {
    s.in_root = std::strcmp(name, kRootName) == 0;
    return;
  }
  if (depth != 1 || !s.in_root) return;
  int16_t group = -1;
  if (!s.definition->string_to_sub_element_number(name, group)) return;
  s.element = group;
  s.element_seen = true;
  read_attributes(s, group, attributes);
}

void brush_definition_end(void* user, const char*) {
  auto& s = *static_cast<TBrushDefinitionParserState*>(user);
  if (s.depth > 0) --s.depth;
  if (s.depth == 0) s.in_root = false;
}

BrushVariantReadResult read_brush_variant(std::istream& in, const std::wstring& name, BrushDefinition& out,
                                          BrushVariantAccept accept) {
  BrushDefinition fresh;
  TBrushDefinitionParserState state;
  run_read(fresh, in, name, state);
  BrushVariantReadResult result;
  result.code = fresh.error_code;
  result.message = describe(state, w_to_utf8(name), result.code);
  const bool clean = result.code == kBrushVariantClean;
  result.used = clean || (accept == BrushVariantAccept::Usable && !brush_variant_error_is_fatal(result.code));
  if (result.used) out = fresh;
  return result;
}

BrushVariantReadResult read_brush_variant_file(const std::string& path, BrushDefinition& out,
                                               BrushVariantAccept accept) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    BrushVariantReadResult result;
    result.code = kBrushVariantError0;
    result.message = "Brush variant \"" + path + "\": the file cannot be opened";
    return result;
  }
  return read_brush_variant(in, utf8_to_w(path), out, accept);
}

bool write_brush_variant_file(const std::string& path, BrushDefinition& definition, bool stampRevision,
                              std::string* message) {
  static unsigned long counter = 0;
  const std::string temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  bool ok = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      definition.save_to_XML(out, false, stampRevision);
      out.close();
      ok = !out.fail();
    }
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  if (message) *message = "Brush variant \"" + path + "\": the file could not be written";
  return false;
}
