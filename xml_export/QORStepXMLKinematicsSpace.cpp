// The kinematic coordinate space of a product-structure document, the occurrences that paths of
// product instances designate, and the kinematics validation properties.
#include "QORReport.h"
#include "QORStepTools.h"
#include "QORStepXMLAnimationKeys.h"
#include "QORStepXMLVocabulary.h"
#include "QORStepXMLWriterPS.h"

namespace {

// The identifier of an element's "Id": its "id", else that of the identifier it holds.
QORUnicodeString IdOf(const QORStepXMLNode& element) {
  const QORStepXMLNode id = element.GetChild("Id");
  // The plain attribute wins, and the nested "Identifier" is read only when that attribute is
  // empty. With neither present, the result depends on what a missing node's attribute gives, and
  // no error is raised.
  if (const QORUnicodeString& plain = id.GetAttribute("id"); !plain.IsEmpty()) return plain;
  return id.GetChild("Identifier").GetAttribute("id");
}

}  // namespace

// Without a writer service this still returns S_OK and leaves the space null, so a caller has to
// test the node and not just the result.
HRESULT QORStepXMLWriterPS::CreateKinematicCoordinateSpace(QORStepXMLNode& space) {
  space = {};
  if (!_Service) return S_OK;
  // Kinematic values are millimetres and degrees.
  static const std::vector<QORStepXMLUnitRecord> kUnits = {{"SI system", "metre", "milli", "length"},
                                                           {"SI derived unit", "degree", "", "plane angle"}};
  space = _Service->CreateGeometricCoordinateSpace("3", kUnits);
  return S_OK;
}

// Finds or creates the node that stands for an occurrence as seen through one upper usage. The
// node is a child of the occurrence itself, and the "uid" of the upper usage is what tells one
// such child from another. The only failure is a missing service.
HRESULT QORStepXMLWriterPS::CreateSpecifiedOccurrence(const QORStepXMLNode& upperUsage, const QORStepXMLNode& occurrence,
                                                      QORStepXMLNode& specified) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  const QORUnicodeString& upperUid = upperUsage.GetAttribute("uid");
  // The domain model nests a specified occurrence as an "Occurrence".
  const char* name = (QORStepTools::GetXMLSchemasForExport() & 0xFF) >= 2 ? "Occurrence" : "SpecifiedOccurrence";
  // An existing child with the same upper usage is reused, so paths that share their first steps
  // share those nodes, and repeating a call adds no duplicate.
  for (const QORStepXMLNode& child : occurrence.Children())
    if (child.HasName(name) && child.GetChild("UpperUsage").GetAttribute("uidRef") == upperUid) {
      specified = child;
      return S_OK;
    }
  specified = s.CreateElement(occurrence, name, "SPO");
  s.SetAttribute(specified, "xsi:type", "n0:SpecifiedOccurrence");
  // The identifier grows with the path, because the upper usage may itself be a specified
  // occurrence: with occurrences A, B and C, the first step gives "B in A" and the next gives "C
  // in B in A".
  s.AddChildWithAttribute(specified, "Id", "id", IdOf(occurrence) + " in " + IdOf(upperUsage));
  s.AddChildWithAttribute(specified, "UpperUsage", "uidRef", upperUid);
  return S_OK;
}

HRESULT QORStepXMLWriterPS::CreateSpecifiedOccurrenceByNames(const QORListValQORUnicodeString& names,
                                                              QORStepXMLNode& specified,
                                                              const QORStepXMLAnimationKeys* keys) {
  specified = {};
  // A single name has no upper usage to be specified by, so at least two are required.
  // GetOccurrenceOfPath, by contrast, accepts a path of one instance.
  if (names.Size() < 2 || !keys || !_Service) return E_FAIL;
  // Every occurrence is found before any is specified, so that a path that cannot be followed
  // leaves nothing behind.
  std::vector<QORStepXMLNode> occurrences;
  occurrences.reserve(static_cast<std::size_t>(names.Size()));
  for (const QORUnicodeString& name : names) {
    // The name leads to a usage, and the usage's "Related" child holds the uid of the occurrence.
    // A break at either link fails the whole call, with the output still null.
    const QORStepXMLNode usage = keys->FindElement(name);
    const QORStepXMLNode related = usage.IsNull() ? QORStepXMLNode() : usage.GetChild("Related");
    const QORStepXMLNode* found =
        related.IsNull() ? nullptr : _Service->FindNode(QORStepXMLKey::Occurrence, related.GetAttribute("uidRef"));
    if (!found || found->IsNull()) return E_FAIL;
    occurrences.push_back(*found);
  }
  QORStepXMLNode upper = occurrences.front();
  // Each result becomes the upper usage of the next step, so the order of the names matters: the
  // first is the outermost and the last is the one designated.
  for (std::size_t i = 1; i < occurrences.size(); ++i) {
    QORStepXMLNode next;
    if (FAILED(CreateSpecifiedOccurrence(upper, occurrences[i], next))) return E_FAIL;
    upper = next;
  }
  specified = upper;
  return S_OK;
}

// The path is turned into nodes through GetInstanceNode, not through animation keys. A path of one
// instance yields that instance's own occurrence, and nothing is created.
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
  // The list counts from 1, so this is the outermost instance. It must resolve, since every later
  // step is specified relative to it.
  if (FAILED(GetInstanceNode(path[1], usage)) || usage.IsNull() || !occurrenceOf(usage, current)) return E_FAIL;
  for (int i = 2; i <= path.Size(); ++i) {
    QORStepXMLNode stepUsage, step, specified;
    // A later instance without a node is passed over: for A, X, C with no node for X, the result
    // is "C in A". An instance that has a node but no related occurrence ends the call instead.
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
    // Codes without an entry in the name table are dropped from both the report and the document.
    if (it == StepXMLKinematicValidationPropertyNames.end()) continue;
    named[it->second] = value;
    // The report takes numbers while the document keeps the original text. Text that doesn't start
    // with a number is reported as 0.
    reported[it->second] = std::atof(value.ToUTF8().c_str());
  }
  // The report is filled before the schema test below, so it receives the values even when nothing
  // is written to the document. S_FALSE then counts as success under SUCCEEDED.
  if (QORReport* report = StaticReport()) report->PutMsgKinematicsVPs(objectName, reported, {});
  // The business object model's representations take no property values: a mechanism's stay in
  // the report.
  if (element.HasName("Representation") && (QORStepTools::GetXMLSchemasForExport() & 0xFF) < 2) return S_FALSE;
  return WriteQualityProperties(element, "validation properties", "kinematics validation property", std::move(named));
}

HRESULT QORStepXMLWriterPS::WriteProductKinematicsValidationProperties(const QORUnicodeString& instanceKey,
                                                                       const QORKinematicsValidationValues& values) {
  QORStepXMLNode element;
  // An instance without an element fails here, before anything reaches the report.
  if (FAILED(GetInstanceNode(instanceKey, element)) || element.IsNull()) return E_FAIL;
  QORUnicodeString name = instanceKey;
  // The report shows the name of the part that encloses the element. The instance key remains as
  // the name when there is no such ancestor or its name is empty.
  if (QORStepXMLNode part; SUCCEEDED(QORStepXMLWriterService::FindAncestor(element, "Part", part)))
    if (const QORUnicodeString partName = part.GetChild("Name").GetFirstChild().GetText(); !partName.IsEmpty())
      name = partName;
  return WriteKinematicsValidationProperties(name, element, values);
}
