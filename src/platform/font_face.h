#pragma once
// Shared access to fontconfig and FreeType for the font list, outlines and kerning.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "platform/kv_string.h"

namespace Vimbo::Tessary::Utility::FontFace {

// The process's fontconfig configuration: the installed fonts plus the program's own font folder.
// Null when fontconfig cannot be set up.
FcConfig* Config();
// The process's FreeType library; null when it cannot be started.
FT_Library Library();
// The file and face index of the installed font whose full name (or else PostScript name) is
// `name`, ignoring case; the first by file and index when several have it.
bool Locate(TKVStringUTF8 const& name, std::string& file, int& index);
// Opens that font's face (the caller closes it with FT_Done_Face); null when there is none.
FT_Face Open(TKVStringUTF8 const& name);

}  // namespace Vimbo::Tessary::Utility::FontFace
