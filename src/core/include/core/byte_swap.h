#pragma once
// Byte-order reversal in place for records exchanged with files and older platforms. Every
// routine is its own inverse. The "long" integers of the stored formats are 32-bit values.
#include "core/rect.h"

// The 96-bit extended-precision real of the stored formats: 16-bit sign and exponent, 16
// padding bits, 64-bit mantissa.
struct double881 {
  unsigned char bytes[12];
};

void QVX_ByteSwapWORD(unsigned short* p);
void QVX_ByteSwapINT(int* p);
void QVX_ByteSwapLONG(long* p);  // only the first four bytes at the address
void QVX_ByteSwapFLOAT(float* p);
void QVX_ByteSwapDOUBLE(double* p);
void QVX_ByteSwap881(double881* p);  // all 12 bytes end to end

// Each of the four 16-bit fields.
void QVX_ByteSwapRect(Rect* r);
// Four big-endian 16-bit values from eight bytes into top, left, bottom, right.
void QVX_GetByteSwapRect(const unsigned char* source, Rect* destination);

// Arrays given by their length in bytes; a trailing partial unit is left unchanged.
void QVX_ByteSwapWORDS(unsigned short* data, unsigned long bytes);
void QVX_ByteSwapINTS(int* data, unsigned long bytes);
void QVX_ByteSwapLONGS(long* data, unsigned long bytes);  // 4-byte units, as QVX_ByteSwapINTS

// The short names of the plug-in utilities.
void short_swap(unsigned short* p);
void short_swap(short* p);
void int_swap(int* p);
void long_swap(int* p);
void swap_float(float* p);
void double_swap(double* p);
// Reverses size bytes end to end; sizes below 2 change nothing.
void Swap(int size, char* p);
