#pragma once
// The title of a document window: the document's name with its zoom, a movie's frame position,
// or the clone reference's own template. `EditArea::UpdateWindowTitle` sets it on the window;
// the document asks for it whenever its name, zoom or clone source changes.
#include <cstdint>
#include <string>

#include "core/door.h"

class canvas;
struct multiframe_file;

namespace Vimbo::Tessary::Document {

// What the title needs of the movie and sketchbook code. Each door answers the least by default.
struct WindowTitleHost {
    // The movie's file name, its current frame index (from 0) and its frame count; false when
    // the frame stack cannot say (default), and the movie then shows the document's own title.
    bool (*movie_position)(multiframe_file* stack, std::string& fileName, int32_t& frame,
                           int32_t& frames) = kDoNothing;
    // The sketchbook's page name for the document, asked only when the edition has sketchbooks;
    // false (default) keeps the document's name.
    bool (*sketchbook_page_name)(const canvas& doc, std::string& name) = kDoNothing;
};

void SetWindowTitleHost(const WindowTitleHost& host);
const WindowTitleHost& GetWindowTitleHost();

// The zoom as titles show it: a 16.16 scale in percent with at most one decimal ("100%",
// "66.7%", "1600%"), in the locale's decimal point.
std::string ZoomPercentText(int32_t viewScale);
// The title of `doc` shown at `viewScale` (UTF-8).
std::string DocumentWindowTitle(const canvas& doc, int32_t viewScale);

} // namespace Vimbo::Tessary::Document
