#include "edit/file_info_dialog.h"

#include <string>

#include "binding/data_source.h"
#include "document/items.h"
#include "edit/selection_channel_dialog.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"

namespace {

using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::WideString;

constexpr int kDialogOk = 1;

// The text shown for the file name: every "{1}" of the format replaced by the name.
WideString file_name_text(const std::string& file_name) {
    WideString format = Vimbo::Tessary::Utility::String::Table::instance()->getString(L"GetInfo Dialog", L"FileNameFormat");
    const WideString name = TKVStringUTF8(file_name).GetWide();
    const WideString marker = L"{1}";
    for (size_t at = format.find(marker); at != WideString::npos; at = format.find(marker, at + name.size()))
        format.replace(at, marker.size(), name);
    return format;
}

WideString wide_of_utf8(const std::string& text) {
    TKVStringUTF8 s;
    s.FromUTF8(text.c_str());
    return s.GetWide();
}

}  // namespace

void get_picture_info() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    DataSource<WideString> name(kFileInfoNameSource, WideString());
    DataSource<WideString> info(kFileInfoNoteSource, wide_of_utf8(doc->note));
    DataSource<bool> map(kFileInfoMapSource, (doc->flags & CRUISER_MAP_RECT) != 0);
    name.setValue(file_name_text(doc->file_name), nullptr);
    if (GetSelectionDialogHost().run_modal(kFileInfoLayout) != kDialogOk) return;
    doc->AddNote(TKVStringUTF8(info.getValue()).GetUTF8());
    if (map.getValue())
        doc->flags |= CRUISER_MAP_RECT;
    else
        doc->flags &= ~static_cast<uint32_t>(CRUISER_MAP_RECT);
    doc->changed = true;
}
