#pragma once
// The axis-aligned bounding box of one product, with the two items that carry its corner points
// in the output and the product's name. T is the type of those items: SDAI instances of a Part
// 21 save (DXSdaiAppInstance*) or XML element handles of the AP242 XML export (QORStepXMLNode);
// they are only stored and handed back.
//
// A new box is undefined: its corners span the whole range of doubles, from minus to plus the
// largest double, so that the first union takes the other box as it is.
#include <algorithm>
#include <cmath>
#include <utility>

#include "QORMathPoint.h"
#include "QORStepXMLNode.h"
#include "QORUnicodeString.h"

class DXSdaiAppInstance;

template <class T>
class QOR_EXPORT QORStepBoundingBox {
 public:
  static constexpr double LOW_DBL_VAL = -1.7976931348623157e308;
  static constexpr double MAX_DBL_VAL = 1.7976931348623157e308;

  QORStepBoundingBox() = default;
  QORStepBoundingBox(const QORStepBoundingBox&) = default;
  QORStepBoundingBox& operator=(const QORStepBoundingBox& other) {
    if (this != &other) {
      _P1 = other._P1, _P2 = other._P2;
      _Node1 = other._Node1, _Node2 = other._Node2;
      _ProdName = other._ProdName;
    }
    return *this;
  }
  // A move copies the corners and items and exchanges the names: the source is left with the
  // name the target had.
  QORStepBoundingBox(QORStepBoundingBox&& other) noexcept
      : _P1(other._P1), _P2(other._P2), _Node1(other._Node1), _Node2(other._Node2) {
    std::swap(_ProdName, other._ProdName);
  }
  QORStepBoundingBox& operator=(QORStepBoundingBox&& other) noexcept {
    if (this != &other) {
      _P1 = other._P1, _P2 = other._P2;
      _Node1 = other._Node1, _Node2 = other._Node2;
      std::swap(_ProdName, other._ProdName);
    }
    return *this;
  }
  ~QORStepBoundingBox() = default;

  void SetP1(const QORMathPoint& p) { _P1 = p; }
  void SetP2(const QORMathPoint& p) { _P2 = p; }
  const QORMathPoint& GetP1() const { return _P1; }
  const QORMathPoint& GetP2() const { return _P2; }
  void SetCoordNode1(const T& node) { _Node1 = node; }
  void SetCoordNode2(const T& node) { _Node2 = node; }
  const T& GetCoordNode1() const { return _Node1; }
  const T& GetCoordNode2() const { return _Node2; }
  void SetProdName(const QORUnicodeString& name) { _ProdName = name; }
  const QORUnicodeString& GetProdName() const { return _ProdName; }

  // The log line of the box: "<name> bounding box : min (x,y,z) max (x,y,z)", each coordinate
  // in "%g" form whatever the process locale.
  void ComputeInfo(QORUnicodeString& text) const {
    text = _ProdName;
    text += " bounding box : min (";
    AppendCorner(_P1, text);
    text += ") max (";
    AppendCorner(_P2, text);
    text += ")";
  }

  // True when every coordinate of one corner is at plus or minus the largest double.
  bool UndefBoundingBox() const { return AtLimit(_P1) || AtLimit(_P2); }

  // An undefined box takes the other's corners (defined or not); a defined one grows to hold a
  // defined other box. Items and name stay.
  void UnionBoundingBox(const QORStepBoundingBox& other) {
    if (UndefBoundingBox()) {
      _P1 = other._P1, _P2 = other._P2;
    } else if (!other.UndefBoundingBox()) {
      _P1 = {std::min(_P1.GetX(), other._P1.GetX()), std::min(_P1.GetY(), other._P1.GetY()),
             std::min(_P1.GetZ(), other._P1.GetZ())};
      _P2 = {std::max(_P2.GetX(), other._P2.GetX()), std::max(_P2.GetY(), other._P2.GetY()),
             std::max(_P2.GetZ(), other._P2.GetZ())};
    }
  }

  // The box of the eight corners moved by p' = M p + t (M row by row). The box is not tested
  // for being undefined first: callers leave undefined boxes alone.
  void ApplyMatrix(const double matrix[3][3], const double translation[3]) {
    const double lo[3] = {_P1.GetX(), _P1.GetY(), _P1.GetZ()};
    const double hi[3] = {_P2.GetX(), _P2.GetY(), _P2.GetZ()};
    double mn[3], mx[3];
    for (int corner = 0; corner < 8; ++corner) {
      const double p[3] = {corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2]};
      for (int i = 0; i < 3; ++i) {
        const double v = matrix[i][0] * p[0] + matrix[i][1] * p[1] + matrix[i][2] * p[2] + translation[i];
        mn[i] = corner ? std::min(mn[i], v) : v;
        mx[i] = corner ? std::max(mx[i], v) : v;
      }
    }
    _P1 = {mn[0], mn[1], mn[2]};
    _P2 = {mx[0], mx[1], mx[2]};
  }

 private:
  static void AppendCorner(const QORMathPoint& p, QORUnicodeString& text) {
    QORUnicodeString number;
    const double xyz[3] = {p.GetX(), p.GetY(), p.GetZ()};
    for (int i = 0; i < 3; ++i) {
      number.BuildFromNum(xyz[i], "%g");
      if (i) text += ",";
      text += number;
    }
  }
  static bool AtLimit(const QORMathPoint& p) {
    return std::fabs(p.GetX()) == MAX_DBL_VAL && std::fabs(p.GetY()) == MAX_DBL_VAL &&
           std::fabs(p.GetZ()) == MAX_DBL_VAL;
  }

  QORMathPoint _P1{LOW_DBL_VAL, LOW_DBL_VAL, LOW_DBL_VAL};
  QORMathPoint _P2{MAX_DBL_VAL, MAX_DBL_VAL, MAX_DBL_VAL};
  T _Node1{};
  T _Node2{};
  QORUnicodeString _ProdName;
};

// Both forms are built once, in the library.
extern template class QORStepBoundingBox<DXSdaiAppInstance*>;
extern template class QORStepBoundingBox<QORStepXMLNode>;
