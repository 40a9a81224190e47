#include "platform/kerning.h"

#include <cstring>
#include <new>

#include "font_face.h"
#include "host/resource.h"
#include "platform/font_object.h"

namespace {

constexpr ResType kFONDType = 0x464F4E44u;  // 'FOND'

int32_t ReadS32(unsigned char const* p) {
    uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    return static_cast<int32_t>(v);
}
uint16_t ReadU16(unsigned char const* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
int16_t ReadS16(unsigned char const* p) { return static_cast<int16_t>(ReadU16(p)); }

// The 'FOND' of the font's family in the current resource file, or null.
Handle FindFamilyFOND(TKVFont const& font) {
    if (CurResFile() == 0) return nullptr;
    unsigned char wanted[256] = {};
    if (!font.DisplayName().ToPPtr(wanted) || wanted[0] == 0) return nullptr;
    int16_t count = Count1Resources(kFONDType);
    for (int i = 1; i <= count; ++i) {  // wider than the count, so 32767 ends the loop
        Handle h = Get1IndResource(kFONDType, static_cast<int16_t>(i));
        if (!h || ResError() != 0) continue;
        int16_t id = 0;
        ResType type = 0;
        unsigned char name[256] = {};
        GetResInfo(h, &id, &type, name);
        if (ResError() != 0) continue;
        if (name[0] == wanted[0] && std::memcmp(name + 1, wanted + 1, wanted[0]) == 0) return h;
    }
    return nullptr;
}

}  // namespace

// ---- TKVKerning ----

TKVKerning::TKVKerning(TKVFont* font) : m_Font(font), m_Base(font ? font->m_KerningBase : 0.0f) {}
TKVKerning::~TKVKerning() = default;

// ---- 'FOND' tables ----

uint32_t FONDWantedStyle(uint32_t fontStyle) {
    uint32_t s = fontStyle & 0x7F;
    return (s & 0x67u) | ((s & 0x08u) << 1) | ((s & 0x10u) >> 1);
}

float DecodeFONDKernWidth(uint16_t stored) {
    int32_t w = (stored & 0xE000u) == 0x8000u ? -static_cast<int32_t>(stored & 0x7FFFu)
                                              : static_cast<int32_t>(static_cast<int16_t>(stored));
    return static_cast<float>(w) * 16.0f * (1.0f / 65536.0f);
}

bool ReadFONDKerningPairs(unsigned char const* data, std::size_t size, uint32_t fontStyle,
                          std::vector<KVKernPair>& pairs) {
    pairs.clear();
    if (!data || size < 24) return false;
    int32_t offset = ReadS32(data + 20);
    if (offset <= 0 || static_cast<std::size_t>(offset) + 2 > size) return false;
    int16_t tablesMinusOne = ReadS16(data + offset);
    if (tablesMinusOne < 0) return false;
    uint32_t wanted = FONDWantedStyle(fontStyle);
    std::size_t at = static_cast<std::size_t>(offset) + 2;
    std::size_t best = 0;
    int bestCount = 0;
    int bestScore = 0;
    for (int t = 0; t <= tablesMinusOne; ++t) {
        if (at + 4 > size) return false;
        uint16_t styleWord = ReadU16(data + at);
        int16_t pairCount = ReadS16(data + at + 2);
        if (pairCount < 0) return false;
        std::size_t bytes = 4 + 4 * static_cast<std::size_t>(pairCount);
        if (at + bytes > size) return false;
        int score = __builtin_popcount(~(styleWord ^ wanted) & 0xFFu);
        if (score > bestScore) {
            bestScore = score;
            best = at;
            bestCount = pairCount;
        }
        at += bytes;
    }
    if (bestScore == 0) return false;
    pairs.resize(static_cast<std::size_t>(bestCount));
    for (int i = 0; i < bestCount; ++i) {
        unsigned char const* p = data + best + 4 + 4 * static_cast<std::size_t>(i);
        pairs[static_cast<std::size_t>(i)] = KVKernPair{p[0], p[1], ReadS16(p + 2)};
    }
    return true;
}

// ---- MacKerning ----

MacKerning::MacKerning(TKVFont* font) : TKVKerning(font) {}

MacKerning::~MacKerning() {
    delete[] m_Pairs;
    if (m_Face) FT_Done_Face(m_Face);
}

void MacKerning::Load() {
    m_Loaded = true;  // consulted once, whatever is found
    if (!m_Font) return;
    if (Handle fond = FindFamilyFOND(*m_Font)) {
        std::vector<KVKernPair> pairs;
        Size size = GetHandleSize(fond);
        if (size > 0 && *fond &&
            ReadFONDKerningPairs(reinterpret_cast<unsigned char const*>(*fond), static_cast<std::size_t>(size),
                                 m_Font->GetFontStyle(), pairs) &&
            !pairs.empty()) {
            m_Pairs = new (std::nothrow) KVKernPair[pairs.size()];
            if (m_Pairs) {
                std::memcpy(m_Pairs, pairs.data(), pairs.size() * sizeof(KVKernPair));
                m_PairCount = static_cast<int32_t>(pairs.size());
            }
        }
        return;
    }
    FT_Face face = Vimbo::Tessary::Utility::FontFace::Open(m_Font->Name());
    if (!face) return;
    if (!FT_HAS_KERNING(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return;
    }
    m_Face = face;
    m_UnitsPerEm = static_cast<float>(face->units_per_EM);
}

float MacKerning::FindKerning(unsigned short first, unsigned short second) {
    if (first == 0 && second == 0) return m_Base;
    if (!m_Loaded) Load();
    if (m_Face) {
        FT_UInt left = FT_Get_Char_Index(m_Face, first);
        FT_UInt right = FT_Get_Char_Index(m_Face, second);
        FT_Vector delta{};
        if (left == 0 || right == 0 || FT_Get_Kerning(m_Face, left, right, FT_KERNING_UNSCALED, &delta) != 0)
            return m_Base;
        return static_cast<float>(delta.x) / m_UnitsPerEm + m_Base;
    }
    for (int32_t i = 0; i < m_PairCount; ++i) {
        KVKernPair const& pair = m_Pairs[i];
        if (pair.first < 128 && pair.first == first && pair.second < 128 && pair.second == second)
            return DecodeFONDKernWidth(static_cast<uint16_t>(pair.width)) + m_Base;
    }
    return m_Base;
}

TKVKerning* MakeTKVKerning(TKVFont* font) { return new (std::nothrow) MacKerning(font); }

// ---- TKVFont's kerning ----

float TKVFont::FindKerning(uint16_t first, uint16_t second) {
    if (!m_Kerning) m_Kerning = MakeTKVKerning(this);
    if (!m_Kerning) return 0.0f;
    return static_cast<float>(static_cast<double>(m_Kerning->FindKerning(first, second)) * static_cast<double>(m_Size));
}

// ---- Counted string lists ----

bool GetPStringAt(unsigned char const* list, std::size_t listSize, unsigned char* destination, int index) {
    if (!destination) return false;
    destination[0] = 0;
    if (!list || listSize < 2) return false;
    std::size_t at = 2;
    for (int i = 1; i < index; ++i) {
        if (at >= listSize) return false;
        at += 1 + static_cast<std::size_t>(list[at]);
    }
    if (at >= listSize) return false;
    std::size_t length = list[at];
    if (at + 1 + length > listSize) return false;
    std::memcpy(destination, list + at, 1 + length);
    return true;
}
