#pragma once
// Pointers straight into the tiles that a run of a row crosses, so that a caller reads and
// changes the values in place. Parts of the run outside the grid come from the caller's buffer.
// One iterator belongs to one thread; the tiles of its current run stay held (the tile manager
// does not recycle them) until its next run, ReleaseTiles, Init or its destruction.
#include <cstddef>
#include <cstdint>

class ITile;
class IPictureDatabase;

class ScanLineIter {
public:
    ScanLineIter() = default;
    ~ScanLineIter();
    ScanLineIter(const ScanLineIter&) = delete;
    ScanLineIter& operator=(const ScanLineIter&) = delete;

    // Room for n segments (storage grows, never shrinks); releases the held tiles.
    void Init(unsigned n);
    // Lets go of the held tiles and returns how many there were.
    int ReleaseTiles();
    void TestScanlineAlignment(bool) {}

    // The value k places after the current position, across segments; past the last segment
    // (or before the current one) a dummy of the iterator's own, which absorbs reads and writes.
    unsigned* operator[](int k);
    float* operator()(int k);
    ScanLineIter& operator+=(int k);
    operator unsigned*();

    int segment_count() const { return count_; }
    int segment_index() const { return index_; }
    unsigned* segment_start(int i) const { return starts_[i]; }
    unsigned* segment_end(int i) const { return ends_[i]; }
    ITile* held_tile(int i) const { return held_[i]; }

private:
    friend class IPictureDatabase;
    static constexpr unsigned kInlineSegments = 20;

    unsigned** starts_ = inline_starts_;
    unsigned** ends_ = inline_ends_;
    unsigned* end_ = nullptr;
    int count_ = 0;
    unsigned* pos_ = nullptr;
    ITile** held_ = inline_held_;
    unsigned* inline_starts_[kInlineSegments + 1] = {};
    unsigned* inline_ends_[kInlineSegments + 1] = {};
    ITile* inline_held_[kInlineSegments + 1] = {};
    int index_ = 0;
    unsigned capacity_ = 0;
    bool on_heap_ = false;
    unsigned dummy_ = 0;
    float dummy_float_ = 0.0f;

    void free_heap();
    // Address k values on from the current position, or null.
    unsigned* at(int k);
    void start();
};
