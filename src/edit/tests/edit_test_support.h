#pragma once
// Values and script helpers shared by the edit tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scripting/playback.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

inline constexpr uint32_t kPaper = 0xFFFFFFFFu;  // white, not selected

namespace edit_test {

// Script text as session bytes (the script palette's import); with `parsed` the caller checks
// the outcome, otherwise a text that does not read fails the test.
inline std::vector<unsigned char> Import(const std::string& text, bool* parsed = nullptr) {
    session_storage_type = kChannelMemory;
    session_channel* ch = token_start(kChannelMemory, 0);
    const bool ok = text_to_session(ch, text);
    if (parsed) *parsed = ok;
    else EXPECT_TRUE(ok) << text;
    token_end(ch);
    std::vector<unsigned char> bytes(reinterpret_cast<unsigned char*>(*ch->buffer),
                                     reinterpret_cast<unsigned char*>(*ch->buffer) + ch->capacity);
    session_term(ch);
    session_free(ch);
    session_storage_type = 0;
    return bytes;
}

// Session bytes back as script text.
inline std::string Export(const std::vector<unsigned char>& bytes) {
    FILE* f = std::tmpfile();
    session_to_text_file(bytes.data(), bytes.size(), f, false);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
    std::fclose(f);
    return text;
}

}  // namespace edit_test
