#pragma once
// Remembers, for each display string put into a list or menu, the stored name it came from, so
// that the user's choice by display string maps back to the stored record. Names and keys are
// length-prefixed strings in the system encoding; lookups are exact and case-sensitive.
#include <map>

#include "platform/kv_string.h"

class CReverseLookup {
public:
    CReverseLookup() = default;
    CReverseLookup(const CReverseLookup&) = default;
    CReverseLookup& operator=(const CReverseLookup&) = default;
    virtual ~CReverseLookup() = default;

    // Makes `key` the key of display name `name`, replacing an earlier key.
    void add(const unsigned char* name, const unsigned char* key);
    // Writes the key of `name`, or a copy of `name` when none was recorded.
    void getKey(const unsigned char* name, unsigned char* key) const;
    // Replaces the display name in the buffer by its key; unchanged when none was recorded.
    void convertToKey(unsigned char (&name)[256]) const;
    size_t size() const { return mTable.size(); }

private:
    std::map<TKVStringUTF8, TKVStringUTF8> mTable;
};
