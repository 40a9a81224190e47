#include "platform/font_object.h"

#include <new>

#include "font_face.h"
#include "platform/counted_array.h"
#include "platform/kerning.h"

TKVStringUTF8* TKVFont::sSystemFontName = nullptr;

void KVGetFontInfo(KVFontInfo&) {}

TKVFont::TKVFont() = default;

TKVFont::TKVFont(TKVFont const& source) : TKVCountedObject(), IKVFont() { *this = source; }

TKVFont& TKVFont::operator=(TKVFont const& source) {
    if (this == &source) return *this;
    m_FontNum = source.m_FontNum;
    m_FontImp = source.m_FontImp;
    m_FontType = source.m_FontType;
    m_Size = source.m_Size;
    m_FontStyle = source.m_FontStyle;
    m_Weight = source.m_Weight;
    m_MatchTag = source.m_MatchTag;
    m_Name = source.m_Name;
    m_DisplayName = source.m_DisplayName;
    m_PlatformFont = source.m_PlatformFont;
    // Kerning belongs to the old definition: rebuilt on the next request.
    DeleteKerning();
    return *this;
}

TKVFont::~TKVFont() { DeleteKerning(); }

void TKVFont::DeleteKerning() {
    delete m_Kerning;
    m_Kerning = nullptr;
}

void TKVFont::Create(TKVFont** out) {
    TKVCountedCreateHelperNoThrow<TKVFont> helper(out);
    helper.Store(new (std::nothrow) TKVFont());
}

void TKVFont::Create(TKVFont const& source, TKVFont** out) {
    // Copy before the out-pointer lets go of its font: that font may be the source itself.
    TKVFont* copy = new (std::nothrow) TKVFont(source);
    TKVCountedCreateHelperNoThrow<TKVFont> helper(out);
    helper.Store(copy);
}

TKVStringUTF8 const* TKVFont::GetSystemFontName() {
    if (sSystemFontName) return sSystemFontName;
    // The desktop's user-interface face is what fontconfig picks for "sans-serif".
    FcConfig* config = Vimbo::Tessary::Utility::FontFace::Config();
    if (!config) return nullptr;
    FcPattern* pattern = FcNameParse(reinterpret_cast<FcChar8 const*>("sans-serif"));
    if (!pattern) return nullptr;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FULLNAME, 0, &name) == FcResultMatch && name && *name)
        sSystemFontName = new (std::nothrow) TKVStringUTF8(reinterpret_cast<char const*>(name));
    FcPatternDestroy(match);
    return sSystemFontName;
}

bool TKVFont::SysDepInitTrueType() { return true; }

KVErr TKVFont::QueryInterface(KVGUID const&, void** out) {
    if (out) *out = nullptr;
    return kKVErrNoInterface;
}
int32_t TKVFont::AddRef() { return TKVCountedObject::AddRef(); }
int32_t TKVFont::Release() { return TKVCountedObject::Release(); }

void TKVFont::GetFontInfo(KVFontInfo& info) { KVGetFontInfo(info); }

void TKVFont::Clone(IKVFont** out) const {
    // Copy first: the out-pointer may hold this font's last reference.
    TKVFont* copy = new (std::nothrow) TKVFont(*this);
    TKVCountedCreateHelperNoThrow<IKVFont> helper(out);
    helper.Store(copy);
}

void TKVFont::CopyData(IKVFont* target) const {
    if (auto* font = dynamic_cast<TKVFont*>(target)) *font = *this;
}

void TKVFont::CopyFontDef(TKVFont& target) const {
    target.m_Name = m_Name;
    target.m_DisplayName = m_DisplayName;
    target.m_FontNum = m_FontNum;
    target.m_FontType = m_FontType;
    target.m_FontImp = m_FontImp;
    target.m_PlatformFont = m_PlatformFont;
}

void TKVFont::SetCallBacks(TOutlineBeginProc begin, TOutlineLineToProc lineTo, TOutlineCurveToProc curveTo,
                           TOutlineBezierToProc bezierTo, TOutlineEndProc end) {
    m_Begin = begin;
    m_LineTo = lineTo;
    m_CurveTo = curveTo;
    m_BezierTo = bezierTo;
    m_End = end;
}

int TKVFont::BuildOutline(TOutlineBeginProc begin, TOutlineLineToProc lineTo, TOutlineCurveToProc curveTo,
                          TOutlineBezierToProc bezierTo, TOutlineEndProc end, uint16_t character,
                          TKVCharacterMetrics& metrics, void* context) {
    SetCallBacks(begin, lineTo, curveTo, bezierTo, end);
    int result = SysDepBuildOutline(character, *this, m_Begin, m_LineTo, m_CurveTo, m_BezierTo, m_End, metrics, context);
    SetCallBacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    return result;
}

int TKVFont::BuildOutline(uint16_t character, TKVCharacterMetrics& metrics, void* context) {
    return SysDepBuildOutline(character, *this, m_Begin, m_LineTo, m_CurveTo, m_BezierTo, m_End, metrics, context);
}
