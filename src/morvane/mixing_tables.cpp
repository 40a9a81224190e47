#include "morvane/mixing_tables.h"

#include <cmath>

#include "core/color_math.h"

namespace Morvane {

namespace {

// A channel value v stands for the reflectance v / 255 of a layer of paint. Its absorption is
// the optical density -K ln(reflectance): densities of stacked layers add, which is what makes
// the mix subtractive. K keeps neighbouring values apart after rounding (254 and 255 differ by
// more than one unit), so the density table can invert the absorption table exactly. Black has
// no finite density and is given the cap kMaxAbsorption.
constexpr double kScale = 320.0;

struct Tables {
  short absorption[256];
  unsigned char density[kDensityTableSize];

  Tables() {
    for (int v = 1; v < 256; ++v)
      absorption[v] = static_cast<short>(std::lround(-kScale * std::log(v / 255.0)));
    absorption[0] = kMaxAbsorption;
    // Density: the channel value whose reflectance is exp(-s / K), i.e. the inverse.
    for (int s = 0; s < kDensityTableSize; ++s) {
      const long v = std::lround(255.0 * std::exp(-s / kScale));
      density[s] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    // Every absorption of the table leads back to its own value exactly.
    for (int v = 0; v < 256; ++v) density[absorption[v]] = static_cast<unsigned char>(v);
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

const short* getAbsorptionTable() { return tables().absorption; }
const unsigned char* getDensityTable() { return tables().density; }

void InstallColorMixTables() {
  SetColorMixTableProvider({&getAbsorptionTable, &getDensityTable});
}

}  // namespace Morvane
