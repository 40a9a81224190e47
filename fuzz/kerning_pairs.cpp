// Kerning pairs from the font family data of a legacy font resource: the first byte is the
// style asked for, the rest the resource's bytes. The pairs are read or refused, and never more
// of them than the bytes can hold.
#include <vector>

#include "fuzz_support.h"
#include "platform/kerning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<KVKernPair> pairs;
    if (ReadFONDKerningPairs(data + 1, size - 1, data[0], pairs))
        fuzzsupport::Check(pairs.size() * 4 <= size, "no more pairs than the bytes hold");
    for (const KVKernPair& p : pairs) (void)DecodeFONDKernWidth(uint16_t(p.width));
    return 0;
}
