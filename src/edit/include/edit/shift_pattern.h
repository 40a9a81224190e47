#pragma once
// Shift Pattern: a seamless pattern document's content moved with wrap-around, its brick offset
// carried by the rows or columns that wrap, and script token 144.

#include <cstdint>
#include <vector>

class picture;
class IPictureDatabase;
struct session_channel;
struct token_header;

inline constexpr int16_t kTokenShiftPattern = 144;  // also the undo code
// The database `shift_pattern` works on: 4 the depth database, anything else the colour one.
inline constexpr int16_t kShiftDepthDatabase = 4;

// Pattern types of a picture (`picture::pattern_type`).
enum : int16_t { kPatternNone = 0, kPatternGrid = 1, kPatternRowsOffset = 2, kPatternColumnsOffset = 3 };

// Moves a run's content by t towards its end with wrap-around (t any integer).
void rotate_run(std::vector<unsigned>& run, int t);

void shift_pattern(picture* p, int16_t kind, int16_t dx, int16_t dy);
void shiftPatternFast(picture* p, IPictureDatabase* db, int16_t dx, int16_t dy);
void shiftPatternCompat(picture* p, IPictureDatabase* db, int16_t dx, int16_t dy);

// Token 144 into every recording session.
void rec_shift_pattern(int16_t dx, int16_t dy);
// Playback's whole shift of the current document: normalised, one undo entry, both databases,
// the selection paths dropped, the token recorded again.
void play_shift_pattern(int16_t dx, int16_t dy);
bool proc_shift_pattern(short mode, session_channel* channel, token_header* header, char** text, bool);
void InstallShiftPatternScriptHandlers();
