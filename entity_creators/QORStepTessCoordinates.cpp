#include "QORStepTessCoordinates.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <type_traits>

#include "QORDXEnvironmentVariable.h"
#include "QORDXTrace.h"
#include "QORSdaiCreatorHelper.h"

namespace {

constexpr int kUnread = -1;
constexpr int kUnsetDefault = 7;
// Beyond this, rounding cannot change a double; larger counts would only overflow the scale.
constexpr int kMaxDigits = std::numeric_limits<double>::max_digits10;

int g_significantDigits = kUnread;

// Leading blanks, an optional sign, then decimal digits up to the first other character; 0 when
// there are none. Saturates rather than overflows.
long long ParseLeadingInteger(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    if (value < 1'000'000) value = value * 10 + (*text - '0');
  return negative ? -value : value;
}

int ReadSetting() {
  char* text = QORGetEnvValue("QORDXSTEPTessArrondi");
  if (!text) return kUnsetDefault;
  const long long digits = ParseLeadingInteger(text);
  QORFreeEnvValue(text);
  return digits < 0 || digits > kMaxDigits ? 0 : static_cast<int>(digits);
}

double PowerOfTen(int exponent) {
  // Exact up to 1e22, so that dividing by it gives the nearest double to the decimal.
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  return exponent <= 22 ? kExact[exponent] : std::pow(10.0, exponent);
}

void PutTrace() { GetStepTrace().Put(10, "Start QORStepWriteTessellation::CreateSdaiCoordinatesList\n"); }

template <class Real>
int AppendTriples(DXSdaiAggrInstance* target, int n, const Real* xyz, double factor, int digits) {
  if (!target || !xyz || n < 1) return 0;
  for (int i = 0; i < n; ++i) {
    DXSdaiAggrInstance* triple = target->CreateAggrInstance();
    if (!triple) return i;
    for (int k = 0; k < 3; ++k) {
      double v = double(xyz[3 * i + k]) * factor;
      if constexpr (std::is_same_v<Real, float>) v = double(float(v));
      triple->AddMember(RoundToSignificantDigits(v, digits));
    }
  }
  return n;
}

template <class Real>
int AppendToListT(DXSdaiAppInstance* list, int n, const Real* xyz, double factor) {
  DXSdaiAggrInstance* coords = QORStepTess::PositionCoords(list);
  if (!coords) return 0;
  const int before = coords->GetMemberCount();
  const int added = QORStepTess::AppendPoints(coords, n, xyz, factor);
  list->PutAttr("NPOINTS", sdaiINTEGER, DXSdaiPrimitiveH(before + added));
  return before;
}

}  // namespace

int QORStepTess::SignificantDigitsSetting() {
  if (g_significantDigits == kUnread) g_significantDigits = ReadSetting();
  return g_significantDigits;
}

void QORStepTess::ResetSignificantDigitsSetting() { g_significantDigits = kUnread; }

double RoundToSignificantDigits(double value, int digits) {
  const int setting = QORStepTess::SignificantDigitsSetting();
  const double magnitude = std::fabs(value);
  int d = digits;
  if (digits == QORStepTess::kCoordinateDigits) {
    d = setting;
    if (setting != 0) {
      if (magnitude > 10000) d = 10;
      else if (magnitude > 1000) d = 9;
      else if (magnitude > 100) d = 8;
    }
  }
  if (value == 0.0 || d <= 0 || d > kMaxDigits || !std::isfinite(value)) return value;

  // Scale so that the digits kept lie before the point, round there, scale back. Scaling by an
  // exact power of ten (rather than multiplying by its inexact reciprocal) makes the result the
  // double nearest to the rounded decimal, which is what the file then shows.
  const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  const int shift = d - 1 - exponent;
  double rounded;
  if (shift >= 0) {
    const double scale = PowerOfTen(shift);
    if (!std::isfinite(scale)) return value;  // subnormal values: nothing worth rounding
    rounded = std::floor(magnitude * scale + 0.5) / scale;
  } else {
    const double scale = PowerOfTen(-shift);
    rounded = std::floor(magnitude / scale + 0.5) * scale;
  }
  return std::copysign(rounded, value);
}

DXSdaiAggrInstance* QORStepTess::PositionCoords(DXSdaiAppInstance* list) {
  if (!list) return nullptr;
  if (DXSdaiAggrInstance* coords = QORDXSdaiHelper::Instance::GetAggregate(list, "POSITION_COORDS")) return coords;
  return list->CreateAggrInstance("POSITION_COORDS");
}

int QORStepTess::PointCount(DXSdaiAppInstance* list) {
  const DXSdaiAggrInstance* coords = QORDXSdaiHelper::Instance::GetAggregate(list, "POSITION_COORDS");
  return coords ? coords->GetMemberCount() : 0;
}

int QORStepTess::AppendPoints(DXSdaiAggrInstance* coords, int n, const float* xyz, double factor) {
  return AppendTriples(coords, n, xyz, factor, kCoordinateDigits);
}
int QORStepTess::AppendPoints(DXSdaiAggrInstance* coords, int n, const double* xyz, double factor) {
  return AppendTriples(coords, n, xyz, factor, kCoordinateDigits);
}
int QORStepTess::AppendNormals(DXSdaiAggrInstance* normals, int n, const float* xyz) {
  return AppendTriples(normals, n, xyz, 1.0, kNormalDigits);
}
int QORStepTess::AppendNormals(DXSdaiAggrInstance* normals, int n, const double* xyz) {
  return AppendTriples(normals, n, xyz, 1.0, kNormalDigits);
}

int QORStepTess::AppendToList(DXSdaiAppInstance* list, int n, const float* xyz, double factor) {
  return AppendToListT(list, n, xyz, factor);
}
int QORStepTess::AppendToList(DXSdaiAppInstance* list, int n, const double* xyz, double factor) {
  return AppendToListT(list, n, xyz, factor);
}

DXSdaiAppInstance* CreateEmptySdaiCoordinatesList(DXSdaiModel*& model) {
  PutTrace();
  QORSdaiCreatorHelper list(model, "COORDINATES_LIST");
  DXSdaiAggrInstance* coords = nullptr;
  list.String("NAME", " ").Integer("NPOINTS", 0).Aggregate("POSITION_COORDS", coords);
  return list.Instance();
}

DXSdaiAppInstance* CreateSdaiCoordinatesList(DXSdaiModel*& model, int n, float* xyz) {
  PutTrace();
  QORSdaiCreatorHelper list(model, "COORDINATES_LIST");
  DXSdaiAggrInstance* coords = nullptr;
  list.String("NAME", " ").Aggregate("POSITION_COORDS", coords);
  const int written = QORStepTess::AppendPoints(coords, n, xyz, QORSdaiCreatorHelper::LengthFactor());
  list.Integer("NPOINTS", written);
  return list.Instance();
}

void PopulateSdaiCoordinatesList(DXSdaiAppInstance*& list, QORRawCollfloat& xyz) {
  DXSdaiAggrInstance* coords = QORStepTess::PositionCoords(list);
  if (!coords) return;
  const int previous = list->GetAttr("NPOINTS").GetInteger();
  const int added = QORStepTess::AppendPoints(coords, xyz.Size() / 3, xyz.Data(), QORSdaiCreatorHelper::LengthFactor());
  list->PutAttr("NPOINTS", sdaiINTEGER, DXSdaiPrimitiveH(previous + added));
}
