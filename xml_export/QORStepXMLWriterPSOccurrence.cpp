// The occurrence of a child part view in a parent part view, with its placement.
#include <cmath>

#include "QORDXEnvironmentVariable.h"
#include "QORExchangeErr.h"
#include "QORStepXMLRealToString.h"
#include "QORStepXMLWriterPS.h"

namespace {

constexpr const char* kIdentityRotation = "1 0 0 0 1 0 0 0 1";
constexpr const char* kNoTranslation = "0 0 0";

// The values as texts of general notation, 16 digits, separated by single blanks; false when one
// of them is no finite number.
bool JoinNumbers(const double* values, const int* order, int count, QORUnicodeString& text) {
  // A null order takes the values in sequence. After a false result the text may hold the first
  // numbers, so it must not be used.
  text.Clear();
  for (int i = 0; i < count; ++i) {
    const QORDXUnicodeString number = QORStepXMLRealToString(values[order ? order[i] : i], 3, 16);
    if (number.IsEmpty()) return false;
    if (i) text += " ";
    text += number;
  }
  return true;
}

// The name of the part whose view this is, for messages.
QORUnicodeString PartNameOf(const QORStepXMLNode& view) {
  // A view lies two levels below its version and the version two below its part, hence four steps.
  // A shorter chain ends in a null node.
  QORStepXMLNode part = view;
  for (int up = 0; up < 4 && !part.IsNull(); ++up) part = part.GetParent();
  return part.GetChild("Name").GetFirstChild().GetText();
}

}  // namespace

// Writes both texts in every case and returns false, with the reason, when they are the identity.
// They are replaced together: one bad translation value also discards a readable rotation.
bool QORStepXMLWriterPS::WritePlacement(const QORIExchangeProductInstance_var& instance,
                                        const QORStepXMLNode& transformation, QORUnicodeString& why) {
  // The host gives the matrix row by row; the rotation is written column by column.
  static constexpr int kColumns[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  // A quarter turn about z arrives as 0 -1 0, 1 0 0, 0 0 1 and leaves, by columns, as 0 1 0, -1 0
  // 0, 0 0 1.
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double translation[3] = {0, 0, 0};
  QORUnicodeString rotationText, translationText;
  bool read = false;
  if (FAILED(instance->GetPosition(matrix, translation)))
    why = "the placement cannot be read";
  else if (!JoinNumbers(matrix, kColumns, 9, rotationText) || !JoinNumbers(translation, nullptr, 3, translationText))
    why = "a value is not a finite number";
  else
    read = true;
  // Both texts are required by the schemas: a placement that cannot be written is the identity.
  _Service->AddChildWithValue(transformation, "RotationMatrix", read ? rotationText : QORUnicodeString(kIdentityRotation));
  _Service->AddChildWithValue(transformation, "TranslationVector",
                              read ? translationText : QORUnicodeString(kNoTranslation));
  return read;
}

HRESULT QORStepXMLWriterPS::WriteOccurrence(const QORStepXMLNode& parentView, const QORStepXMLNode& childView,
                                            const QORIExchangeProductInstance_var& instance,
                                            QORStepXMLNode& relationship) {
  // The parent's box grows whether or not this document is saved.
  GrowBoundingBox(parentView, childView, instance);
  if (!_Service) return E_FAIL;
  // S_FALSE with a null relationship tells the caller that nothing was written, as distinct from a
  // failure.
  if (!_ToSave) {
    relationship = {};
    return S_FALSE;
  }
  QORStepXMLWriterService& s = *_Service;
  // The host's identifier of the instance is the occurrence's; its name describes the usage.
  QORUnicodeString name, description;
  instance->GetInstanceName(name, description);

  const QORStepXMLNode usage = s.CreateElement(parentView, "ViewOccurrenceRelationship", "NAOU");
  usage.SetAttribute("xsi:type", "n0:NextAssemblyOccurrenceUsage");
  // This one condition governs the customised type here and the life cycle and part properties
  // further down.
  const bool allObjects = _PDM && QORDXEnvironmentVariable::HasBeenSet("QORSTEPPDM_PDMAllObj");
  if (const QORIExchangePLMProperties_var plm(instance); allObjects && plm && _PDMInfo) {
    QORUnicodeString type;
    QORListValQORUnicodeString markers;
    if (SUCCEEDED(plm->GetCustomizedType(type, markers)) && !type.IsEmpty())
      _PDMInfo->AddCustomizedTypeClassification(usage, type);
  }
  if (!description.IsEmpty()) s.CreateDescription(usage, description);
  if (_PDM) {
    if (const QORIExchangeProductLifeCycle_var lifeCycle(instance); lifeCycle) {
      QORListValQORUnicodeString values, roles, organizations;
      const QORStepXMLNode id("Id");  // appended only when it holds an identifier
      // Life cycle and version identifiers are gathered in the same detached node, so the usage
      // gets at most one Id from them.
      if (SUCCEEDED(lifeCycle->GetLifeCycleIdentifiers(values, roles, organizations)))
        s.CreateIdentificationByRole(id, values, roles, organizations, false);
      if (SUCCEEDED(lifeCycle->GetVersionIdentifiers(values, roles, organizations)))
        s.CreateIdentificationByRole(id, values, roles, organizations, false);
      if (id.GetNbChildren("Identifier") > 0) usage.AddChild(id);
    }
  }

  const QORStepXMLNode occurrence = s.CreateElement(childView, "Occurrence", "SO");
  occurrence.SetAttribute("xsi:type", "n0:SingleOccurrence");
  const QORStepXMLNode occurrenceId = s.CreateElement(occurrence, "Id");
  const QORDXUnicodeString occurrenceUid = occurrence.GetAttribute("uid");
  s.RegisterNode(QORStepXMLKey::Occurrence, occurrenceUid, occurrence);
  if (const QORStepXMLNode childVersion = childView.GetParent().GetParent(); !childVersion.IsNull()) {
    // Filled in here for an unnamed instance, so that the identifier, the effectivity message and
    // the placement message below all use the same name.
    if (name.IsEmpty()) QORStepXMLWriterService::GetOccurrenceName(childView, name);
    s.CreateIdentifier(occurrenceId, childVersion, name);
  }
  // The usage refers to the occurrence by uid, which is why the occurrence is created first
  // although it belongs to the other view.
  s.AddChildWithAttribute(usage, "Related", "uidRef", occurrenceUid);
  s.AddClassString(s.CreateElement(usage, "RelationType"), "next assembly occurrence");
  if (allObjects && _PDMInfo) {
    _PDMInfo->CreateLifeCycle(instance.Get(), usage);
    s.CreatePartProperties(instance.Get(), usage, "part properties");
  }
  AssignOccurrenceEffectivities(instance, usage, name);

  const QORStepXMLNode transformation =
      s.CreateElement(s.CreateElement(usage, "Placement"), "CartesianTransformation", "CT");
  // An unreadable placement is reported, but the occurrence stays, placed at the identity, and the
  // method still succeeds.
  if (QORUnicodeString why; !WritePlacement(instance, transformation, why))
    if (QORExchangeErr* sink = GetInstanceExchangeErr())
      sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.UnreadablePositionOfComponent", {name, PartNameOf(parentView), why});
  relationship = usage;
  return S_OK;
}

// The view is created on the first call for a writer and returned from the map afterwards. The
// file is assigned only on that first call: a later one with assignFile true adds none.
HRESULT QORStepXMLWriterPS::WritePartReference(const QORStepXMLWriterPS* other, QORStepXMLNode& view, bool assignFile) {
  view = {};
  if (!other || !other->GetProduct()) return E_FAIL;
  if (!_ToSave) return S_FALSE;
  if (const auto it = _ReferencedPartViews.find(other); it != _ReferencedPartViews.end()) {
    view = it->second;
    return S_OK;
  }
  QORStepXMLNode part, version;
  CreatePartElements(other->GetProduct(), part, version, view, true);
  // A failed creation is not remembered, so the next call tries again.
  if (view.IsNull()) return E_FAIL;
  if (assignFile) AssignDocument(view, other->GetFileName(), "assembly");
  _ReferencedPartViews.emplace(other, view);
  return S_OK;
}
