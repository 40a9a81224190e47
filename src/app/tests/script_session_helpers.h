#pragma once
// Script sessions in memory for the shell's token tests: the bytes a written channel holds,
// text lines turned into tokens, and tokens printed back as text.
#include <cstdio>
#include <string>
#include <vector>

#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace script_test {

using Bytes = std::vector<unsigned char>;

// The bytes a writing channel holds; the channel is closed and freed.
inline Bytes CloseWritten(session_channel* ch) {
    auto* start = reinterpret_cast<unsigned char*>(*ch->buffer);
    Bytes bytes(start, reinterpret_cast<unsigned char*>(ch->cursor));
    token_end(ch);
    session_term(ch);
    session_free(ch);
    return bytes;
}

inline Bytes Parse(const std::string& text, bool* ok) {
    session_channel* ch = token_start(kChannelMemory, 0);
    *ok = text_to_session(ch, text);
    return CloseWritten(ch);
}

inline std::string Print(const Bytes& bytes) {
    std::FILE* out = std::tmpfile();
    session_to_text_file(bytes.data(), bytes.size(), out, false);
    std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    return text;
}

}  // namespace script_test
