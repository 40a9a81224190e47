// Brush variant files: a typical variant file (about 7 KB, every attribute the writer knows)
// read 2,000 times into fresh definitions and written 2,000 times, beside expat parsing the
// same bytes with empty handlers. Each side is warmed up and timed in blocks of its own,
// alternating; medians and the read-to-parse ratio are reported (aim: 0.5 or more).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "engine/brush_variant_xml.h"

namespace {

constexpr int kFiles = 2000;

volatile int g_sink = 0;

BrushDefinition typical_variant() {
  BrushDefinition d;
  d.version_number = 14.0f;
  d.set_variant_name("Benchmark Round");
  d.radius = 20.0f;
  d.min_radius_fraction = 0.25f;
  d.thinness = d.opacity = d.hardness = d.dab_opacity = 1.0f;
  d.grain = 0.5f;
  d.pen_type = 2;
  d.liquid_ink_type = 1;
  d.profile = 4;
  d.oil_profile = 8;
  d.behavior_flags = 0x21;
  d.brush_control_flags = 0xF0F0F0F0u;
  d.foreground_color = 0x102030;
  d.radius_animator = d.angle_animator = d.opacity_animator = 4;
  return d;
}

const std::string& variant_text() {
  static const std::string text = [] {
    std::ostringstream out;
    BrushDefinition d = typical_variant();
    d.save_to_XML(out, false, true);
    return out.str();
  }();
  return text;
}

void read_files() {
  for (int i = 0; i < kFiles; ++i) {
    std::istringstream in(variant_text());
    BrushDefinition d;
    d.open_from_XML(in, L"bench.xml");
    g_sink = g_sink + d.error_code;
  }
}

void write_files() {
  BrushDefinition d = typical_variant();
  for (int i = 0; i < kFiles; ++i) {
    std::ostringstream out;
    d.save_to_XML(out, false, true);
    g_sink = g_sink + static_cast<int>(out.tellp());
  }
}

void XMLCALL empty_start(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL empty_end(void*, const XML_Char*) {}

// The peer: expat over the same bytes with empty handlers, in the reader's 1,024-byte pieces.
void parse_files() {
  const std::string& text = variant_text();
  for (int i = 0; i < kFiles; ++i) {
    XML_Parser parser = XML_ParserCreate("ISO-8859-1");
    XML_SetElementHandler(parser, empty_start, empty_end);
    size_t at = 0;
    for (;;) {
      const size_t n = std::min<size_t>(1024, text.size() - at);
      void* buffer = XML_GetBuffer(parser, 1024);
      std::copy(text.data() + at, text.data() + at + n, static_cast<char*>(buffer));
      at += n;
      const bool final = at >= text.size();
      XML_ParseBuffer(parser, static_cast<int>(n), final);
      if (final) break;
    }
    XML_ParserFree(parser);
  }
}

double seconds_of(void (*f)()) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_BrushVariantFiles(benchmark::State& state) {
  read_files();
  write_files();
  parse_files();
  std::vector<double> reads, writes, parses;
  for (auto _ : state) {
    for (int block = 0; block < 7; ++block) {
      reads.push_back(seconds_of(read_files));
      parses.push_back(seconds_of(parse_files));
      writes.push_back(seconds_of(write_files));
    }
  }
  const double read = median(reads), parse = median(parses), write = median(writes);
  state.counters["reads_per_s"] = kFiles / read;
  state.counters["writes_per_s"] = kFiles / write;
  state.counters["expat_parses_per_s"] = kFiles / parse;
  state.counters["read_to_parse"] = parse / read;  // aim: 0.5 or more
}

BENCHMARK(BM_BrushVariantFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
