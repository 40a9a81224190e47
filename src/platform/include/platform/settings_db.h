#pragma once
// The settings database (the user's records of the current workspace) and the presets database
// (the user's presets over the application's). Every operation opens its own connection, does
// its work and closes it again, so nothing stays open between calls and a workspace switch
// takes effect at once.
#include <cstdint>
#include <set>
#include <string>

#include "host/memory.h"
#include "platform/kv_string.h"
#include "platform/settings_store.h"

namespace Vimbo::Tessary::Utility {

// Where the databases live. The content manager and the application shell install the real
// answers at start-up; the defaults serve tests and tools.
struct SettingsLocations {
    // File name of a content type: 1 the settings database, 17 the presets database.
    TKVStringUTF8 (*defaultFileName)(int contentType) = nullptr;
    // Folder of the current workspace, ending with "/".
    TKVStringUTF8 (*userFolderPath)() = nullptr;
    // Sets `path` to the application's Resources folder (ending with "/") followed by `name`;
    // answers whether a file exists there.
    bool (*nonLocalizedResource)(const TKVStringUTF8& name, TKVStringUTF8& path) = nullptr;
};

// Installs the answers (null members keep the defaults) and returns the previous set.
SettingsLocations SetSettingsLocations(const SettingsLocations& locations);
const SettingsLocations& GetSettingsLocations();

}  // namespace Vimbo::Tessary::Utility

class TessarySettings {
public:
    static std::wstring getPathToSettingsFileInUtf8();
    static Handle GetByOstAndId(uint32_t type, short id);
    static Handle GetByOstAndName(uint32_t type, const TKVStringUTF8& name);
    static bool ExistsByOstAndId(uint32_t type, short id);
    static short IdByOstAndName(uint32_t type, const TKVStringUTF8& name);
    static std::set<OstRecordHeader> GetAllOstDefs(uint32_t type);
    static int GetUniquId(uint32_t type);
    // Replace the record whole (delete, then add). Errors of the store answer false; what was
    // already deleted stays deleted.
    static bool UpdateByOstAndId(Handle data, uint32_t type, short id, const TKVStringUTF8& name);
    static bool UpdateByOstAndName(Handle data, uint32_t type, const TKVStringUTF8& name);
    static void AddWithUniquId(Handle data, uint32_t type, const TKVStringUTF8& name);
    static bool DeleteByOstAndId(uint32_t type, short id);
    static bool DeleteByOstAndName(uint32_t type, const TKVStringUTF8& name);
    static void DeleteAllByOst(uint32_t type);
};

class OstBasedPresets {
public:
    // The singleton; computes both paths again whenever either is empty.
    static OstBasedPresets* instance();
    void Reset();

    bool DoesPresetExist(uint32_t type, const TKVStringUTF8& name);
    Handle GetByOstAndName(uint32_t type, const TKVStringUTF8& name);
    std::set<TKVStringUTF8> GetAllOstNames(uint32_t type);
    void AddUniquIdPreset(Handle data, uint32_t type, const TKVStringUTF8& name);
    void DeletePreset(uint32_t type, const TKVStringUTF8& name);

    const TKVStringUTF8& userPresetsPath() const { return m_userPath; }
    const TKVStringUTF8& applicationPresetsPath() const { return m_appPath; }

private:
    bool hasApplicationPresets() const;
    OstBasedPresets() = default;
    TKVStringUTF8 m_userPath;
    TKVStringUTF8 m_appPath;
};
