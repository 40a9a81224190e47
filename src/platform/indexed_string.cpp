#include "platform/indexed_string.h"

#include <sstream>

#include "platform/kv_string.h"
#include "platform/string_substitution.h"
#include "platform/string_table.h"

namespace {

std::wstring indexKey(short list, short index) {
    std::wostringstream stream;
    stream << list << L'_' << index;
    std::wistringstream read(stream.str());
    std::wstring key;
    read >> key;
    return key;
}

// Reads the entry; a miss is recognised by the table's "?key?" answer and handed to the legacy
// substitution, whose answer becomes the result.
int lookup(short list, short index, std::wstring& value) {
    const std::wstring key = indexKey(list, index);
    value = Vimbo::Tessary::Utility::String::Table::instance()->getString(L"Str#", key);
    if (value != L"?" + key + L"?") return 1;
    unsigned char scratch[256] = {};
    return CStringSubstitution::getInstance()->getDisplayString(list, index, static_cast<const unsigned char*>(nullptr), scratch) ? 1 : 0;
}

}  // namespace

int GetIndexString(TKVStringUTF8& out, short list, short index) {
    std::wstring value;
    int result = lookup(list, index, value);
    out = value;
    return result;
}

int GetIndexString(std::wstring& out, short list, short index) {
    std::wstring value;
    int result = lookup(list, index, value);
    out = value;
    return result;
}

int GetIndexString(unsigned char* out, short list, short index) {
    std::wstring value;
    int result = lookup(list, index, value);
    if (out) {
        TKVStringUTF8 text(value);
        if (!text.ToPPtr(out)) out[0] = 0;
    }
    return result;
}

bool IndexStringExists(short list, short index) {
    return Vimbo::Tessary::Utility::String::Table::instance()->stringExists(L"Str#", indexKey(list, index));
}
