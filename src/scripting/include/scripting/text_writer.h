#pragma once
// The script text writer: exports a token stream as script text, each token printed by its
// handler (or simple parameter), and the line writers the handlers print with.
#include <cstdio>

#include "scripting/text_reader.h"

struct DateTimeRec;

extern FILE* ochan;

int script_output(const char* line);
void output_slider_change(const char* name, int value, SliderParameterType type);
void output_check_box(const char* name, short value);
void output_popup(const char* name, short value);
void output_string(const char* name, const char* text);
// "date <date> time <time>" as a length-prefixed string (256 bytes).
void DTR2string(const DateTimeRec* time, unsigned char* out);

// How an export ended.
enum class ExportEnd { kNotOpened, kSessionEnd, kUnprintable, kDamaged };

void session_to_text_file(short script_number, short open_mode, FILE* out, bool blank_line_at_end);
ExportEnd session_to_text_file(const unsigned char* data, unsigned long length, FILE* out, bool blank_line_at_end);
