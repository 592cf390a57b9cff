// The product-structure writer's builders of semantic PMI dimensions, geometric tolerances,
// their values, units, qualifiers and tolerance zones.
#include <string_view>

#include "QORExchangeErr.h"
#include "QORStepXMLRealToString.h"
#include "QORStepXMLWriterPS.h"

namespace {

// The members a concrete dimension type requires beyond those of every dimension, with the
// schema's neutral value (the host gives nothing for them).
struct RequiredMember {
  // The type is compared with the name given to CreateAnnotationElement, which is still without
  // its "n0:" prefix.
  std::string_view type, member, value;
};
// The loop over this table does not stop at a match, so a type that requires several members can
// have several rows.
constexpr RequiredMember kRequiredMembers[] = {
    {"AngularSize", "Full", "false"},
    {"DiameterSize", "GeometryType", "circular_or_cylindrical_diameter"},
    {"RadialSize", "GeometryType", "circular_or_cylindrical_radius"},
};

// The value's text: fixed notation with its decimals, or, where that text would be too long
// (1e300 with 300 decimals), the 16 significant digits of every other number of the document,
// so that the number is kept. Empty for no finite number.
QORDXUnicodeString ValueText(double value, int decimals) {
  // An empty result is how the conversion reports that the fixed text does not fit, hence the
  // second attempt in general notation.
  QORDXUnicodeString text = QORStepXMLRealToString(value, 2, decimals);
  if (text.IsEmpty()) text = QORStepXMLRealToString(value, 3, 16);
  return text;
}

// The four texts are handed to the service's CreateUnit in this order. An empty kind or prefix is
// passed on as it is.
struct PMIUnit {
  const char* kind;
  const char* name;
  const char* prefix;
  const char* quantity;
};
// Declared outside UnitOf because AddUnitReference also falls back on it.
constexpr PMIUnit kMillimetre{"SI system", "metre", "milli", "length"};

// The unit of a value's unit text, letter case ignored; null for a text that names none.
const PMIUnit* UnitOf(const QORUnicodeString& text) {
  // Static, because the function returns pointers to these units that must outlive the call.
  static constexpr PMIUnit kDegree{"", "degree", "", "plane angle"};
  static constexpr PMIUnit kRadian{"SI system", "radian", "", "plane angle"};
  static constexpr PMIUnit kInch{"", "inch", "", "length"};
  struct Name {
    const char* text;
    const PMIUnit* unit;
  };
  // The empty text is listed on purpose: a value without a unit is in millimetres and causes no
  // message, whereas an unlisted text does.
  static constexpr Name kNames[] = {
      {"", &kMillimetre},      {"mm", &kMillimetre}, {"millimetre", &kMillimetre}, {"millimeter", &kMillimetre},
      {"degree", &kDegree},    {"deg", &kDegree},    {"radian", &kRadian},         {"rad", &kRadian},
      {"inch", &kInch},        {"in", &kInch},
  };
  // Compare is used as a test for equality: true means that the texts match.
  for (const Name& n : kNames)
    if (text.Compare(n.text)) return n.unit;
  return nullptr;
}

}  // namespace

// Creates a dimension or another annotation element directly in the data container and returns
// both the node and its uid, the key by which other elements refer to it. Which members follow
// depends on the element name alone; the type name adds those of kRequiredMembers.
HRESULT QORStepXMLWriterPS::CreateAnnotationElement(const QORUnicodeString& elementName,
                                                    const QORUnicodeString& typeName, const QORUnicodeString& name,
                                                    const QORUnicodeString& text, QORStepXMLNode& element,
                                                    QORUnicodeString& key, const QORUnicodeString& textElementName) {
  if (!_Service || _DataContainer.IsNull() || typeName.IsEmpty()) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  s.CreateChild(elementName, _DataContainer, element, true);
  QORUnicodeString type = "n0:";
  type += typeName;
  element.SetAttribute("xsi:type", type);
  key = s.MakeUniqueUid(element, "");
  // The serialiser puts the members into the schema's order.
  if (elementName.Compare("GeometricDimension")) {
    s.AddChildWithValue(element, "Auxiliary", "false");
    // A dimension carries its name as an identifier; the other elements have a Name child instead.
    s.AddChildWithAttribute(element, "Id", "id", name);
    s.AddChildWithValue(element, "TheoreticalExact", "false");
    s.AddChildWithValue(element, "TolerancePrinciple", "default");
    for (const RequiredMember& m : kRequiredMembers)
      if (typeName.View() == m.type) s.AddChildWithValue(element, QORUnicodeString(m.member), QORUnicodeString(m.value));
    // A dimension without text gets no text element, while the branch below writes its element
    // even when the text is empty.
    if (!text.IsEmpty()) s.AddChildWithNestedValue(element, textElementName, "CharacterString", text);
  } else {
    s.AddChildWithNestedValue(element, "Name", "CharacterString", name);
    s.AddChildWithValue(element, textElementName, text);
  }
  return S_OK;
}

// The uid, unit and value component of a numerical value.
HRESULT QORStepXMLWriterPS::WriteNumericalValue(const QORStepXMLNode& value, const QORExchangePMIMeasure& measure) {
  // The callers have checked the service and the node. A value that is not finite gives an empty
  // text, and then the component is left out while uid and unit stay.
  _Service->MakeUniqueUid(value, "");
  AddUnitReference(value, measure.unit);
  if (const QORDXUnicodeString text = ValueText(measure.value, measure.decimals); !text.IsEmpty())
    _Service->AddChildWithValue(value, "ValueComponent", text);
  return S_OK;
}

// The element name is the caller's, so one method serves differently named members; the flag
// decides only whether the xsi:type is written.
HRESULT QORStepXMLWriterPS::AddMeasureValue(const QORStepXMLNode& parent, const QORExchangePMIMeasure& measure,
                                            const QORUnicodeString& name, bool typed) {
  if (parent.IsNull() || !_Service) return E_FAIL;
  QORStepXMLNode value;
  _Service->CreateChild(name, parent, value, true);
  if (typed) value.SetAttribute("xsi:type", "n0:NumericalValue");
  return WriteNumericalValue(value, measure);
}

// With plain false the element stays bare, without type, uid or unit. SetValueWithTolerances or
// SetLimitsAndFits then completes it, as both expect an existing node and set these three
// themselves.
HRESULT QORStepXMLWriterPS::AddDimensionValue(const QORStepXMLNode& dimension, QORStepXMLNode& value,
                                              const QORExchangePMIMeasure& measure, bool plain) {
  if (dimension.IsNull() || !_Service) return E_FAIL;
  _Service->CreateChild("DimensionValue", dimension, value, true);
  if (!plain) return S_OK;
  value.SetAttribute("xsi:type", "n0:NumericalValue");
  return WriteNumericalValue(value, measure);
}

// The qualifier stands in the data container and the value only refers to it by uid. Each call
// creates a new qualifier.
HRESULT QORStepXMLWriterPS::AddValueFormatQualifier(const QORStepXMLNode& value, const QORUnicodeString& format) {
  if (value.IsNull() || !_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  QORStepXMLNode qualifier;
  s.CreateChild("ValueFormatTypeQualifier", _DataContainer, qualifier, true);
  const QORDXUnicodeString uid = s.MakeUniqueUid(qualifier, "");
  s.AddChildWithNestedValue(qualifier, "ValueFormatType", "ProxyString", format);
  // The list is reused when the value already has one, so several qualifiers end up under a single
  // Qualifiers element.
  QORStepXMLNode qualifiers = value.GetChild("Qualifiers");
  if (qualifiers.IsNull()) qualifiers = s.CreateElement(value, "Qualifiers");
  s.AddChildWithAttribute(qualifiers, "ValueFormatTypeQualifier", "uidRef", uid);
  return S_OK;
}

// Can be called repeatedly for the same flag: a member that is present gets a new text instead of
// a second element.
HRESULT QORStepXMLWriterPS::AddTrueFlag(const QORStepXMLNode& element, const QORUnicodeString& flag) {
  if (element.IsNull() || !_Service) return E_FAIL;
  // "Auxiliary" and "TheoreticalExact" are written "false" with the dimension: one member each.
  if (const QORStepXMLNode present = element.GetChild(flag); !present.IsNull()) {
    present.SetText("true");
    return S_OK;
  }
  return _Service->AddChildWithValue(element, flag, "true");
}

// A dimension value's form: its type (without the prefix it would be looked up in the empty
// default namespace, where there is none), uid and unit.
void QORStepXMLWriterPS::SetValueForm(const QORStepXMLNode& value, const char* type,
                                      const QORExchangePMIMeasure& measure) {
  // Callers pass the type with its prefix and have checked both the node and the service.
  value.SetAttribute("xsi:type", type);
  _Service->MakeUniqueUid(value, "");
  AddUnitReference(value, measure.unit);
}

// The limits are written as given, without arithmetic and each with its own decimals. The only
// unit written is that of the measure; those of the limits are not read, so all three values must
// share it.
HRESULT QORStepXMLWriterPS::SetValueWithTolerances(const QORStepXMLNode& value, const QORExchangePMIMeasure& measure,
                                                   const QORExchangePMIMeasure& lower,
                                                   const QORExchangePMIMeasure& upper) {
  if (value.IsNull() || !_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  SetValueForm(value, "n0:ValueWithTolerances", measure);
  s.AddChildWithValue(value, "LowerLimit", ValueText(lower.value, lower.decimals));
  s.AddChildWithValue(value, "TolerancedValue", ValueText(measure.value, measure.decimals));
  s.AddChildWithValue(value, "UpperLimit", ValueText(upper.value, upper.decimals));
  return S_OK;
}

// Only the fitting type is optional; deviation and grade are written even when empty. The node
// must come bare from AddDimensionValue, since the type, uid and unit are set here.
HRESULT QORStepXMLWriterPS::SetLimitsAndFits(const QORStepXMLNode& value, const QORExchangePMIMeasure& measure,
                                             const QORUnicodeString& deviation, const QORUnicodeString& grade,
                                             const QORUnicodeString& fitting) {
  if (value.IsNull() || !_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  SetValueForm(value, "n0:LimitsAndFits", measure);
  s.AddChildWithValue(value, "Deviation", deviation);
  if (!fitting.IsEmpty()) s.AddChildWithValue(value, "FittingType", fitting);
  s.AddChildWithValue(value, "Grade", grade);
  s.AddChildWithValue(value, "LimitedValue", ValueText(measure.value, measure.decimals));
  return S_OK;
}

// The aspect key is the uid of the element where the projection ends. It is checked first, so no
// definition is created with an empty reference.
HRESULT QORStepXMLWriterPS::AddProjectedZoneDefinition(const QORStepXMLNode& zone, const QORUnicodeString& aspectKey,
                                                       const QORExchangePMIMeasure& length) {
  if (zone.IsNull() || aspectKey.IsEmpty() || !_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  QORStepXMLNode definition;
  s.CreateChild("ToleranceZoneDefinition", zone, definition, true);
  definition.SetAttribute("xsi:type", "n0:ProjectedZoneDefinition");
  s.MakeUniqueUid(definition, "");
  s.AddChildWithAttribute(definition, "ProjectionEnd", "uidRef", aspectKey);
  return AddMeasureValue(definition, length, "ProjectionLength", true);
}

// The zone is a shape element of the part's view and points to its tolerance, so the tolerance
// needs its uid before this call, such as the key CreateAnnotationElement returns.
HRESULT QORStepXMLWriterPS::CreateToleranceZone(const QORUnicodeString& partKey, QORStepXMLNode& zone,
                                                const QORUnicodeString& form, const QORUnicodeString& toleranceKey) {
  const QORStepXMLNode view = PartViewOf(partKey);
  // A zone outside any part view would be in no file while the tolerance refers to it.
  if (view.IsNull() || !_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  s.CreateChild("ShapeElement", view, zone, true);
  zone.SetAttribute("xsi:type", "n0:ToleranceZone");
  s.MakeUniqueUid(zone, "");
  s.AddChildWithValue(zone, "FormType", form);
  s.AddChildWithAttribute(s.CreateElement(zone, "ZoneFor"), "GeometricTolerance", "uidRef", toleranceKey);
  return S_OK;
}

// An unknown unit is reported but does not fail the call. The number is not converted: 5 with the
// unit "furlong" is written as 5 millimetres, after the message.
HRESULT QORStepXMLWriterPS::AddUnitReference(const QORStepXMLNode& element, const QORUnicodeString& unit) {
  if (element.IsNull() || !_Service) return E_FAIL;
  const PMIUnit* found = UnitOf(unit);
  if (!found) {
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.PMIUnknownUnit", {unit});
    found = &kMillimetre;
  }
  QORDXUnicodeString uid;
  _Service->CreateUnit(found->kind, found->name, found->prefix, found->quantity, uid);
  return _Service->AddChildWithAttribute(element, "Unit", "uidRef", uid);
}
