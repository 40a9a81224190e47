#pragma once
// The base of the brush objects that paint the dab types beyond the classic dabs (bristles,
// airbrushes, rendered dabs, the oil tool, particles): the abstract CBrush with the services
// every object uses, the shared CBrushGlobals record, and the registry that creates one object
// per brush type for each of the 24 mirrored copies of a stroke. The classes themselves come
// with their media; until a class registers its factory its slot stays null and callers test
// for it.
#include <cstdint>

#include "core/pixel_view.h"
#include "core/random.h"
#include "core/rect.h"
#include "engine/brush_records.h"

class picture;
class canvas;
struct mask_entry;

using CBrushType = int;
inline constexpr int kBrushTypeCount = 25;

// How paint is laid by the colour mixing: 1 mixes, 2 builds up; other values leave the pixel.
enum BlendMode : int { kBlendNone = 0, kBlendMix = 1, kBlendBuildUp = 2 };

// A stroke point in floats: pixels, pressure 0 to 1 and its cube, bearing and rotation 0 to
// 2 pi, tilt 0 to pi / 2, wheel 0 to 1.
struct CStrokeData {
  float x, y, pressure, pressure3, bearing, tilt, wheel, rotation;
};

class CBrushGlobals;

class CBrush {
 public:
  CBrushType type;
  CBrushGlobals* globals;
  picture* picture_ = nullptr;
  canvas* canvas_ = nullptr;
  mask_entry* mask = nullptr;
  void* extra = nullptr;

  CBrush(CBrushType t, CBrushGlobals* g) : type(t), globals(g) {}
  virtual ~CBrush() = default;
  virtual void SetUp() = 0;
  virtual void SetUpStroke(picture* p, canvas* c, mask_entry* m) = 0;
  // The definition's "feature-size"; the arguments are not used.
  virtual float SetUpFeature(float, float);
  virtual void PaintVector(BrushTrackingState* from, BrushTrackingState* to, bool first, BlendMode mode,
                           bool last) = 0;
  virtual void EndStroke(CRect& changed) = 0;
  virtual CPixel GetColor() = 0;
  virtual void SetColor(CPixel color) = 0;
  virtual void DoSetUp() {}
  virtual void ComputeBristles(BrushTrackingState*, BrushTrackingState*, bool) {}
  virtual void PaintFirstPoint(BrushTrackingState*, BrushTrackingState*) {}
  virtual void PaintNextPoint(BrushTrackingState*, BrushTrackingState*, BlendMode, CRect&) {}

  // The float form of a stroke state; nothing for null. The document's rotation is taken out
  // of bearing and rotation.
  static void ConvertTrackingState(BrushTrackingState* state, CStrokeData* data);
  // Steps through the eight aliases of a position on a document that wraps at its edges;
  // false at once without wrap-around, and after the eighth alias.
  static bool NextWrapAroundAlias(short& index, float& x, float& y, picture* document);
  // Hands a changed rectangle to the host's redraw; nothing for an empty one.
  static void Update(CRect& r, bool draw);

  // The well colour at the start of a stroke, and per dab before and after painting.
  CPixel WellStrokeInitialize(BrushSavePnt* point, CPixel color, bool from_clone, bool map_clone);
  CPixel WellPreprocess(CPixel paint, CPixel well, float resat, BrushTrackingState* state);
  CPixel WellPostprocess(CPixel paint, CPixel well, BrushTrackingState* state);
};

class CBrushGlobals {
 public:
  bool first = true;
  int count = 0;
  CPixel color = 0;
  CRandom* random = nullptr;
  CBrush* current[kStrokeCopies] = {};

  void Init();
};

// The brush objects of one mirrored copy, one per CBrushType.
struct CBrushRecord {
  CBrush* brushes[kBrushTypeCount];
};

// Creates the object of one brush type; each media class registers its own.
using CBrushFactory = CBrush* (*)(CBrushType type, CBrushGlobals* globals);
void RegisterBrushFactory(CBrushType type, CBrushFactory factory);

// The brush type that serves a dab type (5 to 30), or -1.
CBrushType BrushTypeForDabType(int dab_type);

// Creates the globals and the registry of 24 records through the host context.
void CBrushInit();
// Initialises the deformable-media weights through the hook the media install (none yet).
void InitDeformableMediaWeights();
void SetDeformableMediaInitializer(void (*initializer)());
// Makes the object of the current dab type current for every copy and sets it up.
void rendered_brush_update();

// The view rotation of the document painted into, 16.16 radians (0 when not rotated).
int32_t document_view_rotation();

// Colour mixing of the brush objects.
CPixel NewBrushMix(CPixel paint, CPixel dest, int amount, bool depth, BlendMode mode);
unsigned char NewBrushMaskMix(unsigned char src, unsigned char dst, int amount);
CPixel GradientLookup(float x);
CPixel PatternLookup(float a, float b);
CPixel PatternLookup(float a, float b, float level);
CPixel GetRandomHSVColor(unsigned hsv, BrushTrackingState* state);
CPixel GetRandomRGBColor(CPixel rgb, BrushTrackingState* state);
