#pragma once
// TFontList: the single process-wide list of installed fonts, sorted by family name (byte order
// of the UTF-8 text; equal families keep their insertion order), built from fontconfig when first
// asked for and found by full name afterwards, with a fixed fallback. The program's own font
// folder ("Fonts" beside the executable) is added to the installed fonts.
#include <cstdint>

#include "platform/counted_array.h"
#include "platform/font_object.h"
#include "platform/kv_unknown.h"

class IKVFontList : public IKVUnknown {
public:
    ~IKVFontList() override = default;
    virtual uint32_t GetFontCount() const = 0;
    virtual void GetFont(unsigned index, IKVFont** out) const = 0;
    virtual int FindFont(TKVStringUTF8 const& name, IKVFont** out) = 0;
    virtual int FindFont(TKVStringUTF8 const& name, KVFontType type, unsigned style, unsigned selector,
                         IKVFont** out, int last) = 0;
};

class TFontList : public TKVCountedObject, public IKVFontList {
public:
    TFontList() = default;
    ~TFontList() override;
    TFontList(TFontList const&) = delete;
    TFontList& operator=(TFontList const&) = delete;

    // The process-wide list, built on first use; the caller gets no reference of its own, and
    // the list stays valid until ShutDown() even when a rebuild replaces it.
    static TFontList* GetFontList();
    // Builds a new process-wide list (null when out of memory, the current list kept).
    static TFontList* BuildFontList(bool ignored);
    static void ShutDown();
    // Fills this list from the installed fonts.
    void LoadFonts();

    KVErr QueryInterface(KVGUID const& iid, void** out) override;
    int32_t AddRef() override;
    int32_t Release() override;

    uint32_t GetFontCount() const override { return m_Fonts.GetElemCount(); }
    uint32_t CountFonts() const { return m_Fonts.GetElemCount(); }
    // Null for an index outside the list.
    TKVFont* At(int index) const;
    void GetFont(unsigned index, IKVFont** out) const override;
    int FindFont(TKVStringUTF8 const& name, IKVFont** out) override;
    int FindFont(TKVStringUTF8 const& name, KVFontType type, unsigned style, unsigned selector, IKVFont** out,
                 int last) override;
    // Internal forms: `out` gets no reference of its own. Answer the position from 1, or 0 with
    // the fallback font (font number 0, else the first entry; null for an empty list).
    int FindFont(TKVStringUTF8 const& name, TKVFont*& out);
    int FindFont(TKVStringUTF8 const& name, KVFontType type, unsigned style, unsigned selector, TKVFont*& out,
                 int last);
    int FindFontNum(short number, TKVFont*& out);
    // Adds the font in family order or merges it with an entry of the same family and style;
    // true when a new entry was added (the list then holds a reference).
    bool InsertFontOrdered(TKVFont* font);

    int16_t m_Type1Count = 0;
    int16_t m_Type0Count = 0;
    int16_t m_InsertCount = 0;

    static TFontList* sFontList;

private:
    TKVCountedPtrArray<TKVFont> m_Fonts;
    static bool sInFindFontNum;
};

// Fills `list` from fontconfig's installed fonts; leaves it unchanged when they cannot be had.
void SysDepBuildFontList(TFontList& list);
