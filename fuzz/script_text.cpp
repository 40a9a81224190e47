// Script text files from outside: any text imports to a token stream or to a clear error, and
// whatever it imports exports whole and plays back without reading outside the stream.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scripting/text_reader.h"
#include "scripting_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzzsupport::ScriptingSetup();
    fuzzsupport::Check(ready, "the registry starts");
    session_channel* ch = token_start(kChannelMemory, 0);
    if (!ch) return 0;
    const bool imported = text_to_session(ch, std::string(reinterpret_cast<const char*>(data), size));
    fuzzsupport::Check(parm == nullptr, "the import lets go of its stream");
    token_end(ch);
    if (imported) {
        const std::vector<unsigned char> bytes(*ch->buffer, *ch->buffer + GetHandleSize(ch->buffer));
        ExportEnd end;
        fuzzsupport::ExportScript(bytes, &end);
        fuzzsupport::Check(end == ExportEnd::kSessionEnd, "an imported stream exports whole");
        TKVStringUTF8 name("fuzz");
        playback_session(bytes.data(), bytes.size(), name, false);
    }
    session_term(ch);
    session_free(ch);
    return 0;
}
