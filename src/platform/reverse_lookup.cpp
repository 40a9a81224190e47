#include "platform/reverse_lookup.h"

#include <cstring>

#include "platform/utility_strings.h"

void CReverseLookup::add(const unsigned char* name, const unsigned char* key) {
    if (!name || !key) return;
    mTable[TKVStringUTF8(name)] = TKVStringUTF8(key);
}

void CReverseLookup::getKey(const unsigned char* name, unsigned char* key) const {
    if (!key) return;
    if (name) {
        auto it = mTable.find(TKVStringUTF8(name));
        if (it != mTable.end()) {
            unsigned char out[256] = {};
            // A key too long for the form is written as ToPPtr leaves it: cut to nothing.
            if (!it->second.ToPPtr(out)) out[0] = 0;
            std::memcpy(key, out, static_cast<size_t>(out[0]) + 1);
            return;
        }
    }
    unsigned char copy[256];
    pstrcpy(copy, name);
    pstrcpy(key, copy);
}

void CReverseLookup::convertToKey(unsigned char (&name)[256]) const {
    auto it = mTable.find(TKVStringUTF8(static_cast<const unsigned char*>(name)));
    if (it == mTable.end()) return;
    unsigned char out[256] = {};
    if (!it->second.ToPPtr(out)) return;
    std::memcpy(name, out, static_cast<size_t>(out[0]) + 1);
}
