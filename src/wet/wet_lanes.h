#pragma once
// Eight cells or pixels side by side with the compiler's vector types, or as many as the
// including file sets in WET_LANES (four for plain SSE, sixteen for AVX-512). Every lane
// operation is the IEEE operation of one element, so lanes give the values of one element at a
// time; eight lanes built without AVX2 run each operation as two halves. Internal linkage: every
// file that includes this (the wide twins after their target switch) keeps its own code.
#include <cstdint>
#include <cstring>

namespace {

#ifndef WET_LANES
#define WET_LANES 8
#endif
constexpr int kLanes = WET_LANES;

typedef float VF __attribute__((vector_size(4 * kLanes)));
typedef int32_t VI __attribute__((vector_size(4 * kLanes)));
typedef uint32_t VU __attribute__((vector_size(4 * kLanes)));

inline VF vload(const float* p) {
    VF v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline VU vload(const uint32_t* p) {
    VU v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Loads the first `count` lanes (the rest 0): the tile's data may end before a whole block.
template <class V, class T>
inline V vload_n(const T* p, int count) {
    V v = {};
    if (count == kLanes)
        std::memcpy(&v, p, sizeof v);
    else
        std::memcpy(&v, p, static_cast<size_t>(count) * sizeof(T));
    return v;
}
// Stores the first `count` lanes.
template <class T, class V>
inline void vstore(T* p, V v, int count) {
    if (count == kLanes)
        std::memcpy(p, &v, sizeof v);
    else
        std::memcpy(p, &v, static_cast<size_t>(count) * sizeof(T));
}
inline VF splat(float x) { return VF{} + x; }
inline VF sel(VI m, VF a, VF b) { return m ? a : b; }
inline VU sel(VI m, VU a, VU b) { return m ? a : b; }
inline VI sel(VI m, VI a, VI b) { return m ? a : b; }
inline VF vmin(VF a, VF b) { return sel(b < a, b, a); }  // std::min(a, b)
inline VF vmax(VF a, VF b) { return sel(a < b, b, a); }  // std::max(a, b)
inline VF vabs(VF a) { return reinterpret_cast<VF>(reinterpret_cast<VU>(a) & 0x7FFFFFFFu); }
inline VF to_float(VU bits) { return __builtin_convertvector(reinterpret_cast<VI>(bits), VF); }
// 0, 1, 2, ... in the lanes.
inline VI lane_numbers() {
    VI v;
    for (int l = 0; l < kLanes; ++l) v[l] = l;
    return v;
}
inline VF vfield(VU word, int shift, float unit, uint32_t mask) { return to_float((word >> shift) & mask) * unit; }
}  // namespace
