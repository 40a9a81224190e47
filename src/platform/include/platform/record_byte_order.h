#pragma once
// Stored records kept under a four-character type are big-endian in their classic 2-byte-aligned
// layouts. `gl_AppResType` lists the types that have a byte-order routine; `ByteSwapper` converts
// one record in place between file order and host order by its list index or by its type. The
// counts that shape the rest of a record are read in host order (before converting when going to
// file order, after converting when coming from it). Converting twice restores a record, except
// where a count decides how much follows. No routine touches a byte past the record's size.
#include <cstdint>

// Direction of a conversion.
enum : short {
    kSwapHostToFile = 0,  // before writing
    kSwapFileToHost = 1,  // after reading
};

// The listed types, in list order, ending with 0 (107 types; 'SESP' appears twice).
extern const uint32_t gl_AppResType[];
inline constexpr int kAppResTypeCount = 107;

// The list index of a type (its first appearance), or -1.
int AppResTypeIndex(uint32_t type);

// Converts one record; always true. Unknown types and listed types without a layout stay as
// they are.
bool ByteSwapper(short direction, unsigned short index, long size, void* data);
bool ByteSwapper(short direction, unsigned int type, long size, void* data);
// The index-keyed routine once more under its other name.
bool myAppByteSwap(short direction, unsigned short index, long size, void* data);

// The routine in the platform flipper's form: `currentlyNative` true means host to file order.
short MyCoreEndianFlipProc(uint32_t dataDomain, uint32_t dataType, int16_t id, void* data, uint32_t dataSize,
                           bool currentlyNative, void* refcon);
// Registers MyCoreEndianFlipProc for the resource domain and every listed type (start-up).
void InstallFlippers();

// Record helpers of the types with long or counted layouts.
void ByteSwapGRST(void* data, long size);
void ByteSwapLIPR(void* data, long size);
void ByteSwapSTRK(void* data, long size);
void ByteSwapP5RE(short direction, void* data, long size);
void ByteSwapSHPF(void* data, long size);
void ByteSwapIPAR(void* data, long size);
void ByteSwapFSMX(short direction, void* data, long size);
void ByteSwapFSEP(void* data, long size);
void ByteSwapPTRP(void* data, long size);
void ByteSwapPLOC(short direction, void* data, long size);
void ByteSwapFSVG(void* data, long size);
