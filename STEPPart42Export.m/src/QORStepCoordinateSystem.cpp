#include "QORStepCoordinateSystem.h"

#include "DXSdai.h"
#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QORIExchangeGeometry.h"
#include "QORIExchangeProperties.h"
#include "QORSTEPExportInterface.h"
#include "QORStepGeometryCreators.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepTools.h"
#include "QORStepWire.h"

const QORMetaClass* QORStepCoordinateSystem::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepCoordinateSystem", QORStepElement::MetaObject()});
}
const QORMetaClass* QORStepCoordinateSystem::GetMetaObject() const { return MetaObject(); }

QORIExchangeElement_var CreateQORStepCoordinateSystem() { return QORStepElement::Make<QORStepCoordinateSystem>(); }

DXSdaiAppInstance* QORStepCoordinateSystem::CreateInStep(QORBaseUnknown_var& element,
                                                         QORSTEPExportInterface* context) {
  _Placement = nullptr;
  const QORIExchangeCoordinateSystem_var axes(element);
  const QORIExchangeProperty_var property(element);
  if (!axes || !property || !context) return nullptr;
  try {
    return Write(element, axes, property, context);
  } catch (QORDXError& error) {
    GetStepTrace().Put(6, "<E> Error in QORStepCoordinateSystem::CreateInStep\n");
    _Placement = nullptr;
    PutResult(element, kNotWritten);
    error.SetLocation("STEPPart42Export.m/src/QORStepCoordinateSystem", 0);
    throw;
  }
}

DXSdaiAppInstance* QORStepCoordinateSystem::Write(const QORBaseUnknown_var& element,
                                                  const QORIExchangeCoordinateSystem_var& axes,
                                                  const QORIExchangeProperty_var& property,
                                                  QORSTEPExportInterface* context) {
  QORUnicodeString name;
  property->GetName(name);
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
  axes->GetAxisSystem(matrix, origin);
  DXSdaiModel* model = context->GetSdaiModel();
  if (!model) {
    PutResult(element, kNotWritten);
    return nullptr;
  }
  // The matrix's columns are the X, Y and Z axes.
  const double axis[3] = {matrix[2], matrix[5], matrix[8]};
  const double reference[3] = {matrix[0], matrix[3], matrix[6]};
  _Placement = CreateSdaiAxis2Placement3D(model, name, origin, axis, reference);
  if (!_Placement) return nullptr;
  PutResult(element, kWritten);

  // The host's line type goes on as given: one without font leaves the placement unstyled.
  if (QORStepTools::IsColorsLayersRequested()) QORStepWire::PresentCurve(model, _Placement, property, false);
  CreateUUIDAttributeFromIdProperty(model, "AxisSystem", QORIExchangeIdProperty_var(element), _Placement);
  return _Placement;
}
