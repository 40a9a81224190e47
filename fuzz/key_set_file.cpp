// The framework's key-set reader: any bytes give a whole key set or none, every binding names a
// known command with a code of its own, and a set read back from its own text is the same.
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "key_set_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Known: commands of a group, as the table's keys are.
    auto known = [](const std::string& key) {
        return key.find('|') != std::string::npos && key.size() < 200;
    };
    std::vector<quorvel::Binding> bindings;
    std::string error;
    if (!quorvel::ParseKeySet(text, known, bindings, error)) {
        fuzzsupport::Check(bindings.empty(), "nothing kept from a refused set");
        fuzzsupport::Check(!error.empty(), "a refusal says why");
        return 0;
    }
    std::set<uint32_t> codes;
    for (const quorvel::Binding& b : bindings) {
        fuzzsupport::Check(known(b.command), "only known commands");
        fuzzsupport::Check(codes.insert(b.code).second, "one command per code");
        fuzzsupport::Check(quorvel::ParseShortcut(quorvel::ShortcutText(b.code)) == b.code,
                           "shortcut text round trip");
    }
    std::vector<quorvel::Binding> again;
    fuzzsupport::Check(quorvel::ParseKeySet(quorvel::WriteKeySet(bindings), known, again, error),
                       "own text reads back");
    fuzzsupport::Check(again.size() == bindings.size(), "same bindings back");
    for (size_t i = 0; i < again.size(); ++i)
        fuzzsupport::Check(again[i].code == bindings[i].code && again[i].command == bindings[i].command,
                           "same binding");
    return 0;
}
