// The brush variant file: written and read back, checked by independent XML readers, pinned
// byte for byte, and fed damaged documents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brush_attribute_table.h"
#include "engine/brush_definition.h"
#include "engine/brush_variant_xml.h"

namespace {

namespace fs = std::filesystem;
using brush_attributes::Spec;

// A complete definition with values that are exact at the precision the file writes them.
BrushDefinition typical() {
  BrushDefinition d;
  d.version_number = 14.0f;
  d.set_variant_name("Soft Round");
  d.substitution_table = d.substitution_index = -1;
  d.dab_type = 0;
  d.dab_flags = 0x2;
  d.stroke_type = 0;
  d.pen_type = 2;
  d.liquid_ink_type = 1;
  d.behavior_flags = 0x1;
  d.radius = 20.0f;
  d.min_radius_fraction = 0.25f;
  d.radius_log = 0.5f;
  d.base_angle = 0.0f;
  d.delta_angle = 3.1415927f;
  d.thinness = 1.0f;
  d.min_x_squeeze = d.min_y_squeeze = d.max_x_squeeze = d.max_y_squeeze = 1.0f;
  d.squeeze_log = 2.0f;
  d.spread = 30.0f;
  d.feature_size = 5.0f;
  d.min_feature_size = 0.5f;
  d.use_feature_scaling = 1;
  d.profile = 4;
  d.oil_profile = 8;
  d.factor = 1.0f;
  d.scale_size = 1.0f;
  d.speckle_scale = 2.0f;
  d.use_multicore = 1;
  d.dm_fanness = 0.125f;
  d.dm_roundness = d.dm_profile = 1.0f;
  d.dm_length = 3.0f;
  d.dm_rigidity = d.dm_friction = d.dm_height_min = 0.5f;
  d.hardness = d.dab_opacity = 1.0f;
  d.opacity = 0.75f;
  d.grain = 0.5f;
  d.max_grain = 1.0f;
  d.z_drawing_mask = 1;
  d.wetness = 38.0f;
  d.dry_rate = 0.03f;
  d.evaporation_threshold = 0.53f;
  d.diffusion_amount = 0.87f;
  d.capillary_factor = 0.005f;
  d.diffuse_direction = 4.712389f;
  d.diffuse_accurate = d.delayed_diffuse = 1;
  d.transition_finish = 1.571f;
  d.oil_load = 0.35f;
  d.oil_viscosity = 0.2f;
  d.oil_blend = 0.25f;
  d.oil_bristling = 1.0f;
  d.oil_clumpiness = 0.25f;
  d.oil_trailoff = d.oil_wetness = 0.5f;
  d.stroke_opacity = 1.0f;
  d.advance = 0.1f;
  d.min_advance = 1.0f;
  d.flow = 100.0f;
  d.min_flow = 50.0f;
  d.damping = 0.5f;
  d.ncubicintermediates = 3;
  d.njitter = 10;
  d.contact_angle = 90.0f;
  d.bristle_scale = 1.0f;
  d.color_variability_type = 0;
  d.ignore_color_set_variability = 1;
  d.foreground_color = 0x102030;
  d.background_color = 0xFFFFFF;
  d.clone_type = 1;
  d.resat = 1.0f;
  d.resat_taper_dist = 25.0f;
#define ANIMATOR_NONE(x) d.x##_animator = 1;
  ANIMATOR_NONE(radius) ANIMATOR_NONE(angle) ANIMATOR_NONE(feature_size) ANIMATOR_NONE(flow)
  ANIMATOR_NONE(jitter) ANIMATOR_NONE(grain) ANIMATOR_NONE(graduation) ANIMATOR_NONE(bleed)
  ANIMATOR_NONE(resat) ANIMATOR_NONE(depth) ANIMATOR_NONE(rank1) ANIMATOR_NONE(rank2)
  ANIMATOR_NONE(rank3) ANIMATOR_NONE(volume) ANIMATOR_NONE(particle_wind_strength)
  ANIMATOR_NONE(particle_wind_direction) ANIMATOR_NONE(particle_global_noise)
  ANIMATOR_NONE(particle_local_noise) ANIMATOR_NONE(particle_orbit_gravity)
  ANIMATOR_NONE(particle_emission_jitter) ANIMATOR_NONE(particle_spring_stiffness)
#undef ANIMATOR_NONE
  d.opacity_animator = 4;
  d.brush_tracking_vscale = 4.0f;
  d.brush_tracking_vpower = 1.39f;
  d.brush_tracking_pscale = 1.0f;
  d.brush_tracking_ppower = 2.23f;
  d.mouse_pressure = 0.5f;
  d.mouse_tilt = 0.25f;
  d.mouse_wheel = 1.0f;
  d.velocity_bias = 1.0f;
  d.lbm_wetness = 0.5f;
  d.viscosity = 0.1f;
  d.relaxation = 0.25f;
  d.paper_permeability = 1.0f;
  d.paper_roughness = 0.5f;
  d.evaporation = d.paper_absorption = 0.25f;
  d.fixture_rate = 0.5f;
  d.pigment_weight = 0.95f;
  d.blend_rate = 0.75f;
  d.pickup_rate = 0.2f;
  d.concentration = 1.0f;
  d.animation_step = 3.0f;
  d.particle_count = 0.1f;
  d.particle_weight = 1.0f;
  d.particle_damping = d.particle_global_noise = d.particle_local_noise = 0.1f;
  d.particle_global_noise_scale = d.particle_local_noise_scale = 0.5f;
  d.particle_orbit_velocity = d.particle_orbit_acceleration = d.particle_orbit_gravity = 0.5f;
  d.particle_emission_jitter = 1.0f;
  d.particle_spring_stiffness = 0.5f;
  d.particle_spring_min_length = 0.25f;
  d.particle_spring_path_opacity = d.particle_spring_link_opacity = 1.0f;
  d.particle_spring_geometry = 2;
  d.brush_control_flags = 0x80000000u;
  d.brush_control_flags2 = 0x80000000u;
  d.error_code = -1;
  return d;
}

std::string write(BrushDefinition d, bool stamp = false, bool no_declaration = false) {
  std::ostringstream out;
  d.save_to_XML(out, no_declaration, stamp);
  return out.str();
}

BrushDefinition read(const std::string& text) {
  BrushDefinition d;
  std::istringstream in(text);
  EXPECT_TRUE(d.open_from_XML(in, L"test.xml"));
  return d;
}

// Decimal places a printf format keeps ("%5.3f" keeps 3).
int decimals_of(const char* format) {
  const char* point = std::strchr(format, '.');
  return point ? std::atoi(point + 1) : 6;
}

// Field by field at the precision the file keeps; the two fields never written are skipped.
void expect_same_fields(const BrushDefinition& a, const BrushDefinition& b) {
  int count = 0;
  const Spec* specs = brush_attributes::specs(count);
  char ta[kBrushTextBufferSize], tb[kBrushTextBufferSize];
  for (int i = 0; i < count; ++i) {
    const Spec& s = specs[i];
    if (!s.write) continue;
    if (s.format) {
      float va = std::atof(s.write(a, "%.9g", ta)), vb = std::atof(s.write(b, "%.9g", tb));
      const bool angle = std::strcmp(s.format, "%6.1f") == 0 && (s.number == 13 || s.number == 14 ||
                                                                  s.number == 15 || s.number == 120);
      double tolerance = 0.5 * std::pow(10.0, -decimals_of(s.format)) * 1.001 + 1e-6 * std::fabs(va);
      if (angle) tolerance *= 3.1415927 / 180.0;
      EXPECT_NEAR(va, vb, tolerance) << s.name;
    } else {
      EXPECT_STREQ(s.write(a, nullptr, ta), s.write(b, nullptr, tb)) << s.name;
    }
  }
}

struct Variant {
  const char* what;
  void (*change)(BrushDefinition&);
};

const Variant kVariants[] = {
    {"typical", [](BrushDefinition&) {}},
    {"every dab type and method name", [](BrushDefinition& d) {
       d.dab_type = 26;
       d.pen_type = 45;
       d.stroke_type = 3;
       d.brush_source = 4;
       d.liquid_ink_type = 9;
       d.profile = 13;
       d.z_drawing_type = 5;
       d.color_variability_type = 3;
       d.clone_type = 8;
       d.particle_spring_geometry = 1;
       d.radius_animator = 11;
     }},
    {"plug-in method and stroke", [](BrushDefinition& d) {
       d.pen_type = 107;
       d.stroke_type = 13;
     }},
    {"every named flag", [](BrushDefinition& d) {
       d.dab_flags = 0x7F;
       d.behavior_flags = 0x6FFFFF;
       d.pen_control_flags = 0x303;
       d.clone_flags = 7;
       d.z_drawing_mask = 15;
       d.brush_control_flags = 0xFFFFFFFFu;
       d.brush_control_flags2 = 0xFFFFFF00u;
     }},
    {"plug-in blocks in use", [](BrushDefinition& d) {
       d.pen_control_flags = 0x300;
       d.set_attribute(103, "ZUB QEM Blur Brush");
       d.set_attribute(100, "Floater & Co");
       d.res_type = 0x41224243;  // A"BC
       d.pf_res_type = 0x275C2020;  // '\ and two blanks
       for (int i = 0; i < 44; ++i) d.private_data.bytes[i] = static_cast<unsigned char>(i * 7);
       for (int i = 0; i < 44; ++i) d.pf_private_data.bytes[i] = static_cast<unsigned char>(255 - i);
     }},
    {"name with markup and high bytes", [](BrushDefinition& d) {
       d.set_variant_name("A&B <c> \"d\" 'e' caf\xE9 \xFF\x80 tab\there\nline\rret");
     }},
    {"negative and large values", [](BrushDefinition& d) {
       d.radius = 1234.5f;
       d.base_angle = -1.5707964f;
       d.min_feature_size = -0.25f;
       d.post_diffuse = -32768;
       d.merge_mode = 32767;
       d.foreground_color = 0xFF0080;
       d.flow = -100.0f;
     }},
};

TEST(BrushVariantFile, RoundTripIsByteIdenticalAndFieldForField) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.what);
    BrushDefinition original = typical();
    v.change(original);
    const std::string first = write(original);
    const BrushDefinition back = read(first);
    EXPECT_EQ(back.error_code, -1);
    EXPECT_EQ(write(back), first);
    expect_same_fields(original, back);
  }
  // Plug-in blocks that are not in use are written empty and cleared in the record.
  BrushDefinition flat = typical();
  flat.dab_type = 6;
  flat.pen_control_flags = 0x300;
  flat.set_attribute(103, "Brush");
  flat.res_type = 0x41424344;
  const std::string text = write(flat);
  EXPECT_NE(text.find("\t\tidentifier=\"\"\n\t\tres-type=\"    \"\n\t\tprivate-data=\"" + std::string(88, '0')),
            std::string::npos);
  std::ostringstream out;
  flat.save_to_XML(out, false, false);
  EXPECT_EQ(flat.identifier.bytes[0], 0);
  EXPECT_EQ(flat.res_type, 0u);
  BrushDefinition classic = typical();
  classic.pen_control_flags = 0x100;
  classic.set_attribute(103, "Brush");
  classic.save_to_XML(out, false, false);
  EXPECT_EQ(classic.identifier.bytes[0], 5);
}

std::string g_temp_dir;
std::string temp_dir() {
  if (g_temp_dir.empty()) {
    char pattern[] = "/tmp/tessary-brush-variant-XXXXXX";
    g_temp_dir = ::mkdtemp(pattern);
    std::atexit([] { fs::remove_all(g_temp_dir); });
  }
  return g_temp_dir;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    if (::pclose(p) != 0) out += "\n<exit status not zero>";
  }
  return out;
}

// The attribute values as a reader should see them: the written texts, each byte taken as an
// ISO-8859-1 character, in UTF-8.
std::string expected_values(const BrushDefinition& d) {
  int count = 0;
  const Spec* specs = brush_attributes::specs(count);
  std::string out;
  char buffer[kBrushTextBufferSize];
  for (int i = 0; i < count; ++i) {
    const Spec& s = specs[i];
    if (!s.write) continue;
    out += std::string(brush_attributes::kGroupNames[s.group]) + "/" + s.name + "=";
    const char* value = s.number == 0 ? "14.0" : s.write(d, s.format, buffer);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
      unsigned c = *p;
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
      if (c >= 0x80) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(c);
      }
    }
    out += "\n";
  }
  return out;
}

// The system's Python when there is one: a version manager's shim costs a second a start.
std::string python() {
  return std::system("test -x /usr/bin/python3") == 0 ? "/usr/bin/python3" : "python3";
}

TEST(BrushVariantFile, IndependentReadersAgree) {
  if (std::system("command -v xmllint >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xmllint or python3 missing";
  const std::string script = temp_dir() + "/values.py";
  {
    std::ofstream py(script);
    py << "import sys, xml.etree.ElementTree as ET\n"
          "out = []\n"
          "for path in sys.argv[1:]:\n"
          "    out.append('== ' + path + '\\n')\n"
          "    for e in ET.parse(path).getroot():\n"
          "        for k, v in e.attrib.items():\n"
          "            out.append(e.tag + '/' + k + '=' + v + '\\n')\n"
          "sys.stdout.buffer.write(''.join(out).encode('utf-8'))\n";
  }
  std::string paths, expected;
  int index = 0;
  for (const Variant& v : kVariants) {
    BrushDefinition d = typical();
    v.change(d);
    const std::string path = temp_dir() + "/variant" + std::to_string(index++) + ".xml";
    std::string message;
    ASSERT_TRUE(write_brush_variant_file(path, d, true, &message)) << message;
    paths += " '" + path + "'";
    expected += "== " + path + "\n" + expected_values(d);
  }
  EXPECT_EQ(run("xmllint --noout" + paths + " 2>&1"), "");
  EXPECT_EQ(run(python() + " '" + script + "'" + paths), expected);
}

TEST(BrushVariantFile, PinnedFileByteForByte) {
  const std::string pinned = std::string(TESSARY_TEST_DATA_DIR) + "/brush_variant_typical.xml";
  std::ifstream in(pinned, std::ios::binary);
  ASSERT_TRUE(in) << pinned;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(write(typical(), true), expected.str());
  const BrushDefinition back = read(expected.str());
  EXPECT_EQ(back.error_code, -1);
  EXPECT_EQ(write(back, true), expected.str());
}

std::string replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string without_line(const std::string& text, const std::string& attribute) {
  const size_t at = text.find("\t\t" + attribute + "=");
  EXPECT_NE(at, std::string::npos) << attribute;
  const size_t end = text.find('\n', at);
  return text.substr(0, at) + text.substr(end + 1);
}

TEST(BrushVariantFile, ReaderRulesAndDefaults) {
  const std::string base = write(typical());
  EXPECT_EQ(write(read(write(typical(), false, true))), base);

  // Attributes and elements in another order read the same.
  std::string reordered = replace(base, "\t\tradius=\"20.0\"\n", "");
  reordered = replace(reordered, "\t<physical-brush-parameters\n", "\t<physical-brush-parameters\n\t\tradius=\"20.0\"\n");
  const size_t well = reordered.find("\t<well-parameters");
  const size_t well_end = reordered.find("</well-parameters>\n") + 19;
  std::string moved = reordered.substr(well, well_end - well);
  reordered.erase(well, well_end - well);
  reordered = replace(reordered, "\t<format-control-parameters", moved + "\t<format-control-parameters");
  EXPECT_EQ(write(read(reordered)), base);

  BrushDefinition d = read(without_line(without_line(without_line(base, "oil-profile"), "min-grain"), "max-grain"));
  EXPECT_EQ(d.error_code, -1);
  EXPECT_EQ(d.oil_profile, 8);
  EXPECT_EQ(d.min_grain, 0.0f);
  EXPECT_EQ(d.max_grain, 1.0f);

  d = read(without_line(without_line(base, "version-number"), "oil-load"));
  EXPECT_EQ(d.error_code, 54);
  EXPECT_EQ(d.oil_load, 0.0f);  // no defaults once a required attribute is missing

  BrushDefinition seven = typical();
  seven.version_number = 7.0f;
  seven.dab_type = 6;
  EXPECT_EQ(read(write(seven)).angle_animator, 7);
  seven.version_number = 8.0f;
  EXPECT_EQ(read(write(seven)).angle_animator, 1);

  d = read(replace(base, "\t\toil-load=", "\t\tdiffuse-direction-accentuation=\"1\"\n\t\toil-load="));
  EXPECT_EQ(d.error_code, -1);
  EXPECT_FLOAT_EQ(d.oil_load, 0.35f);
  EXPECT_EQ(d.stroke_opacity, 1.0f);  // every attribute after it fell back to its default

  d = read(replace(base, "\t\tresat=", "\t\tradius=\"99\"\n\t\tresat="));
  EXPECT_EQ(d.error_code, 13);
  EXPECT_EQ(d.radius, 20.0f);
  d = read(replace(base, "\t\twetness=\"0.5\"\n\t\tviscosity=", "\t\twetness=\"0.75\"\n\t\tviscosity="));
  EXPECT_FLOAT_EQ(d.lbm_wetness, 0.75f);
  EXPECT_FLOAT_EQ(d.wetness, 38.0f);

  const std::string quenlo = "\t<tessary-quenlo\n\t\tbrush-hash=\"abc\">\n\t</tessary-quenlo>\n</tessary";
  EXPECT_EQ(read(replace(base, "</tessary", quenlo)).error_code, -1);
  EXPECT_EQ(read(replace(base, "</tessary", replace(quenlo, "brush-hash", "other"))).error_code, 16);

  struct ValueCase {
    const char* from;
    const char* to;
    int error;
  } const values[] = {
      {"opacity=\"0.75\"", "opacity=\" 0.5\"", 51}, {"opacity=\"0.75\"", "opacity=\"+0.5\"", 51},
      {"opacity=\"0.75\"", "opacity=\"1e-2\"", -1}, {"wet=\"False\"", "wet=\"True \"", 5},
      {"behavior-flags=\"Grain\"", "behavior-flags=\"Grain | BristleModel\"", 29},
      {"foreground-color=\"(16,32,48)\"", "foreground-color=\"(16, 32, 48)\"", 49},
      {"pen-type=\"Opacity\"", "pen-type=\"Plugin-7\"", -1},
      {"pen-type=\"Opacity\"", "pen-type=\"Plugin-101\"", 25},
      {"pen-type=\"Opacity\"", "pen-type=\"Plugin-x\"", 24},
      {"stroke-type=\"Single\"", "stroke-type=\"Plugin-3\"", -1},
  };
  for (const ValueCase& c : values) {
    d = read(replace(base, c.from, c.to));
    EXPECT_EQ(d.error_code, c.error) << c.to;
  }
  EXPECT_EQ(read(replace(base, "pen-type=\"Opacity\"", "pen-type=\"Plugin-7\"")).pen_type, 107);
  EXPECT_EQ(read(replace(base, "stroke-type=\"Single\"", "stroke-type=\"Plugin-3\"")).stroke_type, 13);
  EXPECT_FLOAT_EQ(read(replace(base, "opacity=\"0.75\"", "opacity=\"1e-2\"")).opacity, 0.01f);
  EXPECT_EQ(read(replace(base, "foreground-color=\"(16,32,48)\"", "foreground-color=\"(16, 32, 48)\"")).foreground_color, 0u);

  // Unknown and nested elements are skipped; the elements after them still read.
  d = read(replace(base, "\t<well-parameters", "\t<extra a=\"1\"><deeper><well-parameters resat=\"0.5\"/></deeper></extra>\n\t<well-parameters"));
  EXPECT_EQ(d.error_code, -1);
  EXPECT_EQ(write(d), base);

  // A control byte XML cannot carry comes back as "?".
  BrushDefinition control = typical();
  control.set_variant_name("a\x01" "b");
  d = read(write(control));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d.variant_name.bytes + 1), d.variant_name.bytes[0]), "a?b");

  BrushDefinition versioned = typical();
  versioned.version_number = 9.5f;
  EXPECT_NE(write(versioned).find("version-number=\"9.5\""), std::string::npos);
  EXPECT_NE(write(versioned, true).find("version-number=\"14.0\""), std::string::npos);
}

TEST(BrushVariantFile, DamagedDocumentsGiveAClearErrorAndLeaveTheTargetAlone) {
  const std::string base = write(typical());
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  std::string noise;
  uint32_t seed = 12345;
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string bomb =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE b [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>\n" +
      replace(base.substr(base.find("<!--")), "Soft Round", "&i;");
  struct Case {
    const char* what;
    std::string text;
    int code;
    const char* problem;
  } const cases[] = {
      {"empty", "", 0, "not well-formed"},
      {"not XML", "radius = 20\n", 0, "not well-formed"},
      {"binary noise", noise, 0, "not well-formed"},
      {"wrong root", replace(replace(base, "<tessary-brush-definition>", "<brush>"),
                             "</tessary-brush-definition>", "</brush>"), 4, "no brush definition"},
      {"required attribute missing", without_line(base, "radius"), 54, "\"radius\" of \"physical-brush-parameters\""},
      {"deep nesting", base.substr(0, base.find("</tessary")) + deep, 0, "not well-formed"},
      {"entity bomb", bomb, 0, "not well-formed"},
      {"attribute in the wrong element", replace(base, "\t\tresat=", "\t\tradius=\"99\"\n\t\tresat="), 13,
       "\"radius\" in \"well-parameters\""},
      {"1 MB value", replace(base, "opacity=\"0.75\"", "opacity=\"" + std::string(1 << 20, '7') + "\""), -1, ""},
      {"1 MB name", replace(base, "Soft Round", std::string(1 << 20, 'n')), -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrushDefinition target = typical();
    target.set_variant_name("untouched");
    const BrushDefinition before = target;
    std::istringstream in(c.text);
    const BrushVariantReadResult result = read_brush_variant(in, L"damaged.xml", target, BrushVariantAccept::CleanOnly);
    EXPECT_EQ(result.code, c.code);
    if (c.code == -1) {
      EXPECT_TRUE(result.used);
      continue;
    }
    EXPECT_FALSE(result.used);
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
    EXPECT_NE(result.message.find("\"damaged.xml\""), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(c.problem), std::string::npos) << result.message;
  }
  // Cut at many points: never usable, never touching the target.
  for (size_t cut = 0; cut + 1 < base.size(); cut += 53) {
    BrushDefinition target;
    std::istringstream in(base.substr(0, cut));
    const BrushVariantReadResult result = read_brush_variant(in, L"cut.xml", target, BrushVariantAccept::Usable);
    EXPECT_TRUE(brush_variant_error_is_fatal(result.code)) << cut;
    EXPECT_FALSE(result.used) << cut;
    EXPECT_EQ(target.radius, 0.0f) << cut;
  }
  // A value that does not convert is usable when the caller accepts it, with the message.
  BrushDefinition target;
  std::istringstream in(replace(base, "wet=\"False\"", "wet=\"Yes\""));
  const BrushVariantReadResult usable = read_brush_variant(in, L"soft.xml", target, BrushVariantAccept::Usable);
  EXPECT_TRUE(usable.used);
  EXPECT_EQ(usable.code, 5);
  EXPECT_EQ(target.radius, 20.0f);
  EXPECT_NE(usable.message.find("\"wet\" in \"dab-application-parameters\""), std::string::npos) << usable.message;
}

TEST(BrushVariantFile, FailedWriteKeepsThePreviousFile) {
  const std::string path = temp_dir() + "/kept.xml";
  BrushDefinition d = typical();
  std::string message;
  ASSERT_TRUE(write_brush_variant_file(path, d, false, &message));
  BrushDefinition read_back;
  EXPECT_EQ(read_brush_variant_file(path, read_back, BrushVariantAccept::CleanOnly).code, -1);
  EXPECT_EQ(read_back.radius, 20.0f);

  EXPECT_FALSE(write_brush_variant_file(temp_dir() + "/missing/x.xml", d, false, &message));
  EXPECT_NE(message.find("could not be written"), std::string::npos);
  // A directory in the way: the rename fails, no temporary is left behind.
  const std::string blocked = temp_dir() + "/blocked";
  fs::create_directories(blocked + "/inside");
  EXPECT_FALSE(write_brush_variant_file(blocked, d, false, &message));
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(temp_dir()))
    files += entry.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(files, 0u);
  const BrushVariantReadResult missing = read_brush_variant_file(temp_dir() + "/none.xml", read_back, BrushVariantAccept::Usable);
  EXPECT_FALSE(missing.used);
  EXPECT_NE(missing.message.find("cannot be opened"), std::string::npos);
}

}  // namespace
