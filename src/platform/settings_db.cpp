#include "platform/settings_db.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/indexed_string.h"
#include "platform/sqlite_db.h"

namespace Vimbo::Tessary::Utility {
namespace {

TKVStringUTF8 defaultFileName(int contentType) {
    // The names come from the string tables, read only when the entry exists.
    short index = contentType == 1 ? 7 : contentType == 17 ? 77 : contentType == 2 ? 11 : 0;
    TKVStringUTF8 name;
    if (index != 0 && IndexStringExists(3, index)) GetIndexString(name, 3, index);
    return name;
}

TKVStringUTF8 defaultUserFolder() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = ".";
    }
    std::string folder = base + "/Tessary/Workspaces/Default/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    TKVStringUTF8 out;
    out.FromUTF8(folder.c_str());
    return out;
}

bool defaultNonLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path) {
    std::string root = "resources/";
    if (const char* dir = std::getenv("TESSARY_RESOURCE_DIR"); dir && *dir) {
        root = dir;
        if (root.back() != '/') root += '/';
    }
    std::string full = root + name.GetUTF8();
    path.FromUTF8(full.c_str());
    std::error_code ec;
    return std::filesystem::is_regular_file(full, ec);
}

SettingsLocations& current() {
    static SettingsLocations locations{defaultFileName, defaultUserFolder, defaultNonLocalizedResource};
    return locations;
}

}  // namespace

SettingsLocations SetSettingsLocations(const SettingsLocations& locations) {
    SettingsLocations previous = current();
    current().defaultFileName = locations.defaultFileName ? locations.defaultFileName : defaultFileName;
    current().userFolderPath = locations.userFolderPath ? locations.userFolderPath : defaultUserFolder;
    current().nonLocalizedResource = locations.nonLocalizedResource ? locations.nonLocalizedResource : defaultNonLocalizedResource;
    return previous;
}

const SettingsLocations& GetSettingsLocations() { return current(); }

}  // namespace Vimbo::Tessary::Utility

using Vimbo::Tessary::Utility::GetSettingsLocations;

namespace {

// The file name is fixed for the life of the process; the folder follows the workspace.
const TKVStringUTF8& settingsFileName() {
    static const TKVStringUTF8 name = GetSettingsLocations().defaultFileName(1);
    return name;
}

TKVStringUTF8 settingsPath() { return GetSettingsLocations().userFolderPath() + settingsFileName(); }

short to16(int value) { return static_cast<short>(static_cast<uint16_t>(static_cast<unsigned>(value))); }

}  // namespace

std::wstring TessarySettings::getPathToSettingsFileInUtf8() { return static_cast<std::wstring>(settingsPath()); }

Handle TessarySettings::GetByOstAndId(uint32_t type, short id) {
    SQLiteHelper db(settingsPath(), true);
    return db.GetByOstAndId(type, id);
}

Handle TessarySettings::GetByOstAndName(uint32_t type, const TKVStringUTF8& name) {
    SQLiteHelper db(settingsPath(), true);
    return db.GetByOstAndName(type, name);
}

bool TessarySettings::ExistsByOstAndId(uint32_t type, short id) {
    SQLiteHelper db(settingsPath(), true);
    return db.RecordExistsByOstAndId(type, id);
}

short TessarySettings::IdByOstAndName(uint32_t type, const TKVStringUTF8& name) {
    SQLiteHelper db(settingsPath(), true);
    return db.IdByOstAndName(type, name);
}

std::set<OstRecordHeader> TessarySettings::GetAllOstDefs(uint32_t type) {
    SQLiteHelper db(settingsPath(), true);
    return db.GetAllOstDefs(type);
}

int TessarySettings::GetUniquId(uint32_t type) {
    SQLiteHelper db(settingsPath(), true);
    return db.GetUniquId(type);
}

bool TessarySettings::UpdateByOstAndId(Handle data, uint32_t type, short id, const TKVStringUTF8& name) {
    try {
        SQLiteHelper db(settingsPath(), false);
        if (db.RecordExistsByOstAndId(type, id)) db.DeleteByOstAndId(type, id);
        return db.AddWithDefinedId(data, type, id, name);
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool TessarySettings::UpdateByOstAndName(Handle data, uint32_t type, const TKVStringUTF8& name) {
    try {
        SQLiteHelper db(settingsPath(), false);
        if (db.RecordExistsByOstAndName(type, name)) db.DeleteByOstAndName(type, name);
        return db.AddWithDefinedId(data, type, to16(db.GetUniquId(type)), name);
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

void TessarySettings::AddWithUniquId(Handle data, uint32_t type, const TKVStringUTF8& name) {
    SQLiteHelper db(settingsPath(), false);
    db.AddWithUniquId(data, type, name);
}

bool TessarySettings::DeleteByOstAndId(uint32_t type, short id) {
    SQLiteHelper db(settingsPath(), false);
    return db.DeleteByOstAndId(type, id);
}

bool TessarySettings::DeleteByOstAndName(uint32_t type, const TKVStringUTF8& name) {
    SQLiteHelper db(settingsPath(), false);
    return db.DeleteByOstAndName(type, name);
}

void TessarySettings::DeleteAllByOst(uint32_t type) {
    SQLiteHelper db(settingsPath(), false);
    db.DeleteAllByOst(type);
}

// ---- OstBasedPresets ----

namespace {
const TKVStringUTF8& presetsFileName() {
    static const TKVStringUTF8 name = GetSettingsLocations().defaultFileName(17);
    return name;
}
}  // namespace

OstBasedPresets* OstBasedPresets::instance() {
    static OstBasedPresets presets;
    if (presets.m_userPath.IsEmpty() || presets.m_appPath.IsEmpty()) {
        const TKVStringUTF8& file = presetsFileName();
        GetSettingsLocations().nonLocalizedResource(file, presets.m_appPath);
        presets.m_userPath = GetSettingsLocations().userFolderPath() + file;
    }
    return &presets;
}

void OstBasedPresets::Reset() {
    m_userPath.Empty();
    m_appPath.Empty();
}

// The application's own presets file is optional: without one only the user's presets count.
bool OstBasedPresets::hasApplicationPresets() const {
    std::error_code ec;
    return !m_appPath.IsEmpty() && std::filesystem::is_regular_file(m_appPath.GetUTF8(), ec);
}

bool OstBasedPresets::DoesPresetExist(uint32_t type, const TKVStringUTF8& name) {
    {
        SQLiteHelper user(m_userPath, false);
        if (user.RecordExistsByOstAndName(type, name)) return true;
    }
    if (!hasApplicationPresets()) return false;
    SQLiteHelper app(m_appPath, true);
    return app.RecordExistsByOstAndName(type, name);
}

Handle OstBasedPresets::GetByOstAndName(uint32_t type, const TKVStringUTF8& name) {
    {
        SQLiteHelper user(m_userPath, false);
        if (Handle h = user.GetByOstAndName(type, name)) return h;
    }
    if (!hasApplicationPresets()) return nullptr;
    SQLiteHelper app(m_appPath, true);
    return app.GetByOstAndName(type, name);
}

std::set<TKVStringUTF8> OstBasedPresets::GetAllOstNames(uint32_t type) {
    std::set<TKVStringUTF8> names;
    {
        SQLiteHelper user(m_userPath, false);
        for (const auto& header : user.GetAllOstDefs(type)) names.insert(header.name);
    }
    if (!hasApplicationPresets()) return names;
    SQLiteHelper app(m_appPath, true);
    for (const auto& header : app.GetAllOstDefs(type)) names.insert(header.name);
    return names;
}

void OstBasedPresets::AddUniquIdPreset(Handle data, uint32_t type, const TKVStringUTF8& name) {
    SQLiteHelper user(m_userPath, false);
    (void)user.AddWithDefinedId(data, type, to16(user.GetUniquId(type)), name);
}

void OstBasedPresets::DeletePreset(uint32_t type, const TKVStringUTF8& name) {
    SQLiteHelper user(m_userPath, false);
    (void)user.DeleteByOstAndName(type, name);
}
