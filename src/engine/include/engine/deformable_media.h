#pragma once
// The physical head of a deformable bristle brush or palette knife: the key spines that bend
// against the canvas and the rendered bristles interpolated from them. On every stroke sample
// the head moves to the pen's position and orientation (bearing, tilt and rotation in turns),
// the key spines bend, and each rendered bristle is re-derived.
#include <cstdint>

#include "engine/spine_tips.h"

struct TBristlePoint;

class CDeformableMedia {
 public:
  CJoint headJoint;  // position: the head; rotX, rotY, rotZ: smoothed bearing, tilt, rotation (turns)
  double halfWidth = 0;
  double bristleLength = 0;
  int32_t spineCount = 0;
  CSpine* keySpines = nullptr;
  CInterpolatedSpineTips* tips = nullptr;
  int32_t dabType = 5;
  int32_t profileType = 1;
  double fanness = 0, roundness = 0, profileStrength = 0, lengthFactor = 0, rigidity = 0, friction = 0;
  bool rebuildFlag;

  explicit CDeformableMedia(bool rebuild) : rebuildFlag(rebuild) {}
  ~CDeformableMedia();
  CDeformableMedia(const CDeformableMedia&) = delete;
  CDeformableMedia& operator=(const CDeformableMedia&) = delete;

  void Initialize(void*, void*, int bristleCount, TBristlePoint* bristles, double radius, double fanness,
                  double roundness, double profileStrength, double lengthFactor, double rigidity, double friction,
                  int spineCount, int jointCount, int dabType, int profileType);
  void InitializeBristleBrush(double halfWidth, double, int spineCount, int jointCount);
  void InitializePaletteKnife(double halfWidth, double bristleLength, int spineCount, int jointCount);
  // Re-poses the key spines at the origin, upright, and restarts their solving cycles.
  void Reset();
  // One stroke sample at position (x, y, z, w); a knife may raise position's z so that no
  // blade root sinks into the canvas.
  void Update(double*, double* position, double bearing, double tilt, double rotation, double, double damping, bool,
              bool resetAngles);
  // The head transform: a lean of tilt quarter turns towards the bearing, twisted by the rotation.
  static void GetTransfo(double (*out)[4], double length, double bearing, double tilt, double rotation);
  void GetSpineTipPos(int k, double* out) const;
  void GetInterpolatedSpineTipPos(int i, double* out) const;
  double GetInterpolatedSpineProfile(int i) const;
  void GetCenterSpineTrans(double& dx, double& dy) const;
  void GetCenterSpinePos(double& x, double& y) const;
  void Display(double*, double) {}

 private:
  void pose_key_spines(double* position, bool solve);
};
