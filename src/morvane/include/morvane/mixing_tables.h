#pragma once
// Tables of subtractive (pigment) colour mixing handed out by the wet-paint framework.

namespace Morvane {

// Largest absorption in the table (that of channel value 0, black).
inline constexpr int kMaxAbsorption = 2000;
// Entries of the density table: room for one absorption plus eight times another, the most
// that the strong subtractive mix can form.
inline constexpr int kDensityTableSize = 9 * kMaxAbsorption + 1;

// 256 absorptions, one per channel value: 0 for 255 (white), growing as the value darkens.
const short* getAbsorptionTable();
// kDensityTableSize bytes: turns a sum of absorptions back into a channel value.
const unsigned char* getDensityTable();

// Makes the core's load_colormix_tables() fetch the two tables above. Called at start-up.
void InstallColorMixTables();

}  // namespace Morvane
