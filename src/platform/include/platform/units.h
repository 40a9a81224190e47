#pragma once
// Lengths between pixels and the units the user sees, numbers typed by the user, and a
// rectangle-list resource's sizes. Unit codes are 16-bit: 1 pixels, 2 inches, 3 centimetres,
// 4 points (72.27 to the inch), 5 picas (6.0225 to the inch), 6 columns (2 inches), 7 percent
// of a whole; any other code converts as pixels. Main thread.
#include <cstdint>

namespace Vimbo::Tessary::Utility {

enum : short {
    kUnitPixels = 1,
    kUnitInches = 2,
    kUnitCentimetres = 3,
    kUnitPoints = 4,
    kUnitPicas = 5,
    kUnitColumns = 6,
    kUnitPercent = 7,
};

// The unit names are entries 1 to 5 of this string list.
inline constexpr short kUnitNamesList = 6;

// The two reports of the number reader: a character that cannot be part of a number, and a
// number outside its range.
inline constexpr short kAlertBadNumber = 87;
inline constexpr short kAlertNumberOutOfRange = 13;

// What the number reader needs of the shell. The start-up installs the program's stop alert;
// until then nothing is shown. `decimal_point` is the locale's separator (tests put in another).
struct NumericTextHost {
    void (*stop_alert)(short number) = nullptr;
    char (*decimal_point)() = nullptr;
};
void SetNumericTextHost(const NumericTextHost& host);
const NumericTextHost& GetNumericTextHost();

}  // namespace Vimbo::Tessary::Utility

double pixels2units(double value, short unit, double resolution, double whole);
double units2pixels(double value, short unit, double resolution, double whole);

// Reads the number in the length-prefixed `text`, which is rewritten in place as zero-terminated
// text with the locale's separator turned into ".". Leading spaces are skipped and an empty text
// reads as 0; digits, the separator, "%", "+", "-", ".", "E" and "e" are the accepted characters.
// With `max` below `min` there is no range. False (and `out` untouched) for a rejected character
// or a number out of range, each with its stop alert when `report` (the character alert only
// when there is a range).
bool GetDoubleFromString(unsigned char* text, double* out, double min, double max, bool report);

// Width and height of rectangle `index` (from 0) of the 'nrct' resource `id` of the current
// resource file; 100 by 100 when there is no such resource or rectangle.
void get_window_size(short id, short index, short* width, short* height);

// The dialog-field helpers of the classic dialogs. The dialogs read their fields through data
// sources now; these only answer.
bool GetShortIText(char** item, short* out, short min, short max);
bool GetIntIText(char** item, int* out, int min, int max);
bool GetLongIText(char** item, int* out, int min, int max);
bool GetDoubleIText(char** item, double* out, double min, double max, bool report);
bool GetFloatIText(char** item, float* out, float min, float max, bool report);
double QGetDoubleIText(char** item);
void PutDoubleUText(char** item, double value, short unit);

namespace Vimbo::Tessary::Math {
// Computed in double precision with pi to double precision, answered as float.
float deg2rad(float a);
float rad2deg(float a);
}  // namespace Vimbo::Tessary::Math
