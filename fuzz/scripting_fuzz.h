#pragma once
// Shared start-up of the scripting fuzz targets: a quiet scripting host, memory channels, the
// registry filled with the handlers of every module that owns script tokens (so the brush, stroke
// and document parsers are reached, not only the registry's own); and export of a token stream
// to text held in memory. The shell's own tokens (new, open, save, view) need the user-interface
// framework and stay out.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "brushes/brush_scripts.h"
#include "edit/script_handlers.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/text_writer.h"

namespace fuzzsupport {

inline bool ScriptingSetup() {
    ScriptingHost host;
    host.error = [](const char*) {};
    host.stop_alert = [](short) -> short { return 1; };
    host.stop_alert_text = [](short, short, const TKVStringUTF8&, short) -> short { return 0; };
    host.error_scripting = [](int) {};
    // A brush seed that keeps what it is given, so start_random lines read back as written.
    static int32_t brush_seed = 0;
    host.get_new_brush_seed = [] { return brush_seed; };
    host.set_new_brush_seed = [](int32_t s) { brush_seed = s; };
    SetScriptingHost(host);
    install_brush_script_handlers();
    install_edit_script_handlers();
    session_storage_type = kChannelMemory;
    return initialize_scripts();
}

inline std::string ExportScript(const std::vector<unsigned char>& bytes, ExportEnd* end) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    *end = session_to_text_file(bytes.data(), bytes.size(), out, false);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

}  // namespace fuzzsupport
