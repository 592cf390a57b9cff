// Properties of parts, occurrences and documents as typed property values, the property
// definitions of the document, date-time assignments, the approval status of a maturity state and the
// kinds of geometry a geometry file holds.
#include <charconv>
#include <cmath>
#include <optional>

#include "QORDXEnvironmentVariable.h"
#include "QORExchangeErr.h"
#include "QORIExchangeLifeCycle.h"
#include "QORStepOptions.h"
#include "QORStepTools.h"
#include "QORStepToolsUDA.h"
#include "QORStepXMLRealToString.h"
#include "QORStepXMLVocabulary.h"
#include "QORStepXMLWriterService.h"

namespace {

constexpr int kSystemProperty = 0, kPDMProperty = 1, kCustomizedPDMProperty = 2, kUserDefinedAttribute = 3;

// A value is written as a number only when the whole text is one of its type: "ACME" typed
// integer stays "ACME", as it does in the Part 21 file.
std::optional<std::int64_t> ExactInteger(const QORUnicodeString& text) {
  const std::string& bytes = text.ToUTF8();
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
  if (bytes.empty() || ec != std::errc() || end != bytes.data() + bytes.size()) return std::nullopt;
  return value;
}

std::optional<double> ExactReal(const QORUnicodeString& text) {
  const std::string& bytes = text.ToUTF8();
  double value = 0.0;
  const auto [end, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value, std::chars_format::general);
  if (bytes.empty() || ec != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Whether the whole text reads as a floating-point number (infinities and NaN included), which
// makes a value of unknown type a real.
bool ReadsAsNumber(const QORUnicodeString& text) {
  const std::string& bytes = text.ToUTF8();
  double value = 0.0;
  const auto [end, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value, std::chars_format::general);
  return !bytes.empty() && (ec == std::errc() || ec == std::errc::result_out_of_range) &&
         end == bytes.data() + bytes.size();
}

QORDXUnicodeString RealText(double value) { return QORStepXMLRealToString(value, 3, 16); }

}  // namespace

void QORStepXMLPropertySet::Add(const QORDXProperty& record) {
  if (std::find(records.begin(), records.end(), record) == records.end()) records.push_back(record);
}

void BuildPropertyList(const QORListValQORUnicodeString& names, const QORListValQORUnicodeString& values,
                       const QORListValQORUnicodeString& types, const QORListValQORUnicodeString& formattedValues,
                       const QORListValQORUnicodeString& groups, std::vector<QORDXProperty>& records) {
  records.clear();
  const auto at = [](const QORListValQORUnicodeString& list, int i) {
    return i <= list.Size() ? list[i] : QORUnicodeString();
  };
  for (int i = 1; i <= names.Size(); ++i)
    records.emplace_back(names[i], at(values, i), at(types, i), at(formattedValues, i), at(groups, i));
}

HRESULT QORStepXMLWriterService::CreatePartProperties(QORBaseUnknown* object, const QORStepXMLNode& element,
                                                      const QORUnicodeString& context) {
  QORStepXMLPropertyGroups groups;
  std::vector<QORDXProperty> records;
  const QORStepOptionsFromVorn* options = QORStepOptionsFromVorn::GetInstance();
  QORListValQORUnicodeString l[5];
  if (QORStepTools::AreUDAExported() > 0 && context.Compare("part properties") &&
      !(options && options->GetBooleanOption("Vorn_STP_PDM")))
    if (const QORIExchangeUserProperties_var user(object);
        user && SUCCEEDED(user->GetUserProperties(l[0], l[1], l[2], l[3], l[4]))) {
      BuildPropertyList(l[0], l[1], l[2], l[3], l[4], records);
      for (const QORDXProperty& record : records) groups[{}][kUserDefinedAttribute].Add(record);
    }
  if (const QORIExchangePLMObject_var plm(object); plm && SUCCEEDED(plm->GetPLMAttributes(l[0], l[1])))
    for (int i = 1; i <= l[0].Size() && i <= l[1].Size(); ++i)
      if (l[0][i].Compare("Project")) {
        groups[{}][kSystemProperty].Add(QORDXProperty(l[0][i].ToLower(), l[1][i], "string", {}, {}));
        break;
      }
  if (const QORIExchangePLMProperties_var plm(object);
      plm && SUCCEEDED(plm->GetPLMProperties(l[0], l[1], l[2], l[3], l[4]))) {
    BuildPropertyList(l[0], l[1], l[2], l[3], l[4], records);
    if (!records.empty()) {
      QORUnicodeString type;
      QORListValQORUnicodeString markers;
      plm->GetCustomizedType(type, markers);
      const bool ootb = std::any_of(markers.begin(), markers.end(), [](const QORUnicodeString& m) { return m.Compare("ootb"); });
      for (const QORDXProperty& record : records) groups[{}][ootb ? kPDMProperty : kCustomizedPDMProperty].Add(record);
    }
  }
  if (const QORIExchangeProductWithExtension_var extensions{object}) CollectExtensionProperties(extensions.Get(), groups);
  if (QORUnicodeString geo; options && options->GetOption("Exchange_Geo_Location_Properties", geo) == S_OK && geo.Compare("True"))
    if (const QORIExchangeGeoLocation_var location{object}) CollectGeolocationProperties(location.Get(), groups);

  for (const auto& [name, kinds] : groups) {
    const QORStepXMLNode values("AssignedPropertyValues");
    for (int kind = 0; kind < 4; ++kind)
      for (const QORDXProperty& record : kinds[static_cast<std::size_t>(kind)].records)
        CreatePropertyValue(values, kind, record);
    if (values.GetNbChildren() == 0) continue;
    const QORStepXMLNode assignment = CreateElement(element, "PropertyValueAssignment", "PVA");
    if (!name.IsEmpty()) AddChildWithAttribute(assignment, "Id", "id", name);
    if (const auto uid = CreateClassification(_DataContainer, "properties classification", context, {}, {}, {}))
      AddChildWithAttribute(CreateElement(assignment, "ClassifiedAs"), "Classification", "uidRef", *uid);
    assignment.AddChild(values);
  }
  return S_OK;
}

HRESULT QORStepXMLWriterService::CreatePropertyValue(const QORStepXMLNode& element, int kind,
                                                     const QORDXProperty& record) {
  if (element.IsNull() || record.GetName().IsEmpty() || kind < 0 || kind > 3) return E_INVALIDARG;
  // The level of this document: two exports at two levels in one process each write their own.
  if (_PropertySchemaLevel < 0) _PropertySchemaLevel = QORStepTools::GetXMLSchemasForExport() & 0xFF;
  const bool withoutUnit = _PropertySchemaLevel >= 3 && QORDXEnvironmentVariable::HasBeenSet("QORSTEPXML_UDA_WOUT_UNIT");

  QORUnicodeString type = record.GetType().ToLower();
  QORListVal<QORDXUnicodeString> values;
  const bool list = type.ToUTF8().starts_with("list_");
  if (list) {
    values = QORDXUnicodeString(record.GetValue()).Tokenize("|||");
    type = type.SubString(5);
  } else {
    values.Append(QORDXUnicodeString(record.GetValue()));
  }
  const bool definitionPerValue = list && _PropertySchemaLevel < 2;

  std::vector<QORStepXMLNode> kept;
  for (QORDXUnicodeString value : values) {
    const QORStepXMLNode property("PropertyValue");
    if (definitionPerValue) AddPropertyDefinitionReference(CreateElement(property, "Definition"), kind);
    if (type == "boolean" || type == "bool") {
      if (bool b = false; value.ReadBoolean(b))
        value = b ? "1" : "0";
      else
        type = "string";  // this value and the later ones of the list
    }
    const QORStepXMLUnitRecord* entry = nullptr;
    if (type != "string") {
      if (!type.IsEmpty()) entry = StepXMLQuantityTable(type);
      if (!entry && !value.IsEmpty() && ReadsAsNumber(value)) entry = StepXMLQuantityTable("real");
    }
    // A value that is not exactly a number of its type keeps its text.
    std::optional<std::int64_t> integer;
    std::optional<double> real;
    if (entry && entry->name != "boolean representation") {
      if (entry->name == "integer representation")
        integer = ExactInteger(value);
      else
        real = ExactReal(value);
      if (!integer && !real) entry = nullptr;
    }

    const QORStepXMLNode component("ValueComponent");
    const char *xsiType = "n0:StringValue", *prefix = "SV";
    if (!entry) {
      AddChildWithValue(component, "CharacterString",
                        record.GetFormattedValue().IsEmpty() ? QORUnicodeString(value) : record.GetFormattedValue());
    } else if (withoutUnit && entry->name == "boolean representation") {
      xsiType = "n0:BooleanValue", prefix = "BV";
      component.SetText(value == "1" ? "true" : "false");
    } else if (withoutUnit && integer) {
      xsiType = "n0:IntegerValue", prefix = "IV";
      component.SetText(QORUnicodeString(std::to_string(*integer)));
    } else if (withoutUnit && entry->name == "real representation") {
      xsiType = "n0:RealValue", prefix = "RV";
      component.SetText(RealText(*real));
    } else {
      xsiType = "n0:NumericalValue", prefix = "NV";
      const double number = integer ? static_cast<double>(*integer) : real ? *real : (value == "1" ? 1.0 : 0.0);
      component.SetText(RealText(number));
      QORDXUnicodeString unit;
      CreateUnit(entry->kind, entry->name, entry->prefix, entry->quantity, unit);
      AddChildWithAttribute(property, "Unit", "uidRef", unit);
    }
    MakeUniqueUid(property, prefix);
    property.SetAttribute("xsi:type", xsiType);
    property.AddChild(component);
    kept.push_back(property);
  }

  QORStepXMLNode result;
  if (list) {
    result = QORStepXMLNode("PropertyValue");
    MakeUniqueUid(result, "VList");
    result.SetAttribute("xsi:type", "n0:ValueList");
    const QORStepXMLNode held = CreateElement(result, "Values");
    for (const QORStepXMLNode& value : kept) held.AddChild(value);
  } else {
    result = kept.front();
  }
  AddPropertyDefinitionReference(CreateElement(result, "Definition"), kind);
  AddChildWithNestedValue(result, "Name", "CharacterString", record.GetName());
  element.AddChild(result);
  return S_OK;
}

HRESULT QORStepXMLWriterService::AddPropertyDefinitionReference(const QORStepXMLNode& element, int kind) {
  if (element.IsNull() || kind < 0 || kind > 3) return E_INVALIDARG;
  const QORUnicodeString& text = StepXMLPropertyKinds[static_cast<std::size_t>(kind)];
  QORDXUnicodeString uid;
  if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::PropertyDefinition, text)) {
    uid = *found;
  } else {
    uid = MakeUniqueUid(CreateGeneralPropertyDefinition(_DataContainer, "general property", text), "PD");
    if (uid.IsEmpty()) return E_FAIL;
    RegisterUid(QORStepXMLKey::PropertyDefinition, text, uid);
  }
  return AddChildWithAttribute(element, "PropertyDefinition", "uidRef", uid);
}

QORStepXMLNode QORStepXMLWriterService::CreateGeneralPropertyDefinition(const QORStepXMLNode& parent,
                                                                        const QORUnicodeString& id,
                                                                        const QORUnicodeString& type) {
  const QORStepXMLNode definition = CreateElement(parent, "PropertyDefinition");
  AddChildWithAttribute(definition, "Id", "id", id);
  AddChildWithNestedValue(definition, "PropertyType", "ClassString", type);
  return definition;
}

HRESULT QORStepXMLWriterService::CreatePropertyDefinition(const QORUnicodeString& identifier,
                                                          const QORUnicodeString& type, QORDXUnicodeString& uid) {
  // Identifier and type joined without separator: the key the document's other definitions use.
  QORDXUnicodeString key = identifier;
  key += type;
  if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::PropertyDefinition, key)) {
    uid = *found;
    return S_OK;
  }
  const QORStepXMLNode definition = CreateElement(_DataContainer, "PropertyDefinition", "PD");
  if (definition.IsNull()) return E_FAIL;
  uid = RegisterUid(QORStepXMLKey::PropertyDefinition, key, definition.GetAttribute("uid"));
  AddChildWithAttribute(definition, "Id", "id", identifier);
  AddClassString(CreateElement(definition, "PropertyType"), type);
  return S_OK;
}

HRESULT QORStepXMLWriterService::CollectExtensionProperties(QORIExchangeProductWithExtension* extensions,
                                                            QORStepXMLPropertyGroups& groups) {
  if (!extensions) return E_INVALIDARG;
  int count = 0;
  extensions->GetExtensionCount(count);
  bool every = true;
  static constexpr std::string_view kCustomPrefix = "CUSTO_IFC|||";
  for (int i = 1; i <= count; ++i) {
    QORUnicodeString name;
    QORIExchangeUserProperties_var properties;
    QORListValQORUnicodeString l[5];
    std::vector<QORDXProperty> records;
    if (SUCCEEDED(extensions->GetExtensionName(i, name)) && !name.IsEmpty() &&
        SUCCEEDED(extensions->GetExtension(i, properties)) && properties &&
        SUCCEEDED(properties->GetUserProperties(l[0], l[1], l[2], l[3], l[4])))
      BuildPropertyList(l[0], l[1], l[2], l[3], l[4], records);
    if (records.empty()) {
      every = false;
      continue;
    }
    int kind = kPDMProperty;
    if (name.ToUTF8().starts_with(kCustomPrefix)) {
      name = QORUnicodeString(name.ToUTF8().substr(kCustomPrefix.size()));
      kind = kCustomizedPDMProperty;
    }
    for (const QORDXProperty& record : records) groups[name][static_cast<std::size_t>(kind)].Add(record);
  }
  return every ? S_OK : S_FALSE;
}

HRESULT QORStepXMLWriterService::CollectGeolocationProperties(QORIExchangeGeoLocation* location,
                                                              QORStepXMLPropertyGroups& groups) {
  if (!location) return E_INVALIDARG;
  QORUnicodeString texts[8];
  if (FAILED(location->GetCoordinateReferenceSystem(texts))) return E_FAIL;
  std::vector<QORDXProperty> records;
  if (!texts[1].IsEmpty() && !texts[3].IsEmpty()) {
    if (!texts[0].IsEmpty()) records.emplace_back("CRSDescription", texts[0], "string", QORUnicodeString(), QORUnicodeString());
    records.emplace_back("CRSAuthority", texts[1], "string", QORUnicodeString(), QORUnicodeString());
    if (!texts[2].IsEmpty()) records.emplace_back("CRSVersion", texts[2], "string", QORUnicodeString(), QORUnicodeString());
    records.emplace_back("CRSCode", texts[3], "string", QORUnicodeString(), QORUnicodeString());
  }
  QORListValQORUnicodeString names, values, types;
  if (SUCCEEDED(location->GetGeoLocationProperties(names, values, types))) {
    std::vector<QORDXProperty> located;
    BuildPropertyList(names, values, types, {}, {}, located);
    for (QORDXProperty& record : located) {
      // The host gives lengths in millimetres; the length unit of property values is the metre.
      if (record.GetType().Compare("length")) record.SetValue(RealText(ConvertStringToDouble(record.GetValue()) * 0.001));
      records.push_back(std::move(record));
    }
  }
  if (records.empty()) return S_FALSE;
  for (const QORDXProperty& record : records) groups["Geolocation"][kPDMProperty].Add(record);
  return S_OK;
}

HRESULT QORStepXMLWriterService::CreateDateTimeAssignment(const QORStepXMLNode& element, const QORUnicodeString& date,
                                                          const QORUnicodeString& role) {
  if (!QORDXUnicodeString(date).IsISO8601DateTime()) {
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.DateTime.NotISO", {date}, 0, 0);
    return E_INVALIDARG;
  }
  const QORStepXMLNode assignment = CreateElement(element, "DateTimeAssignment", "DTA");
  AddChildWithValue(assignment, "AssignedDate", date);
  AddChildWithNestedValue(assignment, "Role", "ClassString", role);
  return S_OK;
}

HRESULT QORStepXMLWriterService::MapMaturityToApproval(QORUnicodeString& text) {
  // By position in StepXMLMaturityStates.
  static const char* const kStatuses[] = {"in progress", "in progress", "in progress", "in progress",
                                          "in progress", "approved",    "approved",    "not approved"};
  for (std::size_t i = 0; i < StepXMLMaturityStates.size(); ++i)
    if (StepXMLMaturityStates[i].Compare(text)) {
      text = kStatuses[i];
      return S_OK;
    }
  return E_FAIL;
}

HRESULT QORStepXMLWriterService::GetRepresentationKinds(QORBaseUnknown* input, std::vector<std::uint8_t>& kinds) {
  constexpr std::uint8_t kExact = 3, kTessellated = 4;
  kinds.clear();
  if (const QORIExchangeFilteringOptions_var filtering{input}) {
    bool tessellated = false;
    filtering->IsTessellatedRepresentationRequested(tessellated);
    kinds.push_back(tessellated ? kTessellated : kExact);
  } else if (const QORIExchangeInputDocument_var document{input}) {
    QORIExchangeRepresentation_var representation;
    const bool exact = document->GetRepresentation(kQORBoundaryRepresentation, representation) == S_OK;
    const bool tessellated = document->GetRepresentation(kQORTessellatedRepresentation, representation) == S_OK;
    QORUnicodeString noConversion;
    const QORStepOptionsFromVorn* options = QORStepOptionsFromVorn::GetInstance();
    if (options && options->GetOption("NO_Geometry_Conversion", noConversion) == S_OK &&
        QORStepOptionsFromVorn::Affirmatif(noConversion)) {
      if (exact) kinds.push_back(kExact);
      if (tessellated) kinds.push_back(kTessellated);
    } else if (const int mode = QORStepTools::GetStepTessMode(); exact) {
      if (mode != 2) kinds.push_back(kExact);
      if (mode != 0) kinds.push_back(kTessellated);
    } else if (tessellated) {
      kinds.push_back(kTessellated);
    }
  }
  return kinds.empty() ? E_FAIL : S_OK;
}
