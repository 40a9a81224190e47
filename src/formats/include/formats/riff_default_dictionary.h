#pragma once
// The default Huffman dictionary of blocks that store none ('FHUF' id 0 of the program's own
// resource file NativeFile.rsrc, in the internal form: entry indices, leaves 0x8000 + symbol).
#include <string>
#include <vector>

#include "formats/riff_container.h"

inline constexpr const char* kNativeFileResourceName = "NativeFile.rsrc";

// The dictionary, loaded from the resource folder on first use; empty when the resource is
// missing or damaged (blocks without their own dictionary then cannot be opened).
const std::vector<dictent>& riff_default_dictionary();
// Replaces the loaded dictionary (tests); an empty one stands for a missing resource.
void riff_set_default_dictionary(const std::vector<dictent>& entries);
// Forgets the loaded dictionary, so the next use reads the resource again.
void riff_reset_default_dictionary();

// Builds the default dictionary from the program's own sample rows (smooth gradients with a
// little grain, flat areas and hard edges), in the internal form.
std::vector<dictent> riff_build_default_dictionary();
// Writes it as 'FHUF' id 0 into a resource file at `path`; false on failure.
bool riff_write_default_dictionary_resource(const std::string& path);
