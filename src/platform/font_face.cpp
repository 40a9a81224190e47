#include "font_face.h"

#include <sys/stat.h>

#include <cstdlib>


#include "platform/kv_file.h"

namespace Vimbo::Tessary::Utility::FontFace {

namespace {

// The program's own fonts live in "Fonts" beside the executable.
std::string AppFontFolder() {
    TKVStringUTF8 app;
    if (TKVFile::GetAppPath(app, false) != 0) return {};
    std::string path = app.GetUTF8();
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1) + "Fonts";
}

bool LocateBy(FcConfig* config, char const* object, std::string const& name, std::string& file, int& index) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    bool found = false;
    if (pattern && objects &&
        FcPatternAddString(pattern, object, reinterpret_cast<FcChar8 const*>(name.c_str()))) {
        if (FcFontSet* set = FcFontList(config, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* f = nullptr;
                int idx = 0;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &f) != FcResultMatch) continue;
                if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &idx) != FcResultMatch) idx = 0;
                std::string candidate = reinterpret_cast<char const*>(f);
                // Several files may carry the name: take a stable choice, not the hash order.
                if (!found || candidate < file || (candidate == file && idx < index)) {
                    file = candidate;
                    index = idx;
                    found = true;
                }
            }
            FcFontSetDestroy(set);
        }
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return found;
}

FcConfig* gConfig = nullptr;

// Gives fontconfig's memory back at exit; without FcFini its start-up allocations look leaked.
void ReleaseConfig() {
    if (gConfig) FcConfigDestroy(gConfig);
    gConfig = nullptr;
    FcFini();
}

}  // namespace

FcConfig* Config() {
    static bool const started = [] {
        FcConfig* c = FcInitLoadConfigAndFonts();
        if (!c) return false;
        gConfig = c;
        std::atexit(ReleaseConfig);
        std::string folder = AppFontFolder();
        struct stat st {};
        if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            FcConfigAppFontAddDir(c, reinterpret_cast<FcChar8 const*>(folder.c_str()));
        return true;
    }();
    // Null again once released at exit, so a late caller finds no fonts instead of a freed set.
    return started ? gConfig : nullptr;
}

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

bool Locate(TKVStringUTF8 const& name, std::string& file, int& index) {
    FcConfig* config = Config();
    if (!config || name.IsEmpty()) return false;
    std::string text = name.GetUTF8();
    return LocateBy(config, FC_FULLNAME, text, file, index) || LocateBy(config, FC_POSTSCRIPT_NAME, text, file, index);
}

FT_Face Open(TKVStringUTF8 const& name) {
    std::string file;
    int index = 0;
    if (!Locate(name, file, index)) return nullptr;
    FT_Library lib = Library();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &face) != 0) return nullptr;
    return face;
}

}  // namespace Vimbo::Tessary::Utility::FontFace
