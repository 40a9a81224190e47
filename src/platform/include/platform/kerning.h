#pragma once
// Kerning sources of a font: the distance between two characters in ems, the font's base value
// added. A font makes its source on its first kerning request (TKVFont::FindKerning, which
// scales to points by the font size).
//
// MacKerning reads the pairs once. Its first source is a legacy 'FOND' resource named after the
// font's family in the current resource file (host/resource.h): the kerning table that best
// fits the font's style, widths in 1/4096 em. Where there is no such resource, as for every
// installed font, the font file's own kerning table is read through FreeType instead.
#include <cstddef>
#include <cstdint>
#include <vector>

class TKVFont;
struct FT_FaceRec_;

class TKVKerning {
public:
    explicit TKVKerning(TKVFont* font);
    virtual ~TKVKerning();
    TKVKerning(TKVKerning const&) = delete;
    TKVKerning& operator=(TKVKerning const&) = delete;
    // Kerning in ems, base value included.
    virtual float FindKerning(unsigned short first, unsigned short second) = 0;

    bool IsLoaded() const { return m_Loaded; }
    float Base() const { return m_Base; }

protected:
    bool m_Loaded = false;
    TKVFont* m_Font;  // not owned
    float m_Base;
};

// One cached pair of a 'FOND' kerning table.
struct KVKernPair {
    uint8_t first = 0;
    uint8_t second = 0;
    int16_t width = 0;  // 1/4096 em, see DecodeFONDKernWidth
};

class MacKerning : public TKVKerning {
public:
    explicit MacKerning(TKVFont* font);
    ~MacKerning() override;
    float FindKerning(unsigned short first, unsigned short second) override;

    int32_t PairCount() const { return m_PairCount; }
    // True when the pairs came from the font file rather than a 'FOND' resource.
    bool UsesFontFile() const { return m_Face != nullptr; }

private:
    void Load();

    KVKernPair* m_Pairs = nullptr;  // owned
    int32_t m_PairCount = 0;
    FT_FaceRec_* m_Face = nullptr;  // owned; the font file when no resource exists
    float m_UnitsPerEm = 0;
};

// A new kerning source for `font`: not loaded, no pairs, the font's m_KerningBase as base.
TKVKerning* MakeTKVKerning(TKVFont* font);

// The text style a kerning table is chosen for, from a font style's bits 0-6: bits 0, 1, 2, 5
// and 6 stay, bits 3 and 4 change places.
uint32_t FONDWantedStyle(uint32_t fontStyle);
// A stored width in ems: 0x8000-0x9FFF stands for minus the low 15 bits, anything else is a
// plain signed 16-bit value; w / 4096 in single precision.
float DecodeFONDKernWidth(uint16_t stored);
// Reads the pairs of the best-fitting kerning table of a 'FOND' resource's bytes (big-endian).
// The first table with the most matching style bits wins; none scores 0. False, with no pairs,
// when there is no kerning data, no table scores, or the data is damaged (a table or offset
// outside the bytes, a negative pair count).
bool ReadFONDKerningPairs(unsigned char const* data, std::size_t size, uint32_t fontStyle,
                          std::vector<KVKernPair>& pairs);

// Copies the index-th string (from 1; 1 or less selects the first) of a counted string list (a
// 16-bit big-endian count, then length-prefixed strings) to `destination` (256 bytes) with its
// length byte. Reads stay inside `listSize` bytes: an index past the list's end copies an
// empty string and answers false.
bool GetPStringAt(unsigned char const* list, std::size_t listSize, unsigned char* destination, int index);
