#include "core/record_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

int g_calls = 0;

bool int_after(void* a, void* b) {
  ++g_calls;
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x > y;
}

// 12-byte record keyed by its first int; the others carry the original position.
struct Rec12 {
  int32_t key, index, pad;
};
bool rec12_after(void* a, void* b) { return static_cast<Rec12*>(a)->key > static_cast<Rec12*>(b)->key; }

struct Rec256 {
  int32_t key;
  unsigned char body[252];
};
bool rec256_after(void* a, void* b) {
  return static_cast<Rec256*>(a)->key > static_cast<Rec256*>(b)->key;
}

struct Rec300 {
  int32_t key;
  unsigned char body[296];
};
bool rec300_after(void* a, void* b) {
  return static_cast<Rec300*>(a)->key > static_cast<Rec300*>(b)->key;
}

bool always_after(void*, void*) { return true; }

std::vector<int32_t> random_ints(size_t n, unsigned seed, int range) {
  std::mt19937 rng(seed);
  std::vector<int32_t> v(n);
  for (auto& x : v) x = static_cast<int32_t>(rng() % range);
  return v;
}

void sort_ints(std::vector<int32_t>& v, bool wide) {
  auto* base = reinterpret_cast<char*>(v.data());
  if (wide)
    lquicksort(base, v.size(), 4, &int_after);
  else
    quicksort(base, v.size(), 4, &int_after);
}

TEST(RecordSort, TinyArraysAreUntouched) {
  std::vector<int32_t> one{5};
  g_calls = 0;
  quicksort(reinterpret_cast<char*>(one.data()), 1, 4, &int_after);
  lquicksort(reinterpret_cast<char*>(one.data()), 0, 4, &int_after);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(one[0], 5);
}

TEST(RecordSort, SortsIntsAcrossSizesAndShapes) {
  for (bool wide : {false, true}) {
    for (size_t n : {2u, 3u, 10u, 11u, 12u, 50u, 1000u, 32767u}) {
      for (int range : {3, 1000000}) {
        auto v = random_ints(n, static_cast<unsigned>(n * 7 + range), range);
        auto expected = v;
        std::sort(expected.begin(), expected.end());
        sort_ints(v, wide);
        EXPECT_EQ(v, expected) << n << " " << range << " " << wide;
      }
    }
  }
}

TEST(RecordSort, SortedReversedAndEqualInputs) {
  std::vector<int32_t> sorted(11), reversed(200), equal(100, 7);
  for (int i = 0; i < 11; ++i) sorted[i] = i;
  for (int i = 0; i < 200; ++i) reversed[i] = 200 - i;
  auto s = sorted;
  sort_ints(s, false);
  EXPECT_EQ(s, sorted);
  sort_ints(reversed, false);
  EXPECT_TRUE(std::is_sorted(reversed.begin(), reversed.end()));
  sort_ints(equal, true);
  EXPECT_EQ(equal, std::vector<int32_t>(100, 7));
}

TEST(RecordSort, InsertionAloneForTenRecords) {
  // Ten records never reach the quicksort phase, whose first step would exchange the middle
  // record into second place: the insertion pass of a sorted array calls after() 9 times.
  std::vector<int32_t> v{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  g_calls = 0;
  sort_ints(v, false);
  EXPECT_EQ(g_calls, 9);
  std::vector<int32_t> w{9, 3, 7, 1, 8, 2, 6, 0, 5, 4};
  sort_ints(w, false);
  EXPECT_EQ(w, v);
}

// Index pairs of the predicate calls on g_base.
const char* g_base = nullptr;
std::vector<std::pair<long, long>> g_log;
bool logging_after(void* a, void* b) {
  g_log.emplace_back((static_cast<char*>(a) - g_base) / 4, (static_cast<char*>(b) - g_base) / 4);
  return int_after(a, b);
}

TEST(RecordSort, EqualPartsContinueWithTheLeftOne) {
  // 23 sorted records: the median of three is 11 and the first partition leaves two parts of
  // 11 records, 0..10 and 12..22. The right one waits on the stack; the left one comes next.
  std::vector<int32_t> v(23);
  for (int i = 0; i < 23; ++i) v[i] = i;
  g_base = reinterpret_cast<char*>(v.data());
  g_log.clear();
  quicksort(reinterpret_cast<char*>(v.data()), v.size(), 4, &logging_after);
  for (int i = 0; i < 23; ++i) EXPECT_EQ(v[i], i);
  // The first partition ends when the downward scan stops at record 11 against the pivot.
  const auto end = std::find(g_log.begin(), g_log.end(), std::pair<long, long>(11, 1));
  ASSERT_NE(end, g_log.end());
  ASSERT_NE(end + 1, g_log.end());
  EXPECT_EQ(end[1], (std::pair<long, long>(0, 1)));  // the left part's median of three
}

TEST(RecordSort, WideRecordsAndLargeArrays) {
  std::vector<Rec12> r(5000);
  auto keys = random_ints(r.size(), 11, 50);
  for (size_t i = 0; i < r.size(); ++i) r[i] = {keys[i], static_cast<int32_t>(i), -1};
  quicksort(reinterpret_cast<char*>(r.data()), r.size(), sizeof(Rec12), &rec12_after);
  for (size_t i = 1; i < r.size(); ++i) EXPECT_FALSE(rec12_after(&r[i - 1], &r[i])) << i;
  // Records move whole: every original index is still present once.
  std::vector<int> seen(r.size());
  for (const auto& x : r) {
    EXPECT_EQ(x.key, keys[x.index]);
    ++seen[x.index];
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(r.size()));

  std::vector<Rec256> big(300);
  for (size_t i = 0; i < big.size(); ++i) {
    big[i].key = static_cast<int32_t>((i * 37) % 17);
    std::memset(big[i].body, big[i].key, sizeof big[i].body);
  }
  lquicksort(reinterpret_cast<char*>(big.data()), big.size(), sizeof(Rec256), &rec256_after);
  for (size_t i = 0; i < big.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(big[i - 1].key, big[i].key);
    }
    EXPECT_EQ(big[i].body[251], big[i].key);
  }

  // Records above 256 bytes still sort (on a heap scratch).
  std::vector<Rec300> huge(40);
  for (size_t i = 0; i < huge.size(); ++i) {
    huge[i].key = static_cast<int32_t>(40 - i);
    huge[i].body[295] = static_cast<unsigned char>(huge[i].key);
  }
  quicksort(reinterpret_cast<char*>(huge.data()), huge.size(), sizeof(Rec300), &rec300_after);
  for (size_t i = 0; i < huge.size(); ++i) {
    EXPECT_EQ(huge[i].key, static_cast<int32_t>(i + 1));
    EXPECT_EQ(huge[i].body[295], i + 1);
  }

  auto many = random_ints(100000, 3, 1 << 30);
  auto expected = many;
  std::sort(expected.begin(), expected.end());
  sort_ints(many, true);
  EXPECT_EQ(many, expected);
  // Beyond the narrow form's 32,767 records the result is still right.
  many = random_ints(40000, 4, 1 << 30);
  expected = many;
  std::sort(expected.begin(), expected.end());
  sort_ints(many, false);
  EXPECT_EQ(many, expected);
}

TEST(RecordSort, InconsistentPredicateStaysInsideTheArray) {
  auto v = random_ints(100, 5, 100);
  auto sorted = v;
  std::sort(sorted.begin(), sorted.end());
  lquicksort(reinterpret_cast<char*>(v.data()), v.size(), 4, &always_after);
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, sorted);  // a permutation of the input, nothing lost or invented
}

}  // namespace
