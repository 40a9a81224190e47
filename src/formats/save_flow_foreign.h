#pragma once
// The foreign writers as the save flow calls them (kept apart: the foreign-format contract and
// the native file name their alerts alike).
#include <string>

class canvas;

short write_foreign_type(canvas* doc, short type, short saveMask, bool complete, bool warn, const std::string& finalName,
                         bool uncompressedOption);
// The document can give an alpha channel to the writers that keep one.
bool document_can_save_alpha(canvas* doc);
