#include "core/record_sort.h"

#include <cstring>
#include <memory>

namespace {

// Scratch for one record. Kept per call rather than process-wide, so that sorts on different
// threads cannot trample each other; records above the usual 256 bytes get a heap buffer.
class Scratch {
 public:
  explicit Scratch(size_t size) : size_(size) {
    if (size > sizeof small_) large_.reset(new unsigned char[size]);
  }
  unsigned char* get() { return large_ ? large_.get() : small_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  unsigned char small_[256];
  std::unique_ptr<unsigned char[]> large_;
};

class Sorter {
 public:
  Sorter(char* base, size_t count, size_t size, bool (*after)(void*, void*))
      : base_(base), count_(count), size_(size), after_(after), scratch_(size) {}

  void run() {
    if (count_ > 10) quick_phase();
    insertion_pass();
  }

 private:
  static constexpr size_t kSmall = 10;

  char* at(size_t i) const { return base_ + i * size_; }
  bool after(size_t a, size_t b) const { return after_(at(a), at(b)); }

  void exchange(size_t a, size_t b) {
    unsigned char* t = scratch_.get();
    std::memcpy(t, at(a), size_);
    std::memcpy(at(a), at(b), size_);
    std::memcpy(at(b), t, size_);
  }
  // x takes y's record, y takes z's and z takes x's.
  void rotate(size_t x, size_t y, size_t z) {
    unsigned char* t = scratch_.get();
    std::memcpy(t, at(x), size_);
    std::memcpy(at(x), at(y), size_);
    std::memcpy(at(y), at(z), size_);
    std::memcpy(at(z), t, size_);
  }

  void order_three(size_t lo, size_t hi) {
    const size_t mid = lo + 1;
    if (after(lo, mid)) {
      if (!after(hi, mid))
        exchange(lo, hi);
      else if (after(lo, hi))
        rotate(lo, mid, hi);
      else
        exchange(lo, mid);
    } else if (after(mid, hi)) {
      if (after(lo, hi))
        rotate(lo, hi, mid);  // lo takes hi's, mid takes lo's, hi takes mid's
      else
        exchange(mid, hi);
    }
  }

  void quick_phase() {
    // The smaller part is always sorted first, so the depth stays below log2 of the count.
    struct Range {
      size_t lo, hi;
    };
    Range stack[64];
    int depth = 0;
    size_t lo = 0, hi = count_ - 1;
    for (;;) {
      exchange(lo + (hi - lo) / 2, lo + 1);
      order_three(lo, hi);
      const size_t pivot = lo + 1;
      size_t i = lo + 2, j = hi;
      for (;;) {
        // The bounds never bind for a strict predicate (the ordered ends stop both scans);
        // they keep an inconsistent predicate from walking out of the partition.
        while (i < hi && after(pivot, i)) ++i;
        do --j;
        while (j > pivot && after(j, pivot));
        if (i >= j) break;
        exchange(i, j);
        ++i;
      }
      exchange(pivot, j);
      // Left part lo .. j-1, right part i .. hi.
      const size_t left_n = j - lo;
      const size_t right_n = hi >= i ? hi - i + 1 : 0;
      const bool left_big = left_n > kSmall, right_big = right_n > kSmall;
      if (left_big && right_big) {
        // The larger part waits on the stack; of two equal parts the right one does.
        if (left_n <= right_n) {
          stack[depth++] = {i, hi};
          hi = j - 1;
        } else {
          stack[depth++] = {lo, j - 1};
          lo = i;
        }
      } else if (left_big) {
        hi = j - 1;
      } else if (right_big) {
        lo = i;
      } else if (depth > 0) {
        --depth;
        lo = stack[depth].lo;
        hi = stack[depth].hi;
      } else {
        return;
      }
    }
  }

  void insertion_pass() {
    unsigned char* t = scratch_.get();
    for (size_t k = count_ - 1; k-- > 0;) {
      size_t end = k + 1;
      while (end < count_ && after_(at(k), at(end))) ++end;
      const size_t passed = end - k - 1;
      if (passed == 0) continue;
      std::memcpy(t, at(k), size_);
      std::memmove(at(k), at(k + 1), passed * size_);
      std::memcpy(at(end - 1), t, size_);
    }
  }

  char* base_;
  size_t count_;
  size_t size_;
  bool (*after_)(void*, void*);
  Scratch scratch_;
};

void sort_records(char* base, unsigned long count, short record_size, bool (*after)(void*, void*)) {
  if (count < 2 || record_size <= 0 || base == nullptr || after == nullptr) return;
  Sorter(base, count, static_cast<size_t>(record_size), after).run();
}

}  // namespace

// The narrow-count form shares the full-width implementation: with 16-bit counts, arrays of
// more than 32,767 records would be sorted wrongly or overrun.
void quicksort(char* base, unsigned long count, short record_size, bool (*after)(void*, void*)) {
  sort_records(base, count, record_size, after);
}

void lquicksort(char* base, unsigned long count, short record_size, bool (*after)(void*, void*)) {
  sort_records(base, count, record_size, after);
}
