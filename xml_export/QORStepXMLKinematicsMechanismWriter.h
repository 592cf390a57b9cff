#pragma once
// The mechanism writer ("STEPXMLKinematicsMechanismWriter") the host's kinematics engine drives
// when an AP242 XML export asks for the engine-driven kinematics: every joint becomes a kinematic
// pair and every mechanism a mechanism representation, all of them in the kinematic coordinate
// space of one product-structure document, that of the first writer of the output document's
// writers map (the root's). The elements themselves are the product-structure writer's
// (QORStepXMLWriterPS); this writer keeps the space and the links and frames of each pair it
// wrote, by the pair's uid.
#include <map>

#include "QORIExchangeKinematics.h"
#include "QORStepXMLWritersMap.h"

class QOR_EXPORT QORStepXMLKinematicsMechanismWriter final : public QOREExchangeWriteKinematicsMechanismAdapter {
 public:
  QORStepXMLKinematicsMechanismWriter() = default;
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // The creation function registered under "STEPXMLKinematicsMechanismWriter".
  static QORBaseUnknown* CreateComponent();

  // `writers` is a QORStepXMLWritersMap. E_FAIL for null; the first map that holds a writer
  // fixes the target writer and its coordinate space.
  HRESULT SetWritersMap(const void* writers) override;
  HRESULT ResetWritersMap() override;
  // Every write below answers E_FAIL, and writes nothing, before a target writer is known.
  // S_OK whatever the target writer answered.
  HRESULT WriteMechanismWithJoints(const QORUnicodeString& name, const QORUnicodeString& instanceKey,
                                   const QORListValQORUnicodeString& basePath, const QORListValEXPORTED_JOINT& joints,
                                   const QORListValEXPORTED_MECHANISM& mechanisms, EXPORTED_MECHANISM& out) override;
  HRESULT WriteMechanism(const QORUnicodeString& name, const QORUnicodeString& instanceKey,
                         const QORListValQORUnicodeString& basePath, EXPORTED_MECHANISM& out) override;
  HRESULT WriteMechanismRelations(const EXPORTED_MECHANISM& mechanism, const QORListValEXPORTED_JOINT& joints,
                                  const QORListValEXPORTED_MECHANISM& mechanisms) override;
  // The extra argument is not read.
  HRESULT WriteJoint(const QORUnicodeString& name, const int* typeCode,
                     const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                     const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2, const KinematicsJoint::JOINT_RECORD& record,
                     const void* extra, EXPORTED_JOINT& out) override;
  // S_OK whatever the pair became; a joint that is no pair gets an empty uid and no element.
  HRESULT WriteJoint(const QORUnicodeString& name, const int* typeCode,
                     const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                     const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2, const KinematicsJoint::JOINT_RECORD& record,
                     EXPORTED_JOINT& out) override;
  // The pair parameters: E_FAIL for a joint without element or a null value.
  HRESULT WriteGearRatio(const EXPORTED_JOINT& joint, const double* ratio) override;
  HRESULT WriteRotationLimits(const EXPORTED_JOINT& joint, const KinematicsJoint::LIMITS& limits) override;
  HRESULT WriteRackDisplacementLimits(const EXPORTED_JOINT& joint, const KinematicsJoint::LIMITS& limits) override;
  HRESULT WritePitch(const EXPORTED_JOINT& joint, const double* pitch) override;
  HRESULT WriteRadius1(const EXPORTED_JOINT& joint, const double* radius) override;
  HRESULT WriteRadius2(const EXPORTED_JOINT& joint, const double* radius) override;
  // Only while the settings ask for kinematics validation properties (else E_INVALIDARG).
  HRESULT WriteProductValidationProperties(const QORUnicodeString& instanceKey,
                                           QORKinematicsValidationValues& values) override;
  HRESULT WriteMechanismValidationProperties(const EXPORTED_MECHANISM& mechanism,
                                             QORKinematicsValidationValues& values) override;

 private:
  ~QORStepXMLKinematicsMechanismWriter() override;
  // The pairs of `joints` this writer wrote, with their links, and the mechanisms' elements.
  void Gather(const QORListValEXPORTED_JOINT& joints, const QORListValEXPORTED_MECHANISM& mechanisms,
              std::vector<QORStepXMLNode>& pairs, std::vector<QORStepXMLPairLinks>& links,
              std::vector<QORStepXMLNode>& related) const;
  HRESULT AddValue(const EXPORTED_JOINT& joint, const double* value, const char* name);

  const QORStepXMLWritersMap* _Writers = nullptr;
  QORUnicodeString _Name;
  QORStepXMLWriterPS* _Target = nullptr;
  QORStepXMLNode _Space;
  std::map<QORUnicodeString, QORStepXMLPairLinks> _PairLinks;
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeWriteKinematicsMechanismQORStepXMLKinematicsMechanismWriter(
    QORBaseUnknown* impl);
