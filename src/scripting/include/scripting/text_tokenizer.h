#pragma once
// Cursor-based lexical readers over NUL-terminated 8-bit text: blanks, identifiers, quoted strings,
// integers, hexadecimal bytes, fixed-point and floating-point numbers. A reader that fails returns
// false and leaves the cursor where it was (getdouble still writes its output).
#include <cstdint>

class TKVStringUTF8;

class TokenSet {
public:
    static const TokenSet& instance();
    unsigned char operator[](unsigned char c) const { return classes_[c]; }

private:
    TokenSet();
    unsigned char classes_[256];
};

inline constexpr unsigned char kClassBlank = 0;
inline constexpr unsigned char kClassIdent = 1;
inline constexpr unsigned char kClassDigit = 2;
inline constexpr int kIdentifierBuffer = 63;  // 62 characters and the NUL

void skwhit(char** cursor);
bool skip_through_eol(char** cursor);
bool getid(char** cursor, char* out, bool upper);
bool getqstring(char** cursor, TKVStringUTF8& out);
bool getint(char** cursor, int* out);
bool getlong(char** cursor, int* out);
bool getshort(char** cursor, short* out);
bool getshort(const char** cursor, short* out);
bool gethexbyte(char** cursor, unsigned char* out);
bool getfixpoint(char** cursor, int* out);
bool getdouble(char** cursor, double* out);
bool getdouble(const char** cursor, double* out);
bool getfloat(char** cursor, float* out);
