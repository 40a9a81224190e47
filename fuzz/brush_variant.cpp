// Brush variant files: any bytes read into a fresh definition without harm, and whatever was
// read is written as a document that parses again.
#include <sstream>
#include <string>

#include "engine/brush_variant_xml.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  BrushDefinition read;
  const BrushVariantReadResult result = read_brush_variant(in, L"fuzz.xml", read, BrushVariantAccept::Usable);
  fuzzsupport::Check(result.code == -1 || !result.message.empty(), "every problem has a message");
  if (!result.used) return 0;
  std::ostringstream out;
  read.save_to_XML(out, false, false);
  std::istringstream again(out.str());
  BrushDefinition second;
  const BrushVariantReadResult reread = read_brush_variant(again, L"again.xml", second, BrushVariantAccept::Usable);
  fuzzsupport::Check(!brush_variant_error_is_fatal(reread.code), "a written variant parses and is complete");
  return 0;
}
