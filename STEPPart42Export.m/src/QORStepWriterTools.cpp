#include "QORStepWriterTools.h"

#include <set>
#include <string>

#include "QORDXEnvironmentVariable.h"
#include "QORDXError.h"
#include "QORDXProperty.h"
#include "QORDXTrace.h"
#include "QORExchangeErr.h"
#include "QORIExchangeGeometry.h"
#include "QORIExchangeProperties.h"
#include "QORSTEPExportInterface.h"
#include "QORStepElement.h"
#include "QORStepGroups.h"
#include "QORStepOptions.h"
#include "QORStepShapeCreators.h"
#include "QORStepTessellatedEntities.h"
#include "QORStepTools.h"
#include "QORStepToolsUDA.h"

namespace QORStepWriterTools {

int ValidationLevel() {
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  int level = 0;
  if (!options || options->GetValidationPropertyLevel(level) != 0) return 0;
  return level;
}

bool RegistersGeometry() {
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  return (options && options->CompositesSetting() == 0) || QORStepTools::AreAnnotationsExported() ||
         QORStepTools::GetStepTessMode() == 1;
}

bool IsPolyhedral(const QORBaseUnknown_var& element) {
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  return options && options->IsPolyhedralAllowed() &&
         IsTessellatedGeometry(QORIExchangePropertyOnGeometricalElement_var(element));
}

QORUnicodeString ElementName(const QORBaseUnknown_var& element) {
  const QORIExchangeProperty_var property(element);
  if (!property) return {};
  if (QORDXEnvironmentVariable::HasBeenSet("QORDXSTEP_REPNAME_IS_ZorbID")) {
    int identifier = -1;
    property->GetModelerId(identifier);
    return QORUnicodeString(std::to_string(identifier));
  }
  QORUnicodeString name;
  property->GetName(name);
  return name;
}

bool ModellerId(const QORBaseUnknown_var& element, int& identifier) {
  const QORIExchangeProperty_var property(element);
  return property && property->GetModelerId(identifier) == S_OK;
}

bool PutLink(DXSdaiAppInstance* tessellated, const char* attribute, DXSdaiAppInstance* item, bool asSelect) {
  if (!tessellated || !item) return false;
  const DXSdaiEntityDefinition* def = tessellated->GetEntityDefinition();
  const DXSdaiAttrDefinition* attr = def ? def->AttrDefinition(attribute) : nullptr;
  if (!attr) return false;
  const DXSdaiPrimitiveH value(item);
  return SUCCEEDED(asSelect ? tessellated->PutAttr(attr, sdaiSELECT, DXSdaiPrimitiveH(DXSdaiSelectH(attr, value)))
                            : tessellated->PutAttr(attr, sdaiINSTANCE, value));
}

void LinkAndRegister(DXSdaiModel* model, DXSdaiAppInstance* item, const QORBaseUnknown_var& element) {
  int identifier = 0;
  if (!item || !ModellerId(element, identifier)) return;
  // The registry serves the whole process: an item of another model is no one's link here.
  DXSdaiAppInstance* known = QORStepTools::GetSTEPGeoByZorbId(identifier);
  if (known && known->GetModel() == model) PutLink(known, "GEOMETRIC_LINK", item, true);
  QORStepTools::SetGeometry(identifier, item, element);
}

void ExportGroups(DXSdaiModel* model, DXSdaiAppInstance* item, const QORBaseUnknown_var& element) {
  if (!QORStepTools::IsGroupsRequested() || !item) return;
  const QORIExchangeGroupProperty_var groups(element);
  if (!groups) return;
  QORListValQORUnicodeString names;
  if (groups->GetGroups(names) != S_OK) return;
  QORListValQORUnicodeString* list = &names;
  QORStepGroups::ExportGroups(model, item, list);
}

void ExportUserProperties(QORSTEPExportInterface* context, DXSdaiAppInstance* item, const QORBaseUnknown_var& element) {
  if (!QORStepTools::AreUDAExported() || !context || !item) return;
  const QORIExchangeUserProperties_var source(element);
  if (!source) return;
  std::set<QORDXProperty> properties;
  if (FAILED(QORStepToolsUDA::CollectUserProperties(source.Get(), properties)) || properties.empty()) return;
  DXSdaiModel* model = context->GetSdaiModel();
  DXSdaiAppInstance* shape = context->GetSdaiProductDefinitionShape();
  DXSdaiAppInstance* aspect = CreateSdaiShapeAspect(model, "", "", shape, 0);
  QORStepToolsUDA::WriteUserProperties(properties, STEP_UDA_RP::PropertyDefinition::UserDefinedAttribute, model,
                                       context->GetSdaiContext(), aspect, item);
}

bool ValidationBox(const QORBaseUnknown_var& element, double minimum[3], double maximum[3]) {
  const QORIExchangeValidationProperties_var values(element);
  return values &&
         values->GetValidationProperty(QORIExchangeValidationProperties::kBoxMinimum, nullptr, minimum) == S_OK &&
         values->GetValidationProperty(QORIExchangeValidationProperties::kBoxMaximum, nullptr, maximum) == S_OK;
}

bool ComposesValidation(const QORBaseUnknown_var& element) {
  const QORIExchangePropertyOnGeometricalElement_var flags(element);
  bool compose = true;
  if (flags) flags->CanComposeGeometricProperties(compose);
  return compose;
}

DXSdaiAppInstance* Refuse(QORStepElement& writer, const QORBaseUnknown_var& element, int code, int level,
                          const char* text) {
  if (text) GetStepTrace().Put(level, text);
  writer.PutResult(element, code);
  QORStepElement::ReportElement(element, code);
  return nullptr;
}

QORUnicodeString Describe(const QORBaseUnknown_var& element, int position, const QORUnicodeString& owner) {
  // The kinds a host element may be, the more specific first (a lonely wire also answers a curve).
  const char* kind = "Element";
  if (QORIExchangeSurfaceBody_var(element) || QORIExchangeBody_var(element))
    kind = "Body";
  else if (QORIExchangeBodyStructure_var(element))
    kind = "Geometrical set";
  else if (QORIExchangeVolume_var(element))
    kind = "Volume";
  else if (QORIExchangeShell_var(element))
    kind = "Shell";
  else if (QORIExchangeFace_var(element))
    kind = "Face";
  else if (QORIExchangeLoop_var(element))
    kind = "Loop";
  else if (QORIExchangeEdge_var(element))
    kind = "Edge";
  else if (QORIExchangeWire_var(element))
    kind = "Wire";
  else if (QORIExchangeVertex_var(element))
    kind = "Vertex";
  else if (QORIExchangeCurve_var(element))
    kind = "Curve";
  else if (QORIExchangeSurface_var(element))
    kind = "Surface";
  else if (QORIExchangePoint_var(element))
    kind = "Point";
  else if (QORIExchangeCoordinateSystem_var(element))
    kind = "Axis system";
  std::string text = kind;
  QORUnicodeString name;
  try {
    if (const QORIExchangeProperty_var property{element}) property->GetName(name);
  } catch (const QORDXError&) {
    name = QORUnicodeString();
  }
  if (!name.IsEmpty())
    text += " '" + name.ToUTF8() + "'";
  else if (position > 0 && !owner.IsEmpty())
    text += " " + std::to_string(position) + " of " + owner.ToUTF8();
  return QORUnicodeString(text);
}

void ReportHostError(const QORUnicodeString& what, const QORDXError& error) {
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.ElementError", {what, QORUnicodeString(error.GetText())});
}

void ReportHostError(const QORBaseUnknown_var& element, const QORDXError& error) {
  ReportHostError(Describe(element), error);
}

QORUnicodeString InstanceText(const DXSdaiAppInstance* instance) {
  return instance ? QORUnicodeString("#" + std::to_string(instance->GetInstanceId())) : QORUnicodeString();
}

}  // namespace QORStepWriterTools
