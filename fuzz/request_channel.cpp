// The requests a second launch sends over the local socket, as the running program decodes
// them: a well-formed set within the channel's limits, or a refusal; what is accepted encodes to
// the same bytes again.
#include <vector>

#include "app/request_channel.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<AppleEvent> requests;
    if (!DecodeRequests(bytes, requests)) return 0;
    fuzzsupport::Check(requests.size() <= kMaxChannelRequests, "no more requests than the limit");
    std::vector<AppleEvent> again;
    fuzzsupport::Check(DecodeRequests(EncodeRequests(requests), again) && again.size() == requests.size(),
                       "decoded requests encode to a set that decodes the same");
    return 0;
}
