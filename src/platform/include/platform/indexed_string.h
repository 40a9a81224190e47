#pragma once
// Entries of the old numbered string lists, kept in the string tables' "Str#" category under the
// key "<list>_<index>". A miss leaves the table's missing-entry text ("?key?") in the output and
// answers something other than 1.
#include <string>

class TKVStringUTF8;

int GetIndexString(TKVStringUTF8& out, short list, short index);
int GetIndexString(std::wstring& out, short list, short index);
// Length-prefixed output in the system encoding; `out` holds 256 bytes.
int GetIndexString(unsigned char* out, short list, short index);
bool IndexStringExists(short list, short index);
