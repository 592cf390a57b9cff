#pragma once
// The host's kinematics: the "KinematicsRepresentation" of a document (its mechanisms and their
// joints), the records its kinematics conversion engine exchanges with a mechanism writer, the
// writer's interface (QORIExchangeWriteKinematicsMechanism) with the host's adapter of default
// operations, and the engine's interface. The engine itself is a host component
// ("MOTExchangeKinematicsConversionEngine", platform/host); the in-memory representation is
// QORExchangeMemKinematics.h. Operations are listed in slot order.
#include <map>

#include "QORIExchange.h"
#include "QORListValQORUnicodeString.h"

// ---------------------------------------------------------------------------------------------
// Records of the engine.

namespace KinematicsJoint {

// One end of a joint: its frame and the path of product instances (their "InternalMapping"
// keys) from the root to the instance that carries it.
struct JOINT_OCCURRENCE_AND_AXIS {
  double origin[3] = {0, 0, 0};
  double refDirection[3] = {1, 0, 0};
  double axis[3] = {0, 0, 1};
  QORListValQORUnicodeString instancePath;
};

// What a joint allows about one axis of its frame.
struct AXIS_BLOCK {
  bool hasLowerTranslation = false;
  double lowerTranslation = 0;
  bool hasUpperTranslation = false;
  double upperTranslation = 0;
  bool hasLowerRotation = false;
  double lowerRotation = 0;
  bool hasUpperRotation = false;
  double upperRotation = 0;
  int translationActuation = 0;  // kActuated: the motion along the axis is driven
  int rotationActuation = 0;     // kActuated: the motion about the axis is driven
  QORUnicodeString translationCommand, rotationCommand;
};

inline constexpr int kActuated = 3;

// The joint record: the name of its actuated pair, then the X, Y and Z blocks.
struct JOINT_RECORD {
  QORUnicodeString name;
  AXIS_BLOCK x, y, z;
};

// The limit record of rotation and rack displacement limits: only `lower` and `upper` are read.
struct LIMITS {
  double first = 0;
  double lower = 0;
  double third = 0;
  double upper = 0;
};

}  // namespace KinematicsJoint

// What a writer handed back for a joint or a mechanism: the uid of the element it wrote and the
// element itself (a carrier object of the writer's; null when nothing was written). The engine
// keeps them and hands them back in later calls.
struct EXPORTED_JOINT {
  QORUnicodeString name;
  QORBaseUnknown_var node;
};
struct EXPORTED_MECHANISM {
  QORUnicodeString name;
  QORBaseUnknown_var node;
};
using QORListValEXPORTED_JOINT = QORListVal<EXPORTED_JOINT>;
using QORListValEXPORTED_MECHANISM = QORListVal<EXPORTED_MECHANISM>;

// The kinematic validation properties the engine computes.
enum NameProperty : int {
  NbKinematicMechanisms = 33,
  NbLowOrderKinematicPairs = 34,
  NbHighOrderKinematicPairs = 35,
  NbMovingKinematicLinks = 36,
  NbActuations = 37,
  NbCylindricalPairs = 38,
  NbFullyConstrainedPairs = 39,
  NbPlanarPairs = 40,
  NbPrismaticPairs = 41,
  NbRevolutePairs = 42,
  NbSphericalPairs = 43,
  NbSphericalPairsWithPin = 44,
  NbUnconstrainedPairs = 45,
  NbUniversalPairs = 46,
  NbHomokineticPairs = 47,
  NbGearPairs = 48,
  NbLinearFlexibleAndPinionPairs = 49,
  NbRackAndPinionPairs = 50,
  NbScrewPairs = 51,
};
using QORKinematicsValidationValues = std::map<NameProperty, QORUnicodeString>;

// ---------------------------------------------------------------------------------------------
// The kinematics representation.

// Joint type codes: 0 cylindrical, 1 fully constrained, 3 planar, 4 prismatic, 5 revolute,
// 6 spherical, 9 universal, 10 gear, 11 linear flexible and pinion, 12 rack and pinion, 13 screw;
// 2, 7, 8 and other codes are joints of no pair kind.
class QOR_EXPORT QORIExchangeJoint : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeJoint, "{3B1F7D2A-8C41-4E55-9A6B-2D0C7E91A4F3}")
  virtual HRESULT GetKey(QORUnicodeString& key) = 0;
  virtual HRESULT GetName(QORUnicodeString& name) = 0;
  virtual HRESULT GetTypeCode(int& code) = 0;
  // End 1 or 2; E_INVALIDARG for any other number.
  virtual HRESULT GetEnd(int end, KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& occurrence) = 0;
  virtual HRESULT GetJointRecord(KinematicsJoint::JOINT_RECORD& record) = 0;
  // S_FALSE, and the value untouched, when the joint has none.
  virtual HRESULT GetGearRatio(double& ratio) = 0;
  virtual HRESULT GetPitch(double& pitch) = 0;
  virtual HRESULT GetRadius(int which, double& radius) = 0;
};
using QORIExchangeJoint_var = QORVar<QORIExchangeJoint>;
using QORListValQORIExchangeJoint_var = QORListVal<QORIExchangeJoint_var>;

class QOR_EXPORT QORIExchangeMechanism : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeMechanism, "{C6E0A3B4-5D27-4F18-B1C9-7A4E2F6D8B05}")
  virtual HRESULT GetKey(QORUnicodeString& key) = 0;
  virtual HRESULT GetName(QORUnicodeString& name) = 0;
  // The key of the product instance the mechanism belongs to.
  virtual HRESULT GetInstanceKey(QORUnicodeString& key) = 0;
  // The instance path of its fixed part (the base link); empty when it has none.
  virtual HRESULT GetFixedPart(QORListValQORUnicodeString& path) = 0;
  virtual HRESULT GetJoints(QORListValQORIExchangeJoint_var& joints) = 0;
  // The keys of the mechanisms it imports.
  virtual HRESULT GetReferencedMechanisms(QORListValQORUnicodeString& keys) = 0;
};
using QORIExchangeMechanism_var = QORVar<QORIExchangeMechanism>;
using QORListValQORIExchangeMechanism_var = QORListVal<QORIExchangeMechanism_var>;

// "KinematicsRepresentation".
class QOR_EXPORT QORIExchangeKinematicsRepresentation : public virtual QORIExchangeRepresentation {
  QOR_EXCHANGE_INTERFACE(QORIExchangeKinematicsRepresentation, "{8F2D4C61-0B93-4A7E-8E15-C3A9D7F02B6E}")
  virtual HRESULT GetMechanisms(QORListValQORIExchangeMechanism_var& mechanisms) = 0;
};
using QORIExchangeKinematicsRepresentation_var = QORVar<QORIExchangeKinematicsRepresentation>;

// ---------------------------------------------------------------------------------------------
// The mechanism writer the engine drives.

class QOR_EXPORT QORIExchangeWriteKinematicsMechanism : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeWriteKinematicsMechanism, "{5A7C9E13-2F64-4B8D-A0E7-91D3C5B6F248}")
  // The writers map of the output document that receives the kinematics (the writer's own type).
  virtual HRESULT SetWritersMap(const void* writers) = 0;
  virtual HRESULT ResetWritersMap() = 0;
  virtual HRESULT WriteMechanismWithJoints(const QORUnicodeString& name, const QORUnicodeString& instanceKey,
                                           const QORListValQORUnicodeString& basePath,
                                           const QORListValEXPORTED_JOINT& joints,
                                           const QORListValEXPORTED_MECHANISM& mechanisms, EXPORTED_MECHANISM& out) = 0;
  virtual HRESULT WriteMechanism(const QORUnicodeString& name, const QORUnicodeString& instanceKey,
                                 const QORListValQORUnicodeString& basePath, EXPORTED_MECHANISM& out) = 0;
  virtual HRESULT WriteMechanismRelations(const EXPORTED_MECHANISM& mechanism, const QORListValEXPORTED_JOINT& joints,
                                          const QORListValEXPORTED_MECHANISM& mechanisms) = 0;
  virtual HRESULT WriteJoint(const QORUnicodeString& name, const int* typeCode,
                             const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                             const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2,
                             const KinematicsJoint::JOINT_RECORD& record, const void* extra, EXPORTED_JOINT& out) = 0;
  virtual HRESULT WriteJoint(const QORUnicodeString& name, const int* typeCode,
                             const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                             const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2,
                             const KinematicsJoint::JOINT_RECORD& record, EXPORTED_JOINT& out) = 0;
  virtual HRESULT WriteGearRatio(const EXPORTED_JOINT& joint, const double* ratio) = 0;
  virtual HRESULT WriteRotationLimits(const EXPORTED_JOINT& joint, const KinematicsJoint::LIMITS& limits) = 0;
  virtual HRESULT WriteRackDisplacementLimits(const EXPORTED_JOINT& joint, const KinematicsJoint::LIMITS& limits) = 0;
  virtual HRESULT WritePitch(const EXPORTED_JOINT& joint, const double* pitch) = 0;
  virtual HRESULT WriteRadius1(const EXPORTED_JOINT& joint, const double* radius) = 0;
  virtual HRESULT WriteRadius2(const EXPORTED_JOINT& joint, const double* radius) = 0;
  // The values are consumed (the map is emptied) whatever the result.
  virtual HRESULT WriteProductValidationProperties(const QORUnicodeString& instanceKey,
                                                   QORKinematicsValidationValues& values) = 0;
  virtual HRESULT WriteMechanismValidationProperties(const EXPORTED_MECHANISM& mechanism,
                                                     QORKinematicsValidationValues& values) = 0;
};
using QORIExchangeWriteKinematicsMechanism_var = QORVar<QORIExchangeWriteKinematicsMechanism>;

// The host's adapter: every operation E_NOTIMPL (the validation properties consume their
// values), for writers that serve only some of them.
class QOR_EXPORT QOREExchangeWriteKinematicsMechanismAdapter : public virtual QORIExchangeWriteKinematicsMechanism {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  HRESULT SetWritersMap(const void* writers) override;
  HRESULT ResetWritersMap() override;
  HRESULT WriteMechanismWithJoints(const QORUnicodeString& name, const QORUnicodeString& instanceKey,
                                   const QORListValQORUnicodeString& basePath, const QORListValEXPORTED_JOINT& joints,
                                   const QORListValEXPORTED_MECHANISM& mechanisms, EXPORTED_MECHANISM& out) override;
  HRESULT WriteMechanism(const QORUnicodeString& name, const QORUnicodeString& instanceKey,
                         const QORListValQORUnicodeString& basePath, EXPORTED_MECHANISM& out) override;
  HRESULT WriteMechanismRelations(const EXPORTED_MECHANISM& mechanism, const QORListValEXPORTED_JOINT& joints,
                                  const QORListValEXPORTED_MECHANISM& mechanisms) override;
  HRESULT WriteJoint(const QORUnicodeString& name, const int* typeCode,
                     const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                     const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2, const KinematicsJoint::JOINT_RECORD& record,
                     const void* extra, EXPORTED_JOINT& out) override;
  HRESULT WriteJoint(const QORUnicodeString& name, const int* typeCode,
                     const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                     const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2, const KinematicsJoint::JOINT_RECORD& record,
                     EXPORTED_JOINT& out) override;
  HRESULT WriteGearRatio(const EXPORTED_JOINT& joint, const double* ratio) override;
  HRESULT WriteRotationLimits(const EXPORTED_JOINT& joint, const KinematicsJoint::LIMITS& limits) override;
  HRESULT WriteRackDisplacementLimits(const EXPORTED_JOINT& joint, const KinematicsJoint::LIMITS& limits) override;
  HRESULT WritePitch(const EXPORTED_JOINT& joint, const double* pitch) override;
  HRESULT WriteRadius1(const EXPORTED_JOINT& joint, const double* radius) override;
  HRESULT WriteRadius2(const EXPORTED_JOINT& joint, const double* radius) override;
  HRESULT WriteProductValidationProperties(const QORUnicodeString& instanceKey,
                                           QORKinematicsValidationValues& values) override;
  HRESULT WriteMechanismValidationProperties(const EXPORTED_MECHANISM& mechanism,
                                             QORKinematicsValidationValues& values) override;

 protected:
  ~QOREExchangeWriteKinematicsMechanismAdapter() override = default;
};

// The kinematics conversion engine: converts a kinematics representation through a mechanism
// writer.
class QOR_EXPORT QORIExchangeKinematicsConversionEngine : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeKinematicsConversionEngine, "{E4B86D27-71C3-4F09-9D5A-6B2E8C13F7A0}")
  // E_INVALIDARG for anything but a QORIExchangeKinematicsRepresentation.
  virtual HRESULT SetRepresentation(const QORIExchangeRepresentation_var& representation) = 0;
  // The log the engine reports into (null: none).
  virtual HRESULT SetLogError(QORIExchangeLogError* log) = 0;
  // Every joint, then every mechanism (those it imports first), then the validation properties.
  // E_FAIL without representation or writer.
  virtual HRESULT Run(const QORIExchangeWriteKinematicsMechanism_var& writer) = 0;
};
using QORIExchangeKinematicsConversionEngine_var = QORVar<QORIExchangeKinematicsConversionEngine>;

// ---------------------------------------------------------------------------------------------
// Kinematic motions: the applicative data "Vorn_KINEMATIC_REPRESENTATION" of an assembly's
// document, its animations, and the paths along which they move instances of the assembly (in
// memory: QORExchangeMemMotion.h).

// One instance moving through placements, each at its time: the instance keys
// ("InternalMapping") from the assembly's own level down to the instance that moves.
class QOR_EXPORT QORIExchangeAnimationPath : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeAnimationPath, "{4E0B6C1D-93A7-4F25-8D61-B7C2E9A0F3D4}")
  virtual HRESULT GetNumberOfNodes(int& count) = 0;
  virtual HRESULT GetInstanceNames(QORListValQORUnicodeString& names) = 0;
  // Node `index` (from 1): its time in seconds, its rotation as the nine coefficients of a 3 by 3
  // matrix row by row, and its translation in millimetres. E_INVALIDARG outside 1 .. count.
  virtual HRESULT GetNode(int index, double& time, double rotation[9], double translation[3]) = 0;
};
using QORIExchangeAnimationPath_var = QORVar<QORIExchangeAnimationPath>;

class QOR_EXPORT QORIExchangeAnimation : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeAnimation, "{B8D37F02-5C1E-4A96-A2F4-6E09C4D81B7A}")
  // Its name and the host's two further texts of it (left as they are when it has none).
  virtual HRESULT GetNames(QORUnicodeString& name, QORUnicodeString& second, QORUnicodeString& third) = 0;
  // The instance keys it involves.
  virtual HRESULT GetKeys(QORListValQORUnicodeString& keys) = 0;
  virtual HRESULT GetNumberOfPaths(int& count) = 0;
  // Path `index` (from 1); E_INVALIDARG outside 1 .. count.
  virtual HRESULT GetPath(int index, QORIExchangeAnimationPath_var& path) = 0;
};
using QORIExchangeAnimation_var = QORVar<QORIExchangeAnimation>;
using QORListValQORIExchangeAnimation_var = QORListVal<QORIExchangeAnimation_var>;

// "Vorn_KINEMATIC_REPRESENTATION".
class QOR_EXPORT QORIExchangeKinematicMotion : public virtual QORIExchangeRepresentation {
  QOR_EXCHANGE_INTERFACE(QORIExchangeKinematicMotion, "{0F6A92C4-E35B-4D17-9B08-C4A1D5E7263F}")
  virtual HRESULT GetAnimations(QORListValQORIExchangeAnimation_var& animations) = 0;
};
using QORIExchangeKinematicMotion_var = QORVar<QORIExchangeKinematicMotion>;

// ---------------------------------------------------------------------------------------------
// The mechanisms of a product, which the product walk hands to the output document (the older
// kinematics request, without engine). Instances are named by their "InternalMapping" keys.

// A joint of a product's mechanism. Type codes: 0 cylindrical, 1 fully constrained, 2 planar,
// 3 prismatic, 4 revolute, 5 spherical, 8 universal, 9 gear, 10 linear flexible and pinion,
// 11 rack and pinion, 12 screw, 14 point on surface, 15 point on planar curve, 17 rolling curve,
// 18 sliding curve; any other code is of no pair kind.
class QOR_EXPORT QORIExchangeProductJoint : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeProductJoint, "{9D3E51A7-4C28-4B6F-8E02-A71F6C3D95B4}")
 public:
  enum Limit : int { RotationZ, TranslationZ, TranslationY, Rotation, RackDisplacement };
  enum Freedom : int { Rz, Tz, Ty };

  virtual HRESULT GetKey(QORUnicodeString& key) = 0;
  virtual HRESULT GetName(QORUnicodeString& name) = 0;
  // S_FALSE, and `code` untouched, when the joint has none.
  virtual HRESULT GetTypeCode(int& code) = 0;
  // End 1 or 2 (E_INVALIDARG otherwise): its frame, and the instances from the one that carries
  // it up through its assemblies.
  virtual HRESULT GetFrame(int end, double position[3], double axis[3], double refDirection[3]) = 0;
  virtual HRESULT GetInstances(int end, QORListValQORUnicodeString& names) = 0;
  // S_FALSE, the values untouched, when the joint is not limited so.
  virtual HRESULT GetLimits(Limit which, double& lower, double& upper) = 0;
  // E_FAIL, the value untouched, when the joint has none.
  virtual HRESULT GetGearRatio(double& ratio) = 0;
  virtual HRESULT GetRadius(double& radius) = 0;
  virtual HRESULT GetPitch(double& pitch) = 0;
  // The actuation kind of a degree of freedom: 3 driven.
  virtual HRESULT GetActuation(Freedom which, int& kind) = 0;
  // The curve (else surface) of end 1 or 2 that a high-order pair's contact lies on, as the
  // modeller identifiers of the faces or edges of the end's part; S_FALSE when the end has none.
  virtual HRESULT GetContactGeometry(int end, bool& curve, QORListVal<int>& identifiers) = 0;
};
using QORIExchangeProductJoint_var = QORVar<QORIExchangeProductJoint>;
using QORListValQORIExchangeProductJoint_var = QORListVal<QORIExchangeProductJoint_var>;

// A mechanism of a product: a representation of the product's mechanism list.
class QOR_EXPORT QORIExchangeProductMechanism : public virtual QORIExchangeRepresentation {
  QOR_EXCHANGE_INTERFACE(QORIExchangeProductMechanism, "{2F81C6D4-9B37-4A05-B3E8-5D6A07C2F1E9}")
 public:
  virtual HRESULT GetKey(QORUnicodeString& key) = 0;
  // The instance keys it names (its fixed part and the paths of the mechanisms it imports).
  virtual HRESULT GetInstanceKeys(QORListValQORUnicodeString& keys) = 0;
  // The instances of its fixed part; the first carries the base link.
  virtual HRESULT GetFixedPart(QORListValQORUnicodeString& names) = 0;
  virtual HRESULT GetJoints(QORListValQORIExchangeProductJoint_var& joints) = 0;
  // The mechanisms of sub-assemblies it imports: reference k (1 .. count) is the imported
  // mechanism's key followed by the instances from the sub-assembly's instance down.
  virtual HRESULT GetReferencedMechanismCount(int& count) = 0;
  virtual HRESULT GetReferencedMechanism(int k, QORListValQORUnicodeString& names) = 0;
};
using QORIExchangeProductMechanism_var = QORVar<QORIExchangeProductMechanism>;

using QORListValQORIExchangeRepresentation_var = QORListVal<QORIExchangeRepresentation_var>;

// A product with a mechanism list.
class QOR_EXPORT QORIExchangeProductTmp : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeProductTmp, "{C05B7E93-61A4-4D2F-9C18-E4B3A8F27D60}")
 public:
  virtual HRESULT GetMechanisms(QORListValQORIExchangeRepresentation_var& mechanisms) = 0;
};
using QORIExchangeProductTmp_var = QORVar<QORIExchangeProductTmp>;
