#include "core/text_number.h"

#include <cstring>

char* cpystr(char* destination, const char* source) {
  while ((*destination = *source++) != '\0') ++destination;
  return destination;
}

bool cmpbuf(const char* a, const char* b, short length) {
  for (short i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

void upper(char* text, short length) {
  for (short i = 0; i < length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

void lower(char* text, short length) {
  for (short i = 0; i < length; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

int scnstr(const char* text, char c) {
  int i = 0;
  while (text[i] != c && text[i] != '\0') ++i;
  return i;
}

short texttoint(const char* text) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  // Accumulated unsigned so long digit runs wrap instead of overflowing; the result keeps the
  // low 16 bits.
  unsigned value = 0;
  for (; *text != '\0'; ++text)
    if (*text >= '0' && *text <= '9') value = value * 10u + static_cast<unsigned>(*text - '0');
  if (negative) value = 0u - value;
  return static_cast<short>(static_cast<uint16_t>(value));
}

char* inttotext(char* destination, short value) {
  int v = value;
  if (v < 0) {
    *destination++ = '-';
    v = -v;  // -32,768 comes out as its digits too
  }
  char digits[6];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *destination++ = digits[--n];
  *destination = '\0';
  return destination;
}

unsigned short rotate(unsigned short value, short count) {
  const unsigned n = static_cast<unsigned>(count) & 15u;
  if (n == 0) return value;
  return static_cast<unsigned short>((value << n) | (value >> (16 - n)));
}

unsigned char* ConvertCToPascalString(const char* source, unsigned char* destination) {
  size_t n = std::strlen(source);
  if (n > 255) n = 255;  // the length byte cannot say more
  destination[0] = static_cast<unsigned char>(n);
  std::memcpy(destination + 1, source, n);
  return destination;
}

char* ConvertPascalToCString(const unsigned char* source, char* destination) {
  const size_t n = source[0];
  std::memmove(destination, source + 1, n);
  destination[n] = '\0';
  return destination;
}

void DebugCStr(const char*) {}

void TranslateRect(Rect& rect, const Point& offset) {
  auto add = [](int16_t a, int16_t b) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
  };
  rect.left = add(rect.left, offset.h);
  rect.right = add(rect.right, offset.h);
  rect.top = add(rect.top, offset.v);
  rect.bottom = add(rect.bottom, offset.v);
}

int32_t GetDoubleTime() { return 32; }
