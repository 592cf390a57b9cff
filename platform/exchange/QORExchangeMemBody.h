#pragma once
// In-memory implementations of the bodies, topology, curves, surfaces and properties of the
// exchange model (QORIExchangeTopology.h, QORIExchangeGeometry.h, QORIExchangeProperties.h).
//
// Every element (point, curve, surface, vertex, edge, loop, face, shell, volume, wire, body, body
// structure, axis system) is one reference-counted component. Elements refer to the elements they
// are made of by reference (one edge serves two faces, one curve several edges, one surface several
// faces), and the boundary representation that made them keeps every element in its pools, in
// creation order, and makes them in its memory pool (QORExchangeMemPool.h). An element's optional
// data (name, colour, layer, groups, ...) lives in one block made only when some is given, so that
// bare geometry costs its coordinates and references alone.
//
// Every element answers QORIExchangeProperty, QORIExchangePropertyOnGeometricalElement,
// QORIExchangeExtendedGraphicProperty, QORIExchangeValidationProperties and (unless its release
// mode is None) QORIExchangeReleaseManager; QORIExchangeGroupProperty, QORIExchangeIdProperty and
// QORIExchangeUserProperties only once groups, an identifier or user properties were given.
//
// The modeller-error request: an element whose raise request is set raises the platform's
// modeller error (QORDXError, kModeller) from its matching queries: "any" matches every query of
// the element's exchange interfaces (not QueryInterface), "QORIExchangeEdge" every query of that
// interface, "QORIExchangeEdge::GetCurve" that one query.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QORExchangeMemAnnotation.h"
#include "QORExchangeMemPool.h"
#include "QORExchangeMemory.h"
#include "QORExchangeModeller.h"
#include "QORExchangeNurbs.h"
#include "QORIExchangeProperties.h"
#include "QORIExchangeTopology.h"

enum class QORExchangeElementKind : unsigned char {
  Point,
  Curve,
  Surface,
  Vertex,
  Edge,
  Loop,
  Face,
  Shell,
  Volume,
  Wire,
  Body,
  Structure,
  AxisSystem
};

// What an element's release manager does with a list handed back.
enum class QORExchangeReleaseMode : unsigned char {
  Take,    // deletes it: S_OK
  Refuse,  // answers E_FAIL: the caller deletes it
  None     // the element does not answer QORIExchangeReleaseManager
};

// Validation values the design gives for an element.
struct QORExchangeValidationData {
  std::optional<double> volume{}, area{}, length{};
  std::optional<std::array<double, 3>> centre{};
  std::optional<std::array<double, 6>> box{};  // minimum x, y, z, maximum x, y, z
  bool IsEmpty() const { return !volume && !area && !length && !centre && !box; }
};

// The optional data of an element.
struct QOR_EXPORT QORExchangeMemAttributes {
  QORUnicodeString name, typeText, identifier;
  std::optional<std::array<double, 3>> colour;
  std::optional<double> opacity, lineWidth;
  std::optional<int> lineType, markerType, modellerId;
  int layer = -1;  // -1: on no layer
  bool hidden = false, construction = false, compose = true, tessellated = false;
  QORListValQORUnicodeString groups;
  QORExchangePropertyLists userProperties;
  QORExchangeValidationData validation;
  // Sampling points of a face: deviation, x, y, z each.
  std::vector<std::array<double, 4>> smoothPoints, sharpPoints;
  std::string raise;  // the modeller-error request, empty when none
  QORExchangeReleaseMode release = QORExchangeReleaseMode::Take;
};

class QORExchangeMemBody;

// The interfaces that few elements answer (groups, identifier, user properties) are not part of
// the element: a query for one, once its data was given, is answered by a small object made for it
// that holds the element and hands every other query (its identity among them) to the element.
class QOR_EXPORT QORExchangeMemElement : public virtual QORIExchangeProperty,
                                         public virtual QORIExchangePropertyOnGeometricalElement,
                                         public virtual QORIExchangeExtendedGraphicProperty,
                                         public virtual QORIExchangeValidationProperties,
                                         public virtual QORIExchangeReleaseManager {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  virtual QORExchangeElementKind Kind() const = 0;

  // Elements live in pools (QORExchangeMemPool.h): `new (pool) T(...)` makes one in `pool`, a
  // plain `new` one among the loose elements.
  static void* operator new(std::size_t size) {
    void* made = QORExchangeMemPool::AllocateLoose(size);
    CountLive(1);
    return made;
  }
  static void* operator new(std::size_t size, QORExchangeMemPool& pool) {
    void* made = pool.IsLoose() ? QORExchangeMemPool::AllocateLoose(size) : pool.Allocate(size);
    CountLive(1);
    return made;
  }
  static void operator delete(void* p, std::size_t size) noexcept {
    CountLive(-1);
    QORExchangeMemPool::Free(p, size);
  }
  static void operator delete(void* p, QORExchangeMemPool&) noexcept {
    CountLive(-1);
    QORExchangeMemPool::Free(p, 0);
  }

  // The optional data, made on first use.
  QORExchangeMemAttributes& Attributes();
  const QORExchangeMemAttributes* AttributesIfAny() const { return _Attributes.get(); }

  QORExchangeMemElement& SetName(QORUnicodeString name);
  QORExchangeMemElement& SetColour(double red, double green, double blue);
  QORExchangeMemElement& SetOpacity(double opacity);
  QORExchangeMemElement& SetShow(bool show);
  QORExchangeMemElement& SetLayer(int layer);
  QORExchangeMemElement& AddGroup(QORUnicodeString group);
  QORExchangeMemElement& SetIdentifier(QORUnicodeString identifier);
  QORExchangeMemElement& SetModelerId(int identifier);
  QORExchangeMemElement& SetConstruction(bool construction);
  QORExchangeMemElement& SetTessellated(bool tessellated);
  QORExchangeMemElement& SetComposition(bool compose);
  QORExchangeMemElement& SetLineWidth(double width);
  QORExchangeMemElement& SetLineType(int type);
  QORExchangeMemElement& SetMarkerType(int type);
  QORExchangeMemElement& SetTypeText(QORUnicodeString type);
  QORExchangeMemElement& AddUserProperty(QORUnicodeString name, QORUnicodeString value, QORUnicodeString type,
                                         QORUnicodeString formattedValue = {}, QORUnicodeString group = {});
  QORExchangeMemElement& SetValidation(const QORExchangeValidationData& validation);
  QORExchangeMemElement& SetRaise(std::string request);
  QORExchangeMemElement& SetReleaseMode(QORExchangeReleaseMode mode);

  // The name given, empty when none.
  const QORUnicodeString& Name() const;
  // Whether the element's geometry is tessellated: as set, or as its geometry makes it (a face on
  // a mesh surface, an edge on a polyline, a shell whose faces all are).
  virtual bool IsTessellatedGeometry() const;

  // QORIExchangeProperty
  HRESULT GetName(QORUnicodeString& name) override;
  HRESULT GetColor(double& red, double& green, double& blue) override;
  HRESULT GetShow(short& show) override;
  HRESULT GetLineWidth(double& width) override;
  HRESULT GetLineType(int& type) override;
  HRESULT GetMarkerType(int& type) override;
  HRESULT GetModelerId(int& identifier) override;
  HRESULT GetLayer(int& layer) override;
  HRESULT GetTypeText(QORUnicodeString& type) override;
  // QORIExchangePropertyOnGeometricalElement
  HRESULT IsConstruction(bool& construction) override;
  HRESULT IsExternalReference(bool& external) override;
  HRESULT IsInternal(bool& internal) override;
  HRESULT CanComposeGeometricProperties(bool& compose) override;
  HRESULT GetTessellated(short& tessellated) override;
  // QORIExchangeExtendedGraphicProperty
  HRESULT GetOpacity(double& opacity) override;
  // QORIExchangeGroupProperty, QORIExchangeIdProperty, QORIExchangeUserProperties (answered apart)
  HRESULT GetGroups(QORListValQORUnicodeString& names);
  HRESULT GetIdentifier(QORUnicodeString& identifier);
  HRESULT GetUserProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                            QORListValQORUnicodeString& types, QORListValQORUnicodeString& formattedValues,
                            QORListValQORUnicodeString& groups);
  // QORIExchangeValidationProperties
  HRESULT GetValidationProperty(int code, QORBaseUnknown* geometry, double values[3]) override;
  // QORIExchangeReleaseManager
  HRESULT ReleaseList(QORExchangeHandedList* list) override;

 protected:
  ~QORExchangeMemElement() override;
  // Raises the modeller error when the element's request matches the query.
  void Guard(const char* interfaceName, const char* operation) const {
    if (_Attributes && !_Attributes->raise.empty()) RaiseIfRequested(interfaceName, operation);
  }
  void RaiseIfRequested(const char* interfaceName, const char* operation) const;
  // The value of a validation code that the element computes when the design gives none (an
  // edge's length, a vertex's point); false when it has none.
  virtual bool ComputedValue(int code, double values[3]) const;

 private:
  std::unique_ptr<QORExchangeMemAttributes> _Attributes;
};
using QORExchangeMemElement_var = QORVar<QORExchangeMemElement>;

// ---------------------------------------------------------------------------------------------
// Points and axis systems

class QOR_EXPORT QORExchangeMemPoint : public QORExchangeMemElement, public virtual QORIExchangePoint {
 public:
  explicit QORExchangeMemPoint(const double xyz[3]);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Point; }

  const double* Position() const { return _Point; }
  HRESULT GetPoint(double point[3]) override;

 protected:
  ~QORExchangeMemPoint() override = default;
  bool ComputedValue(int code, double values[3]) const override;

 private:
  double _Point[3];
};

class QOR_EXPORT QORExchangeMemAxisSystem : public QORExchangeMemElement,
                                            public virtual QORIExchangeCoordinateSystem {
 public:
  // x and z need not be unit; y is z x x.
  QORExchangeMemAxisSystem(const double origin[3], const double z[3], const double x[3]);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::AxisSystem; }

  const double* Origin() const { return _Origin; }
  const double* Axis() const { return _Z; }
  const double* XDirection() const { return _X; }
  HRESULT GetAxisSystem(double matrix[9], double origin[3]) override;

 protected:
  ~QORExchangeMemAxisSystem() override = default;

 private:
  double _Origin[3], _X[3], _Y[3], _Z[3];
};

// ---------------------------------------------------------------------------------------------
// Curves

class QOR_EXPORT QORExchangeMemCurve : public QORExchangeMemElement, public virtual QORIExchangeCurve {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Curve; }

  // The identifier of the curve's type interface.
  virtual const IID& TypeIdentifier() const = 0;
  // The range when none is given.
  virtual void NaturalRange(double& first, double& second) const = 0;
  // Point (order 0) and derivatives up to order 2 at t: d[k] the k-th.
  virtual void Derivatives(double t, int order, double d[][3]) const = 0;
  // The B-spline form of the curve over [first, second]; false when it has none.
  virtual bool ToNurbs(double first, double second, QORNurbsCurve& form) const;

  QORExchangeMemCurve& SetRange(double first, double second);
  bool HasRange() const { return _HasRange; }
  void Range(double& first, double& second) const;
  void PointAt(double t, double point[3]) const;

  HRESULT GetTypeIdentifier(IID& type) override;
  HRESULT GetParameterRange(double& first, double& second) override;
  HRESULT Evaluate(int order, double t, double value[3]) override;

 protected:
  ~QORExchangeMemCurve() override = default;

 private:
  double _Range[2] = {0.0, 0.0};
  bool _HasRange = false;
};
using QORExchangeMemCurve_var = QORVar<QORExchangeMemCurve>;

class QOR_EXPORT QORExchangeMemLine : public QORExchangeMemCurve, public virtual QORIExchangeLine {
 public:
  QORExchangeMemLine(const double point[3], const double direction[3]);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const double* Point() const { return _Point; }
  const double* Direction() const { return _Direction; }
  const IID& TypeIdentifier() const override { return QORIExchangeLine::kIID; }
  void NaturalRange(double& first, double& second) const override;
  void Derivatives(double t, int order, double d[][3]) const override;
  bool ToNurbs(double first, double second, QORNurbsCurve& form) const override;
  HRESULT GetLine(double point[3], double direction[3]) override;

 protected:
  ~QORExchangeMemLine() override = default;

 private:
  double _Point[3], _Direction[3];
};

class QOR_EXPORT QORExchangeMemCircle : public QORExchangeMemCurve, public virtual QORIExchangeCircle {
 public:
  // axis and x need not be unit; x is made perpendicular to the axis.
  QORExchangeMemCircle(const double centre[3], const double axis[3], const double x[3], double radius);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const double* Centre() const { return _Centre; }
  const double* Axis() const { return _Z; }
  const double* XDirection() const { return _X; }
  double Radius() const { return _Radius; }
  const IID& TypeIdentifier() const override { return QORIExchangeCircle::kIID; }
  void NaturalRange(double& first, double& second) const override;
  void Derivatives(double t, int order, double d[][3]) const override;
  bool ToNurbs(double first, double second, QORNurbsCurve& form) const override;
  HRESULT GetCircle(double centre[3], double axis[3], double& radius) override;
  HRESULT GetReferenceDirection(double direction[3]) override;
  HRESULT GetEndPoint(int end, double& parameter, double point[3]) override;

 protected:
  ~QORExchangeMemCircle() override = default;

 private:
  double _Centre[3], _X[3], _Y[3], _Z[3];
  double _Radius;
};

class QOR_EXPORT QORExchangeMemEllipse : public QORExchangeMemCurve, public virtual QORIExchangeEllipse {
 public:
  // The first semi-axis lies along x (made perpendicular to the axis).
  QORExchangeMemEllipse(const double centre[3], const double axis[3], const double x[3], double firstSemiAxis,
                        double secondSemiAxis);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const double* Centre() const { return _Centre; }
  const double* Axis() const { return _Z; }
  const double* XDirection() const { return _X; }
  double FirstSemiAxis() const { return _A; }
  double SecondSemiAxis() const { return _B; }
  const IID& TypeIdentifier() const override { return QORIExchangeEllipse::kIID; }
  void NaturalRange(double& first, double& second) const override;
  void Derivatives(double t, int order, double d[][3]) const override;
  bool ToNurbs(double first, double second, QORNurbsCurve& form) const override;
  HRESULT GetEllipse(double centre[3], double u[3], double v[3], double& firstSemiAxis,
                     double& secondSemiAxis) override;

 protected:
  ~QORExchangeMemEllipse() override = default;

 private:
  double _Centre[3], _X[3], _Y[3], _Z[3];
  double _A, _B;
};

class QOR_EXPORT QORExchangeMemBSplineCurve : public QORExchangeMemCurve, public virtual QORIExchangeBSplineCurve {
 public:
  // The data must pass QORNurbsCheck.
  explicit QORExchangeMemBSplineCurve(QORNurbsCurve form);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const QORNurbsCurve& Form() const { return _Form; }
  bool IsClosed() const;
  const IID& TypeIdentifier() const override { return QORIExchangeBSplineCurve::kIID; }
  void NaturalRange(double& first, double& second) const override;
  void Derivatives(double t, int order, double d[][3]) const override;
  bool ToNurbs(double first, double second, QORNurbsCurve& form) const override;
  HRESULT GetDescription(int& degree, int& poleCount, int& knotCount, short& rational, short& closed,
                         short& periodic, int& distinctKnotCount, int& dimension) override;
  HRESULT GetData(int poleCount, int knotCount, int weightCount, double* poles, double* knots,
                  double* weights) override;

 protected:
  ~QORExchangeMemBSplineCurve() override = default;

 private:
  QORNurbsCurve _Form;
};

class QOR_EXPORT QORExchangeMemPolyLine : public QORExchangeMemCurve, public virtual QORIExchangePolyLine {
 public:
  explicit QORExchangeMemPolyLine(std::vector<double> points);  // 3 reals per point, at least 2 points
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const std::vector<double>& Points() const { return _Points; }
  int PointCount() const { return static_cast<int>(_Points.size() / 3); }
  bool IsTessellatedGeometry() const override { return true; }
  const IID& TypeIdentifier() const override { return QORIExchangePolyLine::kIID; }
  void NaturalRange(double& first, double& second) const override;
  void Derivatives(double t, int order, double d[][3]) const override;
  bool ToNurbs(double first, double second, QORNurbsCurve& form) const override;
  HRESULT GetPointCount(int& count, short& closed, double& length) override;
  HRESULT GetPoints(int count, double* points) override;

 protected:
  ~QORExchangeMemPolyLine() override = default;

 private:
  std::vector<double> _Points;
};

// ---------------------------------------------------------------------------------------------
// Surfaces

class QOR_EXPORT QORExchangeMemSurface : public QORExchangeMemElement, public virtual QORIExchangeSurface {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Surface; }

  virtual const IID& TypeIdentifier() const = 0;
  // The limits when none are given: u minimum, v minimum, u maximum, v maximum.
  virtual void NaturalLimits(double limits[4]) const = 0;
  // Point, first and second derivatives (uu, vv, uv) at (u, v); any output may be null.
  virtual void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                           double dvv[3], double duv[3]) const = 0;
  // The parameters of the point of the surface nearest to p, for the surfaces with a closed form
  // (plane, cylinder, cone, sphere, torus, their offsets); false for the others.
  virtual bool Parameters(const double p[3], double uv[2]) const;
  // Bit 0: u is periodic (2 pi), bit 1: v is.
  virtual int Periodicity() const { return 0; }
  // The exact B-spline form over the parameter box (u0, v0, u1, v1); false when there is none.
  virtual bool ToNurbs(const double box[4], QORNurbsSurface& form) const;

  QORExchangeMemSurface& SetLimits(double u0, double v0, double u1, double v1);
  bool HasLimits() const { return _HasLimits; }
  void Limits(double limits[4]) const;
  void PointAt(double u, double v, double point[3]) const;
  // The unit normal (dS/du x dS/dv); at a degenerate point the limit along v. False when none.
  bool NormalAt(double u, double v, double normal[3]) const;
  // The parameter box of `face` on this surface: the box of its edges' points where the surface
  // has a closed form (the smallest arc holding them in a periodic direction), else the limits.
  void ParameterBoxOf(const QORIExchangeFace_var& face, double box[4]) const;

  HRESULT GetTypeIdentifier(IID& type) override;
  HRESULT GetParameterLimits(double first[2], double second[2]) override;
  HRESULT Evaluate(int kind, const double uv[2], double value[3]) override;
  HRESULT EvaluateDerivatives(int order, const double uv[2], double du[3], double dv[3]) override;

 protected:
  ~QORExchangeMemSurface() override = default;

 private:
  double _Limits[4] = {0, 0, 0, 0};
  bool _HasLimits = false;
};
using QORExchangeMemSurface_var = QORVar<QORExchangeMemSurface>;

// A surface's B-spline form handed out through QORIExchangeBSplineSurface (cones, offsets): the
// description computes it, the data query hands it out.
class QOR_EXPORT QORExchangeMemBSplineForm : public virtual QORIExchangeBSplineSurface {
 public:
  HRESULT GetDescription(const QORIExchangeFace_var& face, int& uDegree, int& vDegree, int& uPoleCount,
                         int& vPoleCount, int& uKnotCount, int& vKnotCount, short& rational, short& periodic,
                         short& uClosed, short& vClosed, short& approximated) override;
  HRESULT GetData(int poleCount, int uKnotCount, int vKnotCount, int weightCount, double* poles, double* uKnots,
                  double* vKnots, double* weights, double& deviation) override;

 protected:
  ~QORExchangeMemBSplineForm() override = default;
  // The surface whose form is handed out.
  virtual const QORExchangeMemSurface& FormSurface() const = 0;
  virtual void GuardForm(const char* operation) const = 0;

 private:
  QORNurbsSurface _Form;
  double _Deviation = 0.0;
  bool _Made = false;
};

class QOR_EXPORT QORExchangeMemPlane : public QORExchangeMemSurface, public virtual QORIExchangePlane {
 public:
  QORExchangeMemPlane(const double origin[3], const double normal[3], const double x[3]);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const double* Origin() const { return _Origin; }
  const double* Normal() const { return _Z; }
  const double* XDirection() const { return _X; }
  const IID& TypeIdentifier() const override { return QORIExchangePlane::kIID; }
  void NaturalLimits(double limits[4]) const override;
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  bool Parameters(const double p[3], double uv[2]) const override;
  bool ToNurbs(const double box[4], QORNurbsSurface& form) const override;
  HRESULT GetPlane(double origin[3], double normal[3], double xDirection[3]) override;

 protected:
  ~QORExchangeMemPlane() override = default;

 private:
  double _Origin[3], _X[3], _Y[3], _Z[3];
};

class QOR_EXPORT QORExchangeMemCylinder : public QORExchangeMemSurface, public virtual QORIExchangeCylinder {
 public:
  QORExchangeMemCylinder(const double origin[3], const double axis[3], const double x[3], double radius);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const double* Origin() const { return _Origin; }
  const double* Axis() const { return _Z; }
  const double* XDirection() const { return _X; }
  double Radius() const { return _Radius; }
  const IID& TypeIdentifier() const override { return QORIExchangeCylinder::kIID; }
  void NaturalLimits(double limits[4]) const override;
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  bool Parameters(const double p[3], double uv[2]) const override;
  int Periodicity() const override { return 1; }
  bool ToNurbs(const double box[4], QORNurbsSurface& form) const override;
  HRESULT GetCylinder(double origin[3], double axis[3], double& radius, double xDirection[3]) override;

 protected:
  ~QORExchangeMemCylinder() override = default;

 private:
  double _Origin[3], _X[3], _Y[3], _Z[3];
  double _Radius;
};

class QOR_EXPORT QORExchangeMemCone : public QORExchangeMemSurface,
                                      public virtual QORIExchangeCone,
                                      public QORExchangeMemBSplineForm {
 public:
  // semiAngle in radians, 0 < |semiAngle| < pi / 2 (negative: the cone narrows along the axis).
  QORExchangeMemCone(const double origin[3], const double axis[3], const double x[3], double radius,
                     double semiAngle);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const double* Origin() const { return _Origin; }
  const double* Axis() const { return _Z; }
  const double* XDirection() const { return _X; }
  double Radius() const { return _Radius; }
  double SemiAngle() const { return _Angle; }
  bool IsDirect() const { return _Direct; }
  QORExchangeMemCone& SetDirect(bool direct);
  const IID& TypeIdentifier() const override { return QORIExchangeCone::kIID; }
  void NaturalLimits(double limits[4]) const override;
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  bool Parameters(const double p[3], double uv[2]) const override;
  int Periodicity() const override { return 1; }
  bool ToNurbs(const double box[4], QORNurbsSurface& form) const override;
  HRESULT GetCone(double origin[3], double axis[3], double& radius, double& semiAngle, int& expanding,
                  double apex[3]) override;
  HRESULT GetReferenceDirection(double direction[3]) override;
  HRESULT GetDirectAxis(int& direct) override;

 protected:
  ~QORExchangeMemCone() override = default;
  const QORExchangeMemSurface& FormSurface() const override { return *this; }
  void GuardForm(const char* operation) const override { Guard("QORIExchangeBSplineSurface", operation); }

 private:
  double _Origin[3], _X[3], _Y[3], _Z[3];
  double _Radius, _Angle;
  bool _Direct = true;
};

class QOR_EXPORT QORExchangeMemSphere : public QORExchangeMemSurface, public virtual QORIExchangeSphere {
 public:
  QORExchangeMemSphere(const double centre[3], const double axis[3], const double x[3], double radius);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const double* Centre() const { return _Centre; }
  const double* Axis() const { return _Z; }
  const double* XDirection() const { return _X; }
  double Radius() const { return _Radius; }
  const IID& TypeIdentifier() const override { return QORIExchangeSphere::kIID; }
  void NaturalLimits(double limits[4]) const override;
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  bool Parameters(const double p[3], double uv[2]) const override;
  int Periodicity() const override { return 1; }
  bool ToNurbs(const double box[4], QORNurbsSurface& form) const override;
  HRESULT GetSphere(double centre[3], double& radius, double axis[3], int& direct) override;
  HRESULT GetReferenceDirection(double direction[3]) override;

 protected:
  ~QORExchangeMemSphere() override = default;

 private:
  double _Centre[3], _X[3], _Y[3], _Z[3];
  double _Radius;
};

class QOR_EXPORT QORExchangeMemTorus : public QORExchangeMemSurface, public virtual QORIExchangeTorus {
 public:
  QORExchangeMemTorus(const double centre[3], const double axis[3], const double x[3], double majorRadius,
                      double minorRadius);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const double* Centre() const { return _Centre; }
  const double* Axis() const { return _Z; }
  const double* XDirection() const { return _X; }
  double MajorRadius() const { return _Major; }
  double MinorRadius() const { return _Minor; }
  bool IsDegenerate() const { return _Minor > _Major; }
  // Of a degenerate torus: 0 the outer part (default), 1 the inner part.
  int DegeneracyKind() const { return _Kind; }
  QORExchangeMemTorus& SetDegeneracyKind(int kind);
  const IID& TypeIdentifier() const override { return QORIExchangeTorus::kIID; }
  void NaturalLimits(double limits[4]) const override;
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  bool Parameters(const double p[3], double uv[2]) const override;
  int Periodicity() const override { return 3; }
  bool ToNurbs(const double box[4], QORNurbsSurface& form) const override;
  HRESULT GetTorus(double centre[3], double axis[3], double& majorRadius, double& minorRadius,
                   short& degenerate) override;
  HRESULT GetDirectAxis(int& direct) override;
  HRESULT GetReferenceDirection(double direction[3]) override;
  HRESULT GetDegeneracyKind(int& kind) override;
  HRESULT GetMeridian(QORIExchangeBSplineCurve_var& meridian) override;

 protected:
  ~QORExchangeMemTorus() override = default;

 private:
  double _Centre[3], _X[3], _Y[3], _Z[3];
  double _Major, _Minor;
  int _Kind = 0;
};

// A surface of revolution or extrusion answers QORIActiveGeneratrixTrim once SetGeneratrixTrim
// asked for it: its trim replaces the swept curve by the B-spline form of the span the face
// uses (the surface's limits along the curve when the face gives none).
class QOR_EXPORT QORExchangeMemRevolution : public QORExchangeMemSurface,
                                            public virtual QORIExchangeSurfaceOfRevolution,
                                            public virtual QORIActiveGeneratrixTrim {
 public:
  QORExchangeMemRevolution(QORExchangeMemCurve& sweptCurve, const double axisPoint[3], const double axisDirection[3]);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemCurve& SweptCurve() const { return *_Curve; }
  const double* AxisPoint() const { return _Point; }
  const double* AxisDirection() const { return _Direction; }
  const IID& TypeIdentifier() const override { return QORIExchangeSurfaceOfRevolution::kIID; }
  void NaturalLimits(double limits[4]) const override;
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  int Periodicity() const override { return 2; }
  bool ToNurbs(const double box[4], QORNurbsSurface& form) const override;
  HRESULT GetRevolution(double axisDirection[3], double axisPoint[3], double& startAngle, double& endAngle,
                        QORIExchangeCurve_var& sweptCurve) override;
  QORExchangeMemRevolution& SetGeneratrixTrim(bool on);
  HRESULT TrimGeneratrix(const QORIExchangeFace_var& face, int flag) override;
  HRESULT Duplicate(QORIExchangeSurface_var& copy) override;

 protected:
  ~QORExchangeMemRevolution() override = default;

 private:
  QORExchangeMemCurve_var _Curve;
  double _Point[3], _Direction[3];
  bool _Trim = false;
};

class QOR_EXPORT QORExchangeMemExtrusion : public QORExchangeMemSurface,
                                           public virtual QORIExchangeTabulatedCylinder,
                                           public virtual QORIActiveGeneratrixTrim {
 public:
  QORExchangeMemExtrusion(QORExchangeMemCurve& sweptCurve, const double direction[3]);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemCurve& SweptCurve() const { return *_Curve; }
  const double* Direction() const { return _Direction; }
  const IID& TypeIdentifier() const override { return QORIExchangeTabulatedCylinder::kIID; }
  void NaturalLimits(double limits[4]) const override;
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  bool ToNurbs(const double box[4], QORNurbsSurface& form) const override;
  HRESULT GetExtrusion(double direction[3], double& first, double& second, QORIExchangeCurve_var& sweptCurve) override;
  QORExchangeMemExtrusion& SetGeneratrixTrim(bool on);
  HRESULT TrimGeneratrix(const QORIExchangeFace_var& face, int flag) override;
  HRESULT Duplicate(QORIExchangeSurface_var& copy) override;

 protected:
  ~QORExchangeMemExtrusion() override = default;

 private:
  QORExchangeMemCurve_var _Curve;
  double _Direction[3];
  bool _Trim = false;
};

class QOR_EXPORT QORExchangeMemOffset : public QORExchangeMemSurface,
                                        public virtual QORIExchangeOffsetSurface,
                                        public QORExchangeMemBSplineForm {
 public:
  QORExchangeMemOffset(QORExchangeMemSurface& basis, double distance);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemSurface& Basis() const { return *_Basis; }
  double Distance() const { return _Distance; }
  const IID& TypeIdentifier() const override { return QORIExchangeOffsetSurface::kIID; }
  void NaturalLimits(double limits[4]) const override;
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  bool Parameters(const double p[3], double uv[2]) const override;
  int Periodicity() const override { return _Basis->Periodicity(); }
  bool ToNurbs(const double box[4], QORNurbsSurface& form) const override;
  HRESULT GetBasisSurface(QORIExchangeSurface_var& basis, int& sameNormal) override;
  HRESULT GetOffset(double& distance, double& tolerance, double& approximationError) override;

 protected:
  ~QORExchangeMemOffset() override = default;
  const QORExchangeMemSurface& FormSurface() const override { return *this; }
  void GuardForm(const char* operation) const override { Guard("QORIExchangeBSplineSurface", operation); }

 private:
  QORExchangeMemSurface_var _Basis;
  double _Distance;
};

class QOR_EXPORT QORExchangeMemBSplineSurface : public QORExchangeMemSurface,
                                                public virtual QORIExchangeBSplineSurface {
 public:
  // The data must pass QORNurbsCheck in both directions.
  explicit QORExchangeMemBSplineSurface(QORNurbsSurface form);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const QORNurbsSurface& Form() const { return _Form; }
  const IID& TypeIdentifier() const override { return QORIExchangeBSplineSurface::kIID; }
  void NaturalLimits(double limits[4]) const override;
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  bool ToNurbs(const double box[4], QORNurbsSurface& form) const override;
  HRESULT GetDescription(const QORIExchangeFace_var& face, int& uDegree, int& vDegree, int& uPoleCount,
                         int& vPoleCount, int& uKnotCount, int& vKnotCount, short& rational, short& periodic,
                         short& uClosed, short& vClosed, short& approximated) override;
  HRESULT GetData(int poleCount, int uKnotCount, int vKnotCount, int weightCount, double* poles, double* uKnots,
                  double* vKnots, double* weights, double& deviation) override;

 protected:
  ~QORExchangeMemBSplineSurface() override = default;

 private:
  QORNurbsSurface _Form;
};

class QOR_EXPORT QORExchangeMemMeshSurface : public QORExchangeMemSurface, public virtual QORIExchangeMeshSurface {
 public:
  // points: 3 per point; normals: 3 per normal; triangles: 3 point numbers (from 0) per triangle;
  // normalOfPoint: the normal number (from 0) of each point.
  QORExchangeMemMeshSurface(std::vector<double> points, std::vector<double> normals, std::vector<int> triangles,
                            std::vector<int> normalOfPoint);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const std::vector<double>& Points() const { return _Points; }
  const std::vector<double>& Normals() const { return _Normals; }
  const std::vector<int>& Triangles() const { return _Triangles; }
  const std::vector<int>& NormalOfPoint() const { return _NormalOfPoint; }
  bool IsTessellatedGeometry() const override { return true; }
  const IID& TypeIdentifier() const override { return QORIExchangeMeshSurface::kIID; }
  void NaturalLimits(double limits[4]) const override;
  // A mesh has no parametrisation: every point is the first point.
  void Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                   double duv[3]) const override;
  HRESULT GetCounts(int& pointCount, int& normalCount, int& triangleCount, short& closed) override;
  HRESULT GetData(double* points, double* normals, int* triangles, int* normalOfPoint) override;

 protected:
  ~QORExchangeMemMeshSurface() override = default;

 private:
  std::vector<double> _Points, _Normals;
  std::vector<int> _Triangles, _NormalOfPoint;
};

// ---------------------------------------------------------------------------------------------
// Topology

class QOR_EXPORT QORExchangeMemVertex : public QORExchangeMemElement, public virtual QORIExchangeVertex {
 public:
  explicit QORExchangeMemVertex(const double xyz[3]);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Vertex; }

  const double* Position() const { return _Point; }
  HRESULT GetPoint(double point[3]) override;

 protected:
  ~QORExchangeMemVertex() override = default;
  bool ComputedValue(int code, double values[3]) const override;

 private:
  double _Point[3];
};
using QORExchangeMemVertex_var = QORVar<QORExchangeMemVertex>;

class QOR_EXPORT QORExchangeMemEdge : public QORExchangeMemElement, public virtual QORIExchangeEdge {
 public:
  // Any of the three may be null (an edge without curve or without a vertex).
  QORExchangeMemEdge(QORExchangeMemCurve* curve, QORExchangeMemVertex* start, QORExchangeMemVertex* end);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Edge; }

  QORExchangeMemCurve* Curve() const { return _Curve.Get(); }
  QORExchangeMemVertex* Start() const { return _Start.Get(); }
  QORExchangeMemVertex* End() const { return _End.Get(); }
  bool IsReversed() const { return _Reversed; }
  QORExchangeMemEdge& SetReversed(bool reversed);
  // The range on the curve: as set, else the curve's range.
  QORExchangeMemEdge& SetRange(double first, double second);
  bool HasRange() const { return _HasRange; }
  void Range(double& first, double& second) const;
  // The length along the curve over the range (Gauss quadrature); 0 without curve.
  double ComputeLength() const;
  bool IsTessellatedGeometry() const override;

  HRESULT GetCurve(QORIExchangeCurve_var& curve) override;
  HRESULT GetStartVertex(QORIExchangeVertex_var& vertex) override;
  HRESULT GetEndVertex(QORIExchangeVertex_var& vertex) override;
  HRESULT GetReversed(int& reversed) override;
  HRESULT GetLength(double& length) override;
  HRESULT GetParameterRange(double& first, double& second) override;

 protected:
  ~QORExchangeMemEdge() override = default;
  bool ComputedValue(int code, double values[3]) const override;

 private:
  QORExchangeMemCurve_var _Curve;
  QORExchangeMemVertex_var _Start, _End;
  double _Range[2] = {0.0, 0.0};
  bool _Reversed = false, _HasRange = false;
};
using QORExchangeMemEdge_var = QORVar<QORExchangeMemEdge>;

// One use of an edge by a loop or a wire.
struct QORExchangeEdgeUseData {
  QORExchangeMemEdge_var edge;
  bool reversed = false;  // the use runs against the edge
};

// The edge-use objects a loop or wire hands out (made for each list: loops and wires keep their
// uses as plain data).
class QOR_EXPORT QORExchangeMemEdgeUse : public virtual QORIExchangeEdgeUse {
 public:
  QORExchangeMemEdgeUse(QORExchangeMemEdge* edge, bool reversed) : _Edge(edge), _Reversed(reversed) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  HRESULT GetEdge(QORIExchangeEdge_var& edge) override;
  HRESULT GetOrientation(int& orientation) override;

 protected:
  ~QORExchangeMemEdgeUse() override = default;

 private:
  QORExchangeMemEdge_var _Edge;
  bool _Reversed;
};

class QOR_EXPORT QORExchangeMemLoop : public QORExchangeMemElement, public virtual QORIExchangeLoop {
 public:
  explicit QORExchangeMemLoop(std::vector<QORExchangeEdgeUseData> uses, bool outer);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Loop; }

  const std::vector<QORExchangeEdgeUseData>& Uses() const { return _Uses; }
  bool IsOuterLoop() const { return _Outer; }

  HRESULT GetEdgeUses(QORListValQORIExchangeEdgeUse_var*& edgeUses) override;
  HRESULT IsOuter(short& outer) override;

 protected:
  ~QORExchangeMemLoop() override = default;

 private:
  std::vector<QORExchangeEdgeUseData> _Uses;
  bool _Outer;
};
using QORExchangeMemLoop_var = QORVar<QORExchangeMemLoop>;

class QOR_EXPORT QORExchangeMemFace : public QORExchangeMemElement,
                                      public virtual QORIExchangeFace,
                                      public virtual QORIExchangeExtendedFaceProperty,
                                      public virtual QORIExchangeFaceCOPS {
 public:
  QORExchangeMemFace(QORExchangeMemSurface* surface, bool reversed);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Face; }

  QORExchangeMemSurface* Surface() const { return _Surface.Get(); }
  bool IsReversed() const { return _Reversed; }
  const std::vector<QORExchangeMemLoop_var>& Loops() const { return _Loops; }
  // A loop; without `outer`, the first loop is the outer one.
  QORExchangeMemLoop& AddLoop(std::vector<QORExchangeEdgeUseData> uses, std::optional<bool> outer = {});
  bool IsTessellatedGeometry() const override;

  // QORIExchangeFace
  HRESULT GetLoops(QORListValQORIExchangeLoop_var*& loops) override;
  HRESULT GetSurface(QORIExchangeSurface_var& surface) override;
  HRESULT GetOrientation(int& orientation) override;
  HRESULT GetArea(double& area) override;
  // QORIExchangeExtendedFaceProperty: the face's own colour and opacity, whatever the body.
  HRESULT GetFaceColor(const QORIExchangeBody_var& body, double& red, double& green, double& blue) override;
  HRESULT GetFaceOpacity(const QORIExchangeBody_var& body, double& opacity) override;
  // QORIExchangeFaceCOPS (answered only when the face has sampling points)
  HRESULT GetSamplingPointCounts(int& smooth, int& sharp) override;
  HRESULT GetSmoothPoint(int index, double& deviation, double point[3]) override;
  HRESULT GetSharpPoint(int index, double& deviation, double point[3]) override;

 protected:
  ~QORExchangeMemFace() override = default;

 private:
  QORExchangeMemSurface_var _Surface;
  std::vector<QORExchangeMemLoop_var> _Loops;
  bool _Reversed;
};
using QORExchangeMemFace_var = QORVar<QORExchangeMemFace>;

// The triangles of a volume or shell in faceted form.
struct QORExchangeFacets {
  std::vector<double> points;  // 3 per point
  std::vector<int> triangles;  // 3 point numbers (from 0) per triangle
  std::vector<int> colours;    // empty, or 4 per triangle (red, green, blue, opacity 0 to 255; -1: none)
};

// The faceted-entity answer of a volume or shell that has facets.
class QOR_EXPORT QORExchangeMemFaceted : public virtual QORIExchangeFacetedEntity {
 public:
  const QORExchangeFacets* Facets() const { return _Facets.get(); }
  void SetFacets(QORExchangeFacets facets) { _Facets = std::make_unique<QORExchangeFacets>(std::move(facets)); }
  int EndCount() const { return _Ends; }

  HRESULT GetTriangleCount(int& count) override;
  HRESULT GetPoints(int& count, double*& points) override;
  HRESULT GetTriangle(int index, int points[3], int colour[4]) override;
  HRESULT EndTriangles() override;

 protected:
  ~QORExchangeMemFaceted() override = default;
  virtual void GuardFacets(const char* operation) const = 0;

 private:
  std::unique_ptr<QORExchangeFacets> _Facets;
  int _Ends = 0;
};

class QOR_EXPORT QORExchangeMemShell : public QORExchangeMemElement,
                                       public virtual QORIExchangeShell,
                                       public QORExchangeMemFaceted {
 public:
  QORExchangeMemShell() = default;
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Shell; }

  const std::vector<QORExchangeMemFace_var>& Faces() const { return _Faces; }
  QORExchangeMemShell& AddFace(QORExchangeMemFace& face);
  bool IsTessellatedGeometry() const override;

  HRESULT GetFaces(QORListValQORIExchangeFace_var*& faces) override;
  HRESULT GetValidationValues(double& area, double centre[3]) override;
  HRESULT GetArea(double& area) override;

 protected:
  ~QORExchangeMemShell() override = default;
  void GuardFacets(const char* operation) const override { Guard("QORIExchangeFacetedEntity", operation); }
  // Its box, when the design gives none: the box of its edges.
  bool ComputedValue(int code, double values[3]) const override;

 private:
  std::vector<QORExchangeMemFace_var> _Faces;
};
using QORExchangeMemShell_var = QORVar<QORExchangeMemShell>;

// The profile of an extruded or revolved volume.
class QOR_EXPORT QORExchangeMemProfile : public virtual QORIExchangeBldProfileDef {
 public:
  QORExchangeMemProfile(QORExchangeMemCurve& outer, std::vector<QORExchangeMemCurve_var> inner)
      : _Outer(&outer), _Inner(std::move(inner)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemCurve& Outer() const { return *_Outer; }
  const std::vector<QORExchangeMemCurve_var>& Inner() const { return _Inner; }

  HRESULT GetOuterCurve(QORIExchangeCurve_var& outer) override;
  HRESULT GetInnerCurveCount(int& count) override;
  HRESULT GetCurves(QORIExchangeCurve_var& outer, QORListValQORIExchangeCurve_var& inner) override;

 protected:
  ~QORExchangeMemProfile() override = default;

 private:
  QORExchangeMemCurve_var _Outer;
  std::vector<QORExchangeMemCurve_var> _Inner;
};
using QORExchangeMemProfile_var = QORVar<QORExchangeMemProfile>;

// The swept form of a volume, for IFC output.
struct QORExchangeSweptSolid {
  enum class Kind : unsigned char { Extrusion, Revolution, SweptDisk } kind = Kind::Extrusion;
  QORExchangeMemProfile_var profile;  // extrusion and revolution
  double direction[3] = {0, 0, 1};    // extrusion direction
  double depth = 0.0;                 // extrusion depth
  double axisPoint[3] = {0, 0, 0};    // revolution axis
  double axisDirection[3] = {0, 0, 1};
  double angle = 0.0;                 // revolution angle (radians)
  double location[3] = {0, 0, 0}, axis[3] = {0, 0, 1}, referenceDirection[3] = {1, 0, 0};  // placement
  QORExchangeMemCurve_var directrix;  // swept disk
  double radius = 0.0, innerRadius = 0.0, start = 0.0, end = 0.0;
};

class QOR_EXPORT QORExchangeMemVolume : public QORExchangeMemElement,
                                        public virtual QORIExchangeVolume,
                                        public QORExchangeMemFaceted,
                                        public virtual QORIExchangeExtrudedSolid,
                                        public virtual QORIExchangeRevolvedSolid,
                                        public virtual QORIExchangeSweptDiskSolid {
 public:
  QORExchangeMemVolume() = default;
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Volume; }

  const std::vector<QORExchangeMemShell_var>& Shells() const { return _Shells; }
  // The first shell added is the outer one, the others voids.
  QORExchangeMemVolume& AddShell(QORExchangeMemShell& shell);
  const QORExchangeSweptSolid* Swept() const { return _Swept.get(); }
  void SetSwept(QORExchangeSweptSolid swept) { _Swept = std::make_unique<QORExchangeSweptSolid>(std::move(swept)); }

  // QORIExchangeVolume
  HRESULT GetShells(QORListValQORIExchangeShell_var*& shells) override;
  HRESULT GetValidationValues(double centre[3], double& volume, double& area) override;
  HRESULT GetArea(double& area) override;
  // QORIExchangeExtrudedSolid, QORIExchangeRevolvedSolid (answered for the matching swept form)
  HRESULT GetExtrusion(double direction[3], double& depth, QORIExchangeBldProfileDef_var& profile) override;
  HRESULT GetRevolution(double axisPoint[3], double axisDirection[3], double& angle,
                        QORIExchangeBldProfileDef_var& profile) override;
  HRESULT GetPosition(double location[3], double axis[3], double referenceDirection[3]) override;
  // QORIExchangeSweptDiskSolid
  HRESULT GetSweptDisk(QORBaseUnknown_var& directrix, double& radius, double& innerRadius, double& start,
                       double& end) override;

 protected:
  ~QORExchangeMemVolume() override = default;
  void GuardFacets(const char* operation) const override { Guard("QORIExchangeFacetedEntity", operation); }
  // Its box, when the design gives none: the box of the edges of its shells.
  bool ComputedValue(int code, double values[3]) const override;

 private:
  std::vector<QORExchangeMemShell_var> _Shells;
  std::unique_ptr<QORExchangeSweptSolid> _Swept;
};
using QORExchangeMemVolume_var = QORVar<QORExchangeMemVolume>;

class QOR_EXPORT QORExchangeMemWire : public QORExchangeMemCurve, public virtual QORIExchangeWire {
 public:
  explicit QORExchangeMemWire(std::vector<QORExchangeEdgeUseData> uses);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Wire; }

  const std::vector<QORExchangeEdgeUseData>& Uses() const { return _Uses; }
  const IID& TypeIdentifier() const override { return QORIExchangeWire::kIID; }
  void NaturalRange(double& first, double& second) const override;
  void Derivatives(double t, int order, double d[][3]) const override;

  HRESULT GetEdgeUses(QORListValQORIExchangeEdgeUse_var*& edgeUses) override;
  HRESULT GetEdges(QORListValQORIExchangeEdge_var*& edges) override;

 protected:
  ~QORExchangeMemWire() override = default;
  bool ComputedValue(int code, double values[3]) const override;

 private:
  std::vector<QORExchangeEdgeUseData> _Uses;
};
using QORExchangeMemWire_var = QORVar<QORExchangeMemWire>;

class QOR_EXPORT QORExchangeMemBodyStructure : public QORExchangeMemElement,
                                               public virtual QORIExchangeBodyStructure {
 public:
  // type: "GS", "OGS", "UdfFeature" or any other text (a structure that is no set).
  explicit QORExchangeMemBodyStructure(QORUnicodeString type);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Structure; }

  const std::vector<QORVar<QORExchangeMemBodyStructure>>& Children() const { return _Children; }
  const std::vector<QORExchangeMemElement_var>& Elements() const { return _Elements; }
  // Neither may close a cycle (a structure below itself, a body that holds the structure): the
  // elements would never be freed. The design reader refuses both.
  QORExchangeMemBodyStructure& AddChild(QORExchangeMemBodyStructure& child);
  QORExchangeMemBodyStructure& AddElement(QORExchangeMemElement& element);

  HRESULT GetBodyStructures(QORListValQORIExchangeBodyStructure_var*& structures) override;
  HRESULT GetElements(QORListValQORBaseUnknown_var*& elements) override;

 protected:
  ~QORExchangeMemBodyStructure() override = default;

 private:
  std::vector<QORVar<QORExchangeMemBodyStructure>> _Children;
  std::vector<QORExchangeMemElement_var> _Elements;
};
using QORExchangeMemBodyStructure_var = QORVar<QORExchangeMemBodyStructure>;

class QOR_EXPORT QORExchangeMemBody : public QORExchangeMemElement,
                                      public virtual QORIExchangeBody,
                                      public virtual QORIExchangeSurfaceBody,
                                      public virtual QORIExchangeBodyStructure {
 public:
  QORExchangeMemBody() = default;
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORExchangeElementKind Kind() const override { return QORExchangeElementKind::Body; }

  QORExchangeMemBody& AddVolume(QORExchangeMemVolume& volume);
  QORExchangeMemBody& AddOpenShell(QORExchangeMemShell& shell);
  // A lonely wire: a wire or a free curve.
  QORExchangeMemBody& AddLonelyWire(QORExchangeMemCurve& curve);
  QORExchangeMemBody& AddLonelyEdge(QORExchangeMemEdge& edge);
  QORExchangeMemBody& AddLonelyPoint(QORExchangeMemVertex& vertex);
  QORExchangeMemBody& AddStructure(QORExchangeMemBodyStructure& structure);
  const std::vector<QORExchangeMemVolume_var>& Volumes() const { return _Volumes; }
  const std::vector<QORExchangeMemShell_var>& OpenShells() const { return _OpenShells; }
  const std::vector<QORExchangeMemCurve_var>& LonelyWires() const { return _Wires; }
  const std::vector<QORExchangeMemEdge_var>& LonelyEdges() const { return _Edges; }
  const std::vector<QORExchangeMemVertex_var>& LonelyPoints() const { return _Points; }
  const std::vector<QORExchangeMemBodyStructure_var>& Structures() const { return _Structures; }

  // QORIExchangeBody, QORIExchangeSurfaceBody
  HRESULT GetVolumes(QORListValQORIExchangeVolume_var*& volumes) override;
  HRESULT GetShells(QORListValQORIExchangeShell_var*& shells) override;
  HRESULT GetOpenShells(QORListValQORIExchangeShell_var*& shells) override;
  HRESULT GetLonelyWires(QORListValQORIExchangeCurve_var*& curves) override;
  HRESULT GetLonelyEdges(QORListValQORIExchangeEdge_var*& edges) override;
  HRESULT GetLonelyPoints(QORListValQORIExchangeVertex_var*& points) override;
  // QORIExchangeBodyStructure
  HRESULT GetBodyStructures(QORListValQORIExchangeBodyStructure_var*& structures) override;
  HRESULT GetElements(QORListValQORBaseUnknown_var*& elements) override;

 protected:
  ~QORExchangeMemBody() override = default;

 private:
  std::vector<QORExchangeMemVolume_var> _Volumes;
  std::vector<QORExchangeMemShell_var> _OpenShells;
  std::vector<QORExchangeMemCurve_var> _Wires;
  std::vector<QORExchangeMemEdge_var> _Edges;
  std::vector<QORExchangeMemVertex_var> _Points;
  std::vector<QORExchangeMemBodyStructure_var> _Structures;
};
using QORExchangeMemBody_var = QORVar<QORExchangeMemBody>;

// ---------------------------------------------------------------------------------------------
// The boundary representation: the pools of every element made for it, and its top-level list.

class QOR_EXPORT QORExchangeMemBoundaryRepresentation : public QORExchangeMemRepresentation,
                                                        public virtual QORIExchangeBoundaryRepresentation,
                                                        public virtual QORIExchangeReleaseManager,
                                                        public virtual QORIExchangeRepCameras,
                                                        public QORExchangeModellerSource {
 public:
  explicit QORExchangeMemBoundaryRepresentation(QORUnicodeString name);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // The memory its elements are made in (QORExchangeMemPool.h).
  QORExchangeMemPool& Pool() const { return *_Pool; }

  // The pools, in creation order.
  std::vector<QORVar<QORExchangeMemPoint>> points;
  std::vector<QORExchangeMemCurve_var> curves;
  std::vector<QORExchangeMemSurface_var> surfaces;
  std::vector<QORExchangeMemVertex_var> vertices;
  std::vector<QORExchangeMemEdge_var> edges;
  std::vector<QORExchangeMemFace_var> faces;
  std::vector<QORExchangeMemShell_var> shells;
  std::vector<QORExchangeMemVolume_var> volumes;
  std::vector<QORExchangeMemWire_var> wires;
  std::vector<QORExchangeMemBody_var> bodies;
  std::vector<QORExchangeMemBodyStructure_var> structures;
  std::vector<QORVar<QORExchangeMemAxisSystem>> axisSystems;
  // Its cameras: QORIExchangeRepCameras is answered once there is one.
  std::vector<QORExchangeMemCamera_var> cameras;
  QORExchangeMemCamera& AddCamera(QORUnicodeString name);

  // The top-level elements (bodies, curves, surfaces, points, axis systems) in order. Until one
  // is added, the bodies are.
  void AddItem(QORExchangeMemElement& element);
  bool HasItems() const { return !_Items.empty(); }
  const std::vector<QORExchangeMemElement_var>& Items() const { return _Items; }

  // Every element of the pools, kind by kind in the order of the pools above.
  template <class F>
  void ForEachElement(F&& f) const {
    for (const auto& e : points) f(*e);
    for (const auto& e : curves) f(*e);
    for (const auto& e : surfaces) f(*e);
    for (const auto& e : vertices) f(*e);
    for (const auto& e : edges) f(*e);
    for (const auto& e : faces) {
      f(*e);
      for (const auto& loop : e->Loops()) f(*loop);
    }
    for (const auto& e : shells) f(*e);
    for (const auto& e : volumes) f(*e);
    for (const auto& e : wires) f(*e);
    for (const auto& e : bodies) f(*e);
    for (const auto& e : structures) f(*e);
    for (const auto& e : axisSystems) f(*e);
  }

  // QORIExchangeBoundaryRepresentation
  HRESULT GetBodies(QORListValQORBaseUnknown_var*& elements) override;
  // QORIExchangeReleaseManager
  HRESULT ReleaseList(QORExchangeHandedList* list) override;
  // QORIExchangeRepCameras: the camera of that name ("" the first one).
  HRESULT GetCamera(const QORUnicodeString& name, QORBaseUnknown_var& camera) override;
  // QORExchangeModellerSource
  void ForEachIdentified(const std::function<void(long long, QORBaseUnknown*)>& f) const override;

 protected:
  ~QORExchangeMemBoundaryRepresentation() override;

 private:
  QORExchangeMemPool* _Pool;
  std::vector<QORExchangeMemElement_var> _Items;
};
using QORExchangeMemBoundaryRepresentation_var = QORVar<QORExchangeMemBoundaryRepresentation>;
