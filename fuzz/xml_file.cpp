// XML documents read from a file (fed to the parser in pieces): the same bytes give the same
// answer and the same document as reading them from memory.
#include <string>

#include "fuzz_support.h"
#include "platform/xml.h"

using namespace Vimbo::Tessary::Utility;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteInput("input.xml", data, size);
    XML::Document fromFile;
    const bool fileOk = fromFile.load(TKVStringUTF8(path));
    XML::Document fromMemory;
    const bool memoryOk = fromMemory.loadFromMemory(std::string(reinterpret_cast<const char*>(data), size));
    fuzzsupport::Check(fileOk == memoryOk, "file and memory loads agree");
    if (fileOk) {
        std::string a, b;
        fromFile.saveToMemory(a);
        fromMemory.saveToMemory(b);
        fuzzsupport::Check(a == b, "file and memory loads give the same document");
    }
    return 0;
}
