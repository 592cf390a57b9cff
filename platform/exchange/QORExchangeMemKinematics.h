/*
 * Holds a document's kinematics in memory and answers the exchange interfaces from it. A design is
 * loaded through AddJoint and AddMechanism and by writing the public fields; readers then start at
 * GetMechanisms and work down to joints and their ends. The representation and its mechanisms both
 * hold joints by counted handle, so one joint object can stand in both lists. Mechanisms name
 * their imports by key text instead, which means an import keeps nothing alive and has to be
 * looked up.
 */
#pragma once
// The in-memory "KinematicsRepresentation" of a document: its joints and mechanisms, as a design
// gives them (docs/DESIGN-FORMAT.md, "Kinematics").
#include <memory>
#include <optional>
#include <vector>

#include "QORExchangeMemory.h"
#include "QORIExchangeKinematics.h"

// The destructor is private, so a joint can be neither a local variable nor deleted from outside;
// it lives on the heap and ends when its last reference is released. Hold it in a
// QORExchangeMemJoint_var.
class QOR_EXPORT QORExchangeMemJoint final : public virtual QORIExchangeJoint {
 public:
  QORExchangeMemJoint(QORUnicodeString key, QORUnicodeString name, int typeCode)
      : key_(std::move(key)), name_(std::move(name)), typeCode_(typeCode) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // What the design gives; the queries answer it.
  KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS ends[2];
  KinematicsJoint::JOINT_RECORD record;
  // Each is optional so that a value the design leaves out stays distinct from a given 0.
  std::optional<double> gearRatio, pitch, radius1, radius2;
  // Returns a reference into the joint, so it must not be kept longer than the joint itself.
  const QORUnicodeString& Key() const { return key_; }
  const QORUnicodeString& Name() const { return name_; }
  int TypeCode() const { return typeCode_; }

  HRESULT GetKey(QORUnicodeString& key) override;
  HRESULT GetName(QORUnicodeString& name) override;
  HRESULT GetTypeCode(int& code) override;
  HRESULT GetEnd(int end, KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& occurrence) override;
  HRESULT GetJointRecord(KinematicsJoint::JOINT_RECORD& record) override;
  HRESULT GetGearRatio(double& ratio) override;
  HRESULT GetPitch(double& pitch) override;
  HRESULT GetRadius(int which, double& radius) override;

 private:
  ~QORExchangeMemJoint() override = default;
  QORUnicodeString key_, name_;
  int typeCode_;
};
using QORExchangeMemJoint_var = QORVar<QORExchangeMemJoint>;

class QOR_EXPORT QORExchangeMemMechanism final : public virtual QORIExchangeMechanism {
 public:
  QORExchangeMemMechanism(QORUnicodeString key, QORUnicodeString name) : key_(std::move(key)), name_(std::move(name)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORUnicodeString instanceKey;
  QORListValQORUnicodeString fixedPart;
  // These handles share ownership: a joint listed here stays alive even if the representation that
  // also lists it is released first.
  std::vector<QORExchangeMemJoint_var> joints;
  QORListValQORUnicodeString imports;  // keys of the mechanisms it imports
  const QORUnicodeString& Key() const { return key_; }
  const QORUnicodeString& Name() const { return name_; }

  HRESULT GetKey(QORUnicodeString& key) override;
  HRESULT GetName(QORUnicodeString& name) override;
  HRESULT GetInstanceKey(QORUnicodeString& key) override;
  HRESULT GetFixedPart(QORListValQORUnicodeString& path) override;
  HRESULT GetJoints(QORListValQORIExchangeJoint_var& joints) override;
  HRESULT GetReferencedMechanisms(QORListValQORUnicodeString& keys) override;

 private:
  ~QORExchangeMemMechanism() override = default;
  QORUnicodeString key_, name_;
};
using QORExchangeMemMechanism_var = QORVar<QORExchangeMemMechanism>;

class QOR_EXPORT QORExchangeMemKinematicsRepresentation final : public QORExchangeMemRepresentation,
                                                                public virtual QORIExchangeKinematicsRepresentation {
 public:
  explicit QORExchangeMemKinematicsRepresentation(QORUnicodeString name)
      : QORExchangeMemRepresentation("KinematicsRepresentation", std::move(name)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemJoint& AddJoint(QORUnicodeString key, QORUnicodeString name, int typeCode);
  QORExchangeMemMechanism& AddMechanism(QORUnicodeString key, QORUnicodeString name);
  // Null for a key that names none.
  QORExchangeMemJoint* FindJoint(const QORUnicodeString& key) const;
  // This is the live vector, not a snapshot, so finish iterating before adding joints.
  const std::vector<QORExchangeMemJoint_var>& Joints() const { return joints_; }
  const std::vector<QORExchangeMemMechanism_var>& Mechanisms() const { return mechanisms_; }

  HRESULT GetMechanisms(QORListValQORIExchangeMechanism_var& mechanisms) override;

 private:
  ~QORExchangeMemKinematicsRepresentation() override = default;
  // The vector stores handles, not joints. When it grows the handles may move but the joints
  // don't, so a reference to a listed joint stays valid.
  std::vector<QORExchangeMemJoint_var> joints_;
  std::vector<QORExchangeMemMechanism_var> mechanisms_;
};
using QORExchangeMemKinematicsRepresentation_var = QORVar<QORExchangeMemKinematicsRepresentation>;
