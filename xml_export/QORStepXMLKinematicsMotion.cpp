// Kinematic motions from the product walk (the kinematics request 0): the output document
// announces the instance keys of an assembly's animations before the walk reports the
// assembly's instances, and once it has reported them the shared writer writes every animation
// as a link motion along paths defined by nodes, tied to the assembly and to the occurrences its
// paths move.
#include <string>

#include "QORDXEnvironmentVariable.h"
#include "QORExchangeErr.h"
#include "QORStepOptions.h"
#include "QORStepTools.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLAnimationKeys.h"
#include "QORStepXMLOutputDocument.h"
#include "QORStepXMLRealToString.h"
#include "QORStepXMLWriterPS.h"

namespace {

constexpr const char* kMotionRepresentation = "Vorn_KINEMATIC_REPRESENTATION";

QORIExchangeKinematicMotion_var MotionOf(const QORIExchangeInputDocument_var& document, HRESULT& hr) {
  QORIExchangeRepresentation_var representation;
  hr = document ? document->GetRepresentation(kMotionRepresentation, representation) : E_INVALIDARG;
  return QORIExchangeKinematicMotion_var(representation);
}

// Three of the values, `stride` apart from `first`, as the text of a coordinate triple: a row of
// a matrix given row by row for stride 1, a column for stride 3.
QORUnicodeString Triple(const double* values, int first, int stride) {
  QORUnicodeString text;
  for (int i = 0; i < 3; ++i) {
    if (i) text += " ";
    text += QORStepXMLRealToString(values[first + i * stride], 3, 16);
  }
  return text;
}

// The business object model (levels 0 and 1) ties a motion to its assembly from the data
// container and has no association of a path with an occurrence; the domain model ties the
// motion under the assembly's view and each path under the usage of its first instance.
bool DomainModel() { return (QORStepTools::GetXMLSchemasForExport() & 0xFF) >= 2; }

}  // namespace

HRESULT QORStepXMLOutputDocument::AnnounceAnimationKeys(const QORIExchangeInputDocument_var& input) {
  if (QORStepOptions::KinematicExportRequested() != 0) return S_FALSE;
  HRESULT hr;
  const QORIExchangeKinematicMotion_var motion = MotionOf(input, hr);
  if (!motion) return S_FALSE;
  QORListValQORIExchangeAnimation_var animations;
  if (FAILED(motion->GetAnimations(animations)) || animations.IsEmpty()) return S_OK;
  _AnimationKeys.SetState(QORStepXMLAnimationKeys::kEveryInstance);
  for (const QORIExchangeAnimation_var& animation : animations) {
    if (!animation) continue;
    QORListValQORUnicodeString keys;
    if (FAILED(animation->GetKeys(keys))) continue;
    for (const QORUnicodeString& key : keys) {
      _AnimationKeys.Announce(key);
      _AnimationKeys.SetState(QORStepXMLAnimationKeys::kAnnouncedOnly);
    }
  }
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::CreateApplicativeDataReferenceInstance(const QORBaseUnknown_var& instance,
                                                                         const QORBaseUnknown_var& applicativeData,
                                                                         QORBaseUnknown_var&) {
  if (QORStepOptions::KinematicExportRequested() != 0) return E_FAIL;
  HRESULT hr;
  const QORIExchangeKinematicMotion_var motion = MotionOf(QORIExchangeInputDocument_var(applicativeData), hr);
  if (hr != S_OK) return hr;
  QORStepXMLWriterPS* writer = GetNonNestedWriter();
  if (!writer) return E_FAIL;
  writer->WriteKinematicMotion(motion, &_AnimationKeys, instance);
  return hr;
}

HRESULT QORStepXMLWriterPS::WriteKinematicMotion(const QORIExchangeKinematicMotion_var& motion,
                                                 const QORStepXMLAnimationKeys* keys,
                                                 const QORBaseUnknown_var& assembly) {
  if (!QORDXEnvironmentVariable::HasBeenSet("QORSTEPXML_AP242Ed2_tmp") || !_Service) return E_FAIL;
  const QORStepXMLNode target = QORStepXMLAbstractNode::FromHandle(assembly);
  if (target.IsNull() || !motion) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  const bool domainModel = DomainModel();
  const QORStepXMLNode space = s.CreateGeometricCoordinateSpace("3", {{"SI system", "metre", "milli", "length"}});
  const QORStepXMLNode representations = s.GetOrCreateRepresentations(space);
  const QORStepXMLNode items = s.GetOrCreateItems(space);
  QORDXUnicodeString timeUnit;
  s.CreateUnit("SI system", "second", "", "", timeUnit);
  const QORUnicodeString& targetUid = target.GetAttribute("uid");

  HRESULT result = S_OK;
  QORListValQORIExchangeAnimation_var animations;
  if (FAILED(motion->GetAnimations(animations))) animations.Clear();
  for (const QORIExchangeAnimation_var& animation : animations) {
    if (!animation) continue;
    QORUnicodeString name = " ", second = " ", third = " ";
    animation->GetNames(name, second, third);
    const QORStepXMLNode link = s.CreateElement(representations, "Representation", "LMAP");
    s.SetAttribute(link, "xsi:type", "n0:LinkMotionAlongPath");
    const QORUnicodeString& linkUid = link.GetAttribute("uid");
    if (!domainModel) {
      const QORStepXMLNode association = s.CreateElement(s.GetDataContainerNode(), "MotionModelAssociation", "MMA");
      s.AddChildWithAttribute(association, "AssociatedModel", "uidRef", linkUid);
      s.AddChildWithAttribute(association, "AssociatedTo", "uidRef", targetUid);
    } else if (target.HasAttribute("xsi:type", "n0:AssemblyDefinition")) {
      // The domain model holds the association under the assembly it ties the motion to.
      const QORStepXMLNode association = s.CreateElement(target, "MotionModelAssociation", "MMA");
      s.AddChildWithAttribute(association, "AssociatedModel", "uidRef", linkUid);
    }
    s.AddChildWithAttribute(link, "Id", "id", name);
    const QORStepXMLNode linkItems = s.CreateElement(link, "Items");

    int pathCount = 0;
    if (FAILED(animation->GetNumberOfPaths(pathCount))) pathCount = 0;
    for (int j = 1; j <= pathCount; ++j) {
      QORIExchangeAnimationPath_var path;
      if (FAILED(animation->GetPath(j, path)) || !path) continue;
      const QORStepXMLNode item = s.CreateElement(items, "RepresentationItem", "KPDBN");
      s.SetAttribute(item, "xsi:type", "n0:KinematicPathDefinedByNodes");
      const QORStepXMLNode start = s.CreateElement(item, "PlacementStart");
      const QORStepXMLNode segments = s.CreateElement(item, "Segments");
      const QORStepXMLNode startTime = s.CreateElement(item, "TStart");
      const QORUnicodeString& pathUid = item.GetAttribute("uid");
      int nodeCount = 0;
      QORListValQORUnicodeString names;
      if (FAILED(path->GetNumberOfNodes(nodeCount))) nodeCount = 0;
      path->GetInstanceNames(names);

      // The occurrence the path moves, and the usage of its first instance that it is tied to.
      QORStepXMLNode substructure;
      const bool chained = SUCCEEDED(CreateSpecifiedOccurrenceByNames(names, substructure, keys));
      const QORStepXMLNode first = keys && !names.IsEmpty() ? keys->FindElement(names[1]) : QORStepXMLNode();
      if (!keys || first.IsNull()) {
        result = E_FAIL;
      } else if (!first.GetAttribute("uid").IsEmpty()) {
        if (domainModel) {
          const QORStepXMLNode association =
              s.CreateElement(first, "ProductStructureKinematicPathAssociation", "PSKPA");
          s.AddChildWithAttribute(association, "AssociatedMotionRepresentation", "uidRef", linkUid);
          s.AddChildWithAttribute(association, "AssociatedMotionPath", "uidRef", pathUid);
          if (chained) s.AddChildWithAttribute(association, "Substructure", "uidRef", substructure.GetAttribute("uid"));
        } else if (QORExchangeErr* sink = GetExchangeErr()) {
          sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.KinematicPathNotAssociated",
                           {QORUnicodeString(std::to_string(j)), name});
        }
      }

      for (int k = 1; k <= nodeCount; ++k) {
        double time = 0, rotation[9] = {}, translation[3] = {};
        const bool read = SUCCEEDED(path->GetNode(k, time, rotation, translation));
        const QORStepXMLNode placement = s.CreateElement(items, "RepresentationItem", "AP");
        s.SetAttribute(placement, "xsi:type", "n0:AxisPlacement");
        if (read) {
          // As the Part 21 side places: the axis is the rotation's z (its third column), the
          // reference direction its x (the first).
          s.AddChildWithValue(placement, "Axis", Triple(rotation, 2, 3));
          s.AddChildWithValue(placement, "Position", Triple(translation, 0, 1));
          s.AddChildWithValue(placement, "RefDirection", Triple(rotation, 0, 3));
        }
        const QORUnicodeString timeText = QORStepXMLRealToString(time, 3, 16);
        if (k == 1) {
          s.SetAttribute(start, "uidRef", placement.GetAttribute("uid"));
          s.SetText(startTime, timeText);
          continue;
        }
        const QORStepXMLNode segment = s.CreateElement(segments, "PathSegment", "PS");
        s.SetAttribute(segment, "xsi:type", "n0:PointToPointPath");
        s.AddChildWithAttribute(segment, "PlacementEnd", "uidRef", placement.GetAttribute("uid"));
        s.AddChildWithValue(segment, "TEnd", timeText);
        s.AddChildWithValue(segment, "Transition", "discontinuous");
      }
      s.AddChildWithAttribute(linkItems, "RepresentationItem", "uidRef", pathUid);
    }
    s.AddChildWithAttribute(link, "TimeUnit", "uidRef", timeUnit);
  }
  return result;
}
