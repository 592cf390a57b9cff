// The skeleton every AP242 XML document starts from: root, namespaces, header and exchange context.
#include <ctime>

#include "QORStepTools.h"
#include "QORStepXMLVocabulary.h"
#include "QORStepXMLWriterService.h"
#include "VyxSysPackaging.h"

namespace {

// What the XML schema level of the settings selects.
struct SchemaLevel {
  // Goes out as the prefix of the root element n0:Uos and is repeated twice in xsi:schemaLocation,
  // so one string has to serve all three places.
  const char* nameSpace;        // "xmlns:n0"
  const char* commonNameSpace;  // "xmlns:cmn", null when none
  const char* schemaFile;       // after the namespace in "xsi:schemaLocation"
  const char* version;          // of the documentation text
  const char* date;
};

constexpr SchemaLevel kBomEdition1{"http://standards.iso.org/iso/ts/10303/-3001/-ed-1/tech/xml-schema/bo_model",
                                   "http://standards.iso.org/iso/ts/10303/-3000/-ed-1/tech/xml-schema/common",
                                   "/bom.xsd", "1.2.0", "2017-06-30"};
constexpr SchemaLevel kBomEdition2{"http://standards.iso.org/iso/ts/10303/-3001/-ed-2/tech/xml-schema/bo_model",
                                   "http://standards.iso.org/iso/ts/10303/-3000/-ed-2/tech/xml-schema/common",
                                   "/bom.xsd", "2.2", "2020-09-30"};
constexpr SchemaLevel kDomainModelEdition3{
    "http://standards.iso.org/iso/ts/10303/-4442/ed-3/tech/xml-schema/domain_model",
    "http://standards.iso.org/iso/ts/10303/-3000/-ed-2/tech/xml-schema/common", "/DomainModel.xsd", "3.2",
    "2024-01-11"};
constexpr SchemaLevel kDomainModelEdition5{
    "https://standards.iso.org/iso/ts/10303/-4442/ed-5/tech/xml-schema/domain_model", nullptr, "/DomainModel.xsd",
    "4.0", "2025-10-20"};

// Only the low byte of the setting picks the level, so 0x102 gives level 2 and higher bits don't
// disturb the choice. Level 1 has no case of its own: it takes the default with the numbers above
// 3, which makes edition 2 of the business object model the fallback.
const SchemaLevel& LevelOf(int level) {
  switch (level & 0xFF) {
    case 0: return kBomEdition1;
    case 2: return kDomainModelEdition3;
    case 3: return kDomainModelEdition5;
    default: return kBomEdition2;
  }
}

constexpr const char* kDocumentationSubject = "AP242 Domain Model XML Assembly Structure";

// An empty header text, or "none", names nothing.
bool Names(const QORUnicodeString& text) { return !text.IsEmpty() && !text.Compare("none"); }

// Formats the current time in UTC, hence the literal Z. With a four-digit year the text is 20
// characters, which fits the 32-byte buffer along with its terminator.
QORUnicodeString UtcTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%FT%TZ", &utc);
  return QORUnicodeString(text, n);
}

}  // namespace

// Builds the document from the root down and must run before other elements are written, because
// they go under _DataContainer, which is set here. The order of the calls is the order of the
// children in the output.
HRESULT QORStepXMLWriterService::InitDocument() {
  _UidCounter = 0;
  _DuplicateCount = 0;
  const SchemaLevel& level = LevelOf(QORStepTools::GetXMLSchemasForExport());

  _Root = QORStepXMLNode("n0:Uos");
  _Root.SetAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  _Root.SetAttribute("xmlns:n0", level.nameSpace);
  if (level.commonNameSpace) _Root.SetAttribute("xmlns:cmn", level.commonNameSpace);
  // The attribute is a pair, namespace then schema location, separated by a blank. The first
  // operand is wrapped in a string object because two plain char pointers can't be added.
  _Root.SetAttribute("xsi:schemaLocation", QORUnicodeString(level.nameSpace) + " " + level.nameSpace + level.schemaFile);

  const QORStepXMLNode header = CreateElement(_Root, "Header");
  // An empty default namespace puts the unprefixed header children in no namespace. The data
  // container gets the same attribute.
  header.SetAttribute("xmlns", "");
  QORUnicodeString author, unused, organization, authorization;
  QORStepTools::ReadSettingHeader(author, unused, organization, authorization);
  const QORUnicodeString system = QORUnicodeString("Orvane Platform ") + VyxSysGetPackagingVersionLongName();
  // Left empty here and filled later by SetHeaderName, which finds it by position, so it must stay
  // the first child of the header.
  CreateElement(header, "Name");
  AddChildWithValue(header, "TimeStamp", UtcTimeStamp());
  if (Names(author)) AddChildWithNestedValue(header, "Author", "Name", author);
  // Unlike author and authorization, which are left out when they name nothing, the organization
  // is written either way: a setting of "none" gives the producer's own name.
  AddChildWithNestedValue(header, "Organization", "Name", Names(organization) ? organization : ProducerOrganizationName());
  AddChildWithValue(header, "PreprocessorVersion", system);
  AddChildWithValue(header, "OriginatingSystem", system);
  if (Names(authorization)) AddChildWithValue(header, "Authorization", authorization);
  AddChildWithValue(header, "Documentation", QORUnicodeString("MBx-IF Rec.Pracs.---") + kDocumentationSubject + "---" +
                                                  level.version + "---" + level.date);

  CreateChild("DataContainer", _Root, _DataContainer, true);
  _DataContainer.SetAttribute("xmlns", "");
  _DataContainer.SetAttribute("xsi:type", "n0:AP242DataContainer");

  const QORStepXMLNode context = CreateElement(_DataContainer, "ExchangeContext", "EC");
  AddChildWithValue(context, "DefaultLanguage", "en-US");
  QORDXUnicodeString unit;
  // The unit's uid comes back through the last argument, so this call has to precede the
  // DefaultUnit reference that uses it.
  CreateUnit("SI system", "metre", "milli", {}, unit);
  AddChildWithAttribute(context, "DefaultUnit", "uidRef", unit);
  CreateDescription(context, QORUnicodeString(kDocumentationSubject) + " exchange");
  const QORDXUnicodeString producer = ProducerOrganizationId();
  QORDXUnicodeString organizationUid;
  // Reuses the producer organization when its id is already registered. Otherwise it is created
  // and its uid registered under that id, so later lookups find the same element instead of adding
  // a second one.
  if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::Organization, producer)) {
    organizationUid = *found;
  } else if (const QORStepXMLNode made = CreateOrganization(_DataContainer, producer, ProducerOrganizationName(), "company");
             !made.IsNull()) {
    organizationUid = RegisterUid(QORStepXMLKey::Organization, producer, MakeUniqueUid(made, "O"));
  }
  AddChildWithAttribute(context, "IdentificationContext", "uidRef", organizationUid);
  return S_OK;
}

// Walks root, header, first child, which works because InitDocument writes the header first and
// Name first within it. If another element stands there, the call changes nothing.
void QORStepXMLWriterService::SetHeaderName(const QORUnicodeString& name) {
  const QORStepXMLNode first = _Root.GetFirstChild().GetFirstChild();
  if (first.HasName("Name")) first.SetText(name);
}
