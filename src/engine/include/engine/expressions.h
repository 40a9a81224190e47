#pragma once
// Expressions and jitter: every dab property a variant ties to the stylus is scaled by one
// evaluator, get_animation_fraction, which maps the dab's tracking state through the chosen
// animator to a 16.16 fraction and then adds the property's jitter (white noise from a
// per-thread table or smooth noise that follows the dab position). Also the colour-modify
// procedures (colour variability and the colour expression) and the position jitter.
#include <cstdint>

#include "engine/brush_records.h"

enum BrushAnimators : int {
  kAnimatorNone = 1,
  kAnimatorVelocity = 2,
  kAnimatorAngle = 3,
  kAnimatorPressure = 4,
  kAnimatorWheel = 5,
  kAnimatorTilt = 6,
  kAnimatorBearing = 7,
  kAnimatorRotation = 8,
  kAnimatorClone = 9,
  kAnimatorRandom = 10,
  kAnimatorSequential = 11,
};

enum BrushAngleTreatment : int { kTreatScalar = 0, kTreatHalfTurn = 1, kTreatFullTurn = 2, kTreatDabAngle = 3 };

enum BrushController : int {
  kControlSize = 2,
  kControlAngle = 3,
  kControlFeatureSize = 4,
  kControlFlow = 5,
  kControlJitter = 6,
  kControlOpacity = 7,
  kControlGrain = 8,
  kControlColor = 9,
  kControlBleed = 10,
  kControlResaturation = 11,
  kControlDepth = 12,
  kControlRank1 = 13,
  kControlRank2 = 14,
  kControlRank3 = 15,
};

// The smoothed velocity shared by every evaluation (16.16).
extern int32_t last_velocity;
void animation_start();

int32_t get_animation_fraction(int animator, bool invert, float direction, BrushAngleTreatment treatment,
                               BrushTrackingState* state, BrushController controller);

class SmoothJitterHelper {
 public:
  static constexpr int kTriples = 9;
  struct Triple {
    float phase = 1.618f;
    float last_smoothness = 0.0f;
    float frequency = 1.0f;
  };
  Triple triples[kTriples];

  virtual ~SmoothJitterHelper() = default;
  // A 16.16 value in [0, 1.0] from Perlin noise at the dab position.
  int32_t GetSmoothJitter(BrushTrackingState* state, float smoothness, BrushController controller);
  float GetColorVariabilitySmoothJitter(float x, float y);
  static float GetSmoothScale(float smoothness);
  static float GetColorVariabilitySmoothScale(float smoothness);
  void Reset(int v);
  // Moves every phase on by `step` (the stroke start moves them by 1.618).
  void Advance(float step);

 private:
  float frequency_of(Triple& t, float smoothness);
};
extern SmoothJitterHelper smoothJitterHelper;

// Colour-modify procedures: op 1 asks whether they work on the packed HSV form, 2 whether they
// are active, 3 modifies *color and answers whether it did.
bool jitter_hsvcolor(int op, BrushTrackingState* state, uint32_t* color);
bool jitter_rgbcolor(int op, BrushTrackingState* state, uint32_t* color);
bool jitter_gradient(int op, BrushTrackingState* state, uint32_t* color);
bool jitter_color_set(int op, BrushTrackingState* state, uint32_t* color);
bool gradation_color(int op, BrushTrackingState* state, uint32_t* color);
// Moves a 16.16 position a random distance up to "jitter" x radius in a random direction.
void jitter_location(int* position, BrushTrackingState* state);
