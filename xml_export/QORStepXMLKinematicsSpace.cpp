// The kinematic coordinate space of a product-structure document, the occurrences that paths of
// product instances designate, and the kinematics validation properties.
#include "QORReport.h"
#include "QORStepTools.h"
#include "QORStepXMLVocabulary.h"
#include "QORStepXMLWriterPS.h"

namespace {

// The identifier of an element's "Id": its "id", else that of the identifier it holds.
QORUnicodeString IdOf(const QORStepXMLNode& element) {
  const QORStepXMLNode id = element.GetChild("Id");
  if (const QORUnicodeString& plain = id.GetAttribute("id"); !plain.IsEmpty()) return plain;
  return id.GetChild("Identifier").GetAttribute("id");
}

// The document's property definition of that identifier and type, made once.
QORDXUnicodeString PropertyDefinitionUid(QORStepXMLWriterService& s, const QORUnicodeString& identifier,
                                         const QORUnicodeString& type) {
  const QORStepXMLNode container = s.GetDataContainerNode();
  for (const QORStepXMLNode& child : container.Children())
    if (child.HasName("PropertyDefinition") && child.GetChild("Id").GetAttribute("id") == identifier &&
        child.GetChild("PropertyType").GetChild("ClassString").GetText() == type)
      return child.GetAttribute("uid");
  const QORStepXMLNode definition = s.CreateElement(container, "PropertyDefinition", "PD");
  s.AddChildWithAttribute(definition, "Id", "id", identifier);
  s.AddClassString(s.CreateElement(definition, "PropertyType"), type);
  return definition.GetAttribute("uid");
}

// Numeric quality properties under `holder`, one per entry, in key order: a
// "PropertyValueAssignment" classified `classification`, of numerical values counted in "each"
// and defined by the document's "quality property" definition of type `kind`.
HRESULT WriteQualityValues(QORStepXMLWriterService* service, const QORStepXMLNode& holder,
                           const QORUnicodeString& classification, const QORUnicodeString& kind,
                           const std::map<QORUnicodeString, QORUnicodeString>& values) {
  if (!service) return E_FAIL;
  QORStepXMLWriterService& s = *service;
  const QORStepXMLNode assignment = s.CreateElement(holder, "PropertyValueAssignment", "PVA");
  const QORStepXMLNode assigned = s.CreateElement(assignment, "AssignedPropertyValues");
  if (const auto uid = s.CreateClassification(s.GetDataContainerNode(), kind, classification, {}, {}, {}))
    s.AddChildWithAttribute(s.CreateElement(assignment, "ClassifiedAs"), "Classification", "uidRef", *uid);
  const QORDXUnicodeString definitionUid = PropertyDefinitionUid(s, "quality property", kind);
  QORDXUnicodeString unitUid;
  s.CreateUnit({}, "each", {}, {}, unitUid);
  for (const auto& [name, value] : values) {
    const QORStepXMLNode property = s.CreateElement(assigned, "PropertyValue", "NV");
    property.SetAttribute("xsi:type", "n0:NumericalValue");
    s.AddChildWithAttribute(s.CreateElement(property, "Definition"), "PropertyDefinition", "uidRef", definitionUid);
    s.AddChildWithNestedValue(property, "Name", "CharacterString", name);
    s.AddChildWithAttribute(property, "Unit", "uidRef", unitUid);
    s.AddChildWithValue(property, "ValueComponent", value);
  }
  return S_OK;
}

}  // namespace

HRESULT QORStepXMLWriterPS::CreateKinematicCoordinateSpace(QORStepXMLNode& space) {
  space = {};
  if (!_Service) return S_OK;
  QORStepXMLWriterService& s = *_Service;
  // Kinematic values are millimetres and degrees.
  static const QORStepXMLUnitRecord kUnits[] = {{"SI system", "metre", "milli", "length"},
                                                {"SI derived unit", "degree", "", "plane angle"}};
  const bool firstEdition = (QORStepTools::GetXMLSchemasForExport() & 0xFF) == 0;
  space = s.CreateElement(s.GetDataContainerNode(), firstEdition ? "GeometricCoordinateSpace" : "RepresentationContext");
  if (!firstEdition) s.SetAttribute(space, "xsi:type", "n0:GeometricCoordinateSpace");
  s.MakeUniqueUid(space, "GCS");
  s.AddChildWithValue(space, "DimensionCount", "3");
  s.AddChildWithAttribute(space, "Id", "id", "/NULL");
  const QORStepXMLNode units = s.CreateElement(space, "Units");
  for (const QORStepXMLUnitRecord& unit : kUnits) {
    QORDXUnicodeString uid;
    s.CreateUnit(unit.kind, unit.name, unit.prefix, unit.quantity, uid);
    s.AddChildWithAttribute(units, "Unit", "uidRef", uid);
  }
  return S_OK;
}

HRESULT QORStepXMLWriterPS::CreateSpecifiedOccurrence(const QORStepXMLNode& upperUsage, const QORStepXMLNode& occurrence,
                                                      QORStepXMLNode& specified) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  const QORUnicodeString& upperUid = upperUsage.GetAttribute("uid");
  // The domain model nests a specified occurrence as an "Occurrence".
  const char* name = (QORStepTools::GetXMLSchemasForExport() & 0xFF) >= 2 ? "Occurrence" : "SpecifiedOccurrence";
  for (const QORStepXMLNode& child : occurrence.Children())
    if (child.HasName(name) && child.GetChild("UpperUsage").GetAttribute("uidRef") == upperUid) {
      specified = child;
      return S_OK;
    }
  specified = s.CreateElement(occurrence, name, "SPO");
  s.SetAttribute(specified, "xsi:type", "n0:SpecifiedOccurrence");
  s.AddChildWithAttribute(specified, "Id", "id", IdOf(occurrence) + " in " + IdOf(upperUsage));
  s.AddChildWithAttribute(specified, "UpperUsage", "uidRef", upperUid);
  return S_OK;
}

HRESULT QORStepXMLWriterPS::GetOccurrenceOfPath(const QORListValQORUnicodeString& path, QORStepXMLNode& occurrence) {
  occurrence = {};
  if (!_Service || path.IsEmpty()) return E_FAIL;
  // The occurrence an instance's usage relates.
  auto occurrenceOf = [this](const QORStepXMLNode& usage, QORStepXMLNode& out) {
    const QORStepXMLNode related = usage.GetChild("Related");
    if (related.IsNull()) return false;
    const QORStepXMLNode* found = _Service->FindNode(QORStepXMLKey::Occurrence, related.GetAttribute("uidRef"));
    if (!found || found->IsNull()) return false;
    out = *found;
    return true;
  };
  QORStepXMLNode usage, current;
  if (FAILED(GetInstanceNode(path[1], usage)) || usage.IsNull() || !occurrenceOf(usage, current)) return E_FAIL;
  for (int i = 2; i <= path.Size(); ++i) {
    QORStepXMLNode stepUsage, step, specified;
    if (FAILED(GetInstanceNode(path[i], stepUsage)) || stepUsage.IsNull()) continue;
    if (!occurrenceOf(stepUsage, step)) return E_FAIL;
    if (SUCCEEDED(CreateSpecifiedOccurrence(current, step, specified))) current = specified;
  }
  occurrence = current;
  return S_OK;
}

HRESULT QORStepXMLWriterPS::WriteKinematicsValidationProperties(const QORUnicodeString& objectName,
                                                                const QORStepXMLNode& element,
                                                                const QORKinematicsValidationValues& values) {
  std::map<QORUnicodeString, QORUnicodeString> named;
  std::map<QORUnicodeString, double> reported;
  for (const auto& [code, value] : values) {
    const auto it = StepXMLKinematicValidationPropertyNames.find(code);
    if (it == StepXMLKinematicValidationPropertyNames.end()) continue;
    named[it->second] = value;
    reported[it->second] = std::atof(value.ToUTF8().c_str());
  }
  if (QORReport* report = StaticReport()) report->PutMsgKinematicsVPs(objectName, reported, {});
  // The business object model's representations take no property values: a mechanism's stay in
  // the report.
  if (element.HasName("Representation") && (QORStepTools::GetXMLSchemasForExport() & 0xFF) < 2) return S_FALSE;
  return WriteQualityValues(_Service.Get(), element, "validation properties", "kinematics validation property", named);
}

HRESULT QORStepXMLWriterPS::WriteProductKinematicsValidationProperties(const QORUnicodeString& instanceKey,
                                                                       const QORKinematicsValidationValues& values) {
  QORStepXMLNode element;
  if (FAILED(GetInstanceNode(instanceKey, element)) || element.IsNull()) return E_FAIL;
  QORUnicodeString name = instanceKey;
  if (QORStepXMLNode part; SUCCEEDED(QORStepXMLWriterService::FindAncestor(element, "Part", part)))
    if (const QORUnicodeString partName = part.GetChild("Name").GetFirstChild().GetText(); !partName.IsEmpty())
      name = partName;
  return WriteKinematicsValidationProperties(name, element, values);
}
