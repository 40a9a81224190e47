#pragma once
// Pairs the names of brush categories of older libraries (their keys) with the names shown to
// the user, and holds name overrides that a workspace switch discards. Names cross as
// length-prefixed strings; everything is stored as UTF-8 bytes.
#include <map>
#include <string>

#include "platform/kv_string.h"

class CCategoryNameLookupTable {
public:
    static CCategoryNameLookupTable* getInstance();

    void clear();
    void add(short list, short index, const char* name);
    // Reads "<basePath>.xml": a first line holding "<brush-category-lookup>", then one entry per
    // line with three quoted values (list, index, name).
    void load(const TKVStringUTF8& basePath);
    void setName(const unsigned char* key, const unsigned char* name);
    bool getName(const unsigned char* key, unsigned char* name);
    bool getKey(const unsigned char* name, unsigned char* key);
    bool isOverrideKey(const std::string& key) const;
    void clearOverrides();
    size_t size() const { return mNames.size(); }

private:
    CCategoryNameLookupTable() = default;
    std::map<std::string, std::string> mNames;      // key -> display name
    std::map<std::string, std::string> mOverrides;  // key -> name
    static CCategoryNameLookupTable* mypInstance;
};
