#include "engine/digital_wet.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "document/document_host.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"
#include "morvane/mixing_tables.h"
#include "morvane/wet_paint.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

int32_t global_wet_fringe = 65536;

namespace {

constexpr short kMemoryAlert = 11;
constexpr uint32_t kWhiteWord = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueWhite = 0x00FFFFFFu;
// Paint moved by one exchange: six sixteenths of the difference in absorption.
constexpr int kDiffusionFactor = 6;
constexpr int kDiffusionShift = 4;
// A score this low or lower chooses nothing.
constexpr int kNoScore = -256;

bool marker_method() {
    const BrushDefinition* b = glbTessary.bdef;
    return b && (b->pen_type == 44 || b->pen_type == 45);
}

short post_diffuse_passes() { return glbTessary.bdef ? glbTessary.bdef->post_diffuse : 0; }

IPictureDatabase* valid_db(const picture_database& h) { return h.valid() ? h.get() : nullptr; }

// The picture's tile grid in pixels.
int grid_width(picture* p) {
    IPictureDatabase* db = valid_db(p->pd);
    return db ? db->tiles_across * kTileSide : (p->width + kTileSide - 1) / kTileSide * kTileSide;
}
int grid_height(picture* p) {
    IPictureDatabase* db = valid_db(p->pd);
    return db ? db->tiles_down * kTileSide : (p->height + kTileSide - 1) / kTileSide * kTileSide;
}

void fresh_database(picture_database& h, picture* owner, int width, int height) {
    h.release();
    picture_database::new_database(h, owner, static_cast<short>(width), static_cast<short>(height), 0,
                                   tile_data_pixels, false, 0.0, 0.0);
}

// Reads `count` words of a row of `db` with the row clamped to the picture and the columns
// outside it copies of the nearest edge word.
void clamped_row(IPictureDatabase* db, const picture* p, int row, int x, int count, uint32_t* out) {
    if (!db || count <= 0 || p->width <= 0 || p->height <= 0) return;
    const short y = static_cast<short>(std::clamp(row, 0, p->height - 1));
    const int from = std::max(x, 0), to = std::min(x + count, static_cast<int>(p->width));
    if (from >= to) {
        // The span misses the picture: every word is the nearest edge word.
        unsigned edge = 0;
        db->pb_get(y, static_cast<short>(x >= p->width ? p->width - 1 : 0), 1, &edge);
        std::fill(out, out + count, edge);
        return;
    }
    db->pb_get(y, static_cast<short>(from), static_cast<short>(to - from), reinterpret_cast<unsigned*>(out + (from - x)));
    std::fill(out, out + (from - x), out[from - x]);
    std::fill(out + (to - x), out + count, out[to - x - 1]);
}

// Sets or clears the diffusion lock of every non-zero word in the tiles of the wet database that
// touch `r`; tiles without paint are only read.
void set_lock(picture* p, const Rect& r, bool locked) {
    IPictureDatabase* db = p ? valid_db(p->fd) : nullptr;
    if (!db) return;
    const int c0 = std::max(0, r.left / kTileSide), r0 = std::max(0, r.top / kTileSide);
    const int c1 = std::min(db->tiles_across - 1, (r.right + kTileSide - 2) / kTileSide);
    const int r1 = std::min(db->tiles_down - 1, (r.bottom + kTileSide - 2) / kTileSide);
    for (int tr = r0; tr <= r1; ++tr)
        for (int tc = c0; tc <= c1; ++tc) {
            const ITile* seen = db->load_tile(static_cast<short>(tc), static_cast<short>(tr), TileLoad::Reading(TileLoad::Pin::No));
            if (!seen || std::none_of(seen->data, seen->data + kTileValues, [](uint32_t w) { return w != 0; })) continue;
            ITile* t = db->load_tile(static_cast<short>(tc), static_cast<short>(tr), TileLoad::Writing(TileLoad::Pin::No));
            if (!t) continue;
            for (uint32_t* w = t->data; w < t->data + kTileValues; ++w)
                if (*w) *w = locked ? (*w | kWetLockBit) : (*w & ~kWetLockBit);
        }
}

// Dries one database of wet words into the picture's pixels row by row, emptying it.
void dry_into_picture(picture* p, picture_database& wet, int32_t amount) {
    IPictureDatabase* pixels = valid_db(p->pd);
    IPictureDatabase* paint = valid_db(wet);
    if (!pixels || !paint) return;
    const int width = std::min(grid_width(p), paint->tiles_across * kTileSide);
    const int height = std::min(grid_height(p), paint->tiles_down * kTileSide);
    std::vector<uint32_t> row(static_cast<size_t>(width)), wet_row(static_cast<size_t>(width));
    auto* row_u = reinterpret_cast<unsigned*>(row.data());
    auto* wet_u = reinterpret_cast<unsigned*>(wet_row.data());
    for (int y = 0; y < height; ++y) {
        paint->pb_get(static_cast<short>(y), 0, static_cast<short>(width), wet_u);
        // A row without paint would come back unchanged: it is neither rewritten nor cleared.
        if (std::none_of(wet_row.begin(), wet_row.end(), [](uint32_t w) { return w != 0; })) continue;
        pixels->pb_get(static_cast<short>(y), 0, static_cast<short>(width), row_u);
        if (p->is_document)
            DigitalWet::ApplyWetPaint(row.data(), wet_row.data(), width, amount);
        else
            DigitalWet::ApplyWetPaintLayer(row.data(), wet_row.data(), width, amount);
        pixels->pb_put(static_cast<short>(y), 0, static_cast<short>(width), row_u);
        std::fill(wet_row.begin(), wet_row.end(), 0u);
        paint->pb_put(static_cast<short>(y), 0, static_cast<short>(width), wet_u);
    }
}

}  // namespace

// ---- The object and its rectangle ----

DigitalWet::DigitalWet(picture* p, short undo_operation, bool force_wet) : undo_code(undo_operation) {
    if (!p) return;
    const bool marker = marker_method() && !force_wet;
    if (!valid_db(marker ? p->td : p->fd)) {
        CreateWetDB(p, force_wet);
    } else if (!marker) {
        SetWetRect(p);
    } else {
        wet_rect = Rect{0, 0, 0, 0};
    }
}

void DigitalWet::CreateWetDB(picture* p, bool force_wet) {
    if (!p) return;
    if (marker_method()) {
        fresh_database(p->td, nullptr, grid_width(p), grid_height(p));
        if (!force_wet) {
            wet_rect = Rect{0, 0, 0, 0};
            return;
        }
    }
    fresh_database(p->fd, p, p->width, p->height);
    all_dry = 1;
    wet_rect = Rect{0, 0, 0, 0};
}

void DigitalWet::SetWetRect(picture* p) {
    IPictureDatabase* db = p ? valid_db(p->fd) : nullptr;
    int top = INT32_MAX, left = INT32_MAX, bottom = -1, right = -1;
    if (db) {
        for (int tr = 0; tr < db->tiles_down; ++tr)
            for (int tc = 0; tc < db->tiles_across; ++tc) {
                const ITile* t = db->load_tile(static_cast<short>(tc), static_cast<short>(tr), TileLoad::Reading(TileLoad::Pin::No));
                if (!t) continue;
                for (int y = 0; y < kTileSide; ++y) {
                    const uint32_t* row = t->data + y * kTileSide;
                    for (int x = 0; x < kTileSide; ++x) {
                        if (!row[x]) continue;
                        top = std::min(top, tr * kTileSide + y);
                        bottom = std::max(bottom, tr * kTileSide + y);
                        left = std::min(left, tc * kTileSide + x);
                        right = std::max(right, tc * kTileSide + x);
                    }
                }
            }
    }
    if (bottom < 0) {
        wet_rect = Rect{0, 0, 0, 0};
        all_dry = 1;
        return;
    }
    wet_rect = Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                    static_cast<int16_t>(right)};
    all_dry = 0;
}

void DigitalWet::Translate(short dx, short dy) {
    wet_rect.left = static_cast<int16_t>(wet_rect.left + dx);
    wet_rect.right = static_cast<int16_t>(wet_rect.right + dx);
    wet_rect.top = static_cast<int16_t>(wet_rect.top + dy);
    wet_rect.bottom = static_cast<int16_t>(wet_rect.bottom + dy);
}

// ---- Effects, the diffuse command and drying ----

void DigitalWet::ApplyEffects(picture* p, canvas* c, Rect* r, bool diffuse, bool within, bool preserve) {
    if (!p || !c) return;
    Rect work = within && r ? *r : Rect{0, 0, p->height, p->width};
    const short passes = post_diffuse_passes();
    if (diffuse && passes != 0) {
        wet_diffuse(p, c, &work, passes, within, preserve);
        RestoreWetMask(p, work);
        pending = 0;
    }
    if (within) {
        if (glbFunc.output_point_update) glbFunc.output_point_update(&work, 0, true);
        if (wet_rect.left == wet_rect.right) {
            wet_rect = work;
        } else {
            wet_rect = Rect{std::min(wet_rect.top, work.top), std::min(wet_rect.left, work.left),
                            std::max(wet_rect.bottom, work.bottom), std::max(wet_rect.right, work.right)};
        }
    } else if (glbFunc.inval_picture_rect) {
        glbFunc.inval_picture_rect(c, &work);
    }
    all_dry = 0;
}

void DigitalWet::PostDiffuse(picture* p, canvas* c, bool preserve) {
    if (!p || !c) return;
    MarkWetMask(p, c->bounds);
    const short passes = post_diffuse_passes();
    if (passes != 0) {
        Rect whole{0, 0, p->height, p->width};
        wet_diffuse(p, c, &whole, passes, false, preserve);
        RestoreWetMask(p, whole);
        pending = 0;
    }
    Rect bounds = c->bounds;
    if (glbFunc.inval_picture_rect) glbFunc.inval_picture_rect(c, &bounds);
    all_dry = 0;
}

void DigitalWet::DryAll(picture* p, int32_t amount) {
    if (!p || !valid_db(p->fd) || !valid_db(p->pd)) return;
    dry_into_picture(p, p->fd, amount);
    all_dry = 1;
    pending = 0;
    wet_rect = Rect{0, 0, 0, 0};
    if (glbFunc.rec_dry) glbFunc.rec_dry();
}

void DigitalWet::DryMarker(picture* p) {
    if (p) dry_into_picture(p, p->td, 0);
}

void DigitalWet::ApplyWetPaint(uint32_t* picture_row, const uint32_t* wet_row, int count, int32_t amount) {
    Morvane::applyWetPaint(picture_row, wet_row, count, static_cast<float>(amount) / 65536.0f);
}

void DigitalWet::ApplyWetPaintLayer(uint32_t* picture_row, const uint32_t* wet_row, int count, int32_t amount) {
    Morvane::applyWetPaintLayer(picture_row, wet_row, count, static_cast<float>(amount) / 65536.0f);
}

// ---- Whole-tile operations and row access ----

void DigitalWet::ActivateTransparency(picture* p, IPictureDatabase* db) {
    if (!p || !db || !db->valid) return;
    const int across = std::min<int>(db->tiles_across, grid_width(p) / kTileSide);
    const int down = std::min<int>(db->tiles_down, grid_height(p) / kTileSide);
    for (int tr = 0; tr < down; ++tr)
        for (int tc = 0; tc < across; ++tc) {
            ITile* t = db->load_tile(static_cast<short>(tc), static_cast<short>(tr), TileLoad::Writing(TileLoad::Pin::No));
            if (!t) continue;
            std::replace(t->data, t->data + kTileValues, 0u, kOpaqueWhite);
        }
}

void DigitalWet::MarkWetMask(picture* p, const Rect& r) { set_lock(p, r, false); }
void DigitalWet::RestoreWetMask(picture* p, const Rect& r) { set_lock(p, r, true); }

void DigitalWet::xpb_get(picture* p, short row, short x, short count, uint32_t* buffer) {
    if (p) clamped_row(valid_db(p->pd), p, row, x, count, buffer);
}

void DigitalWet::xpb_get_wet(picture* p, short row, short x, short count, uint32_t* buffer) {
    if (p) clamped_row(valid_db(p->fd), p, row, x, count, buffer);
}

void DigitalWet::xpb_put(picture* p, short row, short x, short count, uint32_t* buffer) {
    IPictureDatabase* db = p ? valid_db(p->fd) : nullptr;
    if (!db || row < 0 || row >= p->height) return;
    const int from = std::max<int>(x, 0), to = std::min<int>(x + count, p->width);
    if (from >= to) return;
    db->pb_put(row, static_cast<short>(from), static_cast<short>(to - from), reinterpret_cast<unsigned*>(buffer + (from - x)));
}

void DigitalWet::normalize_outside_data(uint32_t* buffer, int count) { std::replace(buffer, buffer + count, 0u, kWhiteWord); }

// ---- Diffusion ----

namespace {

// One pass of diffusion slides a window of five rows down the rectangle. Each row of the window
// has a read copy (empty read as white, the state at the start of the pass) and a write copy,
// over columns left - 2 .. right + 1, and the grain under it.
class DiffusionPass {
public:
    DiffusionPass(picture* p, const Rect& r, uint32_t* const read[5], uint32_t* const write[5], uint8_t* const grain[5])
        : p_(p), r_(r), x0_(r.left - 2), n_(r.right - r.left + 4) {
        for (int i = 0; i < 5; ++i) {
            read_[i] = read[i];
            write_[i] = write[i];
            grain_[i] = grain[i];
        }
        abs_ = Morvane::getAbsorptionTable();
        den_ = Morvane::getDensityTable();
    }

    void Run() {
        for (int y = r_.top - 2; y <= r_.top + 1; ++y) Enter(y);
        for (int y = r_.top; y <= r_.bottom + 1; ++y) {
            Enter(y + 2);
            for (int x = r_.left; x < r_.right; ++x) Centre(y, x);
            Leave(y - 2);
        }
    }

private:
    picture* p_;
    Rect r_;
    int x0_, n_;
    uint32_t* read_[5];
    uint32_t* write_[5];
    uint8_t* grain_[5];
    const short* abs_;
    const unsigned char* den_;

    static int slot(int y) { return ((y % 5) + 5) % 5; }
    uint32_t& R(int y, int x) { return read_[slot(y)][x - x0_]; }
    uint32_t& W(int y, int x) { return write_[slot(y)][x - x0_]; }
    int G(int y, int x) { return grain_[slot(y)][x - x0_]; }

    void Enter(int y) {
        uint32_t* w = write_[slot(y)];
        DigitalWet::xpb_get_wet(p_, static_cast<short>(y), static_cast<short>(x0_), static_cast<short>(n_), w);
        std::copy(w, w + n_, read_[slot(y)]);
        DigitalWet::normalize_outside_data(read_[slot(y)], n_);
        FillGrain(y, grain_[slot(y)]);
    }

    void Leave(int y) {
        if (y < 0 || y >= p_->height) return;
        const int from = std::max(x0_, 0), to = std::min(x0_ + n_, static_cast<int>(p_->width));
        if (from < to)
            DigitalWet::xpb_put(p_, static_cast<short>(y), static_cast<short>(from), static_cast<short>(to - from),
                                write_[slot(y)] + (from - x0_));
    }

    // The paper grain under picture row y, columns x0 .. x0 + n - 1: row and first column taken
    // modulo the grain's size (a negative row the last grain row, a negative column 0).
    void FillGrain(int y, uint8_t* out) const {
        const unsigned char* body = glbTessary.sGrainBody ? *glbTessary.sGrainBody : nullptr;
        const int rows = glbTessary.sGrainRows ? *glbTessary.sGrainRows : 0;
        const int cols = glbTessary.sGrainCols ? *glbTessary.sGrainCols : 0;
        if (!body || rows <= 0 || cols <= 0) {
            std::fill(out, out + n_, static_cast<uint8_t>(glbTessary.sGrainMedian ? *glbTessary.sGrainMedian : 128));
            return;
        }
        const int stride = glbTessary.sGrainTiledCols && *glbTessary.sGrainTiledCols > 0 ? *glbTessary.sGrainTiledCols : cols;
        int gr = ((glbTessary.grain_y_offset ? *glbTessary.grain_y_offset : 0) + y) % rows;
        if (gr < 0) gr = rows - 1;
        int gc = ((glbTessary.grain_x_offset ? *glbTessary.grain_x_offset : 0) + x0_) % cols;
        if (gc < 0) gc = 0;
        const unsigned char* row = body + static_cast<size_t>(stride) * gr;
        for (int i = 0; i < n_; ++i) {
            out[i] = row[gc];
            if (++gc == cols) gc = 0;
        }
    }

    int Score(uint32_t centre, int centre_grain, int y, int x) {
        const uint32_t c = R(y, x);
        const int grain = (G(y, x) - centre_grain) >> 1;
        int best = INT32_MIN;
        for (int shift = 16; shift >= 0; shift -= 8)
            best = std::max(best, static_cast<int>(c >> shift & 0xFF) - static_cast<int>(centre >> shift & 0xFF) + grain);
        return best;
    }

    // The best of four candidates at distance two; -1 when none scores above the floor.
    int Choose(uint32_t centre, int centre_grain, int y, int x, const int (&d)[4][2], int& best) {
        int choice = -1;
        best = kNoScore;
        for (int i = 0; i < 4; ++i) {
            const int s = Score(centre, centre_grain, y + d[i][1], x + d[i][0]);
            if (i == 0 ? s > kNoScore : s > best) {
                best = s;
                choice = i;
            }
        }
        return choice;
    }

    void Centre(int y, int x) {
        static constexpr int kStraight[4][2] = {{0, -2}, {2, 0}, {0, 2}, {-2, 0}};
        static constexpr int kDiagonal[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
        // The two knight's-move pixels between the centre and each diagonal, the one that wins
        // ties first.
        static constexpr int kKnight[4][2][2] = {{{-1, -2}, {-2, -1}}, {{2, -1}, {1, -2}}, {{1, 2}, {2, 1}}, {{-2, 1}, {-1, 2}}};
        const uint32_t centre = R(y, x);
        if (centre == kWhiteWord || (centre & kWetLockBit)) return;
        const int g = G(y, x);
        int straight_score, diagonal_score;
        const int straight = Choose(centre, g, y, x, kStraight, straight_score);
        const int diagonal = Choose(centre, g, y, x, kDiagonal, diagonal_score);
        int tx, ty;
        if (4 * diagonal_score > 5 * straight_score) {
            if (diagonal < 0) return;
            const int(&k)[2][2] = kKnight[diagonal];
            const int pick = G(y + k[1][1], x + k[1][0]) > G(y + k[0][1], x + k[0][0]) ? 1 : 0;
            tx = x + k[pick][0];
            ty = y + k[pick][1];
        } else {
            if (straight < 0) return;
            tx = x + kStraight[straight][0];
            ty = y + kStraight[straight][1];
        }
        Exchange(y, x, ty, tx);
    }

    void Exchange(int py, int px, int ty, int tx) {
        const uint32_t pr = R(py, px), tr = R(ty, tx);
        uint32_t& pw = W(py, px);
        uint32_t& tw = W(ty, tx);
        const uint32_t pcur = pw ? pw : kWhiteWord, tcur = tw ? tw : kWhiteWord;
        uint32_t pout = kDiffusedTopByte << 24, tout = kDiffusedTopByte << 24;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const int amount = (std::max(0, abs_[pr >> shift & 0xFF] - abs_[tr >> shift & 0xFF]) * kDiffusionFactor) >>
                               kDiffusionShift;
            const int pa = std::max(0, abs_[pcur >> shift & 0xFF] - amount);
            const int ta = std::min(Morvane::kDensityTableSize - 1, abs_[tcur >> shift & 0xFF] + amount);
            pout |= static_cast<uint32_t>(den_[pa]) << shift;
            tout |= static_cast<uint32_t>(den_[ta]) << shift;
        }
        pw = pout;
        tw = tout;
    }
};

}  // namespace

void DigitalWet::wet_diffuse(picture* p, canvas* c, Rect* r, short passes, bool no_undo, bool /*preserve*/) {
    if (!p || !r || !p->digital_wet) return;
    if (glbFunc.set_wait_cursor) glbFunc.set_wait_cursor();
    const int grow = 2 * passes;
    Rect w{static_cast<int16_t>(std::max(0, r->top - grow)), static_cast<int16_t>(std::max(0, r->left - grow)),
           static_cast<int16_t>(std::min<int>(p->height, r->bottom + grow)),
           static_cast<int16_t>(std::min<int>(p->width, r->right + grow))};
    *r = w;
    if (w.top >= w.bottom || w.left >= w.right) return;
    if (!no_undo) {
        if (p->is_document) {
            if (glbFunc.save_for_undo) glbFunc.save_for_undo(c, r, undo_code);
        } else if (glbFunc.save_floating_for_undo) {
            glbFunc.save_floating_for_undo(c, r, undo_code);
        }
    }
    const size_t words = static_cast<size_t>(p->width) + 4;
    std::unique_ptr<uint32_t[]> buffers[10];
    std::unique_ptr<uint8_t[]> grain[5];
    bool ok = true;
    for (auto& b : buffers) ok = ok && (b.reset(new (std::nothrow) uint32_t[words]), b != nullptr);
    for (auto& g : grain) ok = ok && (g.reset(new (std::nothrow) uint8_t[words]), g != nullptr);
    if (!ok) {
        if (glbFunc.stop_alert) glbFunc.stop_alert(kMemoryAlert);
    } else {
        uint32_t* read[5];
        uint32_t* write[5];
        uint8_t* grain_rows[5];
        for (int i = 0; i < 5; ++i) {
            read[i] = buffers[i].get();
            write[i] = buffers[5 + i].get();
            grain_rows[i] = grain[i].get();
        }
        for (int pass = 0; pass < passes; ++pass) DiffusionPass(p, w, read, write, grain_rows).Run();
    }
    if (!no_undo && glbFunc.done_with_undo) glbFunc.done_with_undo();
}

// ---- The stroke's end and the document's door ----

void digital_wet_stroke_end(picture* target, const Rect& extents) {
    DigitalWet* wet = target ? target->digital_wet : nullptr;
    // Marker paint is dried by the engine's own end of the stroke.
    if (!wet || marker_method() || !wet->pending) return;
    Rect r = extents;
    wet->ApplyEffects(target, canvas::main_buffer, &r, true, true, false);
}

void InstallDigitalWet() {
    DocumentHost host = GetDocumentHost();
    host.delete_digital_wet = [](DigitalWet* wet) { delete wet; };
    SetDocumentHost(host);
}
