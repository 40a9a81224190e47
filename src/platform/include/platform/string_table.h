#pragma once
// The localized string tables: every text the user sees is looked up by a category and a key in
// tables read from XML string resources, with the product's brand names substituted on request.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/kv_string.h"

namespace Vimbo::Tessary::Utility::String {

// What the string tables ask of the application's resource and brand services. The application
// installs its own at start-up; the defaults resolve resources under the resource folder and give
// the program's own names.
struct TableServices {
    // Resolves a resource name such as "Framework/Qbr_StringData.xml" to a file path.
    bool (*getLocalizedResource)(TKVStringUTF8 const& name, TKVStringUTF8& path, bool flag);
    std::wstring (*getShortProductName)();
    std::wstring (*getSimpleProductName)();
    std::wstring (*getFullProductName)();
    std::wstring (*getCopyrightYear)();
    std::wstring (*getBetaTag)();
};

// Installs the services (null restores the defaults). The table is copied.
void SetTableServices(TableServices const* services);
TableServices const& GetTableServices();

// The folder the default resource lookup resolves names under. Unless set, it is the value of
// the environment variable TESSARY_RESOURCE_DIR, else "resources" beside the executable.
void SetResourceFolder(TKVStringUTF8 const& folder);
TKVStringUTF8 GetResourceFolder();

class Table {
public:
    struct Entry {
        int32_t index = 0;
        std::wstring text;
    };
    using Category = std::map<std::wstring, Entry>;

    Table() = default;

    static Table* instance();
    static void finalize();

    void initialize();
    void initTable(TKVStringUTF8 const& name, bool branded, bool ampersand);
    bool load(TKVStringUTF8 const& path, bool branded, bool ampersand);

    std::wstring getString(std::wstring const& category, std::wstring const& key) const;
    std::wstring getString(std::wstring const& category, std::wstring const& key, bool& found) const;
    std::wstring getString(std::wstring const& combined, char separator) const;
    std::wstring getString(std::string const& combined) const; // "category|key", system encoding
    std::wstring getString(std::wstring const& category, unsigned int index) const;
    std::wstring getKey(std::wstring const& category, unsigned int index) const;
    int32_t getIndex(std::wstring const& category, std::wstring const& key) const;
    bool stringExists(std::wstring const& category, std::wstring const& key) const;
    bool stringExists(std::wstring const& combined, char separator) const;
    bool stringExists(std::string const& combined, char separator) const;
    void getQbrCategory(std::string const& category, std::vector<std::string>& out) const;

    static void XMLTagStart(void* context, char const* name, char const** atts);

    // Resource names that the lookup could not find while this table was filled, in order.
    std::vector<std::wstring> const& missingResources() const { return mMissing; }

private:
    Entry const* find(std::wstring const& category, std::wstring const& key) const;
    bool loadFile(TKVStringUTF8 const& path, bool branded, bool ampersand);
    static void readElement(void* context, char const* name, char const** atts);

    std::map<std::wstring, Category> mCategories;
    std::vector<std::wstring> mMissing;
    static Table* mpInstance;
};

} // namespace Vimbo::Tessary::Utility::String
