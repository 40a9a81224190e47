#pragma once
// The brush variant file: one BrushDefinition as a small XML document, its reader state, error
// codes and messages, and the file-level read and write that callers use (a read goes into a
// fresh record, a write goes to a temporary name that is renamed when the stream is good).
#include <cstdint>
#include <iosfwd>
#include <string>

#include "engine/brush_definition.h"

// X(code, text): the codes a read leaves in error_code (-1 is a clean read).
#define BRUSH_VARIANT_ERRORS(X)                                                        \
  X(0, "the text is not well-formed XML")                                              \
  X(2, "an attribute that the watercolour or particle element does not have")          \
  X(3, "an unknown particle spring geometry")                                          \
  X(4, "no brush definition element was found")                                        \
  X(5, "a flag that is neither True nor False")                                        \
  X(6, "an attribute that the format element does not have")                           \
  X(7, "an attribute that the brush type element does not have")                       \
  X(8, "an attribute that the physical brush element does not have")                   \
  X(9, "an attribute that the dab application element does not have")                  \
  X(10, "an attribute that the stroke path element does not have")                     \
  X(11, "an attribute that the colour element does not have")                          \
  X(12, "an attribute that the cloning element does not have")                         \
  X(13, "an attribute that the well element does not have")                            \
  X(14, "an attribute that the expression element does not have")                      \
  X(15, "an attribute that the plug-in element does not have")                         \
  X(16, "an attribute that the interface element does not have")                       \
  X(17, "an unknown dab type")                                                         \
  X(18, "an unknown dab flag")                                                         \
  X(19, "a dab flag list that does not parse")                                         \
  X(20, "an unknown brush source")                                                     \
  X(21, "a plug-in stroke type that is not a number")                                  \
  X(22, "a plug-in stroke type above 100")                                             \
  X(23, "an unknown stroke type")                                                      \
  X(24, "a plug-in method that is not a number")                                       \
  X(25, "a plug-in method above 100")                                                  \
  X(26, "an unknown method")                                                           \
  X(27, "an unknown liquid ink type")                                                  \
  X(28, "an unknown behaviour flag")                                                   \
  X(29, "a behaviour flag list that does not parse")                                   \
  X(30, "an unknown pen control flag")                                                 \
  X(31, "a pen control flag list that does not parse")                                 \
  X(32, "an unknown profile")                                                          \
  X(33, "an unknown impasto draw method")                                              \
  X(34, "an unknown impasto draw-to flag")                                             \
  X(35, "an impasto draw-to list that does not parse")                                 \
  X(36, "an unknown colour variability type")                                          \
  X(37, "an unknown expression source")                                                \
  X(38, "an unknown clone type")                                                       \
  X(39, "an unknown clone flag")                                                       \
  X(40, "a clone flag list that does not parse")                                       \
  X(41, "plug-in data with a bad or missing hexadecimal digit")                        \
  X(42, "plug-in data longer than 88 digits")                                          \
  X(43, "a four-character code with fewer than four printable characters")             \
  X(44, "a four-character code longer than four characters")                          \
  X(45, "an unknown brush control flag")                                               \
  X(46, "a brush control flag list that does not parse")                               \
  X(47, "an unknown brush size control flag")                                          \
  X(48, "a brush size control flag list that does not parse")                          \
  X(49, "a colour not in the form (r,g,b)")                                            \
  X(50, "a number with an exponent above 35")                                          \
  X(51, "a number that does not parse")                                                \
  X(52, "a whole number outside -32768 to 32767")                                      \
  X(53, "a whole number that does not parse")                                          \
  X(54, "a required attribute is missing")

enum BrushVariantError : int32_t {
  kBrushVariantClean = -1,
#define BV_ERROR_ENUM(code, text) kBrushVariantError##code = code,
  BRUSH_VARIANT_ERRORS(BV_ERROR_ENUM)
#undef BV_ERROR_ENUM
};
// The problem text of a code, or null for a code that has none.
const char* brush_variant_error_text(int32_t code);
// Codes that end a read: the document could not be used at all.
bool brush_variant_error_is_fatal(int32_t code);

inline constexpr int kBrushParserFileNameBytes = 256;
inline constexpr int kBrushParserMaxName = 63;

// The reader's state for one read, on the reader's stack.
struct TBrushDefinitionParserState {
  // Open elements. Every start tag counts, so unknown or nested elements are skipped and the
  // elements after them still read.
  uint32_t depth = 0;
  bool in_root = false;
  int16_t element = -1;
  int16_t attribute = -1;
  bool element_seen = false;
  char file_name[kBrushParserFileNameBytes + 1] = {};
  BrushDefinition* definition = nullptr;
  uint64_t seen[4] = {};  // bit n: attribute n was handed to set_attribute
  XML_ParserStruct* parser = nullptr;
  // For the message of a failed read: where the parser stopped, and the last attribute that
  // left a code.
  unsigned long xml_line = 0;
  std::string xml_message;
  char problem_attribute[kBrushParserMaxName + 1] = {};
  int16_t problem_element = -1;
  int16_t missing_attribute = -1;

  bool was_seen(int number) const { return (seen[number >> 6] >> (number & 63)) & 1u; }
  void mark_seen(int number) { seen[number >> 6] |= uint64_t{1} << (number & 63); }
};

void brush_definition_start(void* state, const char* name, const char** attributes);
void brush_definition_end(void* state, const char* name);

// Brush substitution as the brush controls see it. Until the substituted-brush tools are
// built this is a door: with nothing installed there is no substitution, and every question
// answers the engine's current brush (context slot bdef).
class BrushSubstitution {
 public:
  struct Door {
    bool (*hasSubstitution)() = nullptr;
    // The record that receives substituted values (null: none).
    BrushDefinition* (*getSubstitution)() = nullptr;
    // The substitute while one is set and not switched in, else the current brush.
    BrushDefinition* (*getCurrentBrush)() = nullptr;
    // The saved main brush while the substitute is switched in, else the current brush.
    BrushDefinition* (*getMainBrush)() = nullptr;
  };
  static BrushSubstitution& instance();
  bool hasSubstitution();
  BrushDefinition* getSubstitution();
  BrushDefinition* getCurrentBrush();
  BrushDefinition* getMainBrush();
  // Installs the real answers; a default-constructed door restores the defaults.
  static void SetDoor(const Door& door);
  using CurrentBrushProc = BrushDefinition* (*)();
  static void SetCurrentBrushDoor(CurrentBrushProc proc);
};

// ---- File-level reads and writes ----

struct BrushVariantReadResult {
  int32_t code = kBrushVariantClean;  // the definition's error_code after the read
  bool used = false;                  // the definition was handed to the caller
  std::string message;                // empty for a clean read
};
// Which reads reach the caller's definition: only clean ones, or every read that produced a
// complete definition (codes other than 0, 4 and 54 only mark values that did not convert).
enum class BrushVariantAccept : uint8_t { CleanOnly, Usable };
// Reads a variant into a fresh definition and copies it into `out` when `accept` allows; `out`
// is otherwise left as it was. `name` names the source in the message.
BrushVariantReadResult read_brush_variant(std::istream& in, const std::wstring& name, BrushDefinition& out,
                                          BrushVariantAccept accept);
BrushVariantReadResult read_brush_variant_file(const std::string& path, BrushDefinition& out,
                                               BrushVariantAccept accept);
// Writes a variant file through a temporary name; false (with a message) when any step failed,
// the previous file then stays as it was.
bool write_brush_variant_file(const std::string& path, BrushDefinition& definition, bool stampRevision,
                              std::string* message);
