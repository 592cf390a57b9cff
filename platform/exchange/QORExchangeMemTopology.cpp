// The element base, points, axis systems and the topology of the in-memory exchange model.
#include <algorithm>
#include <unordered_set>
#include <string>

#include "QORDXError.h"
#include "QORExchangeMapping.h"
#include "QORExchangeMemSupport.h"
#include "QORExchangeModeller.h"

using qor_mem::Answer;

QORExchangeHandedList::~QORExchangeHandedList() = default;

namespace qor_mem {

void Frame(const double axis[3], const double* x, double X[3], double Y[3], double Z[3]) {
  Copy(axis, Z);
  if (!Normalize(Z)) Z[0] = 0, Z[1] = 0, Z[2] = 1;
  double candidate[3] = {1, 0, 0};
  if (x) Copy(x, candidate);
  // Remove the part along Z; a direction parallel to Z is replaced by the axis least aligned with Z.
  double along = Dot(candidate, Z);
  for (int i = 0; i < 3; ++i) X[i] = candidate[i] - along * Z[i];
  if (Norm(X) < 1e-12) {
    const int least = std::fabs(Z[0]) <= std::fabs(Z[1]) && std::fabs(Z[0]) <= std::fabs(Z[2]) ? 0
                      : std::fabs(Z[1]) <= std::fabs(Z[2])                                   ? 1
                                                                                              : 2;
    double e[3] = {0, 0, 0};
    e[least] = 1;
    along = Dot(e, Z);
    for (int i = 0; i < 3; ++i) X[i] = e[i] - along * Z[i];
  }
  Normalize(X);
  Cross(Z, X, Y);
}

void ThrowModellerError(const QORExchangeMemElement& element, const char* interfaceName, const char* operation) {
  std::string text = std::string("modeller error requested on ") + element.IsA();
  if (!element.Name().IsEmpty()) text += " '" + element.Name().ToUTF8() + "'";
  text += std::string(": ") + interfaceName + "::" + operation;
  throw QORDXError(QORDXError::kModeller, text);
}

}  // namespace qor_mem

namespace {

// A new list of `I` handles over `items`, for the caller.
template <class I, class T>
QORExchangeList<QORVar<I>>* MakeList(const std::vector<QORVar<T>>& items) {
  auto* list = new QORExchangeList<QORVar<I>>();
  list->Reserve(static_cast<int>(items.size()));
  for (const QORVar<T>& item : items) list->Append(QORVar<I>(static_cast<I*>(item.Get())));
  return list;
}

QORListValQORIExchangeEdgeUse_var* MakeUses(const std::vector<QORExchangeEdgeUseData>& uses) {
  auto* list = new QORListValQORIExchangeEdgeUse_var();
  list->Reserve(static_cast<int>(uses.size()));
  for (const QORExchangeEdgeUseData& use : uses)
    list->Append(QORIExchangeEdgeUse_var::Adopt(new QORExchangeMemEdgeUse(use.edge.Get(), use.reversed)));
  return list;
}

// Gauss-Legendre nodes and weights on [-1, 1], 8 points.
constexpr double kGaussNode[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                                  0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
constexpr double kGaussWeight[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                                    0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};

// Length, length-weighted centre and a sampled box of `curve` over [a, b].
struct CurveMeasure {
  double length = 0.0;
  double centre[3] = {0, 0, 0};
  double box[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
};

void Measure(const QORExchangeMemCurve& curve, double a, double b, CurveMeasure& m) {
  // Break points: the integer parameters of a polyline or wire, the knots of a B-spline, else 32
  // even pieces; each piece is integrated with 8 points.
  std::vector<double> breaks{a};
  if (curve.TypeIdentifier() == QORIExchangePolyLine::kIID || curve.TypeIdentifier() == QORIExchangeWire::kIID) {
    for (double t = std::floor(a) + 1.0; t < b; t += 1.0) breaks.push_back(t);
  } else if (const auto* spline = dynamic_cast<const QORExchangeMemBSplineCurve*>(&curve)) {
    for (const double k : spline->Form().knots)
      if (k > breaks.back() && k < b) breaks.push_back(k);
  }
  if (breaks.size() == 1)
    for (int i = 1; i < 32; ++i) breaks.push_back(a + (b - a) * i / 32.0);
  breaks.push_back(b);
  double weighted[3] = {0, 0, 0};
  for (std::size_t s = 0; s + 1 < breaks.size(); ++s) {
    const double t0 = breaks[s], t1 = breaks[s + 1], half = (t1 - t0) / 2.0, mid = (t0 + t1) / 2.0;
    for (int g = 0; g < 8; ++g) {
      double d[3][3];
      curve.Derivatives(mid + half * kGaussNode[g], 1, d);
      const double speed = qor_mem::Norm(d[1]) * half * kGaussWeight[g];
      m.length += speed;
      for (int k = 0; k < 3; ++k) weighted[k] += speed * d[0][k];
    }
    for (int q = 0; q <= 8; ++q) {
      double p[3];
      curve.PointAt(t0 + (t1 - t0) * q / 8.0, p);
      for (int k = 0; k < 3; ++k) {
        m.box[k] = std::min(m.box[k], p[k]);
        m.box[k + 3] = std::max(m.box[k + 3], p[k]);
      }
    }
  }
  if (m.length > 0.0)
    for (int k = 0; k < 3; ++k) m.centre[k] = weighted[k] / m.length;
}

bool MeasureValue(const CurveMeasure& m, int code, double values[3]) {
  switch (code) {
    case QORIExchangeValidationProperties::kLength:
      values[0] = m.length;
      return true;
    case QORIExchangeValidationProperties::kCentre:
      qor_mem::Copy(m.centre, values);
      return m.length > 0.0;
    case QORIExchangeValidationProperties::kBoxMinimum:
      qor_mem::Copy(m.box, values);
      return m.box[0] <= m.box[3];
    case QORIExchangeValidationProperties::kBoxMaximum:
      qor_mem::Copy(m.box + 3, values);
      return m.box[0] <= m.box[3];
    default:
      return false;
  }
}

bool PointValue(const double p[3], int code, double values[3]) {
  if (code != QORIExchangeValidationProperties::kCentre && code != QORIExchangeValidationProperties::kBoxMinimum &&
      code != QORIExchangeValidationProperties::kBoxMaximum)
    return false;
  qor_mem::Copy(p, values);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Element base

namespace {

// The groups, identifier and user properties of an element, answered apart from it.
class ElementData final : public virtual QORIExchangeGroupProperty,
                          public virtual QORIExchangeIdProperty,
                          public virtual QORIExchangeUserProperties {
 public:
  explicit ElementData(QORExchangeMemElement& element) : _Element(&element) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    const QORExchangeMemAttributes* a = _Element->AttributesIfAny();
    if (iid == QORIExchangeGroupProperty::kIID && a && !a->groups.IsEmpty())
      return Answer<QORIExchangeGroupProperty>(this, out);
    if (iid == QORIExchangeIdProperty::kIID && a && !a->identifier.IsEmpty())
      return Answer<QORIExchangeIdProperty>(this, out);
    if (iid == QORIExchangeUserProperties::kIID && a && !a->userProperties.IsEmpty())
      return Answer<QORIExchangeUserProperties>(this, out);
    return _Element->QueryInterface(iid, out);
  }
  const QORMetaClass* GetMetaObject() const override { return _Element->GetMetaObject(); }

  HRESULT GetGroups(QORListValQORUnicodeString& names) override { return _Element->GetGroups(names); }
  HRESULT GetIdentifier(QORUnicodeString& identifier) override { return _Element->GetIdentifier(identifier); }
  HRESULT GetUserProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                            QORListValQORUnicodeString& types, QORListValQORUnicodeString& formattedValues,
                            QORListValQORUnicodeString& groups) override {
    return _Element->GetUserProperties(names, values, types, formattedValues, groups);
  }

 private:
  ~ElementData() override = default;
  QORExchangeMemElement_var _Element;
};

}  // namespace

QOR_MEM_META(QORExchangeMemElement, QORBaseUnknown)

QORExchangeMemElement::~QORExchangeMemElement() = default;

HRESULT QORExchangeMemElement::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  const QORExchangeMemAttributes* a = _Attributes.get();
  if (iid == QORIExchangeProperty::kIID) return Answer<QORIExchangeProperty>(this, out);
  if (iid == QORIExchangePropertyOnGeometricalElement::kIID)
    return Answer<QORIExchangePropertyOnGeometricalElement>(this, out);
  if (iid == QORIExchangeExtendedGraphicProperty::kIID) return Answer<QORIExchangeExtendedGraphicProperty>(this, out);
  if (iid == QORIExchangeValidationProperties::kIID) return Answer<QORIExchangeValidationProperties>(this, out);
  if (iid == QORIExchangeReleaseManager::kIID && (!a || a->release != QORExchangeReleaseMode::None))
    return Answer<QORIExchangeReleaseManager>(this, out);
  if (a && ((iid == QORIExchangeGroupProperty::kIID && !a->groups.IsEmpty()) ||
            (iid == QORIExchangeIdProperty::kIID && !a->identifier.IsEmpty()) ||
            (iid == QORIExchangeUserProperties::kIID && !a->userProperties.IsEmpty()))) {
    auto* data = new ElementData(*this);
    const HRESULT answer = data->QueryInterface(iid, out);
    data->Release();
    return answer;
  }
  return QORBaseUnknown::QueryInterface(iid, out);
}

QORExchangeMemAttributes& QORExchangeMemElement::Attributes() {
  if (!_Attributes) _Attributes = std::make_unique<QORExchangeMemAttributes>();
  return *_Attributes;
}

QORExchangeMemElement& QORExchangeMemElement::SetName(QORUnicodeString name) {
  Attributes().name = std::move(name);
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetColour(double red, double green, double blue) {
  Attributes().colour = std::array<double, 3>{red, green, blue};
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetOpacity(double opacity) {
  Attributes().opacity = opacity;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetShow(bool show) {
  Attributes().hidden = !show;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetLayer(int layer) {
  Attributes().layer = layer;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::AddGroup(QORUnicodeString group) {
  Attributes().groups.Append(std::move(group));
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetIdentifier(QORUnicodeString identifier) {
  Attributes().identifier = std::move(identifier);
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetModelerId(int identifier) {
  Attributes().modellerId = identifier;
  QORExchangeModeller::Touch();
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetConstruction(bool construction) {
  Attributes().construction = construction;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetTessellated(bool tessellated) {
  Attributes().tessellated = tessellated;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetComposition(bool compose) {
  Attributes().compose = compose;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetLineWidth(double width) {
  Attributes().lineWidth = width;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetLineType(int type) {
  Attributes().lineType = type;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetMarkerType(int type) {
  Attributes().markerType = type;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetTypeText(QORUnicodeString type) {
  Attributes().typeText = std::move(type);
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::AddUserProperty(QORUnicodeString name, QORUnicodeString value,
                                                              QORUnicodeString type, QORUnicodeString formattedValue,
                                                              QORUnicodeString group) {
  Attributes().userProperties.Add(std::move(name), std::move(value), std::move(type), std::move(formattedValue),
                                  std::move(group));
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetValidation(const QORExchangeValidationData& validation) {
  Attributes().validation = validation;
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetRaise(std::string request) {
  Attributes().raise = std::move(request);
  return *this;
}
QORExchangeMemElement& QORExchangeMemElement::SetReleaseMode(QORExchangeReleaseMode mode) {
  Attributes().release = mode;
  return *this;
}

const QORUnicodeString& QORExchangeMemElement::Name() const {
  static const QORUnicodeString none;
  return _Attributes ? _Attributes->name : none;
}

bool QORExchangeMemElement::IsTessellatedGeometry() const { return _Attributes && _Attributes->tessellated; }

void QORExchangeMemElement::RaiseIfRequested(const char* interfaceName, const char* operation) const {
  const std::string& request = _Attributes->raise;
  if (request == "any" || request == interfaceName ||
      request == std::string(interfaceName) + "::" + operation)
    qor_mem::ThrowModellerError(*this, interfaceName, operation);
}

bool QORExchangeMemElement::ComputedValue(int, double[3]) const { return false; }

HRESULT QORExchangeMemElement::GetName(QORUnicodeString& name) {
  Guard("QORIExchangeProperty", "GetName");
  name = Name();
  return S_OK;
}

HRESULT QORExchangeMemElement::GetColor(double& red, double& green, double& blue) {
  Guard("QORIExchangeProperty", "GetColor");
  if (!_Attributes || !_Attributes->colour) return S_FALSE;
  red = (*_Attributes->colour)[0];
  green = (*_Attributes->colour)[1];
  blue = (*_Attributes->colour)[2];
  return S_OK;
}

HRESULT QORExchangeMemElement::GetShow(short& show) {
  Guard("QORIExchangeProperty", "GetShow");
  show = _Attributes && _Attributes->hidden ? 0 : 1;
  return S_OK;
}

HRESULT QORExchangeMemElement::GetLineWidth(double& width) {
  Guard("QORIExchangeProperty", "GetLineWidth");
  if (!_Attributes || !_Attributes->lineWidth) return E_FAIL;
  width = *_Attributes->lineWidth;
  return S_OK;
}

HRESULT QORExchangeMemElement::GetLineType(int& type) {
  Guard("QORIExchangeProperty", "GetLineType");
  if (!_Attributes || !_Attributes->lineType) return E_FAIL;
  type = *_Attributes->lineType;
  return S_OK;
}

HRESULT QORExchangeMemElement::GetMarkerType(int& type) {
  Guard("QORIExchangeProperty", "GetMarkerType");
  if (!_Attributes || !_Attributes->markerType) return E_FAIL;
  type = *_Attributes->markerType;
  return S_OK;
}

HRESULT QORExchangeMemElement::GetModelerId(int& identifier) {
  Guard("QORIExchangeProperty", "GetModelerId");
  if (!_Attributes || !_Attributes->modellerId) return E_FAIL;
  identifier = *_Attributes->modellerId;
  return S_OK;
}

HRESULT QORExchangeMemElement::GetLayer(int& layer) {
  Guard("QORIExchangeProperty", "GetLayer");
  layer = _Attributes ? _Attributes->layer : -1;
  return layer >= 0 ? S_OK : S_FALSE;
}

HRESULT QORExchangeMemElement::GetTypeText(QORUnicodeString& type) {
  Guard("QORIExchangeProperty", "GetTypeText");
  type = _Attributes ? _Attributes->typeText : QORUnicodeString();
  return S_OK;
}

HRESULT QORExchangeMemElement::IsConstruction(bool& construction) {
  Guard("QORIExchangePropertyOnGeometricalElement", "IsConstruction");
  construction = _Attributes && _Attributes->construction;
  return S_OK;
}

HRESULT QORExchangeMemElement::IsExternalReference(bool& external) {
  Guard("QORIExchangePropertyOnGeometricalElement", "IsExternalReference");
  external = false;
  return S_OK;
}

HRESULT QORExchangeMemElement::IsInternal(bool& internal) {
  Guard("QORIExchangePropertyOnGeometricalElement", "IsInternal");
  internal = false;
  return S_OK;
}

HRESULT QORExchangeMemElement::CanComposeGeometricProperties(bool& compose) {
  Guard("QORIExchangePropertyOnGeometricalElement", "CanComposeGeometricProperties");
  compose = !_Attributes || _Attributes->compose;
  return S_OK;
}

HRESULT QORExchangeMemElement::GetTessellated(short& tessellated) {
  Guard("QORIExchangePropertyOnGeometricalElement", "GetTessellated");
  tessellated = IsTessellatedGeometry() ? 1 : 0;
  return S_OK;
}

HRESULT QORExchangeMemElement::GetOpacity(double& opacity) {
  Guard("QORIExchangeExtendedGraphicProperty", "GetOpacity");
  if (!_Attributes || !_Attributes->opacity) {
    opacity = 1.0;
    return S_FALSE;
  }
  opacity = *_Attributes->opacity;
  return S_OK;
}

HRESULT QORExchangeMemElement::GetGroups(QORListValQORUnicodeString& names) {
  Guard("QORIExchangeGroupProperty", "GetGroups");
  names = _Attributes ? _Attributes->groups : QORListValQORUnicodeString();
  return S_OK;
}

HRESULT QORExchangeMemElement::GetIdentifier(QORUnicodeString& identifier) {
  Guard("QORIExchangeIdProperty", "GetIdentifier");
  identifier = _Attributes ? _Attributes->identifier : QORUnicodeString();
  return S_OK;
}

HRESULT QORExchangeMemElement::GetUserProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                                                 QORListValQORUnicodeString& types,
                                                 QORListValQORUnicodeString& formattedValues,
                                                 QORListValQORUnicodeString& groups) {
  Guard("QORIExchangeUserProperties", "GetUserProperties");
  const QORExchangePropertyLists lists = _Attributes ? _Attributes->userProperties : QORExchangePropertyLists();
  names = lists.names;
  values = lists.values;
  types = lists.types;
  formattedValues = lists.formattedValues;
  groups = lists.groups;
  return S_OK;
}

HRESULT QORExchangeMemElement::GetValidationProperty(int code, QORBaseUnknown* geometry, double values[3]) {
  Guard("QORIExchangeValidationProperties", "GetValidationProperty");
  using V = QORIExchangeValidationProperties;
  if (!values) return E_INVALIDARG;
  if (code != V::kVolume && code != V::kArea && code != V::kLength && code != V::kCentre && code != V::kBoxMinimum &&
      code != V::kBoxMaximum)
    return E_INVALIDARG;
  if (geometry && QORExchangeIdentity(geometry) != QORExchangeIdentity(static_cast<QORIExchangeProperty*>(this))) {
    QORIExchangeValidationProperties_var other(geometry);
    return other ? other->GetValidationProperty(code, nullptr, values) : E_FAIL;
  }
  if (_Attributes) {
    const QORExchangeValidationData& v = _Attributes->validation;
    const std::optional<double>* scalar = code == V::kVolume ? &v.volume
                                          : code == V::kArea ? &v.area
                                          : code == V::kLength ? &v.length
                                                               : nullptr;
    if (scalar && *scalar) {
      values[0] = **scalar;
      return S_OK;
    }
    if (code == V::kCentre && v.centre) {
      qor_mem::Copy(v.centre->data(), values);
      return S_OK;
    }
    if ((code == V::kBoxMinimum || code == V::kBoxMaximum) && v.box) {
      qor_mem::Copy(v.box->data() + (code == V::kBoxMaximum ? 3 : 0), values);
      return S_OK;
    }
  }
  return ComputedValue(code, values) ? S_OK : E_FAIL;
}

HRESULT QORExchangeMemElement::ReleaseList(QORExchangeHandedList* list) {
  Guard("QORIExchangeReleaseManager", "ReleaseList");
  if (!list) return E_INVALIDARG;
  if (_Attributes && _Attributes->release == QORExchangeReleaseMode::Refuse) return E_FAIL;
  delete list;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Points and axis systems

QOR_MEM_META(QORExchangeMemPoint, QORExchangeMemElement)

QORExchangeMemPoint::QORExchangeMemPoint(const double xyz[3]) { qor_mem::Copy(xyz, _Point); }

HRESULT QORExchangeMemPoint::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePoint::kIID) return Answer<QORIExchangePoint>(this, out);
  return QORExchangeMemElement::QueryInterface(iid, out);
}

HRESULT QORExchangeMemPoint::GetPoint(double point[3]) {
  Guard("QORIExchangePoint", "GetPoint");
  if (!point) return E_INVALIDARG;
  qor_mem::Copy(_Point, point);
  return S_OK;
}

bool QORExchangeMemPoint::ComputedValue(int code, double values[3]) const { return PointValue(_Point, code, values); }

QOR_MEM_META(QORExchangeMemAxisSystem, QORExchangeMemElement)

QORExchangeMemAxisSystem::QORExchangeMemAxisSystem(const double origin[3], const double z[3], const double x[3]) {
  qor_mem::Copy(origin, _Origin);
  qor_mem::Frame(z, x, _X, _Y, _Z);
}

HRESULT QORExchangeMemAxisSystem::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeCoordinateSystem::kIID) return Answer<QORIExchangeCoordinateSystem>(this, out);
  return QORExchangeMemElement::QueryInterface(iid, out);
}

HRESULT QORExchangeMemAxisSystem::GetAxisSystem(double matrix[9], double origin[3]) {
  Guard("QORIExchangeCoordinateSystem", "GetAxisSystem");
  if (!matrix || !origin) return E_INVALIDARG;
  for (int row = 0; row < 3; ++row) {
    matrix[3 * row + 0] = _X[row];
    matrix[3 * row + 1] = _Y[row];
    matrix[3 * row + 2] = _Z[row];
  }
  qor_mem::Copy(_Origin, origin);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Vertices and edges

QOR_MEM_META(QORExchangeMemVertex, QORExchangeMemElement)

QORExchangeMemVertex::QORExchangeMemVertex(const double xyz[3]) { qor_mem::Copy(xyz, _Point); }

HRESULT QORExchangeMemVertex::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeVertex::kIID) return Answer<QORIExchangeVertex>(this, out);
  return QORExchangeMemElement::QueryInterface(iid, out);
}

HRESULT QORExchangeMemVertex::GetPoint(double point[3]) {
  Guard("QORIExchangeVertex", "GetPoint");
  if (!point) return E_INVALIDARG;
  qor_mem::Copy(_Point, point);
  return S_OK;
}

bool QORExchangeMemVertex::ComputedValue(int code, double values[3]) const { return PointValue(_Point, code, values); }

QOR_MEM_META(QORExchangeMemEdge, QORExchangeMemElement)

QORExchangeMemEdge::QORExchangeMemEdge(QORExchangeMemCurve* curve, QORExchangeMemVertex* start,
                                       QORExchangeMemVertex* end)
    : _Curve(curve), _Start(start), _End(end) {}

HRESULT QORExchangeMemEdge::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeEdge::kIID) return Answer<QORIExchangeEdge>(this, out);
  return QORExchangeMemElement::QueryInterface(iid, out);
}

QORExchangeMemEdge& QORExchangeMemEdge::SetReversed(bool reversed) {
  _Reversed = reversed;
  return *this;
}

QORExchangeMemEdge& QORExchangeMemEdge::SetRange(double first, double second) {
  _Range[0] = std::min(first, second);
  _Range[1] = std::max(first, second);
  _HasRange = true;
  return *this;
}

void QORExchangeMemEdge::Range(double& first, double& second) const {
  if (_HasRange) {
    first = _Range[0], second = _Range[1];
  } else if (_Curve) {
    _Curve->Range(first, second);
  } else {
    first = second = 0.0;
  }
}

double QORExchangeMemEdge::ComputeLength() const {
  if (!_Curve) return 0.0;
  double a, b;
  Range(a, b);
  CurveMeasure m;
  Measure(*_Curve, a, b, m);
  return m.length;
}

bool QORExchangeMemEdge::IsTessellatedGeometry() const {
  return QORExchangeMemElement::IsTessellatedGeometry() || (_Curve && _Curve->IsTessellatedGeometry());
}

bool QORExchangeMemEdge::ComputedValue(int code, double values[3]) const {
  if (!_Curve) return false;
  double a, b;
  Range(a, b);
  CurveMeasure m;
  Measure(*_Curve, a, b, m);
  return MeasureValue(m, code, values);
}

HRESULT QORExchangeMemEdge::GetCurve(QORIExchangeCurve_var& curve) {
  Guard("QORIExchangeEdge", "GetCurve");
  curve = _Curve.Get();
  return _Curve ? S_OK : E_FAIL;
}

HRESULT QORExchangeMemEdge::GetStartVertex(QORIExchangeVertex_var& vertex) {
  Guard("QORIExchangeEdge", "GetStartVertex");
  vertex = _Start.Get();
  return _Start ? S_OK : E_FAIL;
}

HRESULT QORExchangeMemEdge::GetEndVertex(QORIExchangeVertex_var& vertex) {
  Guard("QORIExchangeEdge", "GetEndVertex");
  vertex = _End.Get();
  return _End ? S_OK : E_FAIL;
}

HRESULT QORExchangeMemEdge::GetReversed(int& reversed) {
  Guard("QORIExchangeEdge", "GetReversed");
  reversed = _Reversed ? 1 : 0;
  return S_OK;
}

HRESULT QORExchangeMemEdge::GetLength(double& length) {
  Guard("QORIExchangeEdge", "GetLength");
  if (const QORExchangeMemAttributes* a = AttributesIfAny(); a && a->validation.length) {
    length = *a->validation.length;
    return S_OK;
  }
  if (!_Curve) return E_FAIL;
  length = ComputeLength();
  return S_OK;
}

HRESULT QORExchangeMemEdge::GetParameterRange(double& first, double& second) {
  Guard("QORIExchangeEdge", "GetParameterRange");
  if (!_Curve && !_HasRange) return E_FAIL;
  Range(first, second);
  return S_OK;
}

QOR_MEM_META(QORExchangeMemEdgeUse, QORBaseUnknown)

HRESULT QORExchangeMemEdgeUse::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == QORIExchangeEdgeUse::kIID) return Answer<QORIExchangeEdgeUse>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemEdgeUse::GetEdge(QORIExchangeEdge_var& edge) {
  edge = _Edge.Get();
  return _Edge ? S_OK : E_FAIL;
}

HRESULT QORExchangeMemEdgeUse::GetOrientation(int& orientation) {
  orientation = _Reversed ? 1 : 0;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Loops and faces

QOR_MEM_META(QORExchangeMemLoop, QORExchangeMemElement)

QORExchangeMemLoop::QORExchangeMemLoop(std::vector<QORExchangeEdgeUseData> uses, bool outer)
    : _Uses(std::move(uses)), _Outer(outer) {}

HRESULT QORExchangeMemLoop::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeLoop::kIID) return Answer<QORIExchangeLoop>(this, out);
  return QORExchangeMemElement::QueryInterface(iid, out);
}

HRESULT QORExchangeMemLoop::GetEdgeUses(QORListValQORIExchangeEdgeUse_var*& edgeUses) {
  Guard("QORIExchangeLoop", "GetEdgeUses");
  edgeUses = MakeUses(_Uses);
  return S_OK;
}

HRESULT QORExchangeMemLoop::IsOuter(short& outer) {
  Guard("QORIExchangeLoop", "IsOuter");
  outer = _Outer ? 1 : 0;
  return S_OK;
}

QOR_MEM_META(QORExchangeMemFace, QORExchangeMemElement)

QORExchangeMemFace::QORExchangeMemFace(QORExchangeMemSurface* surface, bool reversed)
    : _Surface(surface), _Reversed(reversed) {}

HRESULT QORExchangeMemFace::QueryInterface(const IID& iid, void** out) {
  if (out) {
    if (iid == QORIExchangeFace::kIID) return Answer<QORIExchangeFace>(this, out);
    if (iid == QORIExchangeExtendedFaceProperty::kIID) return Answer<QORIExchangeExtendedFaceProperty>(this, out);
    const QORExchangeMemAttributes* a = AttributesIfAny();
    if (iid == QORIExchangeFaceCOPS::kIID && a && (!a->smoothPoints.empty() || !a->sharpPoints.empty()))
      return Answer<QORIExchangeFaceCOPS>(this, out);
  }
  return QORExchangeMemElement::QueryInterface(iid, out);
}

QORExchangeMemLoop& QORExchangeMemFace::AddLoop(std::vector<QORExchangeEdgeUseData> uses, std::optional<bool> outer) {
  // In the face's pool.
  _Loops.push_back(QORExchangeMemLoop_var::Adopt(new (QORExchangeMemPool::Of(this))
                                                      QORExchangeMemLoop(std::move(uses), outer.value_or(_Loops.empty()))));
  return *_Loops.back();
}

bool QORExchangeMemFace::IsTessellatedGeometry() const {
  return QORExchangeMemElement::IsTessellatedGeometry() || (_Surface && _Surface->IsTessellatedGeometry());
}

HRESULT QORExchangeMemFace::GetLoops(QORListValQORIExchangeLoop_var*& loops) {
  Guard("QORIExchangeFace", "GetLoops");
  loops = MakeList<QORIExchangeLoop>(_Loops);
  return S_OK;
}

HRESULT QORExchangeMemFace::GetSurface(QORIExchangeSurface_var& surface) {
  Guard("QORIExchangeFace", "GetSurface");
  surface = _Surface.Get();
  return _Surface ? S_OK : E_FAIL;
}

HRESULT QORExchangeMemFace::GetOrientation(int& orientation) {
  Guard("QORIExchangeFace", "GetOrientation");
  orientation = _Reversed ? 1 : 0;
  return S_OK;
}

HRESULT QORExchangeMemFace::GetArea(double& area) {
  Guard("QORIExchangeFace", "GetArea");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  if (!a || !a->validation.area) return E_FAIL;
  area = *a->validation.area;
  return S_OK;
}

HRESULT QORExchangeMemFace::GetFaceColor(const QORIExchangeBody_var&, double& red, double& green, double& blue) {
  Guard("QORIExchangeExtendedFaceProperty", "GetFaceColor");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  if (!a || !a->colour) return S_FALSE;
  red = (*a->colour)[0], green = (*a->colour)[1], blue = (*a->colour)[2];
  return S_OK;
}

HRESULT QORExchangeMemFace::GetFaceOpacity(const QORIExchangeBody_var&, double& opacity) {
  Guard("QORIExchangeExtendedFaceProperty", "GetFaceOpacity");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  if (!a || !a->opacity) return S_FALSE;
  opacity = *a->opacity;
  return S_OK;
}

HRESULT QORExchangeMemFace::GetSamplingPointCounts(int& smooth, int& sharp) {
  Guard("QORIExchangeFaceCOPS", "GetSamplingPointCounts");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  smooth = a ? static_cast<int>(a->smoothPoints.size()) : 0;
  sharp = a ? static_cast<int>(a->sharpPoints.size()) : 0;
  return S_OK;
}

namespace {
HRESULT SamplingPoint(const std::vector<std::array<double, 4>>* points, int index, double& deviation,
                      double point[3]) {
  if (!points || !point || index < 1 || index > static_cast<int>(points->size())) return E_INVALIDARG;
  const auto& p = (*points)[static_cast<std::size_t>(index - 1)];
  deviation = p[0];
  qor_mem::Copy(p.data() + 1, point);
  return S_OK;
}
}  // namespace

HRESULT QORExchangeMemFace::GetSmoothPoint(int index, double& deviation, double point[3]) {
  Guard("QORIExchangeFaceCOPS", "GetSmoothPoint");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  return SamplingPoint(a ? &a->smoothPoints : nullptr, index, deviation, point);
}

HRESULT QORExchangeMemFace::GetSharpPoint(int index, double& deviation, double point[3]) {
  Guard("QORIExchangeFaceCOPS", "GetSharpPoint");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  return SamplingPoint(a ? &a->sharpPoints : nullptr, index, deviation, point);
}

// ---------------------------------------------------------------------------------------------
// Facets, shells, profiles, volumes

HRESULT QORExchangeMemFaceted::GetTriangleCount(int& count) {
  GuardFacets("GetTriangleCount");
  if (!_Facets) return E_FAIL;
  count = static_cast<int>(_Facets->triangles.size() / 3);
  return S_OK;
}

HRESULT QORExchangeMemFaceted::GetPoints(int& count, double*& points) {
  GuardFacets("GetPoints");
  if (!_Facets) return E_FAIL;
  count = static_cast<int>(_Facets->points.size() / 3);
  points = new double[_Facets->points.size()];
  std::copy(_Facets->points.begin(), _Facets->points.end(), points);
  return S_OK;
}

HRESULT QORExchangeMemFaceted::GetTriangle(int index, int points[3], int colour[4]) {
  GuardFacets("GetTriangle");
  if (!_Facets) return E_FAIL;
  const int count = static_cast<int>(_Facets->triangles.size() / 3);
  if (!points || !colour || index < 1 || index > count) return E_INVALIDARG;
  const std::size_t at = static_cast<std::size_t>(index - 1);
  for (int k = 0; k < 3; ++k) points[k] = _Facets->triangles[3 * at + static_cast<std::size_t>(k)] + 1;
  if (_Facets->colours.size() >= 4 * (at + 1) && _Facets->colours[4 * at] >= 0)
    for (int k = 0; k < 4; ++k) colour[k] = _Facets->colours[4 * at + static_cast<std::size_t>(k)];
  return S_OK;
}

HRESULT QORExchangeMemFaceted::EndTriangles() {
  GuardFacets("EndTriangles");
  ++_Ends;
  return S_OK;
}

QOR_MEM_META(QORExchangeMemShell, QORExchangeMemElement)

HRESULT QORExchangeMemShell::QueryInterface(const IID& iid, void** out) {
  if (out) {
    if (iid == QORIExchangeShell::kIID) return Answer<QORIExchangeShell>(this, out);
    if (iid == QORIExchangeFacetedEntity::kIID && Facets()) return Answer<QORIExchangeFacetedEntity>(this, out);
  }
  return QORExchangeMemElement::QueryInterface(iid, out);
}

QORExchangeMemShell& QORExchangeMemShell::AddFace(QORExchangeMemFace& face) {
  _Faces.emplace_back(&face);
  return *this;
}

bool QORExchangeMemShell::IsTessellatedGeometry() const {
  if (QORExchangeMemElement::IsTessellatedGeometry()) return true;
  if (_Faces.empty()) return false;
  return std::all_of(_Faces.begin(), _Faces.end(), [](const QORExchangeMemFace_var& f) { return f->IsTessellatedGeometry(); });
}

HRESULT QORExchangeMemShell::GetFaces(QORListValQORIExchangeFace_var*& faces) {
  Guard("QORIExchangeShell", "GetFaces");
  faces = MakeList<QORIExchangeFace>(_Faces);
  return S_OK;
}

HRESULT QORExchangeMemShell::GetValidationValues(double& area, double centre[3]) {
  Guard("QORIExchangeShell", "GetValidationValues");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  if (!centre || !a || !a->validation.area || !a->validation.centre) return E_FAIL;
  area = *a->validation.area;
  qor_mem::Copy(a->validation.centre->data(), centre);
  return S_OK;
}

namespace {

// The union of the boxes of the edges of the faces, each edge once; false without an edge that
// gives one.
bool EdgeBox(const std::vector<QORExchangeMemFace_var>& faces, int code, double values[3]) {
  if (code != QORIExchangeValidationProperties::kBoxMinimum && code != QORIExchangeValidationProperties::kBoxMaximum)
    return false;
  std::unordered_set<const QORExchangeMemEdge*> seen;
  double box[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (const QORExchangeMemFace_var& face : faces)
    for (const QORExchangeMemLoop_var& loop : face->Loops())
      for (const QORExchangeEdgeUseData& use : loop->Uses()) {
        if (!use.edge || !seen.insert(use.edge.Get()).second) continue;
        double low[3], high[3];
        if (use.edge->GetValidationProperty(QORIExchangeValidationProperties::kBoxMinimum, nullptr, low) != S_OK ||
            use.edge->GetValidationProperty(QORIExchangeValidationProperties::kBoxMaximum, nullptr, high) != S_OK)
          continue;
        for (int k = 0; k < 3; ++k) {
          box[k] = std::min(box[k], low[k]);
          box[k + 3] = std::max(box[k + 3], high[k]);
        }
      }
  if (box[0] > box[3]) return false;
  qor_mem::Copy(code == QORIExchangeValidationProperties::kBoxMinimum ? box : box + 3, values);
  return true;
}

}  // namespace

bool QORExchangeMemShell::ComputedValue(int code, double values[3]) const { return EdgeBox(_Faces, code, values); }

HRESULT QORExchangeMemShell::GetArea(double& area) {
  Guard("QORIExchangeShell", "GetArea");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  if (!a || !a->validation.area) return E_FAIL;
  area = *a->validation.area;
  return S_OK;
}

QOR_MEM_META(QORExchangeMemProfile, QORBaseUnknown)

HRESULT QORExchangeMemProfile::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == QORIExchangeBldProfileDef::kIID) return Answer<QORIExchangeBldProfileDef>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemProfile::GetOuterCurve(QORIExchangeCurve_var& outer) {
  outer = _Outer.Get();
  return S_OK;
}

HRESULT QORExchangeMemProfile::GetInnerCurveCount(int& count) {
  count = static_cast<int>(_Inner.size());
  return S_OK;
}

HRESULT QORExchangeMemProfile::GetCurves(QORIExchangeCurve_var& outer, QORListValQORIExchangeCurve_var& inner) {
  outer = _Outer.Get();
  inner.Clear();
  for (const QORExchangeMemCurve_var& curve : _Inner) inner.Append(QORIExchangeCurve_var(curve.Get()));
  return S_OK;
}

QOR_MEM_META(QORExchangeMemVolume, QORExchangeMemElement)

HRESULT QORExchangeMemVolume::QueryInterface(const IID& iid, void** out) {
  if (out) {
    using K = QORExchangeSweptSolid::Kind;
    if (iid == QORIExchangeVolume::kIID) return Answer<QORIExchangeVolume>(this, out);
    if (iid == QORIExchangeFacetedEntity::kIID && Facets()) return Answer<QORIExchangeFacetedEntity>(this, out);
    if (iid == QORIExchangeExtrudedSolid::kIID && _Swept && _Swept->kind == K::Extrusion)
      return Answer<QORIExchangeExtrudedSolid>(this, out);
    if (iid == QORIExchangeRevolvedSolid::kIID && _Swept && _Swept->kind == K::Revolution)
      return Answer<QORIExchangeRevolvedSolid>(this, out);
    if (iid == QORIExchangeSweptDiskSolid::kIID && _Swept && _Swept->kind == K::SweptDisk)
      return Answer<QORIExchangeSweptDiskSolid>(this, out);
  }
  return QORExchangeMemElement::QueryInterface(iid, out);
}

QORExchangeMemVolume& QORExchangeMemVolume::AddShell(QORExchangeMemShell& shell) {
  _Shells.emplace_back(&shell);
  return *this;
}

HRESULT QORExchangeMemVolume::GetShells(QORListValQORIExchangeShell_var*& shells) {
  Guard("QORIExchangeVolume", "GetShells");
  shells = MakeList<QORIExchangeShell>(_Shells);
  return S_OK;
}

HRESULT QORExchangeMemVolume::GetValidationValues(double centre[3], double& volume, double& area) {
  Guard("QORIExchangeVolume", "GetValidationValues");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  if (!centre || !a || !a->validation.volume || !a->validation.area || !a->validation.centre) return E_FAIL;
  qor_mem::Copy(a->validation.centre->data(), centre);
  volume = *a->validation.volume;
  area = *a->validation.area;
  return S_OK;
}

bool QORExchangeMemVolume::ComputedValue(int code, double values[3]) const {
  std::vector<QORExchangeMemFace_var> faces;
  for (const QORExchangeMemShell_var& shell : _Shells) faces.insert(faces.end(), shell->Faces().begin(), shell->Faces().end());
  return EdgeBox(faces, code, values);
}

HRESULT QORExchangeMemVolume::GetArea(double& area) {
  Guard("QORIExchangeVolume", "GetArea");
  const QORExchangeMemAttributes* a = AttributesIfAny();
  if (!a || !a->validation.area) return E_FAIL;
  area = *a->validation.area;
  return S_OK;
}

HRESULT QORExchangeMemVolume::GetExtrusion(double direction[3], double& depth, QORIExchangeBldProfileDef_var& profile) {
  Guard("QORIExchangeExtrudedSolid", "GetExtrusion");
  if (!_Swept || _Swept->kind != QORExchangeSweptSolid::Kind::Extrusion || !direction) return E_FAIL;
  qor_mem::Copy(_Swept->direction, direction);
  depth = _Swept->depth;
  profile = _Swept->profile.Get();
  return S_OK;
}

HRESULT QORExchangeMemVolume::GetRevolution(double axisPoint[3], double axisDirection[3], double& angle,
                                            QORIExchangeBldProfileDef_var& profile) {
  Guard("QORIExchangeRevolvedSolid", "GetRevolution");
  if (!_Swept || _Swept->kind != QORExchangeSweptSolid::Kind::Revolution || !axisPoint || !axisDirection) return E_FAIL;
  qor_mem::Copy(_Swept->axisPoint, axisPoint);
  qor_mem::Copy(_Swept->axisDirection, axisDirection);
  angle = _Swept->angle;
  profile = _Swept->profile.Get();
  return S_OK;
}

HRESULT QORExchangeMemVolume::GetPosition(double location[3], double axis[3], double referenceDirection[3]) {
  Guard(_Swept && _Swept->kind == QORExchangeSweptSolid::Kind::Revolution ? "QORIExchangeRevolvedSolid"
                                                                          : "QORIExchangeExtrudedSolid",
        "GetPosition");
  if (!_Swept || !location || !axis || !referenceDirection) return E_FAIL;
  qor_mem::Copy(_Swept->location, location);
  qor_mem::Copy(_Swept->axis, axis);
  qor_mem::Copy(_Swept->referenceDirection, referenceDirection);
  return S_OK;
}

HRESULT QORExchangeMemVolume::GetSweptDisk(QORBaseUnknown_var& directrix, double& radius, double& innerRadius,
                                           double& start, double& end) {
  Guard("QORIExchangeSweptDiskSolid", "GetSweptDisk");
  if (!_Swept || _Swept->kind != QORExchangeSweptSolid::Kind::SweptDisk) return E_FAIL;
  directrix = static_cast<QORBaseUnknown*>(static_cast<QORIExchangeCurve*>(_Swept->directrix.Get()));
  radius = _Swept->radius;
  innerRadius = _Swept->innerRadius;
  start = _Swept->start;
  end = _Swept->end;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Wires, body structures, bodies

QOR_MEM_META(QORExchangeMemWire, QORExchangeMemCurve)

QORExchangeMemWire::QORExchangeMemWire(std::vector<QORExchangeEdgeUseData> uses) : _Uses(std::move(uses)) {}

HRESULT QORExchangeMemWire::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeWire::kIID) return Answer<QORIExchangeWire>(this, out);
  return QORExchangeMemCurve::QueryInterface(iid, out);
}

void QORExchangeMemWire::NaturalRange(double& first, double& second) const {
  first = 0.0;
  second = static_cast<double>(_Uses.size());
}

void QORExchangeMemWire::Derivatives(double t, int order, double d[][3]) const {
  for (int k = 0; k <= order; ++k) d[k][0] = d[k][1] = d[k][2] = 0.0;
  if (_Uses.empty()) return;
  const int last = static_cast<int>(_Uses.size()) - 1;
  const int i = std::clamp(static_cast<int>(std::floor(t)), 0, last);
  const QORExchangeEdgeUseData& use = _Uses[static_cast<std::size_t>(i)];
  const QORExchangeMemCurve* curve = use.edge ? use.edge->Curve() : nullptr;
  if (!curve) return;
  double a, b;
  use.edge->Range(a, b);
  // Along the use from its first to its last point: the edge runs a -> b unless it is reversed,
  // and the use runs along the edge unless it is reversed.
  const bool forward = use.edge->IsReversed() == use.reversed;
  const double s = t - i, scale = forward ? (b - a) : (a - b);
  curve->Derivatives(forward ? a + s * (b - a) : b - s * (b - a), order, d);
  for (int k = 1; k <= order; ++k)
    for (int c = 0; c < 3; ++c) d[k][c] *= (k == 1 ? scale : scale * scale);
}

bool QORExchangeMemWire::ComputedValue(int code, double values[3]) const {
  CurveMeasure total;
  double weighted[3] = {0, 0, 0};
  for (const QORExchangeEdgeUseData& use : _Uses) {
    if (!use.edge || !use.edge->Curve()) continue;
    double a, b;
    use.edge->Range(a, b);
    CurveMeasure m;
    Measure(*use.edge->Curve(), a, b, m);
    total.length += m.length;
    for (int k = 0; k < 3; ++k) {
      weighted[k] += m.length * m.centre[k];
      total.box[k] = std::min(total.box[k], m.box[k]);
      total.box[k + 3] = std::max(total.box[k + 3], m.box[k + 3]);
    }
  }
  if (total.length > 0.0)
    for (int k = 0; k < 3; ++k) total.centre[k] = weighted[k] / total.length;
  return MeasureValue(total, code, values);
}

HRESULT QORExchangeMemWire::GetEdgeUses(QORListValQORIExchangeEdgeUse_var*& edgeUses) {
  Guard("QORIExchangeWire", "GetEdgeUses");
  edgeUses = MakeUses(_Uses);
  return S_OK;
}

HRESULT QORExchangeMemWire::GetEdges(QORListValQORIExchangeEdge_var*& edges) {
  Guard("QORIExchangeWire", "GetEdges");
  edges = new QORListValQORIExchangeEdge_var();
  edges->Reserve(static_cast<int>(_Uses.size()));
  for (const QORExchangeEdgeUseData& use : _Uses) edges->Append(QORIExchangeEdge_var(use.edge.Get()));
  return S_OK;
}

QOR_MEM_META(QORExchangeMemBodyStructure, QORExchangeMemElement)

QORExchangeMemBodyStructure::QORExchangeMemBodyStructure(QORUnicodeString type) { SetTypeText(std::move(type)); }

HRESULT QORExchangeMemBodyStructure::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeBodyStructure::kIID) return Answer<QORIExchangeBodyStructure>(this, out);
  return QORExchangeMemElement::QueryInterface(iid, out);
}

QORExchangeMemBodyStructure& QORExchangeMemBodyStructure::AddChild(QORExchangeMemBodyStructure& child) {
  _Children.emplace_back(&child);
  return *this;
}

QORExchangeMemBodyStructure& QORExchangeMemBodyStructure::AddElement(QORExchangeMemElement& element) {
  _Elements.emplace_back(&element);
  return *this;
}

HRESULT QORExchangeMemBodyStructure::GetBodyStructures(QORListValQORIExchangeBodyStructure_var*& structures) {
  Guard("QORIExchangeBodyStructure", "GetBodyStructures");
  structures = MakeList<QORIExchangeBodyStructure>(_Children);
  return S_OK;
}

HRESULT QORExchangeMemBodyStructure::GetElements(QORListValQORBaseUnknown_var*& elements) {
  Guard("QORIExchangeBodyStructure", "GetElements");
  elements = new QORListValQORBaseUnknown_var();
  elements->Reserve(static_cast<int>(_Elements.size()));
  for (const QORExchangeMemElement_var& e : _Elements)
    elements->Append(QORBaseUnknown_var(static_cast<QORBaseUnknown*>(e.Get())));
  return S_OK;
}

QOR_MEM_META(QORExchangeMemBody, QORExchangeMemElement)

HRESULT QORExchangeMemBody::QueryInterface(const IID& iid, void** out) {
  if (out) {
    if (iid == QORIExchangeBody::kIID) return Answer<QORIExchangeBody>(this, out);
    if (iid == QORIExchangeSurfaceBody::kIID) return Answer<QORIExchangeSurfaceBody>(this, out);
    if (iid == QORIExchangeBodyStructure::kIID) return Answer<QORIExchangeBodyStructure>(this, out);
  }
  return QORExchangeMemElement::QueryInterface(iid, out);
}

QORExchangeMemBody& QORExchangeMemBody::AddVolume(QORExchangeMemVolume& volume) {
  _Volumes.emplace_back(&volume);
  return *this;
}
QORExchangeMemBody& QORExchangeMemBody::AddOpenShell(QORExchangeMemShell& shell) {
  _OpenShells.emplace_back(&shell);
  return *this;
}
QORExchangeMemBody& QORExchangeMemBody::AddLonelyWire(QORExchangeMemCurve& curve) {
  _Wires.emplace_back(&curve);
  return *this;
}
QORExchangeMemBody& QORExchangeMemBody::AddLonelyEdge(QORExchangeMemEdge& edge) {
  _Edges.emplace_back(&edge);
  return *this;
}
QORExchangeMemBody& QORExchangeMemBody::AddLonelyPoint(QORExchangeMemVertex& vertex) {
  _Points.emplace_back(&vertex);
  return *this;
}
QORExchangeMemBody& QORExchangeMemBody::AddStructure(QORExchangeMemBodyStructure& structure) {
  _Structures.emplace_back(&structure);
  return *this;
}

HRESULT QORExchangeMemBody::GetVolumes(QORListValQORIExchangeVolume_var*& volumes) {
  Guard("QORIExchangeBody", "GetVolumes");
  volumes = MakeList<QORIExchangeVolume>(_Volumes);
  return S_OK;
}

HRESULT QORExchangeMemBody::GetShells(QORListValQORIExchangeShell_var*& shells) {
  Guard("QORIExchangeBody", "GetShells");
  shells = new QORListValQORIExchangeShell_var();
  for (const QORExchangeMemVolume_var& volume : _Volumes)
    for (const QORExchangeMemShell_var& shell : volume->Shells()) shells->Append(QORIExchangeShell_var(shell.Get()));
  for (const QORExchangeMemShell_var& shell : _OpenShells) shells->Append(QORIExchangeShell_var(shell.Get()));
  return S_OK;
}

HRESULT QORExchangeMemBody::GetOpenShells(QORListValQORIExchangeShell_var*& shells) {
  Guard("QORIExchangeSurfaceBody", "GetOpenShells");
  shells = MakeList<QORIExchangeShell>(_OpenShells);
  return S_OK;
}

HRESULT QORExchangeMemBody::GetLonelyWires(QORListValQORIExchangeCurve_var*& curves) {
  Guard("QORIExchangeSurfaceBody", "GetLonelyWires");
  curves = MakeList<QORIExchangeCurve>(_Wires);
  return S_OK;
}

HRESULT QORExchangeMemBody::GetLonelyEdges(QORListValQORIExchangeEdge_var*& edges) {
  Guard("QORIExchangeSurfaceBody", "GetLonelyEdges");
  edges = MakeList<QORIExchangeEdge>(_Edges);
  return S_OK;
}

HRESULT QORExchangeMemBody::GetLonelyPoints(QORListValQORIExchangeVertex_var*& points) {
  Guard("QORIExchangeSurfaceBody", "GetLonelyPoints");
  points = MakeList<QORIExchangeVertex>(_Points);
  return S_OK;
}

HRESULT QORExchangeMemBody::GetBodyStructures(QORListValQORIExchangeBodyStructure_var*& structures) {
  Guard("QORIExchangeBodyStructure", "GetBodyStructures");
  structures = MakeList<QORIExchangeBodyStructure>(_Structures);
  return S_OK;
}

HRESULT QORExchangeMemBody::GetElements(QORListValQORBaseUnknown_var*& elements) {
  Guard("QORIExchangeBodyStructure", "GetElements");
  elements = nullptr;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Boundary representations

QOR_MEM_META(QORExchangeMemBoundaryRepresentation, QORExchangeMemRepresentation)

QORExchangeMemBoundaryRepresentation::QORExchangeMemBoundaryRepresentation(QORUnicodeString name)
    : QORExchangeMemRepresentation(kQORBoundaryRepresentation, std::move(name)), _Pool(new QORExchangeMemPool()) {
  QORExchangeModeller::AddSource(this);
}

QORExchangeMemBoundaryRepresentation::~QORExchangeMemBoundaryRepresentation() {
  QORExchangeModeller::RemoveSource(this);
  // The elements go as the pools below are released, the memory with the last of them (or later,
  // with the last element held elsewhere).
  _Pool->Release();
}

HRESULT QORExchangeMemBoundaryRepresentation::QueryInterface(const IID& iid, void** out) {
  if (out) {
    if (iid == QORIExchangeBoundaryRepresentation::kIID) return Answer<QORIExchangeBoundaryRepresentation>(this, out);
    if (iid == QORIExchangeReleaseManager::kIID) return Answer<QORIExchangeReleaseManager>(this, out);
    if (iid == QORIExchangeRepCameras::kIID && !cameras.empty()) return Answer<QORIExchangeRepCameras>(this, out);
  }
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}

QORExchangeMemCamera& QORExchangeMemBoundaryRepresentation::AddCamera(QORUnicodeString name) {
  cameras.push_back(QORMake<QORExchangeMemCamera>(std::move(name)));
  return *cameras.back();
}

HRESULT QORExchangeMemBoundaryRepresentation::GetCamera(const QORUnicodeString& name, QORBaseUnknown_var& camera) {
  camera = nullptr;
  for (const QORExchangeMemCamera_var& c : cameras)
    if (name.IsEmpty() || c->name == name) {
      camera = QORBaseUnknown_var(static_cast<QORIExchangeRepCamera*>(c.Get()));
      return S_OK;
    }
  return S_FALSE;
}

void QORExchangeMemBoundaryRepresentation::ForEachIdentified(
    const std::function<void(long long, QORBaseUnknown*)>& f) const {
  ForEachElement([&](QORExchangeMemElement& element) {
    const QORExchangeMemAttributes* a = element.AttributesIfAny();
    if (a && a->modellerId) f(*a->modellerId, static_cast<QORBaseUnknown*>(&element));
  });
}

void QORExchangeMemBoundaryRepresentation::AddItem(QORExchangeMemElement& element) { _Items.emplace_back(&element); }

HRESULT QORExchangeMemBoundaryRepresentation::GetBodies(QORListValQORBaseUnknown_var*& elements) {
  elements = new QORListValQORBaseUnknown_var();
  if (!_Items.empty()) {
    for (const QORExchangeMemElement_var& e : _Items)
      elements->Append(QORBaseUnknown_var(static_cast<QORBaseUnknown*>(e.Get())));
  } else {
    for (const QORExchangeMemBody_var& body : bodies)
      elements->Append(QORBaseUnknown_var(static_cast<QORBaseUnknown*>(body.Get())));
  }
  return S_OK;
}

HRESULT QORExchangeMemBoundaryRepresentation::ReleaseList(QORExchangeHandedList* list) {
  if (!list) return E_INVALIDARG;
  delete list;
  return S_OK;
}
