#pragma once
// Self-test of the swap file's client at offsets beyond 1 GiB. Nothing in the program calls it;
// the facade's tile-server switches live on IRIP (rip.h).

// The full test: 94 blocks, 100 bytes apart from 1,073,741,824; a tile's worth of bytes is
// sent to each of the 100 byte offsets of a block and then read back from them. True when
// every call answered true (a missing client fails every call).
inline constexpr int kTileSwapTestBlocks = 94;
inline constexpr int kTileSwapTestOffsets = 100;
inline constexpr unsigned long long kTileSwapTestStart = 1073741824ull;

// `blocks` and `offsets_per_block` shrink the test (the full one moves about 4 GB); values
// below 0 count as 0.
bool testTileSwap(int blocks = kTileSwapTestBlocks, int offsets_per_block = kTileSwapTestOffsets);
