// PackBits decoding with a bounded source, and the length-prefixed string helpers. The first
// two bytes are the count to decode (big-endian, as a signed 16-bit value); the rest is packed
// data. The decoder must agree with a plain reading of the format and never touch memory beyond
// its source or the `count` bytes of its destination.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/date_time.h"

namespace {

struct Reference {
    std::string out;
    size_t used = 0;
    bool ok = true;
};

Reference Decode(const uint8_t* src, size_t size, int count) {
    Reference r;
    size_t s = 0;
    while (static_cast<int>(r.out.size()) < count) {
        const int remaining = count - static_cast<int>(r.out.size());
        if (s >= size) {
            r.ok = false;
            break;
        }
        const int n = static_cast<int8_t>(src[s++]);
        if (n == -128) continue;
        if (n >= 0) {
            const size_t want = static_cast<size_t>(std::min(n + 1, remaining));
            const size_t take = std::min(want, size - s);
            r.out.append(reinterpret_cast<const char*>(src + s), take);
            s += take;
            if (take < want) {
                r.ok = false;
                break;
            }
        } else {
            if (s >= size) {
                r.ok = false;
                break;
            }
            r.out.append(static_cast<size_t>(std::min(1 - n, remaining)), static_cast<char>(src[s++]));
        }
    }
    r.used = s;
    return r;
}

void PStrings(const uint8_t* data, size_t size) {
    unsigned char a[256] = {}, b[256] = {}, c[256] = {};
    const size_t half = size / 2;
    a[0] = static_cast<unsigned char>(std::min<size_t>(half, 255));
    std::memcpy(a + 1, data, a[0]);
    b[0] = static_cast<unsigned char>(std::min<size_t>(size - half, 255));
    std::memcpy(b + 1, data + half, b[0]);
    pstring::pstrcpy(c, a);
    fuzzsupport::Check(pstring::pcomp(c, a), "a copy compares equal");
    pstring::pstrcat(c, b);
    const size_t joined = std::min<size_t>(a[0] + b[0], 255);
    fuzzsupport::Check(c[0] == joined, "a join is cut at 255 bytes");
    fuzzsupport::Check(std::memcmp(c + 1, a + 1, a[0]) == 0 &&
                           std::memcmp(c + 1 + a[0], b + 1, joined - a[0]) == 0,
                       "a join holds both texts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const short count = static_cast<short>(static_cast<uint16_t>((data[0] << 8) | data[1]));
    const uint8_t* packed = data + 2;
    const size_t packedSize = size - 2;
    // Exactly the source bytes and exactly `count` destination bytes, so any overrun is seen.
    std::unique_ptr<char[]> source(new char[packedSize ? packedSize : 1]);
    if (packedSize) std::memcpy(source.get(), packed, packedSize);
    const size_t room = count > 0 ? static_cast<size_t>(count) : 0;
    std::unique_ptr<char[]> destination(new char[room ? room : 1]);

    const char* s = source.get();
    char* d = destination.get();
    const bool ok = Vimbo::Tessary::Utility::rle::UnpackBits(&s, source.get() + packedSize, &d, count);
    const Reference expected = Decode(packed, packedSize, count);
    fuzzsupport::Check(ok == expected.ok, "the decoder reports a short source");
    fuzzsupport::Check(static_cast<size_t>(s - source.get()) == expected.used, "the decoder reads the packed data");
    fuzzsupport::Check(static_cast<size_t>(d - destination.get()) == expected.out.size(), "the decoder writes the count");
    fuzzsupport::Check(std::memcmp(destination.get(), expected.out.data(), expected.out.size()) == 0,
                       "the decoder writes the unpacked bytes");
    PStrings(packed, packedSize);
    return 0;
}
