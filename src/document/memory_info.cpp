#include "document/memory_info.h"

#include <memory>

#include "binding/data_source.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "raster/rip.h"

namespace {

using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::WideString;

DialogHost g_dialogs;

struct Line {
    const char* name;
    const wchar_t* key;
    const char* placeholder;
};

// Total, locked, free, memory: the order of creation.
constexpr Line kLines[4] = {
    {kMemoryInfoTotalTiles, L"109_5", "^0"},
    {kMemoryInfoLockedTiles, L"109_3", "^1"},
    {kMemoryInfoFreeTiles, L"109_6", "^2"},
    {kMemoryInfoFreeHeap, L"109_4", "^3"},
};

WideString fill_in(const WideString& text, const char* placeholder, long long value) {
    TKVStringUTF8 s(text), number;
    number.FromInt(value);
    s.Replace(TKVStringUTF8(placeholder), number);
    return static_cast<std::wstring>(s);
}

}  // namespace

void SetDialogHost(const DialogHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetDialogHost");
    g_dialogs = host;
}
const DialogHost& GetDialogHost() { return g_dialogs; }

MemoryInfoFigures memory_info_figures() {
    IRIP* rip = RIP_instance();
    const RIPInfo info = rip->GetRIPInfo();
    MemoryInfoFigures f;
    f.total_tiles = info.total_tiles;
    f.locked_tiles = info.locked_tiles;
    f.free_tiles = info.free_tiles;
    f.app_kilobytes = static_cast<int64_t>(rip->GetTotalMemForApp() >> 10);
    return f;
}

MemoryInfoTexts memory_info_texts(const MemoryInfoFigures& f) {
    using Vimbo::Tessary::Utility::String::Table;
    const long long values[4] = {f.total_tiles, f.locked_tiles, f.free_tiles, f.app_kilobytes};
    MemoryInfoTexts t;
    const Table* table = Table::instance();
    for (int i = 0; i < 4; ++i)
        t.lines[i] = fill_in(table->getString(L"Str#", kLines[i].key), kLines[i].placeholder, values[i]);
    return t;
}

void memory_info() {
    const MemoryInfoTexts texts = memory_info_texts(memory_info_figures());
    // Named, not persisted: they register while they live and the dialog's fields find them.
    std::unique_ptr<DataSource<WideString>> sources[4];
    for (int i = 0; i < 4; ++i) sources[i] = std::make_unique<DataSource<WideString>>(kLines[i].name, texts.lines[i]);
    g_dialogs.run_modal_dialog("Memory Info");
    // Each unregisters and detaches its listeners, last made first.
    for (int i = 3; i >= 0; --i) sources[i].reset();
}
