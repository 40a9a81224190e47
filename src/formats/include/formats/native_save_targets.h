#pragma once
// Save targets. Saving never harms the user's file: a writer writes a temporary file beside the
// target, flushes and syncs it, and renames it over the target only once it is complete; on any
// failure the temporary file is removed and the old file stays as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "quillet/riff_header.h"

class canvas;
struct FSRef;

// Set when a file already stood at the target with the same type and creator.
extern bool save_finder_info;

// Checks the target of a document: the folder exists and the volume has room for `size` bytes
// (its sign ignored) beyond what the replaced file frees; sets `save_finder_info`. The existing
// file is left in place. False (with stop alert 20 for a full volume) when the save cannot go on.
bool validate_file(canvas* doc, long size, uint32_t type, uint32_t creator);
bool validate_path(const std::string& path, long size, uint32_t type, uint32_t creator);

// The temporary file of one save: a stream over "<target>.tsry-XXXXXX" in the target's folder.
class NativeSaveFile : public CRiffDataStream {
public:
    // Flushes, syncs, gives the file its type and creator and renames it over the target. False
    // (with the temporary file removed) when any step fails.
    bool commit();
    // Removes the temporary file (also done by the destructor when not committed).
    void abandon();
    ~NativeSaveFile() override;
    const std::string& target() const { return fTarget; }
    const std::string& temporary() const { return fTemporary; }

private:
    friend NativeSaveFile* hsave_open_path(const std::string&, long, uint32_t, uint32_t);
    friend NativeSaveFile* hsave_open(canvas*, long, uint32_t, uint32_t);
    void forget();
    NativeSaveFile(const std::string& target, const std::string& temporary, uint32_t type, uint32_t creator);
    std::string fTarget, fTemporary;
    uint32_t fType, fCreator;
    bool fDone = false;
    canvas* fDocument = nullptr;  // the document whose save this is, when opened for one
};

// Validates the target and opens its temporary file; null when either fails. The caller owns
// the result and must `commit` or `abandon` it, then release it.
NativeSaveFile* hsave_open(canvas* doc, long size, uint32_t type, uint32_t creator);
NativeSaveFile* hsave_open_path(const std::string& path, long size, uint32_t type, uint32_t creator);

// A JPEG of the document's 512-pixel preview (quality 0.55); false when there is no preview or
// coding fails, and the buffer is then left as it was.
bool createJPEGPreview(canvas* doc, std::vector<unsigned char>& buffer, short* width, short* height);

// File references of a document: its file, and its folder (paramErr -50 for a null argument, the
// reference's error when the item does not exist).
int16_t getCanvasFSRef(canvas const* doc, FSRef* ref);
int16_t getCanvasParentFSRef(canvas const* doc, FSRef* ref);
// `path` := the reference's POSIX path; answers the conversion's result.
int16_t setParentFromFSRef(std::string& path, FSRef const* ref);

// After a failed write: removes what the failed save left, that is the document's temporary file
// while its save is open. The document's existing file is never touched, since the writers only
// replace it with a complete copy.
void delete_canvas_file(canvas& doc);
