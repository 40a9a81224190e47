#pragma once
// Legacy resource files: typed, numbered, optionally named blocks of bytes kept in the published
// resource-file layout (a 16-byte header, the data section, the map with its type list, reference
// lists and name list; every number big-endian). The file lives in a file's data fork.
//
// Only what the program still needs: open a file read-only or read-write, make it current, walk
// the types and resources of the current file, look one up by number or name, read a resource's
// id, type and name, add and remove resources, close (writing back changes of a writable file).
// The open files form a chain, newest first; only counting walks it (from the current file to the
// files opened before it), every other look-up asks the current file alone.
#include <cstdint>
#include <string>
#include <vector>

#include "host/memory.h"

using ResType = uint32_t;
using ResFileRef = int16_t;

inline constexpr OSErr resNotFound = -192;
inline constexpr OSErr resFNotFound = -193;  // no such open resource file
inline constexpr OSErr mapReadErr = -199;    // the map is damaged
inline constexpr OSErr eofErr = -39;         // the file ended inside a structure
inline constexpr OSErr fnfErr = -43;         // file not found
inline constexpr OSErr wrPermErr = -61;      // the file was opened read-only
inline constexpr OSErr ioErr = -36;
inline constexpr OSErr addResFailed = -194;

inline constexpr int8_t fsRdPerm = 1;
inline constexpr int8_t fsRdWrPerm = 3;

// Opens the resource file in the data fork of the file at `path` (UTF-8). Returns its reference
// (> 0) and makes it current, or -1 with ResError() set (missing file, damaged layout). Opening a
// file that is already open answers the existing reference.
ResFileRef OpenResourceFileAtPath(const char* path, int8_t permission);
// Closes the file; a writable file whose resources were removed is written back first.
void CloseResFile(ResFileRef ref);

// The current resource file: 0 when none is open.
ResFileRef CurResFile();
void UseResFile(ResFileRef ref);  // an unknown reference leaves the current file (ResError set)
void SetResLoad(bool load);
bool LMGetResLoad();

// Types and resources of the current file only. Indexes start at 1.
int16_t Count1Types();
void Get1IndType(ResType* type, int16_t index);  // 0 when out of range
int16_t Count1Resources(ResType type);
// The resource's handle, owned by the open file and disposed of when it closes; null when absent.
Handle Get1IndResource(ResType type, int16_t index);
Handle Get1Resource(ResType type, int16_t id);
// Id, type and name (length-prefixed) of a resource handle; unknown handles set ResError.
void GetResInfo(Handle resource, int16_t* id, ResType* type, unsigned char* name);
// Removes the resource from its file (the handle stays valid until the caller disposes of it).
void RemoveResource(Handle resource);
// The resource of that type whose name equals the Pascal string `name` byte for byte; null when
// absent.
Handle Get1NamedResource(ResType type, const unsigned char* name);
// Drops the file's copy of a resource handle; the handle must not be used afterwards.
void ReleaseResource(Handle resource);

// Resources of a type through the chain, from the current file to the files opened before it.
int16_t CountResources(ResType type);
// A resource number (128 or above) not yet used for the type in the current file.
int16_t Unique1ID(ResType type);
// Makes `data` a new resource of the current, writable file (ResError: wrPermErr for a read-only
// file, addResFailed for a null handle). The file owns the handle from then on; its bytes are
// taken when the resource is written or the file closes.
void AddResource(Handle data, ResType type, int16_t id, const unsigned char* name);
// Takes the handle's present bytes as the resource's data (the file writes them at close).
void WriteResource(Handle resource);
// Hands the resource's handle to the caller: the file keeps the data but forgets the handle.
void DetachResource(Handle resource);
// Writes a changed, writable file back now instead of at close.
void UpdateResFile(ResFileRef ref);

OSErr ResError();

// Writes a new resource file holding these records in the published layout (replacing a file of
// that name). Used to build files for tests and by converters; answers 0 or an error code.
struct ResourceRecord {
    ResType type = 0;
    int16_t id = 0;
    std::string name;  // at most 255 bytes are kept; empty for none
    std::vector<unsigned char> data;
    uint8_t attributes = 0;
};
OSErr WriteResourceFile(const char* path, const std::vector<ResourceRecord>& records);
// Reads every record of a resource file without opening it as a current file.
OSErr ReadResourceFile(const char* path, std::vector<ResourceRecord>& records);
