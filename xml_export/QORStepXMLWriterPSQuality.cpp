// Numeric quality properties of a part view: assembly and kinematics validation properties.
#include "QORStepXMLWriterPS.h"

// Writes one assignment holding a numerical value per map entry. The map is sorted by name, so
// equal input gives the values in the same order on each run. An empty map still leaves an
// assignment without values.
HRESULT QORStepXMLWriterPS::WriteQualityProperties(const QORStepXMLNode& holder, const QORUnicodeString& classification,
                                                   const QORUnicodeString& kind,
                                                   std::map<QORUnicodeString, QORUnicodeString> values) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  const QORStepXMLNode assignment = s.CreateElement(holder, "PropertyValueAssignment", "PVA");
  const QORStepXMLNode assigned = s.CreateElement(assignment, "AssignedPropertyValues");
  // The classification is optional: when no uid comes back, "ClassifiedAs" is left out and the
  // values are written all the same.
  if (const auto uid = s.CreateClassification(_DataContainer, kind, classification, {}, {}, {}))
    s.AddChildWithAttribute(s.CreateElement(assignment, "ClassifiedAs"), "Classification", "uidRef", *uid);
  // Both uids are obtained once before the loop, so ten values refer to one definition and one
  // unit.
  QORDXUnicodeString definitionUid, unitUid;
  s.CreatePropertyDefinition("quality property", kind, definitionUid);
  // Counts are in the document's one unit "each".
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
