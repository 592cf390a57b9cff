/*
 * Answers the queries on a product's joints, mechanisms and mechanism list directly from their
 * fields. A reader gets the mechanisms as general representations, queries each for the mechanism
 * interface and goes on to its joints; the handles refer to the stored objects. Positions count
 * from 1. A type code, limit or contact that wasn't given yields S_FALSE, a gear ratio, radius or
 * pitch that wasn't given yields E_FAIL, and a position out of range yields E_INVALIDARG. In these
 * cases the outputs keep their old values.
 */
#include "QORExchangeMemMechanisms.h"

#include "QORExchangeMemSupport.h"

using qor_mem::Answer;

// ---------------------------------------------------------------------------------------------
// Joints

QOR_MEM_META(QORExchangeMemProductJoint, QORBaseUnknown)

HRESULT QORExchangeMemProductJoint::QueryInterface(const IID& iid, void** out) {
  // A null out never reaches Answer; it goes to the base together with the interfaces this class
  // doesn't answer itself.
  if (out && iid == QORIExchangeProductJoint::kIID) return Answer<QORIExchangeProductJoint>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
HRESULT QORExchangeMemProductJoint::GetKey(QORUnicodeString& key) {
  key = key_;
  return S_OK;
}
HRESULT QORExchangeMemProductJoint::GetName(QORUnicodeString& name) {
  name = name_;
  return S_OK;
}
HRESULT QORExchangeMemProductJoint::GetTypeCode(int& code) {
  // S_FALSE passes the SUCCEEDED macro, so a caller has to compare with S_OK before it reads the
  // code.
  if (!typeCode) return S_FALSE;
  code = *typeCode;
  return S_OK;
}
HRESULT QORExchangeMemProductJoint::GetFrame(int end, double position[3], double axis[3], double refDirection[3]) {
  // The ends are numbered 1 and 2, so end 2 reads ends[1]. The three output arrays need room for
  // three numbers each.
  if (end != 1 && end != 2) return E_INVALIDARG;
  const End& e = ends[end - 1];
  qor_mem::Copy(e.position, position);
  qor_mem::Copy(e.axis, axis);
  qor_mem::Copy(e.refDirection, refDirection);
  return S_OK;
}
HRESULT QORExchangeMemProductJoint::GetInstances(int end, QORListValQORUnicodeString& names) {
  if (end != 1 && end != 2) return E_INVALIDARG;
  names = ends[end - 1].instances;
  return S_OK;
}
HRESULT QORExchangeMemProductJoint::GetLimits(Limit which, double& lower, double& upper) {
  // The enumerator is used directly as an index from 0. With five slots, 0 to 4 pass and 5 is
  // refused.
  if (which < 0 || static_cast<std::size_t>(which) >= limits.size()) return E_INVALIDARG;
  // Each limit is set on its own, but its lower and upper value come as a pair; there is no answer
  // for a limit with one bound.
  if (!limits[which]) return S_FALSE;
  lower = limits[which]->lower;
  upper = limits[which]->upper;
  return S_OK;
}

namespace {
// Shared by the ratio, radius and pitch queries. A value that wasn't given is a failure here,
// whereas a given 0 is returned with S_OK.
HRESULT Value(const std::optional<double>& value, double& out) {
  if (!value) return E_FAIL;
  out = *value;
  return S_OK;
}
}  // namespace

HRESULT QORExchangeMemProductJoint::GetGearRatio(double& ratio) { return Value(gearRatio, ratio); }
HRESULT QORExchangeMemProductJoint::GetRadius(double& value) { return Value(radius, value); }
HRESULT QORExchangeMemProductJoint::GetPitch(double& value) { return Value(pitch, value); }
HRESULT QORExchangeMemProductJoint::GetActuation(Freedom which, int& kind) {
  if (which < 0 || static_cast<std::size_t>(which) >= actuations.size()) return E_INVALIDARG;
  kind = actuations[which];
  return S_OK;
}
HRESULT QORExchangeMemProductJoint::GetContactGeometry(int end, bool& curve, QORListVal<int>& identifiers) {
  if (end != 1 && end != 2) return E_INVALIDARG;
  const End& e = ends[end - 1];
  // This test keeps an end without contact apart from one in contact with a surface, since curve
  // is false for both.
  if (!e.hasContact) return S_FALSE;
  curve = e.curve;
  identifiers = e.geometry;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Mechanisms

QOR_MEM_META(QORExchangeMemProductMechanism, QORExchangeMemRepresentation)

HRESULT QORExchangeMemProductMechanism::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeProductMechanism::kIID) return Answer<QORIExchangeProductMechanism>(this, out);
  // Falling back to the representation rather than to the plain base keeps a mechanism usable as a
  // representation, as GetMechanisms hands it out.
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}
HRESULT QORExchangeMemProductMechanism::GetKey(QORUnicodeString& key) {
  key = key_;
  return S_OK;
}
HRESULT QORExchangeMemProductMechanism::GetInstanceKeys(QORListValQORUnicodeString& keys) {
  // Collects the fixed part and then the instances of each reference. Entry 1 of a reference is
  // the mechanism's key, so the inner loop starts at 2: a fixed part {A} and a reference {M, B, C}
  // give A, B, C. Duplicates stay in, and instances named at the joints' ends aren't added.
  keys = fixedPart;
  for (const QORListValQORUnicodeString& reference : references)
    for (int i = 2; i <= reference.Size(); ++i) keys.Append(reference[i]);
  return S_OK;
}
HRESULT QORExchangeMemProductMechanism::GetFixedPart(QORListValQORUnicodeString& names) {
  names = fixedPart;
  return S_OK;
}
HRESULT QORExchangeMemProductMechanism::GetJoints(QORListValQORIExchangeProductJoint_var& out) {
  out.Clear();
  for (const QORExchangeMemProductJoint_var& joint : joints) out.Append(QORIExchangeProductJoint_var(joint.Get()));
  return S_OK;
}
HRESULT QORExchangeMemProductMechanism::GetReferencedMechanismCount(int& count) {
  count = static_cast<int>(references.size());
  return S_OK;
}
HRESULT QORExchangeMemProductMechanism::GetReferencedMechanism(int k, QORListValQORUnicodeString& names) {
  if (k < 1 || k > static_cast<int>(references.size())) return E_INVALIDARG;
  // The list is passed on whole, with the mechanism's key as its first entry.
  names = references[static_cast<std::size_t>(k - 1)];
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// A product's list

QOR_MEM_META(QORExchangeMemProductMechanisms, QORBaseUnknown)

HRESULT QORExchangeMemProductMechanisms::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeProductTmp::kIID) return Answer<QORIExchangeProductTmp>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
HRESULT QORExchangeMemProductMechanisms::GetMechanisms(QORListValQORIExchangeRepresentation_var& out) {
  out.Clear();
  for (const QORExchangeMemProductMechanism_var& m : mechanisms) out.Append(QORIExchangeRepresentation_var(m.Get()));
  return S_OK;
}
