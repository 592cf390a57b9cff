#pragma once
// The curve writers: one exchange curve as one curve entity.
//
// QORStepCurve is their base. Its CreateInStep reuses the instance written earlier for the same
// curve in the same model (the edge writers, the swept surfaces and the degenerate torus all reach
// their curves through it), checks that the element mapping knows the curve's type, has the
// concrete writer write the basis curve (CreateCurveStep), and, once SetTrimmedCurve was called,
// answers a TRIMMED_CURVE over the basis curve between the ends of the curve's parameter range.
// GetSdaiInstance always answers the basis curve.
//
// The concrete writers, each for its exchange interface (the element mapping builds them):
//   QORStepLine         QORIExchangeLine          LINE "Line"
//   QORStepCircle       QORIExchangeCircle        CIRCLE "generated circle"
//   QORStepEllipse      QORIExchangeEllipse       ELLIPSE "Ellipse"
//   QORStepBSplineCurve QORIExchangeBSplineCurve  B_SPLINE_CURVE_WITH_KNOTS "", or its rational form
// Each records for the curve: 1 written, 0 no context, model or entity (or an error caught), 3 the
// element is not of its type, and the B-spline writer 6 for data that do not make a B-spline.
#include "QORStepElement.h"

class QOR_EXPORT QORStepCurve : public QORStepElement {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // The curve to reference: the trimmed curve once SetTrimmedCurve was called, else the basis
  // curve; null when the curve could not be written.
  DXSdaiAppInstance* CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;
  QORUnicodeString GetRepName() override { return kGeometricallyBoundedSurface; }
  // The basis curve of the last CreateInStep (never the trimmed curve).
  DXSdaiAppInstance* GetSdaiInstance() const override { return _Instance; }
  // Writes the basis curve of `element`; null when it cannot.
  virtual DXSdaiAppInstance* CreateCurveStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) = 0;

  // Every later CreateInStep answers a TRIMMED_CURVE over the basis curve.
  void SetTrimmedCurve() { _Trimmed = 1; }

 protected:
  QORStepCurve() = default;
  ~QORStepCurve() override = default;
  // The end of CreateCurveStep: records the outcome for the curve (1 for an instance, 0 for none)
  // and answers the instance.
  DXSdaiAppInstance* Written(const QORBaseUnknown_var& element, DXSdaiAppInstance* instance);
  // Whether the file refers to the curve by its parameters (SetTrimmedCurve was called).
  bool IsTrimmed() const { return _Trimmed != 0; }

 private:
  DXSdaiAppInstance* _Instance = nullptr;
  int _Trimmed = 0;
};

class QOR_EXPORT QORStepLine final : public QORStepCurve {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // A LINE through the line's point along its direction; in IFC output the direction is reversed
  // while a two-dimensional profile is written against the edge's sense.
  DXSdaiAppInstance* CreateCurveStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;
};

class QOR_EXPORT QORStepCircle final : public QORStepCurve {
 public:
  QORStepCircle();
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // A CIRCLE on the circle's centre and axis; its placement's reference direction is the
  // circle's direction of parameter 0 (in IFC output: towards the circle's point at end 1), so
  // that parameters on the written circle are those of the host.
  DXSdaiAppInstance* CreateCurveStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;

 protected:
  ~QORStepCircle() override;
};

class QOR_EXPORT QORStepEllipse final : public QORStepCurve {
 public:
  QORStepEllipse();
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // An ELLIPSE whose first semi-axis lies along U, on the axis U x V.
  DXSdaiAppInstance* CreateCurveStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;

 protected:
  ~QORStepEllipse() override;
};

class QOR_EXPORT QORStepBSplineCurve final : public QORStepCurve {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // A B_SPLINE_CURVE_WITH_KNOTS (the rational complex instance for a rational curve) with the
  // knots merged into values and multiplicities. The host's counts are checked before anything
  // is allocated and its data before anything is written: data that do not make a B-spline give
  // code 6 and no entity.
  DXSdaiAppInstance* CreateCurveStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;
};

