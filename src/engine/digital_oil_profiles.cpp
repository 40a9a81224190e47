// The oil tool's profiles across the brush: where paint is picked up, how hard each position
// presses (by the definition's "oil-profile", with the bristle noise) and how the two ends fade.
#include <algorithm>
#include <cmath>

#include "bristle_common.h"
#include "engine/digital_oil.h"
#include "oil_noise.h"

using bristle_detail::def;

namespace {


// The oil profiles by their "oil-profile" numbers.
enum OilProfile : int32_t {
  kOilCusp = 1, kOilCubic = 2, kOilLinear = 3, kOilRounded = 4, kOilWaterColor = 5, kOilTrapezoid = 6,
  kOilPointedRake = 9, kOilFlatRake = 10, kOilFlat = 11, kOilChisel = 12, kOilWedge = 13,
};

// The rake's ripple: -4 to 4 repeating every nine positions.
float rake_ripple(int i) { return static_cast<float>((i + 4) % 9 - 4); }

// The contact value of position i (before clamping); `mirrored` says whether the profile is
// built on the first half and mirrored.
float contact_value(int32_t profile, int i, int n, float W, float& running, bool& mirrored) {
  const int half = n / 2;
  const float x = half > 0 ? static_cast<float>(i) / half : 0.0f;
  mirrored = true;
  switch (profile) {
    case kOilCusp: return 0.35f + 0.65f * x * x;
    case kOilCubic: return 0.35f + 0.65f * (3 * x * x - 2 * x * x * x);
    case kOilLinear: {
      const float v = running;
      running += 0.65f / half;
      return v;
    }
    case kOilRounded: return 0.35f + 0.65f * (1 - (1 - x) * (1 - x));
    case kOilWaterColor: {
      const int d = RoundReal(0.12f * W), e = RoundReal(0.06f * W);
      if (i < d) return 0.7f + 0.3f * (static_cast<float>(i) / d) * (static_cast<float>(i) / d);
      if (i < d + e) return 1.0f;
      if (i < 2 * d + e) {
        const float r = static_cast<float>(2 * d + e - i) / d;
        return 0.7f + 0.3f * r * r;
      }
      return 0.7f;
    }
    case kOilTrapezoid: {
      const int t = std::max(0, RoundReal(0.18f * W));
      return i < t ? 0.35f + 0.65f * i / t : 1.0f;
    }
    case kOilPointedRake: {
      const float r = rake_ripple(i) / 6;
      return std::clamp(0.4f + 0.25f * r * r + 0.5f * (3 * x * x - 2 * x * x * x), 0.35f, 1.0f);
    }
    case kOilFlatRake: {
      mirrored = false;
      const float r = rake_ripple(i) / 6;
      return std::min(1.0f, 0.87f + 0.3f * r * r);
    }
    case kOilFlat: mirrored = false; return 1.0f;
    case kOilChisel: {
      mirrored = false;
      const int m = static_cast<int>(n * 0.65);
      return i < m ? 0.35f + 0.65f * i / (m - 1) : 0.35f + 0.65f * (n - i) / (n - m);
    }
    case kOilWedge: {
      mirrored = false;
      const float v = running;
      running += 0.65f / n;
      return v;
    }
    default: {  // "Pencil", "SoftRound" and anything else
      const int t = std::max(0, RoundReal(0.18f * W));
      if (i >= t) return 1.0f;
      const float r = 1 - static_cast<float>(i) / t;
      return 0.35f + 0.65f * (1 - r * r);
    }
  }
}

}  // namespace

void CDigitalOilTool::SetupToolProfiles() {
  const int n = std::clamp(mWellCount, 0, kOilMaxWells), half = n / 2;
  const float W = mWellCountF;
  // Pickup: 0.7 at both ends falling towards 0.05.
  const int e = RoundReal(0.2f * W);
  const int K = std::min(half, std::max(0, half - e));
  float F = 0.7f;
  for (int i = 0; i < half; ++i) {
    float v = 0.05f;
    if (i <= K) {
      v = F;
      F += (0.05f - F) * 0.4f;
    }
    mPickupProfile[i] = mPickupProfile[n - 1 - i] = v;
  }
  // Contact, unclamped for the noise.
  float contact[kOilMaxWells];
  float running = 0.35f;
  bool mirrored = true;
  const int32_t profile = def().oil_profile;
  contact_value(profile, 0, n, W, running, mirrored);  // learns whether the profile is mirrored
  running = 0.35f;
  const int built = mirrored ? half : n;
  for (int i = 0; i < built; ++i) {
    const float v = contact_value(profile, i, n, W, running, mirrored);
    contact[i] = v;
    if (mirrored) contact[n - 1 - i] = v;
  }
  if (mirrored && n % 2 == 1) contact[half] = contact_value(profile, half, n, W, running, mirrored);
  for (int i = 0; i < n; ++i) {
    const float v = contact[i];
    const float a = AddNoiseToProfile(i);
    mBristleProfile[i] = std::clamp(v, 0.0f, 1.0f);
    mNoisyBristleProfile[i] = std::min(1.0f, a * v + 1);
  }
  // Edge fade over the outer ten positions of each end.
  for (int i = 0; i < half; ++i) {
    const float v = i < 10 ? std::exp(-0.5f * std::pow(3.5f * (1 - i / 10.0f), 2.0f)) : 1.0f;
    mEdgeFadeProfile[i] = mEdgeFadeProfile[n - 1 - i] = v;
  }
}

float CDigitalOilTool::AddNoiseToProfile(int i) {
  const float x = static_cast<float>(mNoiseOffset + 250000) + i * (1250 - 10 * mClumpiness * 100) * mToolSize;
  const uint32_t q = oil_noise::ProfileNoise(static_cast<uint32_t>(mRandom.state), static_cast<uint32_t>(static_cast<int64_t>(x)));
  const float centred = q / 65535.0f - 0.5f;
  return cbrush_do_depth ? centred * (0.75f + 0.25f * mBristling) : centred * mBristling * 0.75f;
}
