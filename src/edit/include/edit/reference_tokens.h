#pragma once
// Script handlers of the reference-layer tokens, and the workers their playback reaches.
#include <string>

#include "core/door.h"

class canvas;
class cruiser;
struct ref_trans;
struct session_channel;
struct token_header;

// The workers of free transform, commit and place (the program's own by default).
void reference_token_free_transform(canvas* doc);
void reference_token_commit(canvas* doc, cruiser* item);
// Reads the file at `path` as a document and places it (reference_place.cpp); the readers'
// alerts tell why a file could not be read, and nothing is placed then.
void reference_token_place_file(const std::string& path, const ref_trans& t, bool retain_mask);
struct ReferenceTokenHost {
    void (*free_transform)(canvas* doc) = reference_token_free_transform;
    void (*commit_transform)(canvas* doc, cruiser* item) = reference_token_commit;
    // Opens the file as a document and places it through the transform (records token 179).
    void (*place_file)(const std::string& path, const ref_trans& t, bool retain_mask) = reference_token_place_file;
};
void SetReferenceTokenHost(const ReferenceTokenHost& host);
const ReferenceTokenHost& GetReferenceTokenHost();

bool proc_free_transform(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_commit_transform(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_set_transform(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_set_duplicate_transform(short mode, session_channel* channel, token_header* header, char** text,
                                  bool alternate);
bool proc_place(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
