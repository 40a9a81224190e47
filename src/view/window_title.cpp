#include "view/window_title.h"

#include "document/items.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "platform/utility_strings.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

namespace {

constexpr short kTitleStringList = 1;
constexpr short kMovieTitleIndex = 368;
constexpr short kDocumentTitleIndex = 369;
constexpr char kCloneReferenceTemplateKey[] = "Clone-Source-Panel|TitleBarTemplate";
constexpr char kSketchbookFeature[] = "Sketchbook";
constexpr std::size_t kZoomTextBytes = 64;

WindowTitleHost& titleHost() {
    static WindowTitleHost host;
    return host;
}

TKVStringUTF8 titleIndexString(short index) {
    TKVStringUTF8 text;
    GetIndexString(text, kTitleStringList, index);
    return text;
}

// Read on first use and kept for the life of the program.
const TKVStringUTF8& cloneReferenceTemplate() {
    static const TKVStringUTF8 text(
        Utility::String::Table::instance()->getString(std::string(kCloneReferenceTemplateKey)));
    return text;
}

// The name a document goes by: its file's name, or its own name before it has one.
TKVStringUTF8 shortDocumentName(const canvas& doc) {
    TKVStringUTF8 name(doc.file_name.empty() ? doc.name : doc.file_name);
    shortenFileName(name, kShortFileNameLength);
    return name;
}

// The placeholders holding numbers are filled before the one holding the file name, so a name
// that happens to contain a placeholder is shown as it is.
bool movieTitle(const canvas& doc, TKVStringUTF8& title) {
    std::string fileName;
    int32_t frame = 0, frames = 0;
    if (!doc.frame_stack || !titleHost().movie_position(doc.frame_stack, fileName, frame, frames))
        return false;
    const int64_t shownCount = frame == frames ? int64_t{frames} + 1 : int64_t{frames};
    title = titleIndexString(kMovieTitleIndex);
    title.Replace("%d", TKVStringUTF8(std::to_string(int64_t{frame} + 1)));
    title.Replace("%ld", TKVStringUTF8(std::to_string(shownCount)));
    title.Replace("%s", TKVStringUTF8(fileName));
    return true;
}

TKVStringUTF8 cloneReferenceTitle(const canvas& doc, int32_t viewScale) {
    TKVStringUTF8 title = cloneReferenceTemplate();
    title.Replace("{zoom}", TKVStringUTF8(ZoomPercentText(viewScale)));
    title.Replace("{filename}", shortDocumentName(doc));
    return title;
}

TKVStringUTF8 ordinaryTitle(const canvas& doc, int32_t viewScale) {
    TKVStringUTF8 name;
    std::string page;
    if (GetViewHost().feature(kSketchbookFeature) && titleHost().sketchbook_page_name(doc, page)) {
        name = TKVStringUTF8(page);
        shortenFileName(name, kShortFileNameLength);
    } else {
        name = shortDocumentName(doc);
    }
    TKVStringUTF8 title = titleIndexString(kDocumentTitleIndex);
    title.Replace("{percent}", TKVStringUTF8(ZoomPercentText(viewScale)));
    title.Replace("{name}", name);
    return title;
}

} // namespace

void SetWindowTitleHost(const WindowTitleHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetWindowTitleHost");
    titleHost() = host;
}
const WindowTitleHost& GetWindowTitleHost() {
    return titleHost();
}

std::string ZoomPercentText(int32_t viewScale) {
    char text[kZoomTextBytes] = {};
    float_percent_to_cstring_trimmed(static_cast<float>(viewScale) * 100.0f / static_cast<float>(kFixedOne),
                                     text, true);
    return text;
}

std::string DocumentWindowTitle(const canvas& doc, int32_t viewScale) {
    TKVStringUTF8 title;
    if (movieTitle(doc, title)) return title.GetUTF8();
    if (doc.reference_owner) return cloneReferenceTitle(doc, viewScale).GetUTF8();
    return ordinaryTitle(doc, viewScale).GetUTF8();
}

void EditArea::UpdateWindowTitle() {
    if (DocWindow* window = getWindow()) window->setTitle(DocumentWindowTitle(GetCanvas(), *view_scale));
}

} // namespace Vimbo::Tessary::Document
