#pragma once
// Rulers and guides of a document: the ruler settings (shown, unit, origin, snapping to ticks)
// and the guide settings (shown, snapping, the vertical and horizontal guides kept sorted by
// position), with their stored forms, the snapping of points to ruler ticks and guides, and the
// menu switches. Both records hang on the document (`canvas::ruler_settings`, `canvas::guides`).
#include <cstdint>
#include <string>
#include <vector>

#include "core/qd_point.h"
#include "core/queue.h"
#include "core/rect.h"

class canvas;

namespace Vimbo::Tessary::Document {
class EditArea;
}
namespace Vimbo::Neutral {
class QNDrawingContext;
}

// Ruler units.
enum RulerUnit : int16_t {
    kRulerPixels = 1,
    kRulerInches = 2,
    kRulerCentimetres = 3,
    kRulerPoints = 4,
    kRulerPicas = 5,
};
inline constexpr int kRulerBand = 15;
// Menu categories of the ruler and guide switches.
inline constexpr short kRulersShownCategory = 85;
inline constexpr short kSnapToGuidesCategory = 89;
inline constexpr short kGuidesShownCategory = 90;
// Bytes of the stored ruler record and of one stored guide.
inline constexpr std::size_t kRulerRecordBytes = 14;
inline constexpr std::size_t kGuideRecordBytes = 12;
// How near (window pixels, exclusive) a point must be to a guide to snap to it.
inline constexpr int kGuideSnapDistance = 6;

// The first field of both records tells them apart when the document releases them.
inline constexpr uint32_t kRulerRecordTag = 0x52554C52; // 'RULR'
inline constexpr uint32_t kGuideRecordTag = 0x47554944; // 'GUID'

struct ruler_settings_rec {
    uint32_t tag = kRulerRecordTag;
    bool shown = false;
    int16_t units = kRulerPixels;
    int32_t originX = 0; // 16.16 picture pixels
    int32_t originY = 0;
    bool snapToTicks = false;
};

struct one_guide_rec {
    queue link;
    int32_t position = 0; // 16.16 picture pixels: x of a vertical guide, y of a horizontal one
    uint32_t color = 0;   // RGB in the low 24 bits; 0 draws black
    bool locked = false;
};

struct guide_settings_rec {
    uint32_t tag = kGuideRecordTag;
    bool guidesShown = false;
    bool snapToGuides = false;
    queue verticalGuides;
    queue horizontalGuides;
};

// The records of a document (null without a document or its record).
ruler_settings_rec* ruler_settings_of(const canvas* doc);
guide_settings_rec* guide_settings_of(const canvas* doc);
// New records for the picture factory (empty lists), and their release.
void* make_ruler_settings();
void* make_guide_settings();
// Releases either record (a guide settings record with its guides).
void free_ruler_or_guide_settings(void* block);
// Lets new documents carry ruler and guide settings.
void InstallRulersAndGuides();

// ---- Rulers ----
// The smallest of 1, 2, 5, 10, 20, 50, ... not below x (1 for x <= 1).
double ceilToScaleSequence(double x);
// The snapping sub-increment of a labelled step `step` (picture pixels) at zoom `zoom`.
double compute_sub_increment(int16_t units, double step, double zoom);
// What the last drawn ruler left for snapping: picture pixels between labelled ticks, between
// subdivision ticks, and the subdivision count.
extern double drawing_increment_no_zoom;
extern double ruler_spacing;
extern int16_t num_sub_ticks;
// Snaps a 16.16 picture point to the ruler ticks in place (rulers shown and snapping on).
void snap_to_ruler_ticks(const Vimbo::Tessary::Document::EditArea& area, int* point);
// Draws both rulers and their corner where they meet the context's clip rectangle.
void draw_rulers(Vimbo::Tessary::Document::EditArea& area, Vimbo::Neutral::QNDrawingContext& context);
void draw_ruler(Vimbo::Tessary::Document::EditArea& area, Rect band, bool top,
                Vimbo::Neutral::QNDrawingContext& context);
void draw_ruler_ticks(Vimbo::Tessary::Document::EditArea& area, bool top, Rect band,
                      Vimbo::Neutral::QNDrawingContext& context);
void set_new_ruler_origin(Vimbo::Tessary::Document::EditArea& area, Point windowPoint);
void toggle_rulers();
void toggle_snap_to_rulers();
void reset_show_hide_rulers(std::wstring& caption);
// The stored 'RULR' record (host order; the file's swapper turns it) and its reading back.
std::vector<unsigned char> pack_ruler_guide_prefs(const canvas* doc);
void unpack_ruler_guide_prefs(canvas* doc, const unsigned char* data, std::size_t size);

// ---- Guides ----
one_guide_rec* add_guide_direct(canvas* doc, int position, bool vertical);
void delete_guide(one_guide_rec* guide);
void readd_guide(one_guide_rec* guide, bool vertical);
// The guides of a list in order (vertical or horizontal).
std::vector<one_guide_rec*> guides_in_order(const canvas* doc, bool vertical);
bool get_guide_coords(const Vimbo::Tessary::Document::EditArea& area, const one_guide_rec* guide,
                      bool vertical, int* from, int* to);
bool get_guide_windowrect(const Vimbo::Tessary::Document::EditArea& area, const one_guide_rec* guide,
                          bool vertical, Rect* rect, bool withMarker);
void snap_to_guides(canvas* doc, Point* windowPoint);
void snap_rect_to_guides(Vimbo::Tessary::Document::EditArea& area, Point* windowPoint, Rect rect, short dx,
                         short dy);
// Sets the guide's position from a window point (rulers and guides shown); the caller re-sorts
// with readd_guide when the drag ends.
void move_guide(const Vimbo::Tessary::Document::EditArea& area, one_guide_rec* guide, bool vertical, short x,
                short y);
void draw_guides(const Vimbo::Tessary::Document::EditArea& area, Vimbo::Neutral::QNDrawingContext& context);
void draw_guide(const Vimbo::Tessary::Document::EditArea& area, const one_guide_rec* guide, bool vertical,
                Vimbo::Neutral::QNDrawingContext& context);
// The guide's marker in a ruler band (`band` in window pixels).
void draw_guide_dot(const Vimbo::Tessary::Document::EditArea& area, const one_guide_rec* guide, bool vertical,
                    Rect band, Vimbo::Neutral::QNDrawingContext& context);
void toggle_guides(canvas* doc);
void toggle_snap_to_guides(canvas* doc);
void reset_show_hide_guides(std::wstring& caption);
// The stored 'GUID' block (host order) and its reading back (appended to the lists).
std::vector<unsigned char> pack_guides(const canvas* doc);
void unpack_guides(canvas* doc, const unsigned char* data, std::size_t size);
