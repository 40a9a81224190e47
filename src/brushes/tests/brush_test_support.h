#pragma once
// Helpers for the brush tests: a memory channel that records, the script text turned into
// tokens and back, and the brush's script handlers installed once.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "brushes/brush_scripts.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

using Bytes = std::vector<unsigned char>;

// A channel that receives every broadcast token while it lives.
class RecordingChannel {
 public:
  RecordingChannel() : channel_(token_start(kChannelMemory, 0)) { channel_->flags |= SC_RECORDING; }
  ~RecordingChannel() {
    token_end(channel_);
    session_term(channel_);
    session_free(channel_);
  }
  RecordingChannel(const RecordingChannel&) = delete;
  RecordingChannel& operator=(const RecordingChannel&) = delete;

  session_channel* get() const { return channel_; }
  Bytes bytes() const {
    auto* start = reinterpret_cast<unsigned char*>(*channel_->buffer);
    return {start, reinterpret_cast<unsigned char*>(channel_->cursor)};
  }

 private:
  session_channel* channel_;
};

// Installs the brush's handlers and initialises the scripts, once.
inline bool brush_scripts_ready() {
  static const bool ready = [] {
    install_brush_script_handlers();
    session_storage_type = kChannelMemory;
    return initialize_scripts();
  }();
  return ready;
}

// Script text as tokens (err_code tells whether a line failed).
inline Bytes parse_script(const std::string& text) {
  session_channel* channel = token_start(kChannelMemory, 0);
  err_code = 0;
  text_to_session(channel, text);
  auto* start = reinterpret_cast<unsigned char*>(*channel->buffer);
  Bytes out(start, reinterpret_cast<unsigned char*>(channel->cursor));
  token_end(channel);
  session_term(channel);
  session_free(channel);
  return out;
}

// Tokens as script text.
inline std::string print_script(const Bytes& tokens) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  session_to_text_file(tokens.data(), tokens.size(), out, false);
  ochan = nullptr;  // the writer leaves its channel pointing at the stream
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

inline void play_script(const Bytes& tokens) {
  TKVStringUTF8 name("test");
  playback_session(const_cast<unsigned char*>(tokens.data()), tokens.size(), name, false);
}

// A token as the recorder writes it: number, argument, length, payload (big-endian).
inline Bytes long_token(int parameter, int32_t value) {
  return {0, 5, static_cast<unsigned char>(parameter >> 8), static_cast<unsigned char>(parameter), 0, 0, 0, 12,
          static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
          static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}
inline Bytes short_token(int parameter, int16_t value) {
  return {0, 6, static_cast<unsigned char>(parameter >> 8), static_cast<unsigned char>(parameter), 0, 0, 0, 10,
          static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}
inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
