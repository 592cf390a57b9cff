/*
 * Passes the calls of a kinematics engine on to one product structure writer and hands the
 * resulting XML nodes back as opaque handles with their uids. SetWritersMap has to come first: it
 * picks that writer and has it create the coordinate space that mechanisms are written into.
 * Joints come before the mechanisms that use them, because WriteJoint stores the links of a pair
 * under its uid and Gather looks them up there when a mechanism is related to its pairs. Values
 * and validation properties are added last, to nodes recovered from the handles.
 */
#include "QORStepXMLKinematicsMechanismWriter.h"

#include "QORStepOptions.h"
#include "QORStepXMLAbstractNode.h"
#include "QORTie.h"

namespace {

// A null node becomes an empty handle, so a record whose element was not made can be told from one
// that carries an element.
QORBaseUnknown_var Carrier(const QORStepXMLNode& node) {
  return node.IsNull() ? QORBaseUnknown_var() : QORStepXMLAbstractNode::Wrap(node);
}

// The setting alone decides, as for the kinematics request.
bool ValidationRequested() { return QORStepOptions::KinematicsValidationPropertiesRequested(); }

}  // namespace

const QORMetaClass* QORStepXMLKinematicsMechanismWriter::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLKinematicsMechanismWriter", QOREExchangeWriteKinematicsMechanismAdapter::MetaObject()});
}
const QORMetaClass* QORStepXMLKinematicsMechanismWriter::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* QORStepXMLKinematicsMechanismWriter::CreateComponent() {
  // The cast selects the interface base through which the object converts to QORBaseUnknown.
  return static_cast<QORIExchangeWriteKinematicsMechanism*>(new QORStepXMLKinematicsMechanismWriter);
}

QORStepXMLKinematicsMechanismWriter::~QORStepXMLKinematicsMechanismWriter() {
  // The map belongs to the document that passed it in, so the pointer is cleared and nothing is
  // deleted.
  _Writers = nullptr;
  _Target = nullptr;
}

// A null map fails. An empty one is accepted with S_OK but leaves no target, so writes keep
// returning E_FAIL until a filled map is set.
HRESULT QORStepXMLKinematicsMechanismWriter::SetWritersMap(const void* writers) {
  if (!writers) return E_FAIL;
  // The untyped pointer is cast without a check: callers must pass the address of a
  // QORStepXMLWritersMap.
  _Writers = static_cast<const QORStepXMLWritersMap*>(writers);
  // Once a target is chosen, later calls replace only the map pointer. This keeps one coordinate
  // space for all mechanisms instead of creating another on each call.
  if (_Target || _Writers->IsEmpty()) return S_OK;
  // The map keeps its order of registration: its first writer is the root's.
  _Target = _Writers->First();
  if (_Target) _Target->CreateKinematicCoordinateSpace(_Space);
  return S_OK;
}

// Target and space stay in place, so writing still works after the map is dropped.
HRESULT QORStepXMLKinematicsMechanismWriter::ResetWritersMap() {
  _Writers = nullptr;
  return S_OK;
}

// Turns the engine's records back into nodes. Entry i of pairs and entry i of links describe the
// same joint, and the target receives both lists on that footing.
void QORStepXMLKinematicsMechanismWriter::Gather(const QORListValEXPORTED_JOINT& joints,
                                                 const QORListValEXPORTED_MECHANISM& mechanisms,
                                                 std::vector<QORStepXMLNode>& pairs,
                                                 std::vector<QORStepXMLPairLinks>& links,
                                                 std::vector<QORStepXMLNode>& related) const {
  pairs.reserve(static_cast<std::size_t>(joints.Size()));
  links.reserve(static_cast<std::size_t>(joints.Size()));
  related.reserve(static_cast<std::size_t>(mechanisms.Size()));
  for (const EXPORTED_JOINT& joint : joints) {
    // The name in the record is the uid that WriteJoint put there, not the joint's display name.
    const auto it = _PairLinks.find(joint.name);
    const QORStepXMLNode pair = QORStepXMLAbstractNode::FromHandle(joint.node);
    // A joint lacking either its links or its node is skipped in both lists, which keeps them
    // aligned: three joints with the second unknown give two pairs and two links.
    if (it == _PairLinks.end() || pair.IsNull()) continue;
    pairs.push_back(pair);
    links.push_back(it->second);
  }
  for (const EXPORTED_MECHANISM& mechanism : mechanisms)
    if (const QORStepXMLNode element = QORStepXMLAbstractNode::FromHandle(mechanism.node); !element.IsNull())
      related.push_back(element);
}

// Writes a mechanism and its relations in one step. The outcome shows in the record: its handle is
// empty when no element was made.
HRESULT QORStepXMLKinematicsMechanismWriter::WriteMechanismWithJoints(
    const QORUnicodeString& name, const QORUnicodeString& instanceKey, const QORListValQORUnicodeString& basePath,
    const QORListValEXPORTED_JOINT& joints, const QORListValEXPORTED_MECHANISM& mechanisms, EXPORTED_MECHANISM& out) {
  if (!_Target) return E_FAIL;
  std::vector<QORStepXMLNode> pairs, related;
  std::vector<QORStepXMLPairLinks> links;
  Gather(joints, mechanisms, pairs, links, related);
  QORStepXMLNode mechanism;
  QORUnicodeString uid;
  _Target->WriteMechanismWithRelations(name, instanceKey, basePath, pairs, links, related, _Space, mechanism, uid);
  out.name = uid;
  out.node = Carrier(mechanism);
  return S_OK;
}

// First half of the two-step route; WriteMechanismRelations later adds pairs and related
// mechanisms to the element returned here. The record is filled even when the target reports a
// failure.
HRESULT QORStepXMLKinematicsMechanismWriter::WriteMechanism(const QORUnicodeString& name,
                                                           const QORUnicodeString& instanceKey,
                                                           const QORListValQORUnicodeString& basePath,
                                                           EXPORTED_MECHANISM& out) {
  if (!_Target) return E_FAIL;
  QORStepXMLNode mechanism;
  QORUnicodeString uid;
  const HRESULT hr = _Target->WriteMechanism(name, instanceKey, basePath, _Space, mechanism, uid);
  out.name = uid;
  out.node = Carrier(mechanism);
  return hr;
}

HRESULT QORStepXMLKinematicsMechanismWriter::WriteMechanismRelations(const EXPORTED_MECHANISM& mechanism,
                                                                    const QORListValEXPORTED_JOINT& joints,
                                                                    const QORListValEXPORTED_MECHANISM& mechanisms) {
  if (!_Target) return E_FAIL;
  const QORStepXMLNode element = QORStepXMLAbstractNode::FromHandle(mechanism.node);
  if (element.IsNull()) return E_FAIL;
  std::vector<QORStepXMLNode> pairs, related;
  std::vector<QORStepXMLPairLinks> links;
  Gather(joints, mechanisms, pairs, links, related);
  return _Target->WriteMechanismRelations(element, _Space, pairs, links, related);
}

HRESULT QORStepXMLKinematicsMechanismWriter::WriteJoint(const QORUnicodeString& name, const int* typeCode,
                                                       const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                                                       const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2,
                                                       const KinematicsJoint::JOINT_RECORD& record, const void*,
                                                       EXPORTED_JOINT& out) {
  return WriteJoint(name, typeCode, end1, end2, record, out);
}

HRESULT QORStepXMLKinematicsMechanismWriter::WriteJoint(const QORUnicodeString& name, const int* typeCode,
                                                       const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                                                       const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2,
                                                       const KinematicsJoint::JOINT_RECORD& record,
                                                       EXPORTED_JOINT& out) {
  if (!_Target) return E_FAIL;
  QORStepXMLNode pair;
  QORStepXMLPairLinks links;
  QORUnicodeString uid;
  _Target->WriteKinematicPair(name, typeCode, end1, end2, record, pair, links, uid);
  // Links are kept only for a pair that exists, so Gather passes over a joint that produced none.
  if (!pair.IsNull()) _PairLinks[uid] = links;
  out.name = uid;
  out.node = Carrier(pair);
  return S_OK;
}

// Shared by the parameter and limit writers. A null value pointer gives E_FAIL and adds nothing to
// the pair.
HRESULT QORStepXMLKinematicsMechanismWriter::AddValue(const EXPORTED_JOINT& joint, const double* value,
                                                     const char* name) {
  const QORStepXMLNode pair = QORStepXMLAbstractNode::FromHandle(joint.node);
  if (!_Target || pair.IsNull() || !value) return E_FAIL;
  _Target->AddNumericValue(pair, *value, name);
  return S_OK;
}

HRESULT QORStepXMLKinematicsMechanismWriter::WriteGearRatio(const EXPORTED_JOINT& joint, const double* ratio) {
  return AddValue(joint, ratio, "GearRatio");
}
HRESULT QORStepXMLKinematicsMechanismWriter::WriteRotationLimits(const EXPORTED_JOINT& joint,
                                                                const KinematicsJoint::LIMITS& limits) {
  // The bitwise "or" does not short-circuit, so both limits are attempted. AddValue returns S_OK
  // (0) or E_FAIL, hence the result is 0 only if both succeed and E_FAIL otherwise.
  return AddValue(joint, &limits.lower, "LowerLimitActualRotation") |
         AddValue(joint, &limits.upper, "UpperLimitActualRotation");
}
HRESULT QORStepXMLKinematicsMechanismWriter::WriteRackDisplacementLimits(const EXPORTED_JOINT& joint,
                                                                        const KinematicsJoint::LIMITS& limits) {
  return AddValue(joint, &limits.lower, "LowerLimitRackDisplacement") |
         AddValue(joint, &limits.upper, "UpperLimitRackDisplacement");
}
HRESULT QORStepXMLKinematicsMechanismWriter::WritePitch(const EXPORTED_JOINT& joint, const double* pitch) {
  return AddValue(joint, pitch, "Pitch");
}
HRESULT QORStepXMLKinematicsMechanismWriter::WriteRadius1(const EXPORTED_JOINT& joint, const double* radius) {
  return AddValue(joint, radius, "Radius1");
}
HRESULT QORStepXMLKinematicsMechanismWriter::WriteRadius2(const EXPORTED_JOINT& joint, const double* radius) {
  return AddValue(joint, radius, "Radius2");
}

HRESULT QORStepXMLKinematicsMechanismWriter::WriteProductValidationProperties(const QORUnicodeString& instanceKey,
                                                                             QORKinematicsValidationValues& values) {
  // The swap comes before the checks, so the caller's values are emptied on every path, including
  // the early returns.
  QORKinematicsValidationValues taken;
  taken.swap(values);
  if (!ValidationRequested()) return E_INVALIDARG;
  if (!_Target) return E_FAIL;
  return _Target->WriteProductKinematicsValidationProperties(instanceKey, taken);
}

HRESULT QORStepXMLKinematicsMechanismWriter::WriteMechanismValidationProperties(const EXPORTED_MECHANISM& mechanism,
                                                                               QORKinematicsValidationValues& values) {
  QORKinematicsValidationValues taken;
  taken.swap(values);
  if (!ValidationRequested()) return E_INVALIDARG;
  if (!_Target) return E_FAIL;
  const QORStepXMLNode element = QORStepXMLAbstractNode::FromHandle(mechanism.node);
  if (element.IsNull()) return E_FAIL;
  QORUnicodeString name = element.GetChild("Name").GetFirstChild().GetText();
  // An element without name text is reported under the record's name, which holds the uid given
  // when the mechanism was written.
  if (name.IsEmpty()) name = mechanism.name;
  return _Target->WriteKinematicsValidationProperties(name, element, taken);
}

QORBaseUnknown* CreateTIEQORIExchangeWriteKinematicsMechanismQORStepXMLKinematicsMechanismWriter(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeWriteKinematicsMechanism, QORStepXMLKinematicsMechanismWriter>(impl);
}
