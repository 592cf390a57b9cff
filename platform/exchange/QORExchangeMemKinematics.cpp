/*
 * Holds kinematic joints and mechanisms in memory and serves them through COM-style exchange
 * interfaces. The representation keeps both lists: the Add calls build the objects and return
 * references to them, and a reader then starts from GetMechanisms and goes on to each mechanism's
 * joints, ends and records. Getters fill caller-supplied arguments and report through an HRESULT.
 * The writer adapter at the end stores nothing and answers its write calls with E_NOTIMPL.
 */
#include "QORExchangeMemKinematics.h"

#include "QORExchangeMemSupport.h"

using qor_mem::Answer;

// ---------------------------------------------------------------------------------------------
// Joints

QOR_MEM_META(QORExchangeMemJoint, QORBaseUnknown)

HRESULT QORExchangeMemJoint::QueryInterface(const IID& iid, void** out) {
  // A null out skips this branch and goes to the base along with every other interface ID, so
  // Answer is reached only with a non-null pointer.
  if (out && iid == QORIExchangeJoint::kIID) return Answer<QORIExchangeJoint>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
HRESULT QORExchangeMemJoint::GetKey(QORUnicodeString& key) {
  key = key_;
  return S_OK;
}
HRESULT QORExchangeMemJoint::GetName(QORUnicodeString& name) {
  name = name_;
  return S_OK;
}
HRESULT QORExchangeMemJoint::GetTypeCode(int& code) {
  code = typeCode_;
  return S_OK;
}
// Ends are numbered from 1 while the array starts at 0: end 2 reads ends[1]. Values such as 0 or 3
// are refused before the array is touched, and occurrence then keeps what the caller had in it.
HRESULT QORExchangeMemJoint::GetEnd(int end, KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& occurrence) {
  if (end != 1 && end != 2) return E_INVALIDARG;
  occurrence = ends[end - 1];
  return S_OK;
}
HRESULT QORExchangeMemJoint::GetJointRecord(KinematicsJoint::JOINT_RECORD& out) {
  out = record;
  return S_OK;
}

namespace {
// A missing value yields S_FALSE and leaves out unchanged. S_FALSE passes the SUCCEEDED test, so
// callers must compare with S_OK before they use the number.
HRESULT Optional(const std::optional<double>& value, double& out) {
  if (!value) return S_FALSE;
  out = *value;
  return S_OK;
}
}  // namespace

HRESULT QORExchangeMemJoint::GetGearRatio(double& ratio) { return Optional(gearRatio, ratio); }
HRESULT QORExchangeMemJoint::GetPitch(double& value) { return Optional(pitch, value); }
// Two different non-S_OK results are possible: E_INVALIDARG for an index other than 1 or 2, and
// S_FALSE for a valid index whose radius was not set.
HRESULT QORExchangeMemJoint::GetRadius(int which, double& radius) {
  if (which != 1 && which != 2) return E_INVALIDARG;
  return Optional(which == 1 ? radius1 : radius2, radius);
}

// ---------------------------------------------------------------------------------------------
// Mechanisms

QOR_MEM_META(QORExchangeMemMechanism, QORBaseUnknown)

HRESULT QORExchangeMemMechanism::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeMechanism::kIID) return Answer<QORIExchangeMechanism>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
HRESULT QORExchangeMemMechanism::GetKey(QORUnicodeString& key) {
  key = key_;
  return S_OK;
}
HRESULT QORExchangeMemMechanism::GetName(QORUnicodeString& name) {
  name = name_;
  return S_OK;
}
HRESULT QORExchangeMemMechanism::GetInstanceKey(QORUnicodeString& key) {
  key = instanceKey;
  return S_OK;
}
HRESULT QORExchangeMemMechanism::GetFixedPart(QORListValQORUnicodeString& path) {
  path = fixedPart;
  return S_OK;
}
HRESULT QORExchangeMemMechanism::GetJoints(QORListValQORIExchangeJoint_var& out) {
  // Clearing first keeps entries from an earlier call out of the result when the caller reuses a
  // list.
  out.Clear();
  // Each entry is an interface handle on the mechanism's own joint object, in stored order, so the
  // record and ends read through it are those of that joint.
  for (const QORExchangeMemJoint_var& joint : joints) out.Append(QORIExchangeJoint_var(joint.Get()));
  return S_OK;
}
// Hands out keys, not mechanism objects; the caller has to look them up itself.
HRESULT QORExchangeMemMechanism::GetReferencedMechanisms(QORListValQORUnicodeString& keys) {
  keys = imports;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The representation

QOR_MEM_META(QORExchangeMemKinematicsRepresentation, QORExchangeMemRepresentation)

HRESULT QORExchangeMemKinematicsRepresentation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeKinematicsRepresentation::kIID)
    return Answer<QORIExchangeKinematicsRepresentation>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}

// Appends without checking for an existing key. The joint is not attached to a mechanism here, so
// until it is also put in some mechanism's joints, a walk from GetMechanisms does not reach it.
QORExchangeMemJoint& QORExchangeMemKinematicsRepresentation::AddJoint(QORUnicodeString key, QORUnicodeString name,
                                                                     int typeCode) {
  joints_.push_back(QORMake<QORExchangeMemJoint>(std::move(key), std::move(name), typeCode));
  // The reference is to the joint itself, not to the handle in the list, so later additions do not
  // invalidate it while the list still holds that joint.
  return *joints_.back();
}

QORExchangeMemMechanism& QORExchangeMemKinematicsRepresentation::AddMechanism(QORUnicodeString key,
                                                                             QORUnicodeString name) {
  mechanisms_.push_back(QORMake<QORExchangeMemMechanism>(std::move(key), std::move(name)));
  return *mechanisms_.back();
}

// Linear search in insertion order. If two joints share a key, the one added first wins; an
// unknown key gives nullptr, which callers must test for.
QORExchangeMemJoint* QORExchangeMemKinematicsRepresentation::FindJoint(const QORUnicodeString& key) const {
  for (const QORExchangeMemJoint_var& joint : joints_)
    if (joint->Key() == key) return joint.Get();
  return nullptr;
}

// Replaces the contents of the caller's list with handles on the stored mechanisms, in the order
// they were added. With none stored the list comes back empty and the result is still S_OK.
HRESULT QORExchangeMemKinematicsRepresentation::GetMechanisms(QORListValQORIExchangeMechanism_var& out) {
  out.Clear();
  for (const QORExchangeMemMechanism_var& mechanism : mechanisms_)
    out.Append(QORIExchangeMechanism_var(mechanism.Get()));
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The host's adapter of mechanism writers

const QORMetaClass* QOREExchangeWriteKinematicsMechanismAdapter::MetaObject() {
  // Being static, the slot outlives the call, so every call passes the same one to Meta.
  static QORMetaSlot slot;
  return qor_mem::Meta(slot, "QOREExchangeWriteKinematicsMechanismAdapter", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QOREExchangeWriteKinematicsMechanismAdapter::GetMetaObject() const { return MetaObject(); }
HRESULT QOREExchangeWriteKinematicsMechanismAdapter::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeWriteKinematicsMechanism::kIID)
    return Answer<QORIExchangeWriteKinematicsMechanism>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

using Adapter = QOREExchangeWriteKinematicsMechanismAdapter;
HRESULT Adapter::SetWritersMap(const void*) { return E_NOTIMPL; }
HRESULT Adapter::ResetWritersMap() { return E_NOTIMPL; }
// The output mechanism is left untouched on this failure, so a caller must check the result before
// reading it.
HRESULT Adapter::WriteMechanismWithJoints(const QORUnicodeString&, const QORUnicodeString&,
                                          const QORListValQORUnicodeString&, const QORListValEXPORTED_JOINT&,
                                          const QORListValEXPORTED_MECHANISM&, EXPORTED_MECHANISM&) {
  return E_NOTIMPL;
}
HRESULT Adapter::WriteMechanism(const QORUnicodeString&, const QORUnicodeString&, const QORListValQORUnicodeString&,
                                EXPORTED_MECHANISM&) {
  return E_NOTIMPL;
}
HRESULT Adapter::WriteMechanismRelations(const EXPORTED_MECHANISM&, const QORListValEXPORTED_JOINT&,
                                         const QORListValEXPORTED_MECHANISM&) {
  return E_NOTIMPL;
}
HRESULT Adapter::WriteJoint(const QORUnicodeString&, const int*, const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS&,
                            const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS&, const KinematicsJoint::JOINT_RECORD&,
                            const void*, EXPORTED_JOINT&) {
  return E_NOTIMPL;
}
// Differs from the overload above only in lacking the const void* argument; both refuse in the
// same way, so a class that supports joint writing has to consider each signature.
HRESULT Adapter::WriteJoint(const QORUnicodeString&, const int*, const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS&,
                            const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS&, const KinematicsJoint::JOINT_RECORD&,
                            EXPORTED_JOINT&) {
  return E_NOTIMPL;
}
HRESULT Adapter::WriteGearRatio(const EXPORTED_JOINT&, const double*) { return E_NOTIMPL; }
HRESULT Adapter::WriteRotationLimits(const EXPORTED_JOINT&, const KinematicsJoint::LIMITS&) { return E_NOTIMPL; }
HRESULT Adapter::WriteRackDisplacementLimits(const EXPORTED_JOINT&, const KinematicsJoint::LIMITS&) {
  return E_NOTIMPL;
}
HRESULT Adapter::WritePitch(const EXPORTED_JOINT&, const double*) { return E_NOTIMPL; }
HRESULT Adapter::WriteRadius1(const EXPORTED_JOINT&, const double*) { return E_NOTIMPL; }
HRESULT Adapter::WriteRadius2(const EXPORTED_JOINT&, const double*) { return E_NOTIMPL; }
HRESULT Adapter::WriteProductValidationProperties(const QORUnicodeString&, QORKinematicsValidationValues& values) {
  // Emptied even though the call fails, so a caller that reuses the container cannot mistake
  // values from an earlier call for results of this one.
  values.clear();
  return E_NOTIMPL;
}
HRESULT Adapter::WriteMechanismValidationProperties(const EXPORTED_MECHANISM&, QORKinematicsValidationValues& values) {
  values.clear();
  return E_NOTIMPL;
}
