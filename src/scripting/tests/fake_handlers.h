#pragma once
// Fake script handlers for the playback, text and round-trip tests. They register through one
// slot of the registration order and log every token they play.
#include <string>
#include <vector>

#include "scripting/registry.h"

// Token numbers and parameter numbers of the fakes (numbers no real handler is built for yet).
inline constexpr short kFakeMove = 200;      // two shorts: "fake_move x 1 y 2"
inline constexpr short kFakeNote = 201;      // length-prefixed string: fake_note "text"
inline constexpr short kFakeFail = 202;      // no payload; play fails
inline constexpr short kFakeFloating = 203;  // no payload; needs a floating selection
inline constexpr short kFakeDocument = 204;  // no payload; needs a document
inline constexpr short kFakeReal = 205;      // one extended real: fake_real value 0.25
inline constexpr short kFakeNest = 206;      // no payload; plays the nested fake script
inline constexpr short kFakeLongParam = 142; // long parameter: fake_opacity 0.50000
inline constexpr short kFakeShortParam = 143;// short parameter: fake_check checked

std::vector<std::string>& fake_log();
// Bytes the fake_nest token plays as a nested script.
std::vector<unsigned char>& fake_nested_script();
// Installs the fakes into the registration order and runs initialize_scripts.
void install_fake_handlers();
void remove_fake_handlers();
