// The product-structure writer: the document assignments of the files a document refers to, and
// what the save needs of them.
#include <algorithm>

#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORStepXMLWriterPS.h"

namespace {

// The "ExternalItem" of a file's first location, null when the chain is broken.
QORStepXMLNode LocationOf(const QORStepXMLNode& file) {
  return file.GetChild("Locations").GetChild("ExternalItem");
}

// A missing folder and "." both mean that the name stands alone. This text is the key by which
// CollectReferencedFiles and RelocateDigitalFiles identify a file, so both must go on using it.
QORUnicodeString PathOf(const QORStepXMLNode& file) {
  const QORStepXMLNode item = LocationOf(file);
  const QORUnicodeString folder = item.GetChild("Source").GetChild("IdentifierString").GetText();
  const QORUnicodeString name = item.GetChild("Id").GetAttribute("id");
  return folder.IsEmpty() || folder == "." ? name : QORDXFileSystem::Join(folder, name);
}

}  // namespace

// Any role but the three named is refused before anything is written. For geometry the kind stays
// empty, so the data format is looked up without one.
HRESULT QORStepXMLWriterPS::AssignDocument(const QORStepXMLNode& holder, const QORUnicodeString& path,
                                           const QORUnicodeString& role) {
  if (!_Service) return E_FAIL;
  QORUnicodeString kind, fileType;
  if (role == "geometry") {
    fileType = "geometry";
  } else if (role == "assembly" || role == "dictionary") {
    kind = "STEPXML";
    fileType = "structured product data";
  } else {
    return E_FAIL;
  }
  QORUnicodeString dataFormat, characterCode, extension;
  GetStepXMLDataFormat(kind, {}, dataFormat, characterCode, extension);
  const QORStepXMLNode file = _Service->CreateDigitalFile(holder, path, fileType, dataFormat, characterCode, {});
  // Without a file there is no uid to refer to, so the assignment is created only after this test.
  if (file.IsNull()) return E_FAIL;
  const QORStepXMLNode assignment = _Service->CreateElement(holder, "DocumentAssignment", "DA");
  _Service->AddChildWithAttribute(assignment, "AssignedDocument", "uidRef", file.GetAttribute("uid"));
  _Service->AddChildWithNestedValue(assignment, "Role", "ClassString", "mandatory");
  return S_OK;
}

// Adds to the caller's list without clearing it and skips paths already there, including those
// from earlier calls. The order of first appearance is kept.
HRESULT QORStepXMLWriterPS::CollectReferencedFiles(std::vector<QORUnicodeString>& paths) const {
  if (_DataContainer.IsNull() || _DataContainer.GetName() != "DataContainer" || _DataContainer.GetNbChildren() == 0)
    return E_UNEXPECTED;
  for (const QORStepXMLNode& file : _DataContainer.GetChildren("File")) {
    QORUnicodeString path = PathOf(file);
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
  }
  return S_OK;
}

// The map goes from the path as PathOf gives it to the new name. With folder "out" and name
// "a.stp", a match that maps to "b.stp" leaves folder "." and name "b.stp", so PathOf then returns
// "b.stp".
void QORStepXMLWriterPS::RelocateDigitalFiles(const std::unordered_map<QORUnicodeString, QORUnicodeString>& names) {
  if (_DataContainer.IsNull()) return;
  for (const QORStepXMLNode& file : _DataContainer.GetChildren("File")) {
    if (file.GetAttribute("xsi:type") != "n0:DigitalFile") continue;
    // Looked up before the folder and name are changed below, since the path is built from them.
    const auto it = names.find(PathOf(file));
    const QORStepXMLNode item = LocationOf(file);
    const QORStepXMLNode folder = item.GetChild("Source").GetChild("IdentifierString");
    if (it == names.end() || folder.IsNull()) continue;
    folder.SetText(".");
    item.GetChild("Id").SetAttribute("id", it->second);
    // The file's identification names it as the location does.
    if (const QORStepXMLNode identifier = file.GetChild("Id").GetChild("Identifier"); !identifier.IsNull())
      identifier.SetAttribute("id", it->second);
  }
}

// Where the PDM writer already has a file for the input, that file is redirected to the path and
// no new assignment is made; otherwise a geometry document is assigned to the holder.
HRESULT QORStepXMLWriterPS::AssignGeometryFile(const QORStepXMLNode& holder, QORBaseUnknown* input,
                                               const QORUnicodeString& path) {
  const QORStepXMLNode file = _PDMInfo ? _PDMInfo->GetGeometryFile(input) : QORStepXMLNode();
  if (file.IsNull()) return AssignDocument(holder, path, "geometry");
  // The document's file is the one the save wrote, where it wrote it.
  QORUnicodeString directory, base, extension;
  // These values hold when the path has no directory or cannot be split: the whole path is the
  // name, in the folder ".".
  QORUnicodeString name = path, location = ".";
  if (SUCCEEDED(QORDXFileServices::SplitPath(path, directory, base, extension)) && !directory.IsEmpty()) {
    name = base + extension;
    location = directory;
  }
  const QORStepXMLNode item = LocationOf(file);
  item.GetChild("Id").SetAttribute("id", name);
  item.GetChild("Source").GetChild("IdentifierString").SetText(location);
  if (const QORStepXMLNode identifier = file.GetChild("Id").GetChild("Identifier"); !identifier.IsNull())
    identifier.SetAttribute("id", name);
  return S_OK;
}

// The caller's reference is released in every case, also on failure or without a PDM writer, so
// the document cannot be used through it afterwards.
HRESULT QORStepXMLWriterPS::WriteDocumentReference(QORIExchangeInputDocument_var& document, QORStepXMLNode& element) {
  HRESULT hr = E_FAIL;
  if (_PDMInfo) hr = _PDMInfo->ExportDocument(document, element);
  document = nullptr;
  return hr;
}
