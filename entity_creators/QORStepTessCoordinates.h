#pragma once
// The COORDINATES_LISTs of AP242 tessellated items and the rounding of what they hold. Items
// address their points by 1-based position in a list, and the tessellated writer lets many items
// share one list; points are only ever appended, so stored indices stay valid.
//
// Every coordinate is multiplied by the length factor of the settings and rounded to the
// significant digits of the environment variable "QORDXSTEPTessArrondi" (read once per process,
// at the first rounding: unset 7; 0, a negative count, more digits than a double holds or a text
// without leading digits switch rounding off). Magnitudes above 100, 1000 and 10000 keep 8, 9
// and 10 digits in place of the setting. Normals are unit vectors: never scaled, always rounded
// to 4 digits.
//
// Single-precision input is narrowed again after scaling, so that what is written is the value
// the host held at the export unit.
#include "DXSdai.h"
#include "QORRawColl.h"

// NAME " ", NPOINTS 0 and an empty POSITION_COORDS; null when the schema has no COORDINATES_LIST.
QOR_EXPORT DXSdaiAppInstance* CreateEmptySdaiCoordinatesList(DXSdaiModel*& model);
// The n points of xyz (3n values), scaled and rounded. NPOINTS counts the points written: none
// for n below 1 or a null array.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCoordinatesList(DXSdaiModel*& model, int n, float* xyz);
// Appends the Size() / 3 points of xyz to the list (POSITION_COORDS created when missing) and adds
// their number to NPOINTS. A null list is left alone.
QOR_EXPORT void PopulateSdaiCoordinatesList(DXSdaiAppInstance*& list, QORRawCollfloat& xyz);

// `value` rounded half away from zero to `digits` significant digits; -1 asks for the setting
// and its magnitude ladder. Zero, a count of no digits or of more than a double holds, and
// values that are not finite come back unchanged.
QOR_EXPORT double RoundToSignificantDigits(double value, int digits);

namespace QORStepTess {

inline constexpr int kCoordinateDigits = -1;  // the setting, with its ladder
inline constexpr int kNormalDigits = 4;

// The significant-digits setting, fixed at the first call of the process; 0 means no rounding.
QOR_EXPORT int SignificantDigitsSetting();
// Forgets the setting so that the next rounding reads the variable again (tests change it).
QOR_EXPORT void ResetSignificantDigitsSetting();

// The POSITION_COORDS aggregate of a list, created when the list has none; null for a null list.
QOR_EXPORT DXSdaiAggrInstance* PositionCoords(DXSdaiAppInstance* list);
// The number of points the list holds (members of POSITION_COORDS); 0 for a null list.
QOR_EXPORT int PointCount(DXSdaiAppInstance* list);

// Append n triples as inner lists of three reals; a null array or a count below 1 appends
// nothing. The number appended is returned. Points are multiplied by `factor` and rounded with
// the setting; normals are rounded to 4 digits.
QOR_EXPORT int AppendPoints(DXSdaiAggrInstance* coords, int n, const float* xyz, double factor);
QOR_EXPORT int AppendPoints(DXSdaiAggrInstance* coords, int n, const double* xyz, double factor);
QOR_EXPORT int AppendNormals(DXSdaiAggrInstance* normals, int n, const float* xyz);
QOR_EXPORT int AppendNormals(DXSdaiAggrInstance* normals, int n, const double* xyz);

// Appends the points to the list and sets NPOINTS to the points it then holds. Returns the
// number of points it held before, which the appended points' indices start after.
QOR_EXPORT int AppendToList(DXSdaiAppInstance* list, int n, const float* xyz, double factor);
QOR_EXPORT int AppendToList(DXSdaiAppInstance* list, int n, const double* xyz, double factor);

}  // namespace QORStepTess
