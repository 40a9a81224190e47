#pragma once
// Display strings for the stored names of older content. Such a name is either plain text or a
// string reference "<str t=LLLLL i=III>" (list id with five digits, index with three, both with
// leading zeros), optionally followed by a default text and a six-character closing tag. A
// reference shows the text of entry (list, index) of the string tables' "Str#" category, or an
// override set at run time, else its default text, else the reference itself.
#include <map>
#include <string>

#include "platform/kv_string.h"

class CReverseLookup;

enum StringSubtitutionTableIDs : short {
    kNozzleNamesTable = 17000,
    kPatternNamesTable = 17001,
    kPaperNamesTable = 17500,
    kGradientNamesTable = 17503,
    kWeaveNamesTable = 17504,
};

class CStringSubstitution {
public:
    static CStringSubstitution* getInstance();
    static bool initInstance();
    static void shutdown();
    virtual ~CStringSubstitution();

    // Opens the legacy substitution resource file named by string list 4000, entry 3, when it
    // exists among the localized resources; answers whether one is open.
    bool openResourceFile();
    short resourceFile() const { return mResFile; }

    // ---- (list, index) pairs; true when the text was found (override or string table) ----
    bool getDisplayString(short list, short index, const std::string& name, std::wstring& out);
    // A null `name` skips the overrides.
    bool getDisplayString(short list, short index, const unsigned char* name, unsigned char* out);
    // `out` is in the system encoding and written only when the answer is true.
    bool getDisplayString(short list, short index, const std::string& name, std::string& out);

    // ---- stored names; true when the input is a reference ----
    bool getDisplayString(const std::string& text, std::string& out);
    bool getDisplayString(const std::string& text, std::wstring& out);
    bool getDisplayString(const unsigned char* text, unsigned char* out);
    bool getDisplayString(const unsigned char* text, unsigned char* out, CReverseLookup& lookup);
    bool getDisplayString(const unsigned char* text, std::wstring& out, CReverseLookup& lookup);
    bool getDisplayString(const TKVStringUTF8& text, unsigned char* out);

    // ---- reference helpers ----
    static bool getTags(const std::string& text, short& list, short& index);
    static bool getEmbeddedString(const char* text, std::wstring& out);

    // ---- old plain names to references ----
    static bool ConvertLegacyName(TKVStringUTF8& name, StringSubtitutionTableIDs list);
    bool getKeyFromLegacyString(const unsigned char* name, short list, unsigned char* key);
    bool getKeyFromLegacyString(const TKVStringUTF8& name, short list, TKVStringUTF8& key);

    // ---- brush variant files ----
    static bool getSubstitutionIndex(const TKVStringUTF8& path, short& list, short& index);
    static void BrushXmlTagStart(void* data, const char* element, const char** attributes);
    static void BrushXmlTagEnd(void* data, const char* element);

    // ---- overrides ----
    void setDisplayString(const std::wstring& key, const std::wstring& value);
    void setDisplayString(const std::wstring& key, const std::wstring& value, CReverseLookup& lookup);
    bool isOverrideKey(const std::wstring& key) const;
    bool getOverrideValue(const std::wstring& key, std::wstring& value);
    void clearOverrides();

private:
    CStringSubstitution() = default;
    // The pair lookup shared by every form: `found` receives the override, the table text or
    // the table's missing-entry marker.
    bool lookupPair(short list, short index, const std::wstring* overrideKey, std::wstring& found);
    // Resolves a stored name; `result` is the display string (the input itself for plain names).
    bool resolve(const std::wstring& text, std::wstring& result);
    bool findLegacy(const unsigned char* pname, short list, std::string& reference);

    short mResFile = -1;
    std::map<std::wstring, std::wstring> mOverrides;
    static CStringSubstitution* mypInstance;
};
