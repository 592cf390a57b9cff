#pragma once
// The axis-system writer: one axis system of the exchange model (QORIExchangeCoordinateSystem)
// as an AXIS2_PLACEMENT_3D named after the element: LOCATION its origin, AXIS the third column
// of its matrix, REF_DIRECTION the first. With colours and layers the placement gets the curve
// style of the element (QORStepWire::StyleCurve), its layer and invisibility; always its
// identifier attribute ("AxisSystem").
//
// The writer template files the placement under "Construction Geometry", which every protocol
// sends to the "supplemental geometry" representation. The result of the axis system: 1 written,
// 0 no model; nothing when the element is not an axis system with properties or the placement
// cannot be made.
#include "QORIExchangeGeometry.h"
#include "QORIExchangeProperties.h"
#include "QORStepElement.h"

class QOR_EXPORT QORStepCoordinateSystem final : public QORStepElement {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  DXSdaiAppInstance* CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;
  QORUnicodeString GetRepName() override { return kConstructionGeometry; }
  DXSdaiAppInstance* GetSdaiInstance() const override { return _Placement; }

 protected:
  ~QORStepCoordinateSystem() override = default;

 private:
  DXSdaiAppInstance* Write(const QORBaseUnknown_var& element, const QORIExchangeCoordinateSystem_var& axes,
                           const QORIExchangeProperty_var& property, QORSTEPExportInterface* context);

  DXSdaiAppInstance* _Placement = nullptr;
};

// The mapping's factory.
QOR_EXPORT QORIExchangeElement_var CreateQORStepCoordinateSystem();
