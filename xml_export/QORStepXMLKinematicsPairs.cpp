// Kinematic mechanisms, links, frames and pairs of a product-structure document, as the host's
// kinematics engine hands them over through the mechanism writer.
#include <string>

#include "QORExchangeErr.h"
#include "QORStepTools.h"
#include "QORStepXMLRealToString.h"
#include "QORStepXMLWriterPS.h"

namespace {

// The two strings are never null, so a caller can test for "no kind" by reading the first
// character of kind.
struct PairType {
  const char* type;  // "xsi:type"
  const char* kind;  // the pair kind both schemas know; empty: none
};

constexpr const char* kLowOrder = "n0:LowOrderKinematicPair";
// Both schemas name the coupled pairs in the domain model's namespace.
constexpr const char* kMotionCoupling = "n0:LowOrderKinematicPairWithMotionCoupling";
// The position of the screw row in the table of PairTypeOf. SetPairTypeAndLimits compares the raw
// type code with it, so the two must change together.
constexpr int kScrewPair = 13;

// By the host's joint type code.
PairType PairTypeOf(const int* code) {
  // The row position is the type code: 5 gives revolute_pair and 10 gives gear_pair. The rows with
  // an empty kind (2, 7 and 8) hold their places so that the codes after them still match.
  static constexpr PairType kTypes[] = {
      {kLowOrder, "cylindrical_pair"},   {kLowOrder, "fully_constrained_pair"},
      {kLowOrder, ""},                   {kLowOrder, "planar_pair"},
      {kLowOrder, "prismatic_pair"},     {kLowOrder, "revolute_pair"},
      {kLowOrder, "spherical_pair"},     {kLowOrder, ""},
      {kLowOrder, ""},                   {kLowOrder, "universal_pair"},
      {kMotionCoupling, "gear_pair"},    {kMotionCoupling, "linear_flexible_and_pinion_pair"},
      {kMotionCoupling, "rack_and_pinion_pair"}, {kMotionCoupling, "screw_pair"},
  };
  // A null pointer, a negative code or one of 14 and above gets the same answer as an empty row,
  // so callers need only the one test on kind.
  if (!code || *code < 0 || *code >= static_cast<int>(std::size(kTypes))) return {kLowOrder, ""};
  return kTypes[*code];
}

QORUnicodeString Triple(const double v[3]) {
  QORUnicodeString text = QORStepXMLRealToString(v[0], 3, 16);
  text += " ";
  text += QORStepXMLRealToString(v[1], 3, 16);
  text += " ";
  text += QORStepXMLRealToString(v[2], 3, 16);
  return text;
}

// The list counts from 1. A path of "a" and "b" becomes "a/b", and an empty path becomes an empty
// text. The result is used for the message about a joint end that was not found.
QORUnicodeString PathText(const QORListValQORUnicodeString& path) {
  QORUnicodeString text;
  for (int i = 1; i <= path.Size(); ++i) {
    if (i > 1) text += "/";
    text += path[i];
  }
  return text;
}

// Without a sink the message is dropped, so the caller's return value has to carry the outcome as
// well.
void Report(const char* key, std::initializer_list<QORUnicodeString> parameters) {
  if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", key, parameters);
}

}  // namespace

// The frame is created without a parent but already has its uid, so links and pairs can refer to
// it before it has a place in the document. AddPairFrame hangs it under a given node at once; for
// the frames of a pair, WriteMechanismRelations does so later.
HRESULT QORStepXMLWriterPS::CreateAxisPlacement(const double position[3], const double axis[3],
                                                const double refDirection[3], QORUnicodeString& uid,
                                                QORStepXMLNode& frame) {
  if (!_Service) return E_UNEXPECTED;
  QORStepXMLWriterService& s = *_Service;
  s.CreateChild("RepresentationItem", {}, frame, false);
  uid = s.MakeUniqueUid(frame, "kframe");
  s.SetAttribute(frame, "xsi:type", "n0:AxisPlacement");
  s.AddChildWithValue(frame, "Axis", Triple(axis));
  s.AddChildWithValue(frame, "Position", Triple(position));
  s.AddChildWithValue(frame, "RefDirection", Triple(refDirection));
  return S_OK;
}

HRESULT QORStepXMLWriterPS::AddPairFrame(const QORStepXMLNode& parent, const double position[3], const double axis[3],
                                         const double refDirection[3], QORUnicodeString& uid) {
  if (parent.IsNull()) return E_INVALIDARG;
  QORStepXMLNode frame;
  if (FAILED(CreateAxisPlacement(position, axis, refDirection, uid, frame)) || frame.IsNull()) return E_FAIL;
  parent.AddChild(frame);
  return S_OK;
}

// Keeps one link per occurrence. If two joints move the same occurrence, the second call returns
// the link of the first, adds its own frame to that link's Items and ignores its name argument, so
// the link keeps the name from the first joint. A new link has no parent yet: the caller has to
// place it, guarded by _PlacedLinkUids.
HRESULT QORStepXMLWriterPS::CreateKinematicLink(const QORStepXMLNode& occurrence, const QORUnicodeString& frameUid,
                                                const QORUnicodeString& name, QORUnicodeString& uid,
                                                QORStepXMLNode& link) {
  if (!_Service) return E_UNEXPECTED;
  QORStepXMLWriterService& s = *_Service;
  if (const auto it = _KinematicLinks.find(occurrence); it != _KinematicLinks.end()) {
    link = it->second;
    uid = link.GetAttribute("uid");
    // The frame uid is empty when WriteMechanism asks for the fixed part, which brings no frame of
    // its own; the link is then returned unchanged.
    if (const QORStepXMLNode items = link.GetChild("Items"); !items.IsNull() && !frameUid.IsEmpty())
      s.AddChildWithAttribute(items, "RepresentationItem", "uidRef", frameUid);
    return S_OK;
  }
  s.CreateChild("Representation", {}, link, false);
  uid = s.MakeUniqueUid(link, "klink");
  s.SetAttribute(link, "xsi:type", "n0:KinematicLink");
  s.AddChildWithAttribute(link, "Id", "id", "/NULL");
  // Created even when there is no frame to list, because a later call for the same occurrence
  // looks this element up to add its frame.
  const QORStepXMLNode items = s.CreateElement(link, "Items");
  if (!frameUid.IsEmpty()) s.AddChildWithAttribute(items, "RepresentationItem", "uidRef", frameUid);
  s.AddChildWithNestedValue(link, "Name", "CharacterString", name);
  // This goes under the occurrence at once, while the link it names is still without a parent. The
  // reference resolves in the document only after the link has been placed under Representations.
  const QORStepXMLNode association = s.CreateElement(occurrence, "KinematicLinkToOccurrenceAssociation", "kltoa");
  s.SetAttribute(association, "xsi:type", "n0:KinematicLinkToOccurrenceAssociation");
  s.AddChildWithAttribute(association, "AssociatedLink", "uidRef", uid);
  _KinematicLinks.emplace(occurrence, link);
  return S_OK;
}

// Creates the mechanism first and its fixed part second. The mechanism and uid outputs are set
// before the base path is looked up, so a later E_FAIL still leaves the mechanism element under
// Representations.
HRESULT QORStepXMLWriterPS::WriteMechanism(const QORUnicodeString& name, const QORUnicodeString& instanceKey,
                                           const QORListValQORUnicodeString& basePath, const QORStepXMLNode& space,
                                           QORStepXMLNode& mechanism, QORUnicodeString& uid) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  const QORStepXMLNode representations = s.GetOrCreateRepresentations(space);
  // Called only for its effect, that the space has an Items element; the returned node is not
  // needed here.
  s.GetOrCreateItems(space);
  mechanism = s.CreateElement(representations, "Representation", "mech");
  uid = mechanism.GetAttribute("uid");
  s.SetAttribute(mechanism, "xsi:type", "n0:Mechanism");
  s.AddChildWithAttribute(mechanism, "Id", "id", name);
  s.AddChildWithNestedValue(mechanism, "Name", "CharacterString", name);
  // Without a base path the mechanism is complete as it stands: it gets no base link and no
  // association with an assembly.
  if (basePath.IsEmpty()) return S_OK;

  QORStepXMLNode occurrence;
  if (FAILED(GetOccurrenceOfPath(basePath, occurrence))) return E_FAIL;
  QORUnicodeString linkUid;
  QORStepXMLNode link;
  // If a joint has already made a link for this occurrence, that link comes back under its old
  // name, and the "fixed part of" name is not used.
  CreateKinematicLink(occurrence, {}, "fixed part of " + name, linkUid, link);
  // The insertion succeeds only the first time a uid is seen, so a link that is shared by pairs or
  // mechanisms is added to the tree once.
  if (_PlacedLinkUids.insert(linkUid).second) representations.AddChild(link);

  // The association belongs to the assembly's part view, which holds the instance's usage: the
  // usage itself takes none in either schema.
  QORStepXMLNode usage;
  if (FAILED(GetInstanceNode(instanceKey, usage)) || usage.IsNull()) return E_FAIL;
  const QORStepXMLNode assemblyView = usage.GetParent();
  if (assemblyView.IsNull()) return E_FAIL;
  const QORStepXMLNode association = s.CreateElement(assemblyView, "KinematicMechanismAssociation", "kma");
  s.SetAttribute(association, "xsi:type", "n0:KinematicMechanismAssociation");
  s.AddChildWithAttribute(association, "AssociatedMechanism", "uidRef", uid);
  s.AddChildWithAttribute(association, "BaseLink", "uidRef", linkUid);
  return S_OK;
}

// The pairs and links lists run in parallel: links[i] holds the frames and links of pairs[i]. The
// mechanism receives references only, while the elements go into the space, which is where a pair
// from WriteKinematicPair first gets a parent.
HRESULT QORStepXMLWriterPS::WriteMechanismRelations(const QORStepXMLNode& mechanism, const QORStepXMLNode& space,
                                                    const std::vector<QORStepXMLNode>& pairs,
                                                    const std::vector<QORStepXMLPairLinks>& links,
                                                    const std::vector<QORStepXMLNode>& related) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  // This adds a new Items element on each call instead of looking for one, so the relations of a
  // mechanism are to be written once.
  const QORStepXMLNode own = s.CreateElement(mechanism, "Items");
  const QORStepXMLNode representations = s.GetOrCreateRepresentations(space);
  const QORStepXMLNode items = s.GetOrCreateItems(space);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const QORStepXMLNode& pair = pairs[i];
    s.AddChildWithAttribute(own, "RepresentationItem", "uidRef", pair.GetAttribute("uid"));
    // A pair two mechanisms share is one item of the space, which both refer to.
    if (!pair.GetParent().IsNull()) continue;
    // From here on the pair has a parent, which makes the test above skip it for the next
    // mechanism. Its frames and links are placed in this same pass, so they need no second visit.
    items.AddChild(pair);
    if (i >= links.size()) continue;
    const QORStepXMLPairLinks& record = links[i];
    // Frames are checked by their parent. Links are checked against _PlacedLinkUids, the set
    // WriteMechanism also fills, because a pair may use the link that is already placed as a
    // mechanism's fixed part.
    for (const QORStepXMLNode* frame : {&record.frame1, &record.frame2})
      if (!frame->IsNull() && frame->GetParent().IsNull()) items.AddChild(*frame);
    for (const QORStepXMLNode* link : {&record.link1, &record.link2})
      if (!link->IsNull() && _PlacedLinkUids.insert(link->GetAttribute("uid")).second) representations.AddChild(*link);
  }
  for (const QORStepXMLNode& other : related) {
    const QORStepXMLNode relationship = s.CreateElement(mechanism, "RepresentationRelationship", "rr");
    s.SetAttribute(relationship, "xsi:type", "n0:GeneralGeometricRepresentationRelationship");
    s.AddChildWithValue(relationship, "Definitional", "true");
    s.AddChildWithAttribute(relationship, "Related", "uidRef", other.GetAttribute("uid"));
    // Both schemas take a relation type as a class.
    s.AddClassString(s.CreateElement(relationship, "RelationType"), "import");
  }
  return S_OK;
}

// If the mechanism itself fails, the relations are not attempted, and the pairs stay without a
// parent unless another mechanism places them.
HRESULT QORStepXMLWriterPS::WriteMechanismWithRelations(
    const QORUnicodeString& name, const QORUnicodeString& instanceKey, const QORListValQORUnicodeString& basePath,
    const std::vector<QORStepXMLNode>& pairs, const std::vector<QORStepXMLPairLinks>& links,
    const std::vector<QORStepXMLNode>& related, const QORStepXMLNode& space, QORStepXMLNode& mechanism,
    QORUnicodeString& uid) {
  if (FAILED(WriteMechanism(name, instanceKey, basePath, space, mechanism, uid))) return E_FAIL;
  return FAILED(WriteMechanismRelations(mechanism, space, pairs, links, related)) ? E_FAIL : S_OK;
}

// Writes the type and the limits, but hands the kind and the actuations back, because
// WriteKinematicPair writes these after the limits. The six actuations come out as rotation about
// X, Y, Z and then translation along X, Y, Z, the order WriteActuation expects.
void QORStepXMLWriterPS::SetPairTypeAndLimits(const int* typeCode, const QORStepXMLNode& pair,
                                              const KinematicsJoint::JOINT_RECORD& record, QORUnicodeString& kind,
                                              int actuations[6]) {
  const PairType type = PairTypeOf(typeCode);
  if (_Service) _Service->SetAttribute(pair, "xsi:type", type.type);
  kind = type.kind;
  const bool screw = typeCode && *typeCode == kScrewPair;
  using Block = KinematicsJoint::AXIS_BLOCK;
  const Block* blocks[3] = {&record.x, &record.y, &record.z};
  static constexpr const char* kAxes[3] = {"X", "Y", "Z"};
  // Rotation limits, then translation limits; a screw's about and along Z have names of their own.
  struct Limit {
    const char *lower, *upper, *screwLower, *screwUpper;
    // Pointers to members let a single loop read both the rotation and the translation fields of
    // an axis block.
    bool Block::*hasLower;
    double Block::*lowerValue;
    bool Block::*hasUpper;
    double Block::*upperValue;
  };
  // A lower rotation limit about Z becomes LowerLimitActualRotationZ, but LowerLimitActualRotation
  // for a screw. A screw's lower limit along Z becomes LowerLimitRackDisplacement, while its X and
  // Y limits keep the ordinary names with the axis letter.
  static constexpr Limit kLimits[] = {
      {"LowerLimitActualRotation", "UpperLimitActualRotation", "LowerLimitActualRotation", "UpperLimitActualRotation",
       &Block::hasLowerRotation, &Block::lowerRotation, &Block::hasUpperRotation, &Block::upperRotation},
      {"LowerLimitActualTranslation", "UpperLimitActualTranslation", "LowerLimitRackDisplacement",
       "UpperLimitRackDisplacement", &Block::hasLowerTranslation, &Block::lowerTranslation, &Block::hasUpperTranslation,
       &Block::upperTranslation},
  };
  for (const Limit& l : kLimits)
    for (int a = 0; a < 3; ++a) {
      const bool renamed = screw && a == 2;
      const Block& b = *blocks[a];
      // The flag decides, not the value: a limit of 0 is written when its flag is set, and a limit
      // without the flag gets no element.
      if (b.*l.hasLower)
        AddNumericValue(pair, b.*l.lowerValue, renamed ? l.screwLower : std::string(l.lower) + kAxes[a]);
      if (b.*l.hasUpper)
        AddNumericValue(pair, b.*l.upperValue, renamed ? l.screwUpper : std::string(l.upper) + kAxes[a]);
    }
  for (int a = 0; a < 3; ++a) {
    actuations[a] = blocks[a]->rotationActuation;
    actuations[3 + a] = blocks[a]->translationActuation;
  }
}

// A joint that is left out gives S_FALSE, which FAILED does not catch, so callers have to look at
// the uid or the pair, both empty in that case. On S_OK the pair is filled but has no parent until
// WriteMechanismRelations places it together with the frames and links returned in links.
HRESULT QORStepXMLWriterPS::WriteKinematicPair(const QORUnicodeString& name, const int* typeCode,
                                               const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                                               const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2,
                                               const KinematicsJoint::JOINT_RECORD& record, QORStepXMLNode& pair,
                                               QORStepXMLPairLinks& links, QORUnicodeString& uid) {
  pair = {};
  links = {};
  uid.Clear();
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  // Both schemas require a pair kind and, per end, a link and a frame: a joint without them
  // would make the file invalid, so it is left out before anything of it is written.
  if (*PairTypeOf(typeCode).kind == '\0') {
    QORUnicodeString code = "none";
    if (typeCode) code = QORUnicodeString(std::to_string(*typeCode));
    Report("QORStepMsg.Exp.KinematicJointWithoutPairKind", {name, code});
    return S_FALSE;
  }
  const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS* ends[2] = {&end1, &end2};
  QORStepXMLNode occurrences[2];
  // Both ends are resolved before the first element is made. CreateKinematicLink writes into the
  // occurrence, so handling the ends one by one would leave a link association under end 1 when
  // end 2 is not found.
  for (int k = 0; k < 2; ++k)
    if (FAILED(GetOccurrenceOfPath(ends[k]->instancePath, occurrences[k])) || occurrences[k].IsNull()) {
      Report("QORStepMsg.Exp.KinematicJointEndNotFound",
             {name, QORUnicodeString(std::to_string(k + 1)), PathText(ends[k]->instancePath)});
      return S_FALSE;
    }

  s.CreateChild("RepresentationItem", {}, pair, false);
  uid = s.MakeUniqueUid(pair, "kpair");
  s.AddChildWithNestedValue(pair, "Name", "CharacterString", name);
  for (int k = 0; k < 2; ++k) {
    const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end = *ends[k];
    QORUnicodeString frameUid, linkUid;
    QORStepXMLNode frame, link;
    // The frame comes before the link because the link's Items refer to the frame's uid.
    CreateAxisPlacement(end.origin, end.axis, end.refDirection, frameUid, frame);
    // For a joint named "hinge" the first end asks for the name "link #1 for hinge", which takes
    // effect only if the occurrence has no link yet.
    CreateKinematicLink(occurrences[k], frameUid, "link #" + QORUnicodeString(std::to_string(k + 1)) + " for " + name,
                        linkUid, link);
    (k == 0 ? links.frame1 : links.frame2) = frame;
    (k == 0 ? links.link1 : links.link2) = link;
    s.AddChildWithAttribute(pair, k == 0 ? "PairFrame1" : "PairFrame2", "uidRef", frameUid);
    s.AddChildWithAttribute(pair, k == 0 ? "Link1" : "Link2", "uidRef", linkUid);
  }

  QORUnicodeString kind;
  int actuations[6] = {};
  SetPairTypeAndLimits(typeCode, pair, record, kind, actuations);

  const KinematicsJoint::AXIS_BLOCK* blocks[3] = {&record.x, &record.y, &record.z};
  QORUnicodeString commands[6];
  // The remainder picks the axis and the half picks the motion: d = 4 gives block 1, the Y axis,
  // and its translation command, matching "Ty" in WriteActuation.
  for (int d = 0; d < 6; ++d) commands[d] = d < 3 ? blocks[d % 3]->rotationCommand : blocks[d % 3]->translationCommand;
  WriteActuation(pair, actuations, record.name, commands);
  s.AddChildWithValue(pair, "Kind", kind);
  return S_OK;
}

// The Actuation element is made when the first actuated direction turns up, so a pair without one
// gets no such element. With Rz and Tz actuated, levels below 3 put an Rz and a Tz value directly
// into it, while level 3 and above give it two ActuatedDirection elements.
void QORStepXMLWriterPS::WriteActuation(const QORStepXMLNode& pair, const int actuations[6],
                                        const QORUnicodeString& pairName, const QORUnicodeString commands[6]) {
  if (!_Service) return;
  QORStepXMLWriterService& s = *_Service;
  static constexpr const char* kDirections[6] = {"Rx", "Ry", "Rz", "Tx", "Ty", "Tz"};
  const int level = QORStepTools::GetXMLSchemasForExport() & 0xFF;
  QORStepXMLNode actuation;
  for (int d = 0; d < 6; ++d) {
    if (actuations[d] != KinematicsJoint::kActuated) continue;
    if (actuation.IsNull()) {
      actuation = s.CreateElement(pair, "Actuation", level < 3 ? "act" : "");
      if (level < 3) {
        s.SetAttribute(actuation, "xsi:type", "n0:ActuatedPair");
        // The business object model's actuated pair holds its six directions only.
        if (level == 2) s.AddChildWithNestedValue(actuation, "Name", "CharacterString", pairName);
      }
    }
    if (level < 3) {
      s.AddChildWithValue(actuation, kDirections[d], "bidirectional");
      continue;
    }
    const QORStepXMLNode direction = s.CreateElement(actuation, "ActuatedDirection", "act-dir");
    s.AddChildWithValue(direction, "ActuationAlongOrAroundAxis", kDirections[d]);
    s.AddChildWithValue(direction, "Direction", "bidirectional");
    // The commands are written only in this form; below level 3 they are not used.
    s.AddChildWithNestedValue(direction, "Name", "CharacterString", commands[d]);
  }
}
