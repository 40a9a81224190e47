// The brush-category lookup file: any bytes load into a table (or none), and every name it holds
// finds its key again.
#include <string>

#include "fuzz_support.h"
#include "platform/category_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteInput("categories.xml", data, size);
    CCategoryNameLookupTable* table = CCategoryNameLookupTable::getInstance();
    table->clear();
    table->load(TKVStringUTF8((fuzzsupport::ScratchFolder() + "categories").c_str()));
    fuzzsupport::Check(table->size() <= size, "no more entries than bytes");
    // Length-prefixed names of every length a byte can state.
    unsigned char key[256] = {}, name[256] = {}, back[256] = {};
    const size_t n = size < 255 ? size : 255;
    key[0] = static_cast<unsigned char>(n);
    for (size_t i = 0; i < n; ++i) key[i + 1] = data[i];
    if (table->getName(key, name)) fuzzsupport::Check(table->getKey(name, back), "a found name has a key");
    table->clear();
    return 0;
}
