// Script token streams from outside (script items, brush looks, old script files): any bytes
// play back and export to text without reading outside them; a stream that exports cleanly
// imports back, and after that one trip (which clamps values into their ranges) the text form
// is stable: importing and exporting it again gives the same text.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scripting/text_reader.h"
#include "scripting_fuzz.h"

namespace {

// Imports text and exports the stream again; false when the import or the export fails.
bool Reimport(const std::string& text, std::string* again) {
    session_channel* ch = token_start(kChannelMemory, 0);
    if (!ch) return false;
    const bool imported = text_to_session(ch, text);
    token_end(ch);
    ExportEnd end = ExportEnd::kNotOpened;
    if (imported) {
        const std::vector<unsigned char> bytes(*ch->buffer, *ch->buffer + GetHandleSize(ch->buffer));
        *again = fuzzsupport::ExportScript(bytes, &end);
    }
    session_term(ch);
    session_free(ch);
    return imported && end == ExportEnd::kSessionEnd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzzsupport::ScriptingSetup();
    fuzzsupport::Check(ready, "the registry starts");
    const std::vector<unsigned char> bytes(data, data + size);
    TKVStringUTF8 name("fuzz");
    playback_session(bytes.data(), bytes.size(), name, false);
    fuzzsupport::Check(global_pbs == nullptr, "playback leaves no session behind");
    ExportEnd end;
    const std::string text = fuzzsupport::ExportScript(bytes, &end);
    if (end != ExportEnd::kSessionEnd) return 0;
    std::string first;
    if (!Reimport(text, &first)) return 0;
    std::string second;
    fuzzsupport::Check(Reimport(first, &second), "exported text imports");
    fuzzsupport::Check(second == first, "the text form is stable after one trip");
    return 0;
}
