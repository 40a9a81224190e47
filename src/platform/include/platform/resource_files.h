#pragma once
// Classic resource files for older content (libraries, the string substitution file, settings
// kept as resources). Each helper that adds, reads or counts resources makes the given file
// current for its work and the caller's file current again on every return, whatever the
// outcome: the current resource file is process-wide. Failures answer -1, false or 0 and never
// alert.
#include <string>

class TKVStringUTF8;
struct FSRef;

// Opens the file's resources read-write (`write`) or read-only; the reference, or -1 when the
// path names no file or the file holds no readable resource map. A file already open answers
// its reference.
short open_resource_file_fork(TKVStringUTF8 const& path, bool write);
// The same with a Resource Manager permission (1 read-only, 3 read-write). Resources always live
// in the file's data here, whichever fork is asked for; the last argument has no effect.
short open_resource_file(TKVStringUTF8 const& path, short permission, bool dataFork, bool unused);
short open_resource_file(FSRef const& folder, TKVStringUTF8 const& name, short permission, bool dataFork, bool unused);

// Adds a resource to `file`. A negative `id` takes an unused number and stores it into `id`; an
// existing resource of that type and number is replaced when `replace` is set, else the answer
// is false. The copying form copies `length` bytes of `data`; the handle form takes over the
// caller's handle (null afterwards) on success and leaves it alone on failure.
bool add_resource(short file, int length, void* data, unsigned type, short& id, unsigned char* name, bool replace);
bool add_resource(short file, char**& handle, unsigned type, short& id, unsigned char* name, bool replace);
// Copies the first `size` bytes of the resource found in `file` itself by name or by number into
// `out` (a shorter resource leaves the rest of `out` zero). The numbered form stores the
// resource's name into `name` when given.
bool read_resource(short file, int size, void* out, unsigned type, unsigned char* name);
bool read_resource(short file, int size, void* out, unsigned type, int id, unsigned char* name);
// Resources of the type through the chain of open files from `file` on; 0 for -1.
short count_resources(short file, unsigned type);

// Appends the Pascal string `text` to a string-list block being built: a 16-bit count in host
// order followed by the strings. The first call (null `*handle`) makes a 1,000-byte block; it
// grows by 1,000 bytes when a string and 3 bytes do not fit. Answers the used size, or 0 when
// memory runs out or the list would pass the 16-bit sizes.
short build_str_pound_rsrc_handle(unsigned char*** handle, short* used, short* capacity, short* count,
                                  unsigned char** cursor, unsigned char* text);

// The name block that `pascal_gtr` reads; whoever sorts names with it sets it first.
extern unsigned char** pascal_gtr_name_array;
// True when the Pascal string at byte offset *a of the name block sorts after the one at *b;
// bytes compare as signed values.
bool pascal_gtr(short* a, short* b);

// The full path of a file beside the application.
void LocalNameToPathName(TKVStringUTF8 const& name, TKVStringUTF8& path);
