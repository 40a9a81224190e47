// XML documents read from memory: any bytes either load or are refused, and a loaded document
// written out reads back to the same document.
#include <string>

#include "fuzz_support.h"
#include "platform/xml.h"

using namespace Vimbo::Tessary::Utility;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    XML::Document document;
    if (!document.loadFromMemory(text)) return 0;
    fuzzsupport::Check(document.root != nullptr, "a loaded document has a root");
    std::string first;
    document.saveToMemory(first);

    XML::Document again;
    fuzzsupport::Check(again.loadFromMemory(first), "a written document reads back");
    std::string second;
    again.saveToMemory(second);
    fuzzsupport::Check(first == second, "a written document reads back unchanged");
    return 0;
}
