// Digital files, their shared format properties and the table of data formats.
#include <string_view>
#include <vector>

#include "QORDXFileServices.h"
#include "QORStepTools.h"
#include "QORStepXMLVocabulary.h"
#include "QORStepXMLWriterService.h"

namespace {

// Turns a file kind and version into a data format name, character code and extension, and writes
// the XML of a digital file. GetStepXMLDataFormat answers from two constant tables and writes no
// XML. CreateDigitalFile appends the file to the data container, then its format, type,
// identifier, location and geometry types. Format properties, classes and classifications are
// looked up in the writer's uid registry first, so files of the same format refer to one shared
// element. CreateFormatProperty builds such an element without a uid; CreateDigitalFile gives it
// one and registers it.
struct StepVersion {
  std::vector<std::string_view> versions;
  const char* name;
};

// The protocols a STEP file's version names, by data format. An edition-4 file has no name of
// its own in the reference data: it takes the protocol's name without edition.
const StepVersion kStepVersions[] = {
    {{"AP203", "AP203+ext"}, "STEP AP203"}, {{"AP203Ed2"}, "STEP AP203 E2"}, {{"AP214"}, "STEP AP214"},
    {{"AP214Ed3"}, "STEP AP214 E3"},        {{"AP242", "AP242Ed4"}, "STEP AP242"},
    {{"AP242Ed1"}, "STEP AP242 E1"},        {{"AP242Ed2"}, "STEP AP242 E2"}, {{"AP242Ed3"}, "STEP AP242 E3"},
};

// Formats whose extension the caller keeps: kinds, data format name, character code.
struct OtherFormat {
  // Spellings that share one row: "DOC" and "DOCX" both give "MS Word".
  std::vector<std::string_view> kinds;
  const char* name;
  const char* code;
  const char* extension;  // null: unchanged
};

// The search stops at the first row that lists the kind. No kind stands in two rows, so the order
// of rows is free as long as that holds.
const OtherFormat kOtherFormats[] = {
    {{"IFC"}, "IFC", "ISO 8859-1", "ifc"},
    {{"QORPART"}, "QORPART", "binary", "QORPart"},
    {{"DOC", "DOCX"}, "MS Word", "binary", nullptr},
    {{"XLS", "XLSX"}, "MS Excel", "binary", nullptr},
    {{"PPT", "PPTX"}, "MS Powerpoint", "binary", nullptr},
    {{"PST", "OST"}, "MS Outlook", "binary", nullptr},
    {{"MDB", "ACCDB"}, "MS Access", "binary", nullptr},
    {{"MPP"}, "MS Project", "binary", nullptr},
    {{"txt"}, "full text", "ISO 646", nullptr},
    {{"GIF"}, "GIF", "binary", nullptr},
    {{"HPGL"}, "HPGL", "binary", nullptr},
    {{"HTM", "HTML"}, "HTML", "UTF-8", nullptr},
    {{"JPG", "JPE", "JPEG"}, "JPEG", "binary", nullptr},
    {{"PDF"}, "PDF", "binary", nullptr},
    {{"TIFF"}, "TIFF", "binary", nullptr},
    {{"mosk"}, "Velmora Mosk", "binary", "mosk"},
    {{"Bryl_Mosk"}, "Orvane Mosk", "binary", "mosk"},
    {{"JT"}, "ISO 14306 JT", "binary", "jt"},
};

// Linear search; a nonzero result of Compare counts as a match, and an empty list matches nothing.
bool AnyIs(const std::vector<std::string_view>& texts, const QORUnicodeString& value) {
  for (std::string_view t : texts)
    if (value.Compare(QORUnicodeString(std::string(t)))) return true;
  return false;
}

}  // namespace

// Returns S_OK even for a kind that no branch or row knows, and then leaves the three outputs as
// they came in. The caller has to preset them and cannot tell an unknown kind from the return
// value.
HRESULT GetStepXMLDataFormat(const QORUnicodeString& kind, const QORUnicodeString& version,
                             QORUnicodeString& dataFormat, QORUnicodeString& characterCode,
                             QORUnicodeString& extension) {
  if (kind.Compare("STEP")) {
    // A version without a row leaves dataFormat untouched, while character code and extension are
    // still set below. With compression on, "AP214Ed3" gives "STEP AP214 E3", "compressed ISO
    // 8859-1" and "stpZ".
    for (const StepVersion& row : kStepVersions)
      if (AnyIs(row.versions, version)) {
        dataFormat = row.name;
        break;
      }
    const bool compressed = QORStepTools::IsActiveSTEPCompress() != 0;
    characterCode = compressed ? "compressed ISO 8859-1" : "ISO 8859-1";
    extension = compressed ? "stpZ" : "stp";
    return S_OK;
  }
  // The version plays no part here: the data format name is fixed, and only compression changes
  // the other two values.
  if (kind.Compare("STEPXML")) {
    const bool compressed = QORStepTools::IsActiveSTEPCompress() != 0;
    dataFormat = "ISO 10303-242 Domain Model XML";
    characterCode = compressed ? "compressed UTF-8" : "UTF-8";
    extension = compressed ? "stpxZ" : "stpx";
    return S_OK;
  }
  for (const OtherFormat& row : kOtherFormats)
    if (AnyIs(row.kinds, kind)) {
      dataFormat = row.name;
      characterCode = row.code;
      if (row.extension) extension = row.extension;
      break;
    }
  return S_OK;
}

// Gives the element no uid and does not register it, so a caller that wants to refer to it must do
// both. Empty texts leave out their child element.
QORStepXMLNode QORStepXMLWriterService::CreateFormatProperty(const QORStepXMLNode& parent,
                                                            const QORUnicodeString& dataFormat,
                                                            const QORUnicodeString& characterCode,
                                                            const QORUnicodeString& description) {
  if (parent.IsNull()) return {};
  QORStepXMLNode property;
  CreateChild("FormatProperty", parent, property, true);
  if (!characterCode.IsEmpty()) AddChildWithNestedValue(property, "CharacterCode", "ClassString", characterCode);
  if (!dataFormat.IsEmpty())
    AddClassOrClassString(CreateElement(property, "DataFormat"), "DataFormat", dataFormat, {}, "External Data Format");
  if (!description.IsEmpty()) CreateDescription(property, description);
  return property;
}

// The owner is only tested for null; the file element itself goes under the data container and is
// returned to the caller.
QORStepXMLNode QORStepXMLWriterService::CreateDigitalFile(const QORStepXMLNode& owner, const QORUnicodeString& path,
                                                         const QORUnicodeString& fileType,
                                                         const QORUnicodeString& dataFormat,
                                                         const QORUnicodeString& characterCode,
                                                         const std::vector<std::uint8_t>& geometryKinds) {
  if (owner.IsNull()) return {};
  QORUnicodeString directory, base, extension, name = path, location = ".";
  // Without a directory, or when the split fails, the whole path serves as the name and the
  // location stays ".".
  if (SUCCEEDED(QORDXFileServices::SplitPath(path, directory, base, extension)) && !directory.IsEmpty()) {
    name = base + extension;
    location = directory;
  }
  // Only the name is transformed, not the location. It must happen before the identifier and the
  // external item are written, because both carry this same name.
  name = QORDXFileServices::TransformToValidFileName(name);

  QORStepXMLNode file;
  CreateChild("File", _DataContainer, file, true);
  file.SetAttribute("xsi:type", "n0:DigitalFile");
  MakeUniqueUid(file, "DF");
  // One format property serves each pair of data format and character code: "PDF" with "binary"
  // has the key "PDFbinary", and a second such file reuses its uid. If both texts are empty, no
  // FileFormat is written.
  if (const QORDXUnicodeString key(dataFormat + characterCode); !key.IsEmpty()) {
    QORDXUnicodeString uid;
    if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::FormatProperty, key)) {
      uid = *found;
    } else if (const QORStepXMLNode property = CreateFormatProperty(_DataContainer, dataFormat, characterCode, {});
               !property.IsNull()) {
      uid = RegisterUid(QORStepXMLKey::FormatProperty, key, MakeUniqueUid(property, "FP"));
    }
    AddChildWithAttribute(file, "FileFormat", "uidRef", uid);
  }
  // The key "File" and the element name "FileType" together select the row of reference data.
  // "geometry" therefore becomes a plain ClassString, while a text outside that row becomes a
  // class defined in "File Data Type".
  if (!fileType.IsEmpty())
    AddClassOrClassString(CreateElement(file, "FileType"), "File", fileType, {}, "File Data Type");
  CreateIdentification(CreateElement(file, "Id"), name, "identification information", ProducerOrganizationId(), false);
  const QORStepXMLNode item = CreateElement(CreateElement(file, "Locations"), "ExternalItem", "EI");
  AddChildWithAttribute(item, "Id", "id", name);
  AddChildWithNestedValue(item, "Source", "IdentifierString", location);
  if (!geometryKinds.empty()) {
    const QORStepXMLNode content = CreateElement(file, "FileContent", "FC");
    content.SetAttribute("xsi:type", "n0:ContentProperty");
    const QORStepXMLNode types = CreateElement(content, "GeometryTypes");
    for (const std::uint8_t kind : geometryKinds) {
      // The kind is an index into the table of geometry type names; the check must precede the
      // access below, and a value beyond the table is skipped.
      if (kind >= StepXMLGeometryTypes.size()) continue;
      // The text comes from the very table that IsStandardClassString checks for "GeometryTypes",
      // so it is written as a ClassString. Files with the same geometry type share one
      // Classification.
      if (const auto uid = CreateClassification(_DataContainer, "GeometryTypes", StepXMLGeometryTypes[kind], {}, {}, {}))
        AddChildWithAttribute(types, "Classification", "uidRef", *uid);
    }
  }
  return file;
}
