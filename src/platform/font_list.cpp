#include "platform/font_list.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "font_face.h"

TFontList* TFontList::sFontList = nullptr;
bool TFontList::sInFindFontNum = false;

namespace {
// Lists replaced by a rebuild. Callers of GetFontList() get no reference of their own, so a
// replaced list stays alive until shutdown rather than dangling under whoever still reads it.
std::vector<TFontList*>& RetiredLists() {
    static std::vector<TFontList*> lists;
    return lists;
}
}  // namespace

TFontList::~TFontList() {
    m_Fonts.ArrayFree();
    m_Fonts.ClearHoldsElements();
}

TFontList* TFontList::GetFontList() {
    if (!sFontList) BuildFontList(false);
    return sFontList;
}

TFontList* TFontList::BuildFontList(bool) {
    TFontList* list = new (std::nothrow) TFontList();
    if (!list) return nullptr;
    // A second build replaces the list; the old one is kept until shutdown.
    if (sFontList) {
        try {
            RetiredLists().push_back(sFontList);
        } catch (std::bad_alloc const&) {
            list->Release();
            return nullptr;
        }
    }
    sFontList = list;
    SysDepBuildFontList(*list);
    return list;
}

void TFontList::ShutDown() {
    // Drops the process's references: a holder that took its own keeps its list alive.
    TFontList* list = sFontList;
    sFontList = nullptr;
    if (list) list->Release();
    for (TFontList* retired : RetiredLists()) retired->Release();
    RetiredLists().clear();
}

void TFontList::LoadFonts() { SysDepBuildFontList(*this); }

KVErr TFontList::QueryInterface(KVGUID const&, void** out) {
    if (out) *out = nullptr;
    return kKVErrNoInterface;
}
int32_t TFontList::AddRef() { return TKVCountedObject::AddRef(); }
int32_t TFontList::Release() { return TKVCountedObject::Release(); }

TKVFont* TFontList::At(int index) const {
    if (index < 0) return nullptr;
    return index < static_cast<int64_t>(m_Fonts.GetElemCount()) ? m_Fonts.GetElem(static_cast<uint32_t>(index))
                                                                  : nullptr;
}

void TFontList::GetFont(unsigned index, IKVFont** out) const {
    TKVCountedGetHelper<IKVFont> helper(out);
    if (index < m_Fonts.GetElemCount()) helper = m_Fonts.GetElem(index);
}

int TFontList::FindFont(TKVStringUTF8 const& name, IKVFont** out) {
    return FindFont(name, kKVFontTypeAny, 0, 0, out, -1);
}

int TFontList::FindFont(TKVStringUTF8 const& name, KVFontType type, unsigned style, unsigned selector, IKVFont** out,
                        int last) {
    TKVCountedGetHelper<IKVFont> helper(out);
    TKVFont* found = nullptr;
    int position = FindFont(name, type, style, selector, found, last);
    if (found) helper = found;
    return position;
}

int TFontList::FindFont(TKVStringUTF8 const& name, TKVFont*& out) {
    return FindFont(name, kKVFontTypeAny, 0, 0, out, -1);
}

int TFontList::FindFont(TKVStringUTF8 const& name, KVFontType type, unsigned, unsigned selector, TKVFont*& out,
                        int) {
    out = nullptr;
    uint32_t count = m_Fonts.GetElemCount();
    for (uint32_t i = 0; i < count; ++i) {
        TKVFont* font = m_Fonts.GetElem(i);
        if (!font) continue;
        if (type != kKVFontTypeAny && font->GetFontType() != type) continue;
        if (selector != 0 && font->m_MatchTag != selector) continue;
        if (!font->Name().IsEqualNotCaseSensitive(name)) continue;
        out = font;
        return static_cast<int>(i + 1);
    }
    FindFontNum(0, out);
    return 0;
}

int TFontList::FindFontNum(short number, TKVFont*& out) {
    if (sInFindFontNum) return 0;
    sInFindFontNum = true;
    uint32_t count = m_Fonts.GetElemCount();
    if (count > 0) out = m_Fonts.GetElem(0);
    for (uint32_t i = 0; i < count; ++i) {
        TKVFont* font = m_Fonts.GetElem(i);
        if (font && font->GetFontNum() == number) {
            out = font;
            sInFindFontNum = false;
            return static_cast<int>(i);
        }
    }
    sInFindFontNum = false;
    return 0;
}

namespace {
void CountType(TFontList& list, KVFontType type, int delta) {
    // The counters are 16-bit; wrap on unsigned values.
    if (type == 1) list.m_Type1Count = static_cast<int16_t>(static_cast<uint16_t>(list.m_Type1Count) + delta);
    if (type == 0) list.m_Type0Count = static_cast<int16_t>(static_cast<uint16_t>(list.m_Type0Count) + delta);
}
}  // namespace

bool TFontList::InsertFontOrdered(TKVFont* font) {
    if (!font) return false;
    KVFontType newType = font->GetFontType();
    bool newYields = (font->GetFontStyle() & kKVFontStyleYields) != 0;
    uint32_t count = m_Fonts.GetElemCount();
    uint32_t index = 0;
    for (; index < count; ++index) {
        TKVFont* entry = m_Fonts.GetElem(index);
        if (!entry) continue;
        if (font->DisplayName() < entry->DisplayName()) break;
        if (newType >= 2) continue;
        if (entry->DisplayName() != font->DisplayName() || entry->StyleName() != font->StyleName()) continue;

        bool entryYields = (entry->GetFontStyle() & kKVFontStyleYields) != 0;
        bool replace;
        if (entryYields && !newYields) replace = true;
        else if (!entryYields && newYields) replace = false;
        else replace = !(entry->GetFontType() == 1 || newType != 1);
        if (replace) {
            CountType(*this, entry->GetFontType(), -1);
            entry->m_Name = font->m_Name;
            entry->m_PostscriptName = font->m_PostscriptName;
            entry->m_FontNum = font->m_FontNum;
            entry->m_FontType = font->m_FontType;
            entry->m_FontImp = font->m_FontImp;
            entry->m_FontStyle = font->m_FontStyle;
            entry->m_Size = font->m_Size;
            entry->m_Weight = font->m_Weight;
            entry->m_MatchTag = font->m_MatchTag;
            entry->m_KerningBase = font->m_KerningBase;
            entry->m_PlatformFont = font->m_PlatformFont;
            // The entry now stands for another font file: its kerning is rebuilt on demand.
            entry->DeleteKerning();
            CountType(*this, newType, +1);
        }
        return false;
    }
    if (!m_Fonts.InsertElem(index, font)) return false;
    CountType(*this, newType, +1);
    m_InsertCount = static_cast<int16_t>(static_cast<uint16_t>(m_InsertCount) + 1);
    return true;
}

// ---- Building from fontconfig ----

namespace {

// Fontconfig may hold one value per language; the English one (else the first) names the font.
bool NameOf(FcPattern* pattern, char const* object, char const* langObject, std::string& out) {
    FcChar8* value = nullptr;
    int chosen = -1;
    for (int i = 0;; ++i) {
        FcChar8* lang = nullptr;
        if (FcPatternGetString(pattern, langObject, i, &lang) != FcResultMatch) break;
        std::string l = reinterpret_cast<char const*>(lang);
        if (l == "en" || l.rfind("en-", 0) == 0) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0 || FcPatternGetString(pattern, object, chosen, &value) != FcResultMatch)
        if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch) return false;
    if (!value || !*value) return false;
    out = reinterpret_cast<char const*>(value);
    return true;
}

struct Descriptor {
    std::string file;
    int index = 0;
    FcPattern* pattern = nullptr;
};

}  // namespace

void SysDepBuildFontList(TFontList& list) {
    FcConfig* config = Vimbo::Tessary::Utility::FontFace::Config();
    if (!config) return;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FULLNAMELANG, FC_FAMILY,
                                            FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* set = all && objects ? FcFontList(config, all, objects) : nullptr;
    if (set) {
        // Fontconfig's own order follows its hash tables; files and face indexes give the
        // descriptors (and so the font numbers) an order that stays put from run to run.
        std::vector<Descriptor> descriptors;
        descriptors.reserve(static_cast<size_t>(set->nfont));
        for (int i = 0; i < set->nfont; ++i) {
            Descriptor d;
            d.pattern = set->fonts[i];
            FcChar8* file = nullptr;
            if (FcPatternGetString(d.pattern, FC_FILE, 0, &file) == FcResultMatch && file)
                d.file = reinterpret_cast<char const*>(file);
            if (FcPatternGetInteger(d.pattern, FC_INDEX, 0, &d.index) != FcResultMatch) d.index = 0;
            descriptors.push_back(std::move(d));
        }
        std::stable_sort(descriptors.begin(), descriptors.end(), [](Descriptor const& a, Descriptor const& b) {
            return a.file != b.file ? a.file < b.file : a.index < b.index;
        });
        for (size_t i = 0; i < descriptors.size(); ++i) {
            std::string full, family, style, postscript;
            if (!NameOf(descriptors[i].pattern, FC_FULLNAME, FC_FULLNAMELANG, full) ||
                !NameOf(descriptors[i].pattern, FC_FAMILY, FC_FAMILYLANG, family))
                continue;
            NameOf(descriptors[i].pattern, FC_STYLE, FC_STYLELANG, style);
            FcChar8* ps = nullptr;
            if (FcPatternGetString(descriptors[i].pattern, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch && ps)
                postscript = reinterpret_cast<char const*>(ps);
            TKVFont* font = nullptr;
            TKVFont::Create(&font);
            if (!font) continue;
            font->SetName(TKVStringUTF8(full));
            font->SetDisplayName(TKVStringUTF8(family));
            font->SetStyleName(TKVStringUTF8(style));
            font->SetPostscriptName(TKVStringUTF8(postscript));
            font->SetFontNum(static_cast<short>(static_cast<uint16_t>(i)));
            font->SetFontType(0);
            list.InsertFontOrdered(font);
            font->Release();  // the list keeps its own reference
        }
        FcFontSetDestroy(set);
    }
    if (objects) FcObjectSetDestroy(objects);
    if (all) FcPatternDestroy(all);
}
