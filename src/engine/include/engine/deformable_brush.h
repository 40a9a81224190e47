#pragma once
// Mixins that give a brush object a physical head: a deformable media that bends under pressure,
// tilt, bearing, rotation and motion. The bitmap mixin moves each stroke point to the bent tip of
// a one-spine head; the bristle mixin places every bristle of a bristle brush at its bent tip,
// splays them when the head is dragged backwards, and decides when its owner paints.
//
// Stroke points enter the media in pixels with the vertical axis flipped, (x, -y); the third
// media coordinate is the head's height above the canvas.
#include "core/rect.h"
#include "engine/bristle_set.h"
#include "engine/brush_object.h"

class CDeformableMedia;

class CDeformableBrush {
 public:
  int spineCount = 0;
  int jointCount = 0;
  double baseHeight = 0;   // head height factor at full pressure
  double heightRange = 0;  // added at zero pressure
  CDeformableMedia* media = nullptr;
  BrushTrackingState* firstState = nullptr;
  int pointCount = 0;
  int rampPointsAtFullBoost = 10;
  int rampPointsAtNoBoost = 50;
  int rampPoints = 0;

  CDeformableBrush() = default;
  virtual ~CDeformableBrush() = default;
  CDeformableBrush(const CDeformableBrush&) = delete;
  CDeformableBrush& operator=(const CDeformableBrush&) = delete;

  // Deletes only the media.
  void TerminateDeformableMedia();

  // Rotation about the pivot (px, py, pz): about z by az, then x by ax, then y by ay.
  static void GetProjection(double (*out)[4], double px, double py, double pz, double ax, double ay, double az);
  static void MultTransfo(double (*a)[4], double (*b)[4]);
  // The drawing canvas's view scale and rotation (1 and 0 without one); the offset is zeroed.
  static void ConvertPositionToGlobalPosition(double* position, double* offset, double& scale, double& angle);

 protected:
  // The settings as the media takes them, and whether the present media was built from them.
  struct Shaped {
    int dabType, oilProfile;
    double fanness, roundness, profile, length, rigidity, friction, height;
  };
  static Shaped shape(int dabType, int oilProfile, double fanness, double roundness, double profile, double length,
                      double rigidity, double friction, double heightMin);
  bool media_matches(const Shaped& s) const;
  void build_media(const Shaped& s, int spines, int bristleCount, TBristlePoint* bristles);
  // The head's target height for a point of pressure p, or the lifted height without one.
  double head_height(bool with_point, double pressure) const;
  // The point's pressure eased in over the first points of a stroke.
  double ramped_pressure(double pressure) const;
  double ramp_factor() const;
};

class CDeformableBitmapBrush : public CDeformableBrush {
 public:
  double* tipBuffer = nullptr;

  ~CDeformableBitmapBrush() override;
  void InitializeDeformableMedia(int dabType, int oilProfile, double fanness, double roundness, double profile,
                                 double length, double rigidity, double friction, double heightMin);
  // Advances the head; with a point, moves the point to the bent tip; without one, lifts the head.
  void UpdateDeformableMedia(BrushTrackingState* current, bool resetAngles);
  void TerminateDeformableMedia();
};

class CDeformableBristleBrush : public CDeformableBrush {
 public:
  int bristleCount = 0;
  double* tipPositions = nullptr;
  double* tipProfiles = nullptr;
  double originX = 0, originY = 0;
  double spread = 0;

  ~CDeformableBristleBrush() override;
  // The owner's painting of one point and of one segment.
  virtual void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) = 0;
  virtual void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode,
                              CRect& dirty) = 0;

  void InitializeDeformableMedia(TSpeckleDef speckle, int dabType, int oilProfile, double fanness, double roundness,
                                 double profile, double length, double rigidity, double friction, double heightMin);
  void DeformableMediaFirstPoint(TSpeckleDef speckle, BrushTrackingState* first);
  void DeformableMediaNextPoint(TSpeckleDef speckle, BrushTrackingState* previous, BrushTrackingState* current,
                                BlendMode mode, CRect& dirty);
  void UpdateDeformableMedia(TSpeckleDef speckle, BrushTrackingState* current, bool resetAngles);
  void DeformableMediaEndStroke(TSpeckleDef speckle, CRect& dirty);
  void TerminateDeformableMedia();

 private:
  void free_first_state();
  // Moves the head for a point (null: a lift) and places the bristles; returns the pressure used.
  double advance(TSpeckleDef speckle, BrushTrackingState* current, bool resetAngles);
  void place_bristles(TSpeckleDef speckle, double pressure);
  void update_spread();
};

struct Point;
// An approximate convex hull of n points with k bins of x: the lower chain from the leftmost to
// the rightmost points, then the upper chain back, closed (the last point repeats the first).
// Writes at most 2k + 5 points and returns their count; 1 or 2 for points on one vertical line.
int nearHull_2D(Point* points, int n, int k, Point* hull);

// Fills the classic stroke pipeline's door with free-standing bitmap mixins, one per stroke copy.
void InstallDeformableBitmapBrushDoor();
