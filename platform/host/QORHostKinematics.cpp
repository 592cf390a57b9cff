// The host's kinematics conversion engine ("MOTExchangeKinematicsConversionEngine"): it walks a
// kinematics representation and hands its joints and mechanisms to a mechanism writer.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QORHostComponents.h"
#include "QORHostObject.h"
#include "QORIExchangeKinematics.h"

namespace {

using qorhost::Answer;

// The first three are the coupled pairs, whose limits WriteJoint passes on separately. A screw is
// not among them and keeps its limits in the joint record.
constexpr int kGear = 10, kLinearFlexible = 11, kRackAndPinion = 12, kScrew = 13;

// The validation property that counts the pairs of a joint type code; 0 for codes of no pair.
int KindProperty(int code) {
  switch (code) {
    case 0: return NbCylindricalPairs;
    case 1: return NbFullyConstrainedPairs;
    case 3: return NbPlanarPairs;
    case 4: return NbPrismaticPairs;
    case 5: return NbRevolutePairs;
    case 6: return NbSphericalPairs;
    case 9: return NbUniversalPairs;
    case kGear: return NbGearPairs;
    case kLinearFlexible: return NbLinearFlexibleAndPinionPairs;
    case kRackAndPinion: return NbRackAndPinionPairs;
    case kScrew: return NbScrewPairs;
    default: return 0;
  }
}

// Turns an instance path into one comparable string: the steps "arm", "hand" give "arm/hand/", and
// an empty path gives an empty key. The separator keeps "ab", "c" apart from "a", "bc". Joint ends
// and fixed parts must both go through here, since Counts::Add compares the results.
QORUnicodeString PathKey(const QORListValQORUnicodeString& path) {
  QORUnicodeString key;
  for (const QORUnicodeString& step : path) key += step + "/";
  return key;
}

// What one joint contributes to the counts once it is a pair.
struct JointFacts {
  int code = -1;
  int actuations = 0;
  std::vector<QORUnicodeString> ends;  // the instance paths of its two ends
};

// Tallies for one mechanism or for one product instance. Joints and links are kept as sets of
// keys, so one that is met several times counts once.
struct Counts {
  std::set<QORUnicodeString> pairs;  // joint keys
  std::set<QORUnicodeString> movingLinks;
  int mechanisms = 0;

  // Every end that is not the fixed part is a moving link. With the fixed part "base", the joints
  // base-arm and arm-hand give two pairs and two moving links, arm and hand, although arm is an
  // end of both. In a product, a link fixed in one mechanism still counts as moving if another one
  // moves it.
  void Add(const QORUnicodeString& joint, const JointFacts& facts, const QORUnicodeString& fixed) {
    pairs.insert(joint);
    for (const QORUnicodeString& end : facts.ends)
      if (!(end == fixed)) movingLinks.insert(end);
  }
  QORKinematicsValidationValues Values(const std::map<QORUnicodeString, JointFacts>& facts, bool product) const {
    auto text = [](long long n) { return QORUnicodeString(std::to_string(n)); };
    std::map<int, long long> byKind;
    long long actuations = 0;
    for (const QORUnicodeString& joint : pairs) {
      // at() throws for an unknown key. That cannot happen as long as Run adds only joints it has
      // found in _Facts.
      const JointFacts& f = facts.at(joint);
      ++byKind[KindProperty(f.code)];
      actuations += f.actuations;
    }
    QORKinematicsValidationValues values;
    // Only a product instance reports how many mechanisms it has; for a single mechanism the
    // property is left out.
    if (product) values[NbKinematicMechanisms] = text(mechanisms);
    values[NbLowOrderKinematicPairs] = text(static_cast<long long>(pairs.size()));
    // Each pair is counted as low order, coupled ones included. Two revolute pairs and a gear pair
    // give 3 low order, 0 high order, 2 revolute and 1 gear.
    values[NbHighOrderKinematicPairs] = text(0);
    values[NbMovingKinematicLinks] = text(static_cast<long long>(movingLinks.size()));
    values[NbActuations] = text(actuations);
    for (const auto& [kind, n] : byKind) values[static_cast<NameProperty>(kind)] = text(n);
    return values;
  }
};

// SetRepresentation must come before Run; SetLogError is optional. Run makes three passes over the
// mechanisms: it writes the joints, then the mechanisms that refer to them, then the counts, each
// pass relying on the maps the one before has filled.
class KinematicsEngine final : public virtual QORIExchangeKinematicsConversionEngine {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out && iid == QORIExchangeKinematicsConversionEngine::kIID)
      return Answer<QORIExchangeKinematicsConversionEngine>(this, out);
    return QORBaseUnknown::QueryInterface(iid, out);
  }
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return qorhost::Meta(slot, "MOTExchangeKinematicsConversionEngine");
  }
  const QORMetaClass* GetMetaObject() const override { return MetaObject(); }

  HRESULT SetRepresentation(const QORIExchangeRepresentation_var& representation) override {
    // A representation that is not a kinematics one leaves the handle null, so the caller gets
    // E_INVALIDARG here and E_FAIL from a later Run.
    _Representation = QORIExchangeKinematicsRepresentation_var(representation);
    return _Representation ? S_OK : E_INVALIDARG;
  }
  HRESULT SetLogError(QORIExchangeLogError* log) override {
    _Log = log;
    return S_OK;
  }
  HRESULT Run(const QORIExchangeWriteKinematicsMechanism_var& writer) override;

 private:
  ~KinematicsEngine() override = default;
  void Log(const std::string& text) {
    if (_Log) _Log->PutLogMessage(QORUnicodeString(text));
  }
  void WriteJoint(QORIExchangeWriteKinematicsMechanism& writer, QORIExchangeJoint& joint, const QORUnicodeString& key);
  void WriteMechanism(QORIExchangeWriteKinematicsMechanism& writer, const QORIExchangeMechanism_var& mechanism);

  QORIExchangeKinematicsRepresentation_var _Representation;
  QORVar<QORIExchangeLogError> _Log;
  // What one run converted, by key.
  std::map<QORUnicodeString, EXPORTED_JOINT> _Joints;
  // Holds only joints the writer really exported, whereas _Joints also keeps the failed ones.
  std::map<QORUnicodeString, JointFacts> _Facts;
  // Finds a mechanism from the key under which another one imports it.
  std::map<QORUnicodeString, QORIExchangeMechanism_var> _ByKey;
  std::map<QORUnicodeString, EXPORTED_MECHANISM> _Mechanisms;
  // Keys are added on entry to WriteMechanism and stay for the whole run, which stops mechanisms
  // that import each other from recursing without end.
  std::set<QORUnicodeString> _Visiting;
};

void KinematicsEngine::WriteJoint(QORIExchangeWriteKinematicsMechanism& writer, QORIExchangeJoint& joint,
                                  const QORUnicodeString& key) {
  QORUnicodeString name;
  int code = -1;
  KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS ends[2];
  KinematicsJoint::JOINT_RECORD record;
  joint.GetName(name);
  joint.GetTypeCode(code);
  joint.GetEnd(1, ends[0]);
  joint.GetEnd(2, ends[1]);
  joint.GetJointRecord(record);
  // A coupled pair carries its limits as pair parameters: the record keeps its actuation only.
  KinematicsJoint::JOINT_RECORD handed = record;
  const bool coupled = code == kGear || code == kLinearFlexible || code == kRackAndPinion;
  if (coupled)
    for (KinematicsJoint::AXIS_BLOCK* block : {&handed.x, &handed.y, &handed.z})
      block->hasLowerRotation = block->hasUpperRotation = block->hasLowerTranslation = block->hasUpperTranslation =
          false;
  EXPORTED_JOINT out;
  writer.WriteJoint(name, &code, ends[0], ends[1], handed, out);
  // Stored even when the export failed, so that a second mechanism sharing the joint does not have
  // it tried and logged again.
  _Joints[key] = out;
  if (!out.node) {
    Log("joint " + name.ToUTF8() + " is not exported");
    return;
  }
  JointFacts& facts = _Facts[key];
  facts.code = code;
  // Each axis adds 0, 1 or 2, so a joint has at most 6 actuations. One with an actuated rotation
  // about x and an actuated translation along z counts 2.
  for (const KinematicsJoint::AXIS_BLOCK* block : {&record.x, &record.y, &record.z})
    facts.actuations += (block->rotationActuation == KinematicsJoint::kActuated) +
                        (block->translationActuation == KinematicsJoint::kActuated);
  facts.ends = {PathKey(ends[0].instancePath), PathKey(ends[1].instancePath)};

  double value = 0;
  // `value` is shared by the optional parameters below and is used only after S_OK, so a parameter
  // the joint lacks is skipped and not written with the previous number.
  if (joint.GetGearRatio(value) == S_OK) writer.WriteGearRatio(out, &value);
  const KinematicsJoint::AXIS_BLOCK& z = record.z;
  // Limits of a coupled pair are taken from the z axis alone, and only when both bounds are
  // present: rotation for a gear, translation for the two rack-like kinds.
  if (code == kGear && z.hasLowerRotation && z.hasUpperRotation)
    writer.WriteRotationLimits(out, {0, z.lowerRotation, 0, z.upperRotation});
  if ((code == kLinearFlexible || code == kRackAndPinion) && z.hasLowerTranslation && z.hasUpperTranslation)
    writer.WriteRackDisplacementLimits(out, {0, z.lowerTranslation, 0, z.upperTranslation});
  if (joint.GetPitch(value) == S_OK) writer.WritePitch(out, &value);
  if (joint.GetRadius(1, value) == S_OK) writer.WriteRadius1(out, &value);
  if (joint.GetRadius(2, value) == S_OK) writer.WriteRadius2(out, &value);
}

// The mechanisms it imports first, so that it can refer to them.
void KinematicsEngine::WriteMechanism(QORIExchangeWriteKinematicsMechanism& writer,
                                      const QORIExchangeMechanism_var& mechanism) {
  QORUnicodeString key, name, instanceKey;
  mechanism->GetKey(key);
  // Returns at once for a mechanism already written or still in progress. If A imports B and B
  // imports A, starting with A enters B, where the call for A returns here; B is written first
  // without A, then A with B as its related mechanism.
  if (_Mechanisms.count(key) || !_Visiting.insert(key).second) return;
  mechanism->GetName(name);
  mechanism->GetInstanceKey(instanceKey);
  QORListValQORUnicodeString fixed, imports;
  mechanism->GetFixedPart(fixed);
  mechanism->GetReferencedMechanisms(imports);
  QORListValEXPORTED_MECHANISM related;
  for (const QORUnicodeString& imported : imports) {
    const auto it = _ByKey.find(imported);
    // A missing import is logged and left out; the mechanism itself is still written.
    if (it == _ByKey.end()) {
      Log("mechanism " + name.ToUTF8() + " imports " + imported.ToUTF8() + ", which the representation does not hold");
      continue;
    }
    WriteMechanism(writer, it->second);
    // Looked up again because the call above may have returned early in a cycle, with nothing
    // written yet to refer to.
    if (const auto done = _Mechanisms.find(imported); done != _Mechanisms.end()) related.Append(done->second);
  }
  QORListValQORIExchangeJoint_var joints;
  mechanism->GetJoints(joints);
  QORListValEXPORTED_JOINT pairs;
  for (const QORIExchangeJoint_var& joint : joints) {
    QORUnicodeString jointKey;
    // The joints were written in Run's first pass; here they are only looked up by key, and those
    // without a key are passed over.
    if (joint && SUCCEEDED(joint->GetKey(jointKey)))
      if (const auto it = _Joints.find(jointKey); it != _Joints.end()) pairs.Append(it->second);
  }
  EXPORTED_MECHANISM out;
  writer.WriteMechanismWithJoints(name, instanceKey, fixed, pairs, related, out);
  // Recorded only after the writer has filled it, so a mechanism found in this map can be referred
  // to.
  _Mechanisms[key] = out;
}

HRESULT KinematicsEngine::Run(const QORIExchangeWriteKinematicsMechanism_var& writer) {
  if (!_Representation || !writer) return E_FAIL;
  // Results of an earlier run belong to that run's writer and must not be handed to this one.
  _Joints.clear(), _Facts.clear(), _ByKey.clear(), _Mechanisms.clear(), _Visiting.clear();
  QORListValQORIExchangeMechanism_var mechanisms;
  if (FAILED(_Representation->GetMechanisms(mechanisms))) return E_FAIL;
  // Every joint once, whatever mechanisms share it.
  for (const QORIExchangeMechanism_var& mechanism : mechanisms) {
    if (!mechanism) continue;
    QORUnicodeString key;
    mechanism->GetKey(key);
    // emplace keeps the first mechanism when two have the same key.
    _ByKey.emplace(key, mechanism);
    QORListValQORIExchangeJoint_var joints;
    mechanism->GetJoints(joints);
    for (const QORIExchangeJoint_var& joint : joints) {
      QORUnicodeString jointKey;
      // The first mechanism to list a joint gets it written; later ones find its key in _Joints.
      if (joint && SUCCEEDED(joint->GetKey(jointKey)) && !_Joints.count(jointKey)) WriteJoint(*writer, *joint, jointKey);
    }
  }
  for (const QORIExchangeMechanism_var& mechanism : mechanisms)
    if (mechanism) WriteMechanism(*writer, mechanism);

  // The validation properties of each mechanism, then of each product instance they belong to.
  std::map<QORUnicodeString, Counts> products;
  for (const QORIExchangeMechanism_var& mechanism : mechanisms) {
    if (!mechanism) continue;
    QORUnicodeString key, instanceKey;
    mechanism->GetKey(key);
    mechanism->GetInstanceKey(instanceKey);
    QORListValQORUnicodeString fixed;
    mechanism->GetFixedPart(fixed);
    QORListValQORIExchangeJoint_var joints;
    mechanism->GetJoints(joints);
    Counts own;
    // Made even for a mechanism without joints, so that its product still reports it. The
    // reference stays valid because a std::map does not move its elements.
    Counts& product = products[instanceKey];
    ++product.mechanisms;
    for (const QORIExchangeJoint_var& joint : joints) {
      QORUnicodeString jointKey;
      if (!joint || FAILED(joint->GetKey(jointKey))) continue;
      const auto facts = _Facts.find(jointKey);
      // A joint that was not exported has no facts and is left out of the counts, which thus
      // describe what was written and not what was read.
      if (facts == _Facts.end()) continue;
      own.Add(jointKey, facts->second, PathKey(fixed));
      // Two mechanisms of one product sharing a joint each count it as their own pair, while the
      // product counts 2 mechanisms but that joint once.
      product.Add(jointKey, facts->second, PathKey(fixed));
    }
    QORKinematicsValidationValues values = own.Values(_Facts, false);
    // The entry is there already: the second pass has written each mechanism that is not null.
    writer->WriteMechanismValidationProperties(_Mechanisms[key], values);
  }
  // Written last, because a product's counts are complete only when all its mechanisms have been
  // added.
  for (const auto& [instanceKey, counts] : products) {
    QORKinematicsValidationValues values = counts.Values(_Facts, true);
    writer->WriteProductValidationProperties(instanceKey, values);
  }
  // A joint that could not be exported does not fail the run; it shows only in the log.
  return S_OK;
}

}  // namespace

QORBaseUnknown* QORHostCreateKinematicsEngine() {
  return static_cast<QORIExchangeKinematicsConversionEngine*>(new KinematicsEngine);
}
