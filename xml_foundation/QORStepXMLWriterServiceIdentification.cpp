// Reference data, classes and classifications; identifiers, roles, organisations, product
// concepts and descriptions.
#include <algorithm>
#include <vector>

#include "QORDXEnvironmentVariable.h"
#include "QORStepTools.h"
#include "QORStepXMLVocabulary.h"
#include "QORExchangeErr.h"
#include "QORStepXMLWriterService.h"

namespace {

// The reference data of one element key and attribute (any attribute when null).
struct ReferenceData {
  // Element keys that share the row; one match is enough.
  std::vector<const char*> keys;
  const char* attribute;
  std::vector<const char*> values;
};

// IsStandardClassString answers from the first row that fits key and attribute. A new value
// therefore belongs in the existing row: a second row with the same pair would not be reached. The
// three "Unit" rows work side by side because their attributes differ.
const ReferenceData kReferenceData[] = {
    {{"Organization"}, "OrganizationTypes", {"company", "department", "plant"}},
    {{"Unit"}, "Kind", {"SI system", "SI derived unit", "Unspecified SI derived unit", "Unspecified"}},
    {{"Unit"},
     "Name",
     {"byte", "metre", "gram", "second", "ampere", "kelvin", "mole", "candela", "newton", "pascal", "joule", "watt",
      "coulomb", "volt", "farad", "ohm", "siemens", "weber", "tesla", "henry", "square metre", "cubic metre",
      "radian"}},
    {{"Unit"},
     "Prefix",
     {"exa", "peta", "tera", "giga", "mega", "kilo", "hecto", "deca", "deci", "centi", "milli", "micro", "nano",
      "pico", "femto", "atto"}},
    {{"DateTimeAssignment"}, "Role", {"classification date", "creation", "lock", "production", "registration", "update"}},
    {{"Approval"}, "Status", {"in progress", "approved", "approved with comments", "not approved"}},
    {{"Document"},
     "DocumentTypes",
     {"catalogue", "manual", "specification", "primary geometry", "secondary geometry", "NC data", "FE data",
      "sample data", "process plan", "check plan", "drawing", "structured product data"}},
    {{"File"},
     "FileType",
     {"catalogue", "manual", "specification", "geometry", "NC data", "FE data", "sample data", "process plan",
      "check plan", "drawing", "structured product data"}},
    {{"Identifier"}, "Role", {"identification information", "exchange identification information"}},
    {{"assembly validation property", "properties classification"},
     "Class",
     {"validation properties", "part master properties", "part properties", "document master properties",
      "document properties"}},
    {{"ClassifiedAs"}, nullptr, {"reference", "specified reference", "alternative"}},
};

// A template because the texts come from containers of different types; their elements only need
// to convert to QORUnicodeString.
template <class Texts>
bool AnyEquals(const Texts& texts, const QORUnicodeString& value) {
  for (const auto& t : texts)
    if (value.Compare(QORUnicodeString(t))) return true;
  return false;
}

// This role and the exchange role below also stand in the "Identifier" row of the reference data,
// and the texts must stay equal. RoleClassUid gives the roles found there a class without an
// external class system, and the other three a class within one.
constexpr const char* kIdentificationRole = "identification information";
constexpr const char* kExchangeIdentificationRole = "exchange identification information";
constexpr const char* kUniqueObjectRole = "unique object identification information";
constexpr const char* kLogicalObjectRole = "logical object identification information";
constexpr const char* kPartNumberRole = "part number identification information";

}  // namespace

// The attribute is ignored for "GeometryTypes" and "DataFormat", which have tables of their own.
// For "Unit", the value "kilo" is standard under "Prefix" but not under "Name". A key without a
// row gives false, which sends the value down the path of an external class.
bool QORStepXMLWriterService::IsStandardClassString(const QORUnicodeString& elementKey,
                                                    const QORUnicodeString& attribute, const QORUnicodeString& value) {
  if (elementKey.Compare("GeometryTypes")) return AnyEquals(StepXMLGeometryTypes, value);
  if (elementKey.Compare("DataFormat")) return AnyEquals(StepXMLDataFormats, value);
  for (const ReferenceData& data : kReferenceData)
    if (AnyEquals(data.keys, elementKey) && (!data.attribute || attribute.Compare(data.attribute)))
      return AnyEquals(data.values, value);
  return false;
}

// Writes the text unchecked; whether it belongs to the reference data is for the caller to decide.
HRESULT QORStepXMLWriterService::AddClassString(const QORStepXMLNode& element, const QORUnicodeString& text) {
  return AddChildWithValue(element, "ClassString", text);
}

// Writes a standard value as text and any other value as a reference to a Class element, made on
// first use. The name of the element serves as the attribute in the reference data, so renaming
// the element changes which values count as standard.
HRESULT QORStepXMLWriterService::AddClassOrClassString(const QORStepXMLNode& element,
                                                       const QORUnicodeString& elementKey,
                                                       const QORUnicodeString& value,
                                                       const QORUnicodeString& description,
                                                       const QORUnicodeString& classSystem) {
  if (element.IsNull()) return S_OK;
  if (IsStandardClassString(elementKey, element.GetName(), value)) return AddClassString(element, value);
  QORDXUnicodeString uid;
  // Classes are registered by value alone, in the same registry that RoleClassUid uses. When the
  // value is already known, the description and class system passed here are not used; those of
  // the first call stand.
  if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::Class, value)) {
    uid = *found;
  } else if (const QORStepXMLNode made = CreateClass(_DataContainer, value, description, classSystem, {}, {});
             !made.IsNull()) {
    uid = RegisterUid(QORStepXMLKey::Class, value, MakeUniqueUid(made, "C"));
  }
  AddChildWithAttribute(element, "Class", "uidRef", uid);
  return S_OK;
}

// Leaves uid and registration to the caller: both AddClassOrClassString and RoleClassUid call
// MakeUniqueUid and RegisterUid on the result. A second call with the same identifier makes a
// second element.
QORStepXMLNode QORStepXMLWriterService::CreateClass(const QORStepXMLNode& parent, const QORUnicodeString& identifier,
                                                    const QORUnicodeString& description,
                                                    const QORUnicodeString& classSystem,
                                                    const QORUnicodeString& roleUid,
                                                    const QORUnicodeString& contextUid) {
  if (parent.IsNull()) return {};
  const QORStepXMLNode made = CreateElement(parent, "Class");
  if (!classSystem.IsEmpty()) {
    QORDXUnicodeString systemUid;
    if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::ExternalClassSystem, classSystem)) {
      systemUid = *found;
    } else {
      // The system's own identifier (and the first time its role class) is made before the
      // system gets its uid.
      const QORStepXMLNode system = CreateElement(parent, "ExternalClassSystem");
      // This calls back into CreateClass through RoleClassUid. The recursion ends there because
      // the identification role is part of the reference data and so gets a class without a class
      // system. With a role outside that data, the call would come back here before the system is
      // registered.
      CreateIdentification(CreateElement(system, "Id"), classSystem, kIdentificationRole, ProducerOrganizationId(),
                           false);
      systemUid = RegisterUid(QORStepXMLKey::ExternalClassSystem, classSystem, MakeUniqueUid(system, "ECS"));
    }
    if (!systemUid.IsEmpty()) AddChildWithAttribute(made, "DefinedIn", "uidRef", systemUid);
  }
  if (!description.IsEmpty()) CreateDescription(made, description);
  const QORStepXMLNode id = CreateElement(made, "Id");
  // Without role and context a plain "id" attribute is enough; either one calls for a nested
  // Identifier, which can carry the references.
  if (roleUid.IsEmpty() && contextUid.IsEmpty())
    id.SetAttribute("id", identifier);
  else
    CreateIdentifierElement(id, identifier, roleUid, contextUid);
  return made;
}

// Returns the uid of a shared Classification, or nullopt for an empty value or when a new one is
// needed and there is no parent. The registry is asked before the parent is tested, so a known
// classification is found even with a null parent.
std::optional<QORDXUnicodeString> QORStepXMLWriterService::CreateClassification(
    const QORStepXMLNode& parent, const QORUnicodeString& elementKey, const QORUnicodeString& value,
    const QORUnicodeString& role, const QORUnicodeString& description, const QORUnicodeString& classSystem) {
  if (value.IsEmpty()) return std::nullopt;
  // Only value and role tell classifications apart. Element key, description and class system
  // matter just for the call that creates the element.
  const QORDXUnicodeString key = JoinKey({value, role});
  if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::Classification, key)) return *found;
  if (parent.IsNull()) return std::nullopt;
  const QORStepXMLNode classification = CreateElement(parent, "Classification");
  // The element is named "Class", so that name is the attribute looked up in the reference data.
  // "part properties" under "properties classification" is written as text for this reason.
  AddClassOrClassString(CreateElement(classification, "Class"), elementKey, value, description, classSystem);
  if (!role.IsEmpty()) AddChildWithValue(classification, "Role", role);
  return RegisterUid(QORStepXMLKey::Classification, key, MakeUniqueUid(classification, "Cl"));
}

// Returns the uid of the class that stands for a role, making the class on first use. An empty
// role gives an empty uid, which CreateIdentifierElement takes as a sign to leave out "idRoleRef".
QORDXUnicodeString QORStepXMLWriterService::RoleClassUid(const QORUnicodeString& role) {
  if (role.IsEmpty()) return {};
  if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::Class, role)) return *found;
  // A role of the reference data is a class of its own text; any other is defined in the
  // external identification system.
  const bool standard = IsStandardClassString("Identifier", "Role", role);
  const QORStepXMLNode made = CreateClass(_DataContainer, role, standard ? "" : "Part Unique Identification",
                                          standard ? "" : "External Identification Information", {}, {});
  if (made.IsNull()) return {};
  return RegisterUid(QORStepXMLKey::Class, role, MakeUniqueUid(made, "C"));
}

// Finds or makes what an identifier is valid in. An empty context gives an empty uid, and
// "idContextRef" is then left out.
QORDXUnicodeString QORStepXMLWriterService::ContextUid(const QORUnicodeString& context) {
  if (context.IsEmpty()) return {};
  // A context named by an identifier key is that identifier (a version identified within its
  // part's identifier); any other text is an organisation.
  if (const QORDXUnicodeString* identifier = FindUid(QORStepXMLKey::Identifier, context)) return *identifier;
  if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::Organization, context)) return *found;
  // Name and type are passed empty, so the context text becomes both the id and the name of the
  // new organisation.
  const QORStepXMLNode made = CreateOrganization(_DataContainer, context, {}, {});
  if (made.IsNull()) return {};
  return RegisterUid(QORStepXMLKey::Organization, context, MakeUniqueUid(made, "O"));
}

// Returns S_OK whether or not an identifier was written. With registerIt, the new identifier can
// later be the context of another one, because ContextUid searches the same registry by key.
HRESULT QORStepXMLWriterService::CreateIdentification(const QORStepXMLNode& element, const QORUnicodeString& value,
                                                      const QORUnicodeString& role,
                                                      const QORUnicodeString& organization, bool registerIt) {
  // The role class and the organisation are made even for an empty value.
  const QORDXUnicodeString roleUid = RoleClassUid(role);
  const QORDXUnicodeString contextUid = ContextUid(organization);
  // The part number and logical object roles are not registered even if the caller asks for it.
  const bool registers =
      registerIt && (role.Compare(kIdentificationRole) || role.Compare(kExchangeIdentificationRole) ||
                     role.Compare(kUniqueObjectRole));
  const QORStepXMLNode identifier = CreateIdentifierElement(element, value, roleUid, contextUid);
  // An empty value yields a null node, and nothing is registered for it.
  if (registers && !identifier.IsNull())
    RegisterUid(QORStepXMLKey::Identifier, IdentifierKey(value, role, organization), identifier.GetAttribute("uid"));
  return S_OK;
}

// Expects uids, not the texts of role and organisation; CreateIdentification translates those
// first. An empty value or null parent gives a null node and writes nothing.
QORStepXMLNode QORStepXMLWriterService::CreateIdentifierElement(const QORStepXMLNode& parent,
                                                                const QORUnicodeString& value,
                                                                const QORUnicodeString& roleUid,
                                                                const QORUnicodeString& contextUid) {
  if (parent.IsNull() || value.IsEmpty()) return {};
  const QORStepXMLNode identifier = CreateElement(parent, "Identifier", "I");
  identifier.SetAttribute("id", value);
  if (!roleUid.IsEmpty()) identifier.SetAttribute("idRoleRef", roleUid);
  if (!contextUid.IsEmpty()) identifier.SetAttribute("idContextRef", contextUid);
  // Only identifiers directly in the Id of an Occurrence are kept distinct. The same value with
  // another role or context has another key and is no duplicate.
  if (parent.HasName("Id") && parent.GetParent().HasName("Occurrence")) {
    QORDXUnicodeString key = JoinKey({value, roleUid, contextUid});
    if (FindNode(QORStepXMLKey::OccurrenceIdentifier, key)) {
      QORUnicodeString count;
      // The counter belongs to the writer, not to the value, so numbers do not restart for each
      // name. With the counter at 5, a repeated "Bolt.1" becomes "Bolt.1-dup-5", and the next
      // duplicate of whatever name gets 6.
      count.BuildFromNum(_DuplicateCount++, "%llu");
      const QORUnicodeString renamed = value + "-dup-" + count;
      identifier.SetAttribute("id", renamed);
      // The renamed identifier is registered under its new id. The first one keeps the original
      // key, so a third "Bolt.1" is again seen as a duplicate.
      key = JoinKey({renamed, roleUid, contextUid});
    }
    RegisterNode(QORStepXMLKey::OccurrenceIdentifier, key, identifier);
  }
  return identifier;
}

// Identifies the target within an identifier of the source. A null result does not mean the value
// was lost: without a suitable role it is set as the "id" attribute of the target.
QORStepXMLNode QORStepXMLWriterService::CreateIdentifier(const QORStepXMLNode& target, const QORStepXMLNode& source,
                                                         const QORUnicodeString& value) {
  if (source.IsNull()) return {};
  const QORListValQORStepXMLNode identifiers = source.GetChild("Id").GetChildren("Identifier");
  // The roles are compared by the uid of their class. Either pointer is null as long as no class
  // for that role has been registered, hence the null tests in the loop.
  const QORDXUnicodeString* identification = FindUid(QORStepXMLKey::Class, kIdentificationRole);
  const QORDXUnicodeString* exchange = FindUid(QORStepXMLKey::Class, kExchangeIdentificationRole);
  QORDXUnicodeString roleUid, contextUid;
  // A source with fewer than two identifiers skips the search and so ends in the plain "id"
  // attribute below.
  if (identifiers.Size() >= 2) {
    // The first identifier in the identification role, else the last one in the exchange role.
    for (const QORStepXMLNode& candidate : identifiers) {
      const QORDXUnicodeString& role = candidate.GetAttribute("idRoleRef");
      const bool isIdentification = identification && role == *identification;
      if (role.IsEmpty() || (!isIdentification && !(exchange && role == *exchange))) continue;
      roleUid = role;
      // The context is the uid of the source's identifier itself, not the organisation that
      // identifier refers to.
      contextUid = candidate.GetAttribute("uid");
      // Stopping here gives the identification role priority. After an exchange match the loop
      // goes on, so a later match overwrites it: exchange A, exchange B gives B, and an
      // identification role after them replaces B.
      if (isIdentification) break;
    }
  }
  // Without such an identifier to take the role from, an "Identifier" would lack the role both
  // schemas require: the plain "id" attribute names the value instead.
  if (roleUid.IsEmpty()) {
    target.SetAttribute("id", value);
    return {};
  }
  return CreateIdentifierElement(target, value, roleUid, contextUid);
}

// Writes one identifier for each position that has a value, role and organisation, filtered by
// role and export settings.
HRESULT QORStepXMLWriterService::CreateIdentificationByRole(const QORStepXMLNode& element,
                                                            const QORListValQORUnicodeString& values,
                                                            const QORListValQORUnicodeString& roles,
                                                            const QORListValQORUnicodeString& organizations,
                                                            bool registerIt) {
  const bool cloud = QORDXEnvironmentVariable::HasBeenSet("QORDXSTEPPDM_ForCloud");
  const bool nested = QORDXEnvironmentVariable::HasBeenSet("QORDXSTEPPDM_ROUNDTRIP_With_Nested");
  const int mode = QORStepTools::GetAsmForExport();
  // The host's three lists need not be as long as each other: an identifier without its role or
  // organisation is reported, not guessed.
  const int n = std::min({values.Size(), roles.Size(), organizations.Size()});
  // The lists count from 1, so n + 1 is the first value left over. With three values but two
  // roles, n is 2, the message reports one identifier and names values[3]. Surplus roles or
  // organisations are not reported.
  if (values.Size() > n)
    if (QORExchangeErr* sink = GetExchangeErr())
      sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.IdentifierWithoutRole",
                       {QORUnicodeString(std::to_string(values.Size() - n)), values[n + 1]});
  for (int i = 1; i <= n; ++i) {
    const QORUnicodeString& role = roles[i];
    // A role that no branch below names stays false and is skipped without a message. The exchange
    // role is left out only when the mode is 3 or 4, n is above 1 and neither environment variable
    // is set. Unique and logical object roles need the cloud variable.
    bool written = false;
    if (role.Compare(kIdentificationRole) || role.Compare(kPartNumberRole))
      written = true;
    else if (role.Compare(kExchangeIdentificationRole))
      written = nested || (mode != 3 && mode != 4) || n == 1 || cloud;
    else if (role.Compare(kUniqueObjectRole) || role.Compare(kLogicalObjectRole))
      written = cloud;
    if (written) CreateIdentification(element, values[i], role, organizations[i], registerIt);
  }
  return S_OK;
}

// The id is a plain attribute on purpose of order: CreateIdentification would ask ContextUid for
// an organisation, which could lead back here before this one is registered. The type is written
// as text without a check against the reference data.
QORStepXMLNode QORStepXMLWriterService::CreateOrganization(const QORStepXMLNode& parent,
                                                           const QORUnicodeString& identifier,
                                                           const QORUnicodeString& name,
                                                           const QORUnicodeString& type) {
  if (parent.IsNull()) return {};
  const QORStepXMLNode organization = CreateElement(parent, "Organization", "O");
  AddChildWithAttribute(organization, "Id", "id", identifier);
  AddChildWithNestedValue(organization, "Name", "CharacterString", name.IsEmpty() ? identifier : name);
  if (!type.IsEmpty()) AddClassString(CreateElement(organization, "OrganizationTypes"), type);
  return organization;
}

// Neither looks for an existing concept nor registers the new one, so each call adds another
// element; a caller that needs one per identifier must keep the node.
QORStepXMLNode QORStepXMLWriterService::CreateProductConcept(const QORUnicodeString& identifier) {
  const QORStepXMLNode productConcept = CreateElement(_DataContainer, "ProductConcept", "PC");
  productConcept.SetAttribute("xsi:type", "n0:ProductClass");
  CreateIdentification(CreateElement(productConcept, "Id"), identifier, kIdentificationRole, ProducerOrganizationId(), false);
  return productConcept;
}

// An empty text still produces the element, which is why CreateClass and CreateFormatProperty test
// the text before they call this.
QORStepXMLNode QORStepXMLWriterService::CreateDescription(const QORStepXMLNode& element, const QORUnicodeString& text) {
  if (element.IsNull()) return {};
  const QORStepXMLNode description = CreateElement(element, "Description");
  AddChildWithValue(description, "CharacterString", text);
  return description;
}
