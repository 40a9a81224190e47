#pragma once
// Helpers for the brush tests: a memory channel that records, and the bytes it holds.
#include <vector>

#include "scripting/tokens.h"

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
  std::vector<unsigned char> bytes() const {
    auto* start = reinterpret_cast<unsigned char*>(*channel_->buffer);
    return {start, reinterpret_cast<unsigned char*>(channel_->cursor)};
  }

 private:
  session_channel* channel_;
};
