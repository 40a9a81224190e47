#include "platform/record_byte_order.h"

#include <bit>
#include <cstring>
#include <utility>

#include "host/endian_flipper.h"

static_assert(std::endian::native == std::endian::little, "the stored records are converted on little-endian hosts");

namespace {

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

}  // namespace

// The list, in its stored order: a type's list index is its position.
#define TESSARY_APP_RES_TYPES(X)                                                                               \
    X("nrct") X("SLDS") X("FSKT") X("FSVG") X("FSPG") X("PLOC") X("PTRP") X("NEWP") X("PGIN") X("ARPL")          \
    X("PBDF") X("RECS") X("RECC") X("ENCV") X("SCRE") X("FHUF") X("FENC") X("PST2") X("LITP") X("LITE")          \
    X("BLKS") X("BLKC") X("BIWP") X("FSEP") X("FSMX") X("SVSF") X("FLOT") X("FLO2") X("IPAR") X("ITEM")          \
    X("PCOL") X("EMAP") X("PPIC") X("P3BS") X("P3BB") X("P3PC") X("P3P8") X("X3IN") X("FSBI") X("FSPI")          \
    X("FSRI") X("SESP") X("FSRA") X("P3BP") X("NOTE") X("P3PA") X("SCDA") X("WEAV") X("FSWI") X("SESP")          \
    X("FSCM") X("P3IN") X("UNPR") X("RULR") X("GUID") X("SHPF") X("P5RE") X("PGFL") X("P5LB") X("PFKY")          \
    X("MASK") X("INET") X("PICH") X("PLYT") X("PGDF") X("P6RD") X("STRK") X("BCVG") X("TRSL") X("BTST")          \
    X("WCPS") X("PGPS") X("FSVE") X("SKPS") X("PSTS") X("PRTS") X("DDSS") X("ThSz") X("MRUB") X("SCKD")          \
    X("SCKT") X("SCKS") X("CBID") X("ABOU") X("SPLA") X("WELC") X("PDTA") X("ENVM") X("SBBD") X("SBBC")          \
    X("LONG") X("PNGf") X("BMP ") X("SIZE") X("RETP") X("LIPR") X("GRST") X("GGPS") X("LGPS") X("UPPS")          \
    X("PLIB") X("SAPS") X("TJPG") X("NTEU") X("CSPR") X("CSCN") X("CSNM")

#define TESSARY_FOURCC(s) FourCC(s),
const uint32_t gl_AppResType[] = {TESSARY_APP_RES_TYPES(TESSARY_FOURCC) 0};
#undef TESSARY_FOURCC
static_assert(sizeof(gl_AppResType) / sizeof(gl_AppResType[0]) == kAppResTypeCount + 1);

int AppResTypeIndex(uint32_t type) {
    for (int i = 0; i < kAppResTypeCount; ++i)
        if (gl_AppResType[i] == type) return i;
    return -1;
}

namespace {

// Field conversions on one record, each skipped when the field would reach past the record.
class Record {
public:
    Record(void* data, long size, short direction)
        : fBytes(static_cast<unsigned char*>(data)), fSize(data && size > 0 ? size : 0), fDirection(direction) {}

    long size() const { return fSize; }
    bool fits(long offset, long width) const { return offset >= 0 && offset + width <= fSize; }

    void reverse(long offset, int width) {
        if (!fits(offset, width)) return;
        unsigned char* p = fBytes + offset;
        for (int i = 0, j = width - 1; i < j; ++i, --j) std::swap(p[i], p[j]);
    }
    void w(long offset) { reverse(offset, 2); }
    void l(long offset) { reverse(offset, 4); }
    void d(long offset) { reverse(offset, 8); }
    void x(long offset) { reverse(offset, 12); }
    // `count` units of `width` bytes every `stride` bytes from `offset`.
    void run(long offset, int width, long count, long stride) {
        for (long i = 0; i < count; ++i) reverse(offset + i * stride, width);
    }
    void ws(long offset, long count, long stride = 2) { run(offset, 2, count, stride); }
    void ls(long offset, long count, long stride = 4) { run(offset, 4, count, stride); }
    void rect(long offset) { ws(offset, 4); }
    // Every whole unit from `offset` to the end.
    void wordsToEnd(long offset) {
        if (offset < fSize) ws(offset, (fSize - offset) / 2);
    }
    void longsToEnd(long offset) {
        if (offset < fSize) ls(offset, (fSize - offset) / 4);
    }

    uint8_t byte(long offset) const { return fits(offset, 1) ? fBytes[offset] : 0; }
    // A 16-bit count in host order whichever way the record is going; 0 when it does not fit.
    int16_t count16(long offset) const {
        if (!fits(offset, 2)) return 0;
        uint16_t v;
        std::memcpy(&v, fBytes + offset, 2);
        if (fDirection == kSwapFileToHost) v = static_cast<uint16_t>(v >> 8 | v << 8);
        return static_cast<int16_t>(v);
    }

private:
    unsigned char* fBytes;
    long fSize;
    short fDirection;
};

void swapPixelRecord(Record& r) {
    if (!r.fits(0, 8)) return;
    const long top = r.count16(0), left = r.count16(2), bottom = r.count16(4), right = r.count16(6);
    r.rect(0);
    const long long n = static_cast<long long>(bottom - top) * (right - left);
    const long long room = r.size() - 8;
    if (n <= 0) return;
    if (room >= 4 * n) r.ls(8, static_cast<long>(n));
    else if (room >= 2 * n) r.ws(8, static_cast<long>(n));
}

// 'PIKT': a rectangle and its pixels. A block too short for the pixels its rectangle counts is
// damaged and stays exactly as it is, rectangle included.
void swapPIKT(Record& r) {
    if (!r.fits(0, 8)) return;
    const long long rows = static_cast<long long>(r.count16(4)) - r.count16(0);
    const long long columns = static_cast<long long>(r.count16(6)) - r.count16(2);
    if (rows < 0 || columns < 0) return;
    const long long n = rows * columns;
    if (r.size() - 8 < 4 * n) return;
    r.rect(0);
    r.ls(8, static_cast<long>(n));
}

void swapENCV(Record& r) {
    const long n = r.count16(0);
    r.w(0);
    r.w(2);
    for (long i = 0; i < n && r.fits(4 + 32 * i, 32); ++i) {
        r.l(4 + 32 * i + 16);
        r.ws(4 + 32 * i + 20, 2);
    }
}

void swapENVM(Record& r) {
    const long long a = r.count16(0), b = r.count16(2);
    r.w(0);
    r.w(2);
    const long long rest = r.size() - 4;
    if (rest <= 0 || a * b < 0) return;
    if (rest >= a * b * 4) r.longsToEnd(4);
    else if (rest >= a * b * 2) r.wordsToEnd(4);
}

void swapSTRK(Record& r) {
    if (!r.fits(0, 2)) return;
    // The count may come in either order: whichever matches the size decides.
    const long size = r.size();
    const int16_t asHost = r.count16(0) , swapped = static_cast<int16_t>(static_cast<uint16_t>(asHost) >> 8 |
                                                                         static_cast<uint16_t>(asHost) << 8);
    long points = 0, words = 0;
    for (long n : {static_cast<long>(asHost), static_cast<long>(swapped)}) {
        if (n <= 0) continue;
        if (size == 2 + 32 * n) points = n, words = 8;
        else if (size == 2 + 28 * n) points = n, words = 7;
        if (points) break;
    }
    r.w(0);
    r.ls(2, points * words);
}

void swapP5RE(Record& r) {
    const long n = r.count16(0);
    r.w(0);
    r.w(2);
    for (long i = 0; i < n && r.fits(4 + 42 * i, 42); ++i) r.ls(4 + 42 * i + 10, 6);
}

void swapPLOC(Record& r) {
    if (r.size() < 34) return;
    const long n = r.count16(2);
    r.w(0);
    r.w(2);
    r.rect(4);
    r.rect(12);
    r.w(20);
    r.rect(22);
    r.w(32);
    if (n <= 0 || r.size() - 34 < n * 492) return;
    for (long i = 0; i < n; ++i) {
        const long e = 34 + 492 * i;
        r.ws(e, 3);
        r.w(e + 8);
        r.rect(e + 10);
        for (long j = 0; j < 47; ++j) {
            r.l(e + 18 + 10 * j);
            r.w(e + 24 + 10 * j);
            r.w(e + 26 + 10 * j);
        }
        r.w(e + 488);
        r.w(e + 490);
    }
}

void swapFSVG(Record& r) {
    r.w(0);
    r.ls(2, 13);
    r.ws(54, 2);
    r.l(58);
    r.ws(62, 2);
    r.ls(66, 10);
    r.ws(106, 2);
    r.l(110);
    r.ws(114, 3);
    r.ls(120, 4);
    r.w(136);
    r.ls(138, 3);
    r.ws(154, 3);
    r.ls(162, 2);
    for (long o : {170, 172, 176, 178}) r.w(o);
    r.l(182);
    r.l(190);
    r.ws(194, 2);
    for (long o : {202, 210, 214, 218}) r.l(o);
    r.w(224);
    for (long o : {226, 230, 234, 238, 274, 354, 418}) r.l(o);
    r.ws(422, 2);
    for (long o : {426, 442, 446}) r.l(o);
    r.w(450);
}

void swapFSEP(Record& r) {
    r.ws(0, 2);
    r.run(4, 12, 8, 12);
    r.ws(100, 10);
    for (long k = 0; k < 4; ++k) {
        const long a = 174 * k, b = 294 * k;
        r.w(478 + a);
        r.run(480 + a, 12, 3, 12);
        r.run(520 + a, 12, 11, 12);
        r.w(1174 + b);
        r.run(1176 + b, 12, 3, 12);
        r.run(1216 + b, 12, 21, 12);
    }
    for (long table : {2350, 2862, 3374, 3886}) r.ws(table, 256);
    r.w(4398);
}

void swapFSMX(Record& r) {
    const long long n = r.count16(2);
    r.w(0);
    r.w(2);
    r.run(68, 12, 2, 12);
    r.run(92, 12, 4, 12);
    for (long i = 0; i < 16; ++i) r.run(204 + 36 * i, 12, 3, 12);
    r.run(780, 12, 12, 12);
    r.ws(924, 4);
    r.x(932);
    if (n <= 0 || r.size() <= 1436) return;
    const long long entries = n * n * n * 4, room = (r.size() - 1436) / 2;
    r.ws(1436, static_cast<long>(entries < room ? entries : room));
}

void swapIPAR(Record& r) {
    r.ls(0, 2);
    r.w(12);
    r.ws(16, 2);
    r.ls(20, 2);
    r.ws(28, 2);
    // 288 and 292 stay in host order in every file.
    r.ls(296, 11);  // the transform, the two reference values and the item flag word
    r.w(346);
}

void swapLIPR(Record& r) {
    r.ls(0, 8);
    r.ws(32, 3);
    r.l(40);
    r.ws(44, 3);
}

void swapGRST(Record& r) {
    r.ls(0, 7);
    r.ws(28, 4);
    r.ws(38, 4);
    r.w(50);
    r.ls(52, 2);
    r.w(60);
    r.w(64);
}

void swapPTRP(Record& r) {
    r.w(2);
    r.w(68);
    r.l(644);
    r.ws(648, 2);
    r.l(656);
    for (long o : {664, 668, 672, 678, 682}) r.l(o);
    r.w(690);
    r.l(692);
    r.w(698);
    r.l(700);
    r.w(706);
}

void swapSHPF(Record& r) {
    r.ls(0, 12);
    r.ws(48, 4);
    r.l(56);
}

void swapRecord(uint32_t type, short direction, long size, void* data) {
    Record r(data, size, direction);
    switch (type) {
    case FourCC("ARPL"): r.ls(0, size / 16 * 4); break;
    case FourCC("FSVG"):
    case FourCC("BCVG"): swapFSVG(r); break;
    case FourCC("BIWP"):
    case FourCC("LITP"): r.ws(0, 5); break;
    case FourCC("BMP "):
    case FourCC("BTST"):
    case FourCC("FSKT"):
    case FourCC("ITEM"):
    case FourCC("PDTA"):
    case FourCC("SIZE"):
    case FourCC("ThSz"): r.longsToEnd(0); break;
    case FourCC("CSPR"): r.l(2); break;
    case FourCC("ENCV"): swapENCV(r); break;
    case FourCC("ENVM"): swapENVM(r); break;
    case FourCC("FENC"):
        for (long i = 0; i < size / 16; ++i) {
            r.ws(16 * i + 2, 3);
            r.ls(16 * i + 8, 2);
        }
        break;
    case FourCC("FHUF"):
    case FourCC("PLYT"):
    case FourCC("WRAP"):
    case FourCC("nrct"): r.wordsToEnd(0); break;
    case FourCC("FLOT"):
    case FourCC("FLO2"):
        r.ws(0, 2);
        r.w(6);
        r.l(8);
        r.w(12);
        r.wordsToEnd(14);
        break;
    case FourCC("FSBI"):
    case FourCC("FSPI"):
    case FourCC("FSRI"):
    case FourCC("FSWI"):
    case FourCC("P3BB"):
    case FourCC("P3PC"):
    case FourCC("PICH"):
    case FourCC("RETP"):
    case FourCC("SESP"):
    case FourCC("X3IN"): swapPixelRecord(r); break;
    case FourCC("FSEP"): swapFSEP(r); break;
    case FourCC("FSMX"): swapFSMX(r); break;
    case FourCC("FSPG"):
        r.ws(0, 5);
        r.ls(10, 3);
        break;
    case FourCC("GGPS"):
        r.d(2);
        r.d(10);
        r.ls(20, 3, 6);
        r.d(36);
        r.d(44);
        r.ws(52, 2);
        break;
    case FourCC("GRST"): swapGRST(r); break;
    case FourCC("GUID"):
        if ((size / 12) % 2 == 1) r.ls(2, 2);
        break;
    case FourCC("IPAR"): swapIPAR(r); break;
    case FourCC("LGPS"):
        r.ws(2, 2);
        r.run(8, 8, 5, 8);
        r.l(50);
        r.l(56);
        r.w(60);
        break;
    case FourCC("LIPR"): swapLIPR(r); break;
    case FourCC("LONG"):
    case FourCC("P5LB"):
    case FourCC("PCOL"): r.l(0); break;
    case FourCC("MASK"):
        r.w(2);
        r.l(4);
        break;
    case FourCC("P3BP"):
        r.ls(2, 2);
        r.ws(10, 2);
        if (r.fits(0, 1) && r.byte(0) == 0) r.longsToEnd(14);
        break;
    case FourCC("P3BS"):
    case FourCC("P3P8"): r.rect(0); break;
    case FourCC("P5RE"): swapP5RE(r); break;
    case FourCC("PGFL"):
        r.l(34);
        r.rect(38);
        r.l(46);
        break;
    case FourCC("PGPS"): r.ls(0, 9); break;
    case FourCC("PLOC"): swapPLOC(r); break;
    case FourCC("PPIC"): r.ws(0, 10); break;
    case FourCC("PRTS"):
    case FourCC("SCKS"): r.w(0); break;
    case FourCC("PST2"):
        r.w(0);
        r.longsToEnd(2);
        break;
    case FourCC("PIKT"): swapPIKT(r); break;
    case FourCC("PSTS"):
        r.ws(0, 5);
        r.l(12);
        break;
    case FourCC("PTRP"): swapPTRP(r); break;
    case FourCC("RULR"):
        r.w(2);
        r.ls(4, 2);
        break;
    case FourCC("SCDA"):
        r.ws(0, 8);
        r.longsToEnd(16);
        break;
    case FourCC("SCKT"): r.ls(64, size / 68, 68); break;
    case FourCC("SHPF"): swapSHPF(r); break;
    case FourCC("SKPS"): r.ls(0, 5); break;
    case FourCC("SLDS"): r.ws(0, 2); break;
    case FourCC("STRK"): swapSTRK(r); break;
    case FourCC("UPPS"): r.run(0, 8, 6, 8); break;
    case FourCC("WCPS"):
        r.ws(2, 3);
        r.ls(8, 4);
        break;
    default: break;  // no layout: stored as given
    }
}

}  // namespace

bool ByteSwapper(short direction, unsigned short index, long size, void* data) {
    if (index < kAppResTypeCount) swapRecord(gl_AppResType[index], direction, size, data);
    return true;
}

bool ByteSwapper(short direction, unsigned int type, long size, void* data) {
    swapRecord(type, direction, size, data);
    return true;
}

bool myAppByteSwap(short direction, unsigned short index, long size, void* data) {
    return ByteSwapper(direction, index, size, data);
}

short MyCoreEndianFlipProc(uint32_t, uint32_t dataType, int16_t, void* data, uint32_t dataSize,
                           bool currentlyNative, void*) {
    ByteSwapper(currentlyNative ? kSwapHostToFile : kSwapFileToHost, static_cast<unsigned int>(dataType),
                static_cast<long>(dataSize), data);
    return 0;
}

void InstallFlippers() {
    for (int i = 0; i < kAppResTypeCount; ++i)
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, gl_AppResType[i], &MyCoreEndianFlipProc, nullptr);
    // The stored picture record is not in the list but is read through the same routine.
    CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, FourCC("PIKT"), &MyCoreEndianFlipProc, nullptr);
}

#define TESSARY_RECORD_HELPER(name, type)                                                                      \
    void ByteSwap##name(void* data, long size) { swapRecord(FourCC(type), kSwapFileToHost, size, data); }
TESSARY_RECORD_HELPER(GRST, "GRST")
TESSARY_RECORD_HELPER(LIPR, "LIPR")
TESSARY_RECORD_HELPER(STRK, "STRK")
TESSARY_RECORD_HELPER(SHPF, "SHPF")
TESSARY_RECORD_HELPER(IPAR, "IPAR")
TESSARY_RECORD_HELPER(FSEP, "FSEP")
TESSARY_RECORD_HELPER(PTRP, "PTRP")
TESSARY_RECORD_HELPER(FSVG, "FSVG")
#undef TESSARY_RECORD_HELPER

void ByteSwapP5RE(short direction, void* data, long size) { swapRecord(FourCC("P5RE"), direction, size, data); }
void ByteSwapFSMX(short direction, void* data, long size) { swapRecord(FourCC("FSMX"), direction, size, data); }
void ByteSwapPLOC(short direction, void* data, long size) { swapRecord(FourCC("PLOC"), direction, size, data); }
