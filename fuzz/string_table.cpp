// String tables read from a resource file: the first byte picks the branded and ampersand
// options and whether the file is found through the resource folder; the rest is the file.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/string_table.h"

using namespace Vimbo::Tessary::Utility;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[0];
    const std::string path = fuzzsupport::WriteInput("Strings.xml", data + 1, size - 1);
    String::Table table;
    const bool branded = options & 1, ampersand = options & 2;
    if (options & 4) {
        String::SetResourceFolder(TKVStringUTF8(fuzzsupport::ScratchFolder()));
        table.initTable(TKVStringUTF8("Strings.xml"), branded, ampersand);
    } else {
        (void)table.load(TKVStringUTF8(path), branded, ampersand);
    }
    bool found = false;
    (void)table.getString(L"c", L"k", found);
    (void)table.getString(std::string("c|k"));
    (void)table.getString(L"c", 0u);
    (void)table.getKey(L"c", 1u);
    (void)table.getIndex(L"c", L"k");
    (void)table.stringExists(std::string("c|k"), '|');
    std::vector<std::string> all;
    table.getQbrCategory("c", all);
    return 0;
}
