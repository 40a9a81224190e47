#pragma once
// TKVFont: one installed font with its names, kind, style, size and weight, reference-counted,
// seen by the text engine through IKVFont. Outlines (glyph_outline.h) and kerning (kerning.h)
// are its font operations.
#include <cstdint>

#include "platform/glyph_outline.h"
#include "platform/kv_string.h"
#include "platform/kv_unknown.h"

using KVFontType = uint8_t;  // 0 platform font, 1 wins over 0 for the same family and style, 255 any
using KVFontImp = uint8_t;   // carried with the font definition only

inline constexpr KVFontType kKVFontTypeAny = 255;
// Style bit of an entry that yields to one without it for the same family and style.
inline constexpr uint32_t kKVFontStyleYields = 0x20000000u;
inline constexpr uint32_t kKVFontStyleDefault = 0x80000000u;

// Classic font metrics record; left as the caller set it on this platform.
struct KVFontInfo {
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t widMax = 0;
    int16_t leading = 0;
};
void KVGetFontInfo(KVFontInfo& info);

class TKVKerning;

class IKVFont : public IKVUnknown {
public:
    ~IKVFont() override = default;
    virtual void GetName(TKVStringUTF8& out) const = 0;
    virtual void GetDisplayName(TKVStringUTF8& out) const = 0;
    virtual void GetStyleName(TKVStringUTF8& out) const = 0;
    virtual void GetPostscriptName(TKVStringUTF8& out) const = 0;
    virtual int16_t GetFontNum() const = 0;
    virtual KVFontType GetFontType() const = 0;
    virtual KVFontImp GetFontImp() const = 0;
    virtual uint32_t GetFontStyle() const = 0;
    virtual float GetSize() const = 0;
    virtual uint32_t GetWeight() const = 0;
    virtual void GetFontInfo(KVFontInfo& info) = 0;
    virtual void SetName(TKVStringUTF8 const& name) = 0;
    virtual void SetDisplayName(TKVStringUTF8 const& name) = 0;
    virtual void SetStyleName(TKVStringUTF8 const& name) = 0;
    virtual void SetPostscriptName(TKVStringUTF8 const& name) = 0;
    virtual void SetFontNum(short number) = 0;
    virtual void SetFontType(KVFontType type) = 0;
    virtual void SetFontImp(KVFontImp imp) = 0;
    virtual void SetFontStyle(unsigned style) = 0;
    virtual void SetSize(float size) = 0;
    virtual void SetWeight(unsigned weight) = 0;
    virtual void Clone(IKVFont** out) const = 0;
    virtual void CopyData(IKVFont* target) const = 0;
    virtual int BuildOutline(TOutlineBeginProc begin, TOutlineLineToProc lineTo, TOutlineCurveToProc curveTo,
                             TOutlineBezierToProc bezierTo, TOutlineEndProc end, uint16_t character,
                             TKVCharacterMetrics& metrics, void* context) = 0;
};

class TKVFont : public TKVCountedObject, public IKVFont {
public:
    TKVFont();
    TKVFont(TKVFont const& source);
    TKVFont& operator=(TKVFont const& source);
    ~TKVFont() override;

    // Release what `out` holds, then store a new font (defaults, or a copy of `source`) with the
    // caller's one reference; `out` stays null when memory runs out.
    static void Create(TKVFont** out);
    static void Create(TKVFont const& source, TKVFont** out);
    // The system user-interface font's name, read once and kept; null when the platform has
    // none (the next call asks again).
    static TKVStringUTF8 const* GetSystemFontName();
    static bool SysDepInitTrueType();

    KVErr QueryInterface(KVGUID const& iid, void** out) override;
    int32_t AddRef() override;
    int32_t Release() override;

    void GetName(TKVStringUTF8& out) const override { out = m_Name; }
    void GetDisplayName(TKVStringUTF8& out) const override { out = m_DisplayName; }
    void GetStyleName(TKVStringUTF8& out) const override { out = m_StyleName; }
    void GetPostscriptName(TKVStringUTF8& out) const override { out = m_PostscriptName; }
    int16_t GetFontNum() const override { return m_FontNum; }
    KVFontType GetFontType() const override { return m_FontType; }
    KVFontImp GetFontImp() const override { return m_FontImp; }
    uint32_t GetFontStyle() const override { return m_FontStyle; }
    float GetSize() const override { return m_Size; }
    uint32_t GetWeight() const override { return m_Weight; }
    void GetFontInfo(KVFontInfo& info) override;
    void SetName(TKVStringUTF8 const& name) override { m_Name = name; }
    void SetDisplayName(TKVStringUTF8 const& name) override { m_DisplayName = name; }
    void SetStyleName(TKVStringUTF8 const& name) override { m_StyleName = name; }
    void SetPostscriptName(TKVStringUTF8 const& name) override { m_PostscriptName = name; }
    void SetFontNum(short number) override { m_FontNum = number; }
    void SetFontType(KVFontType type) override { m_FontType = type; }
    void SetFontImp(KVFontImp imp) override { m_FontImp = imp; }
    void SetFontStyle(unsigned style) override { m_FontStyle = style; }
    void SetSize(float size) override { m_Size = size; }
    void SetWeight(unsigned weight) override { m_Weight = weight; }
    void Clone(IKVFont** out) const override;
    void CopyData(IKVFont* target) const override;
    int BuildOutline(TOutlineBeginProc begin, TOutlineLineToProc lineTo, TOutlineCurveToProc curveTo,
                     TOutlineBezierToProc bezierTo, TOutlineEndProc end, uint16_t character,
                     TKVCharacterMetrics& metrics, void* context) override;

    // Copies name, display name, font number, type, implementation and platform reference only.
    void CopyFontDef(TKVFont& target) const;
    // Outlines with the callbacks stored by SetCallBacks (glyph_outline.h).
    void SetCallBacks(TOutlineBeginProc begin, TOutlineLineToProc lineTo, TOutlineCurveToProc curveTo,
                      TOutlineBezierToProc bezierTo, TOutlineEndProc end);
    int BuildOutline(uint16_t character, TKVCharacterMetrics& metrics, void* context);
    // Kerning of the pair in points (kerning.h); the kerning source is made on first use.
    float FindKerning(uint16_t first, uint16_t second);

    // The font's own data, for the list's merge and for the outline and kerning sources.
    TKVStringUTF8 const& Name() const { return m_Name; }
    TKVStringUTF8 const& DisplayName() const { return m_DisplayName; }
    TKVStringUTF8 const& StyleName() const { return m_StyleName; }
    TKVStringUTF8 const& PostscriptName() const { return m_PostscriptName; }
    TKVKerning* Kerning() const { return m_Kerning; }

    uint32_t m_MatchTag = 0;
    float m_KerningBase = 0;
    uint64_t m_PlatformFont = 0;  // opaque platform reference, carried only

private:
    friend class TFontList;
    void DeleteKerning();

    TKVStringUTF8 m_Name;
    TKVStringUTF8 m_DisplayName;
    TKVStringUTF8 m_StyleName;
    TKVStringUTF8 m_PostscriptName;
    int16_t m_FontNum = 0;
    KVFontType m_FontType = kKVFontTypeAny;
    KVFontImp m_FontImp = 0;
    uint32_t m_FontStyle = kKVFontStyleDefault;
    float m_Size = 72.0f;
    uint32_t m_Weight = 400;
    TKVKerning* m_Kerning = nullptr;  // owned

    TOutlineBeginProc m_Begin = nullptr;
    TOutlineLineToProc m_LineTo = nullptr;
    TOutlineCurveToProc m_CurveTo = nullptr;
    TOutlineBezierToProc m_BezierTo = nullptr;
    TOutlineEndProc m_End = nullptr;

    static TKVStringUTF8* sSystemFontName;
};
