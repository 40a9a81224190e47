#pragma once
// The brush engine's state record, as far as the core needs it. The engine's start-up sets
// pBSR; the colour-mix helpers keep the subtractive mixing tables in it.

struct BrushStateRec {
  const short* absorptionTable = nullptr;         // 256 absorptions, one per channel value
  const unsigned char* densityTable = nullptr;  // sum of absorptions back to a channel value
};

// Null until the brush engine has been initialised.
extern BrushStateRec* pBSR;
