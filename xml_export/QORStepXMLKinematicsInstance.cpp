// The mechanisms of a product's kinematics as the product walk hands them over (without the
// host's kinematics engine): the mechanism's representation when the product is visited, and at
// an instance of the product its association, base link, pairs with their frames, links, limits,
// parameters, contact geometry and actuation, and the mechanisms it imports.
#include <limits>
#include <string>

#include "QORDXEnvironmentVariable.h"
#include "QORExchangeErr.h"
#include "QORStepTools.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLAnimationKeys.h"
#include "QORStepXMLGeomDataMapping.h"
#include "QORStepXMLWriterPS.h"

namespace {

using Joint = QORIExchangeProductJoint;

constexpr const char* kVariable = "QORSTEPXML_AP242Ed2_tmp";
constexpr int kNoTypeCode = 21;

// What a pair of a type code writes after its frames and links.
enum class Parameter { None, GearRatio, Radius, Pitch };
struct PairType {
  const char* type = nullptr;  // "xsi:type"; null: the code is of no pair kind
  const char* kind = "";
  Parameter parameter = Parameter::None;
  Joint::Limit limits[2] = {};
  int limitCount = 0;
  Joint::Freedom actuations[2] = {};
  int actuationCount = 0;
  bool contact = false;
};

constexpr const char* kLowOrder = "n0:LowOrderKinematicPair";
// Both schemas name the coupled pairs in the domain model's namespace, as the engine's pairs.
constexpr const char* kMotionCoupling = "n0:LowOrderKinematicPairWithMotionCoupling";
constexpr const char* kHighOrder = "n0:HighOrderKinematicPair";

PairType PairTypeOf(int code) {
  using P = Parameter;
  switch (code) {
    case 0: return {kLowOrder, "cylindrical_pair", P::None, {Joint::RotationZ, Joint::TranslationZ}, 2, {Joint::Rz, Joint::Tz}, 2};
    case 1: return {kLowOrder, "fully_constrained_pair"};
    case 2: return {kLowOrder, "planar_pair"};
    case 3: return {kLowOrder, "prismatic_pair", P::None, {Joint::TranslationZ}, 1, {Joint::Tz}, 1};
    case 4: return {kLowOrder, "revolute_pair", P::None, {Joint::RotationZ}, 1, {Joint::Rz}, 1};
    case 5: return {kLowOrder, "spherical_pair"};
    case 8: return {kLowOrder, "universal_pair"};
    case 9: return {kMotionCoupling, "gear_pair", P::GearRatio, {Joint::Rotation}, 1, {Joint::Rz}, 1};
    case 10:
      return {kMotionCoupling, "linear_flexible_and_pinion_pair", P::GearRatio, {Joint::RackDisplacement}, 1, {Joint::Tz}, 1};
    case 11: return {kMotionCoupling, "rack_and_pinion_pair", P::Radius, {Joint::RackDisplacement}, 1, {Joint::Ty}, 1};
    case 12: return {kMotionCoupling, "screw_pair", P::Pitch, {Joint::Rotation}, 1, {Joint::Rz}, 1};
    // A high-order pair has no translation limits in either schema: only its contact geometry.
    case 14: return {kHighOrder, "point_on_surface_pair", P::None, {}, 0, {Joint::Ty}, 1, true};
    case 15: return {kHighOrder, "point_on_planar_curve_pair", P::None, {}, 0, {Joint::Ty}, 1, true};
    case 17: return {kHighOrder, "rolling_curve_pair", P::None, {}, 0, {Joint::Ty}, 1, true};
    case 18: return {kHighOrder, "sliding_curve_pair", P::None, {}, 0, {Joint::Ty}, 1, true};
    default: return {};
  }
}

struct LimitNames {
  const char *lower, *upper;
};
LimitNames NamesOf(Joint::Limit limit) {
  switch (limit) {
    case Joint::RotationZ: return {"LowerLimitActualRotationZ", "UpperLimitActualRotationZ"};
    case Joint::TranslationZ: return {"LowerLimitActualTranslationZ", "UpperLimitActualTranslationZ"};
    case Joint::TranslationY: return {"LowerLimitActualTranslationY", "UpperLimitActualTranslationY"};
    case Joint::Rotation: return {"LowerLimitActualRotation", "UpperLimitActualRotation"};
    case Joint::RackDisplacement: return {"LowerLimitRackDisplacement", "UpperLimitRackDisplacement"};
  }
  return {"", ""};
}

// The index of a degree of freedom among Rx, Ry, Rz, Tx, Ty, Tz.
int IndexOf(Joint::Freedom freedom) { return freedom == Joint::Rz ? 2 : freedom == Joint::Tz ? 5 : 4; }

void Report(const char* key, std::initializer_list<QORUnicodeString> parameters) {
  if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", key, parameters);
}

}  // namespace

HRESULT QORStepXMLWriterPS::WriteMechanismRepresentation(const QORStepXMLNode& space,
                                                         QORIExchangeProductMechanism_var mechanism,
                                                         QORStepXMLAnimationKeys* keys) {
  const QORIExchangeProductMechanism_var held = std::move(mechanism);
  if (!QORDXEnvironmentVariable::HasBeenSet(kVariable) || !_Service || !keys || !held || space.IsNull()) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  QORUnicodeString key, name;
  held->GetKey(key);
  held->GetName(name);
  const QORStepXMLNode representation = s.CreateElement(s.GetOrCreateRepresentations(space), "Representation", "mech");
  s.SetAttribute(representation, "xsi:type", "n0:Mechanism");
  s.AddChildWithAttribute(representation, "Id", "id", "/NULL");
  s.CreateElement(representation, "Items");
  s.AddChildWithNestedValue(representation, "Name", "CharacterString", name);
  keys->Set(key, QORStepXMLAbstractNode::Wrap(representation));
  _WalkMechanismIndex[representation] = _WalkMechanisms.size();
  _WalkMechanisms.push_back({representation, key, name, {}});
  return S_OK;
}

void QORStepXMLWriterPS::LeaveOutMechanismsWithoutPairs(QORStepXMLAnimationKeys* keys) {
  for (const WalkMechanism& mechanism : _WalkMechanisms) {
    if (mechanism.representation.GetChild("Items").HasChildren()) continue;
    const QORStepXMLNode representations = mechanism.representation.GetParent();
    const QORStepXMLNode space = representations.GetParent();
    representations.RemoveChild(mechanism.representation);
    for (const QORStepXMLNode& referrer : mechanism.referrers) referrer.GetParent().RemoveChild(referrer);
    // Neither schema takes an empty list of representations or items.
    for (const QORStepXMLNode& list : {representations, space.GetChild("Items")})
      if (!list.HasChildren()) space.RemoveChild(list);
    // A later lookup of the key finds no mechanism rather than one out of the document.
    if (keys && keys->FindElement(mechanism.key) == mechanism.representation) keys->Set(mechanism.key, QORBaseUnknown_var());
    Report("QORStepMsg.Exp.KinematicMechanismWithoutPairs", {mechanism.name.IsEmpty() ? mechanism.key : mechanism.name});
  }
  _WalkMechanisms.clear();
  _WalkMechanismIndex.clear();
}

HRESULT QORStepXMLWriterPS::AddDigitalFileReference(const QORStepXMLNode& element, const QORStepXMLNode& parent) {
  if (!_Service || element.IsNull() || parent.IsNull()) return E_FAIL;
  const QORUnicodeString& occurrenceUid = element.GetChild("Related").GetAttribute("uidRef");
  if (occurrenceUid.IsEmpty()) return E_FAIL;
  const QORStepXMLNode* occurrence = _Service->FindNode(QORStepXMLKey::Occurrence, occurrenceUid);
  if (!occurrence || occurrence->IsNull()) return E_FAIL;
  // The part's view assigns its geometry document (with PDM data: the document version, whose
  // file the registry names; without: the file itself).
  const QORStepXMLNode view = occurrence->GetParent();
  for (const QORStepXMLNode& assignment : view.GetChildren("DocumentAssignment")) {
    const QORUnicodeString& document = assignment.GetFirstChild().GetAttribute("uidRef");
    if (document.IsEmpty()) continue;
    QORUnicodeString fileUid;
    if (const QORDXUnicodeString* found = _Service->FindFileUid(document)) {
      fileUid = *found;
    } else {
      for (const QORStepXMLNode& file : _DataContainer.GetChildren("File"))
        if (file.GetAttribute("uid") == document) fileUid = document;
    }
    if (fileUid.IsEmpty()) continue;
    _Service->AddChildWithAttribute(parent, "DigitalFile", "uidRef", fileUid);
    return S_OK;
  }
  return E_FAIL;
}

HRESULT QORStepXMLWriterPS::WriteMechanismInstance(QORIExchangeProductMechanism_var mechanism,
                                                   QORStepXMLAnimationKeys* keys, QORBaseUnknown_var instance,
                                                   bool severalMechanisms) {
  const QORIExchangeProductMechanism_var held = std::move(mechanism);
  const QORBaseUnknown_var instanceHandle = std::move(instance);
  if (!QORDXEnvironmentVariable::HasBeenSet(kVariable) || !_Service || !keys || !held) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  QORUnicodeString mechanismKey, mechanismName;
  held->GetKey(mechanismKey);
  held->GetName(mechanismName);
  const QORStepXMLNode representation = keys->FindElement(mechanismKey);
  if (representation.IsNull()) return E_FAIL;
  const QORStepXMLNode representations = representation.GetParent();
  const QORStepXMLNode space = representations.GetParent();
  const QORStepXMLNode items = s.GetOrCreateItems(space);
  const QORStepXMLNode own = representation.GetChild("Items");
  const int level = QORStepTools::GetXMLSchemasForExport() & 0xFF;
  bool partial = false;

  // The occurrence an instance's usage relates; null when the key names no visited instance.
  auto occurrenceOf = [&](const QORUnicodeString& key) {
    const QORStepXMLNode usage = keys->FindElement(key);
    const QORStepXMLNode* found =
        usage.IsNull() ? nullptr : s.FindNode(QORStepXMLKey::Occurrence, usage.GetChild("Related").GetAttribute("uidRef"));
    return found ? *found : QORStepXMLNode();
  };
  // What refers to a mechanism of the walk leaves the document with it.
  auto referTo = [&](const QORStepXMLNode& mechanism, const QORStepXMLNode& referrer) {
    if (const auto it = _WalkMechanismIndex.find(mechanism); it != _WalkMechanismIndex.end())
      _WalkMechanisms[it->second].referrers.push_back(referrer);
  };
  // A link made by this call goes under "Representations"; one found again is there already.
  auto placeLink = [&](const QORStepXMLNode& link, const QORUnicodeString& uid) {
    if (!representations.IsNull() && _PlacedLinkUids.insert(uid).second) representations.AddChild(link);
  };

  // The base link and the association.
  QORListValQORUnicodeString fixedPart;
  if (FAILED(held->GetFixedPart(fixedPart))) partial = true;
  if (!fixedPart.IsEmpty()) {
    const QORStepXMLNode base = occurrenceOf(fixedPart[1]);
    if (base.IsNull()) return E_FAIL;
    static constexpr double kOrigin[3] = {0, 0, 0}, kZ[3] = {0, 0, 1}, kX[3] = {1, 0, 0};
    QORUnicodeString frameUid, linkUid;
    QORStepXMLNode link;
    AddPairFrame(items, kOrigin, kZ, kX, frameUid);
    CreateKinematicLink(base, frameUid, "fixed part of " + mechanismName, linkUid, link);
    placeLink(link, linkUid);
    // The association belongs to the part view of the assembly that holds the instance's usage,
    // as the engine's mechanisms: the usage itself takes none in either schema.
    const QORStepXMLNode usage = QORStepXMLAbstractNode::FromHandle(instanceHandle);
    const QORStepXMLNode assemblyView = usage.IsNull() ? QORStepXMLNode() : usage.GetParent();
    if (assemblyView.IsNull()) return E_FAIL;
    const QORStepXMLNode association = s.CreateElement(assemblyView, "KinematicMechanismAssociation", "kma");
    s.SetAttribute(association, "xsi:type", "n0:KinematicMechanismAssociation");
    s.AddChildWithAttribute(association, "AssociatedMechanism", "uidRef", representation.GetAttribute("uid"));
    s.AddChildWithAttribute(association, "BaseLink", "uidRef", linkUid);
    referTo(representation, association);
  }

  // The pairs.
  QORListValQORIExchangeProductJoint_var joints;
  if (FAILED(held->GetJoints(joints))) partial = true;
  for (const QORIExchangeProductJoint_var& joint : joints) {
    if (!joint) continue;
    QORUnicodeString key, name;
    joint->GetKey(key);
    joint->GetName(name);
    if (severalMechanisms)
      if (const auto it = _KinematicItemUids.find(key); it != _KinematicItemUids.end()) {
        s.AddChildWithAttribute(own, "RepresentationItem", "uidRef", it->second);
        continue;
      }
    int code = kNoTypeCode;
    joint->GetTypeCode(code);
    const PairType type = PairTypeOf(code);
    // Both schemas make a pair without type abstract: such a joint is left out whole.
    if (!type.type) {
      Report("QORStepMsg.Exp.KinematicJointWithoutPairKind", {name, QORUnicodeString(std::to_string(code))});
      continue;
    }
    // Everything a pair needs is found before any of it is written.
    QORListValQORUnicodeString instances[2];
    QORStepXMLNode occurrences[2];
    for (int k = 0; k < 2; ++k) {
      joint->GetInstances(k + 1, instances[k]);
      occurrences[k] = instances[k].IsEmpty() ? QORStepXMLNode() : occurrenceOf(instances[k][1]);
      if (occurrences[k].IsNull()) {
        Report("QORStepMsg.Exp.KinematicJointEndNotFound",
               {name, QORUnicodeString(std::to_string(k + 1)), instances[k][1]});
        return E_FAIL;
      }
    }
    double parameter = 0;
    if ((type.parameter == Parameter::GearRatio && FAILED(joint->GetGearRatio(parameter))) ||
        (type.parameter == Parameter::Radius && FAILED(joint->GetRadius(parameter))) ||
        (type.parameter == Parameter::Pitch && FAILED(joint->GetPitch(parameter))))
      return E_FAIL;

    const QORStepXMLNode pair = s.CreateElement(items, "RepresentationItem", "kpair");
    const QORUnicodeString pairUid = pair.GetAttribute("uid");
    if (severalMechanisms) _KinematicItemUids[key] = pairUid;
    s.AddChildWithAttribute(own, "RepresentationItem", "uidRef", pairUid);
    s.AddChildWithNestedValue(pair, "Name", "CharacterString", name);
    QORUnicodeString linkUids[2];
    for (int k = 0; k < 2; ++k) {
      double position[3] = {0, 0, 0}, axis[3] = {0, 0, 1}, refDirection[3] = {1, 0, 0};
      joint->GetFrame(k + 1, position, axis, refDirection);
      QORUnicodeString frameUid;
      AddPairFrame(items, position, axis, refDirection, frameUid);
      QORStepXMLNode link;
      CreateKinematicLink(occurrences[k], frameUid, "link #" + QORUnicodeString(std::to_string(k + 1)) + " for " + name,
                          linkUids[k], link);
      placeLink(link, linkUids[k]);
      s.AddChildWithAttribute(pair, k == 0 ? "PairFrame1" : "PairFrame2", "uidRef", frameUid);
      s.AddChildWithAttribute(pair, k == 0 ? "Link1" : "Link2", "uidRef", linkUids[k]);
    }

    s.SetAttribute(pair, "xsi:type", type.type);
    switch (type.parameter) {
      case Parameter::GearRatio: AddNumericValue(pair, parameter, "GearRatio"); break;
      case Parameter::Radius: AddNumericValue(pair, parameter, "Radius1"); break;
      case Parameter::Pitch: AddNumericValue(pair, parameter, "Pitch"); break;
      case Parameter::None: break;
    }
    for (int l = 0; l < type.limitCount; ++l) {
      double lower = 0, upper = 0;
      if (type.limits[l] == Joint::RackDisplacement) {
        lower = -std::numeric_limits<double>::max();
        upper = std::numeric_limits<double>::max();
      }
      if (joint->GetLimits(type.limits[l], lower, upper) != S_OK) continue;
      const LimitNames names = NamesOf(type.limits[l]);
      AddNumericValue(pair, lower, names.lower);
      AddNumericValue(pair, upper, names.upper);
    }
    int actuations[6] = {};
    for (int a = 0; a < type.actuationCount; ++a) joint->GetActuation(type.actuations[a], actuations[IndexOf(type.actuations[a])]);

    if (type.contact) {
      // The first end with contact geometry is the pair's first curve or surface.
      int written = 0;
      QORStepXMLGeomDataMapping* mapping = QORStepXMLGeomDataMapping::GetInstance();
      for (int k = 0; k < 2 && mapping; ++k) {
        bool curve = false;
        QORListVal<int> identifiers;
        QORStepXMLNode* slot = nullptr;
        if (joint->GetContactGeometry(k + 1, curve, identifiers) != S_OK || identifiers.IsEmpty() ||
            FAILED(mapping->LocateCurveOrSurface(instances[k][1], identifiers[1], slot)) || !slot)
          continue;
        const QORStepXMLNode item = s.CreateElement(items, "RepresentationItem", curve ? "curve" : "surf");
        s.SetAttribute(item, "xsi:type", curve ? "n0:Curve" : "n0:Surface");
        const QORStepXMLNode external = s.CreateElement(item, "External", "idal");
        // The mapping appends the entity numbers of the geometry to this "id" once the part's
        // geometry file is written.
        *slot = s.CreateElement(external, "Id");
        const QORStepXMLNode source = s.CreateElement(external, "Source");
        if (FAILED(AddDigitalFileReference(keys->FindElement(instances[k][1]), source))) partial = true;
        ++written;
        // The business object model refers to the geometry through a select, with the model it
        // lies in (the link of its end); the domain model refers to it straight.
        if (level < 2) {
          const QORStepXMLNode holder = s.CreateElement(pair, written == 1 ? "CurveOrSurface1" : "CurveOrSurface2");
          s.AddChildWithAttribute(holder, curve ? "Curve" : "Surface", "uidRef", item.GetAttribute("uid"));
          s.AddChildWithAttribute(pair, written == 1 ? "Model1" : "Model2", "uidRef", linkUids[k]);
        } else {
          s.AddChildWithAttribute(pair, written == 1 ? "CurveOrSurface1" : "PointOrCurveOrSurface2", "uidRef",
                                  item.GetAttribute("uid"));
        }
      }
    }
    QORUnicodeString commands[6];
    for (QORUnicodeString& command : commands) command = name;
    WriteActuation(pair, actuations, name, commands);
    s.AddChildWithValue(pair, "Kind", type.kind);
  }

  // The mechanisms of sub-assemblies it imports.
  int count = 0;
  held->GetReferencedMechanismCount(count);
  for (int k = 1; k <= count; ++k) {
    QORListValQORUnicodeString names;
    if (FAILED(held->GetReferencedMechanism(k, names)) || names.IsEmpty()) continue;
    const QORStepXMLNode related = keys->FindElement(names[1]);
    if (related.IsNull() || related.GetAttribute("uid").IsEmpty()) return E_FAIL;
    const QORStepXMLNode relationship = s.CreateElement(representation, "RepresentationRelationship", "rr");
    s.SetAttribute(relationship, "xsi:type", "n0:GeneralGeometricRepresentationRelationship");
    s.AddChildWithValue(relationship, "Definitional", "true");
    s.AddChildWithAttribute(relationship, "Related", "uidRef", related.GetAttribute("uid"));
    QORUnicodeString text = related.GetChild("Name").GetFirstChild().GetText();
    names.RemoveAt(1);
    // The occurrence the imported mechanism moves with names it in the description: neither
    // schema gives a relationship an identification context.
    QORUnicodeString contextId;
    if (QORStepXMLNode chain; names.Size() >= 2 && SUCCEEDED(CreateSpecifiedOccurrenceByNames(names, chain, keys))) {
      contextId = chain.GetChild("Id").GetAttribute("id");
    } else if (!names.IsEmpty()) {
      const QORStepXMLNode occurrence = occurrenceOf(names[names.Size()]);
      if (occurrence.IsNull()) return E_FAIL;
      contextId = occurrence.GetChild("Id").GetAttribute("id");
      if (contextId.IsEmpty()) contextId = occurrence.GetChild("Id").GetChild("Identifier").GetAttribute("id");
    }
    if (!contextId.IsEmpty()) text = text.IsEmpty() ? contextId : text + " of " + contextId;
    if (!text.IsEmpty()) s.AddChildWithNestedValue(relationship, "Description", "CharacterString", "reference to " + text);
    s.AddClassString(s.CreateElement(relationship, "RelationType"), "import");
    referTo(related, relationship);
  }
  return partial ? S_FALSE : S_OK;
}
