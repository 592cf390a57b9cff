/*
 * Models a product's mechanisms in three levels, list, mechanism and joint, where each level owns
 * the next through counted handles and none points back up. Data enters through public fields,
 * which nothing checks on the way in, and leaves through the interface overrides. A mechanism
 * refers to other mechanisms by key text, so references between them can run in a circle without
 * keeping objects alive. All three classes have private destructors and must be created on the
 * heap and held by handle.
 */
#pragma once
// The in-memory mechanisms of a product, as a design gives them (docs/DESIGN-FORMAT.md, "Mechanisms
// of a product"): joints answering QORIExchangeProductJoint, mechanisms answering
// QORIExchangeProductMechanism, and the product's list of them (QORIExchangeProductTmp, which
// QORExchangeMemProduct answers once it holds one).
#include <array>
#include <optional>
#include <vector>

#include "QORExchangeMemory.h"
#include "QORIExchangeKinematics.h"

class QOR_EXPORT QORExchangeMemProductJoint final : public virtual QORIExchangeProductJoint {
 public:
  QORExchangeMemProductJoint(QORUnicodeString key, QORUnicodeString name) : key_(std::move(key)), name_(std::move(name)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  struct End {
    // The defaults form a usable frame: the origin, the axis along z and the reference direction
    // along x, at right angles to it. An end whose frame isn't filled in therefore still answers
    // with unit vectors, not zeros.
    double position[3] = {0, 0, 0}, axis[3] = {0, 0, 1}, refDirection[3] = {1, 0, 0};
    QORListValQORUnicodeString instances;
    // The contact geometry of a high-order pair: a curve (else a surface) and its identifiers.
    bool hasContact = false, curve = false;
    // Read only if hasContact is set; identifiers stored without that flag don't show up in
    // GetContactGeometry.
    QORListVal<int> geometry;
  };
  struct Range {
    double lower = 0, upper = 0;
  };
  // What the design gives; the queries answer it.
  std::optional<int> typeCode;
  // Element 0 answers for end 1 and element 1 for end 2.
  End ends[2];
  // An empty slot means no limit was given, which a Range of 0 to 0 couldn't express. The array
  // size sets what GetLimits accepts, so it has to grow with the highest Limit in use.
  std::array<std::optional<Range>, 5> limits;  // by QORIExchangeProductJoint::Limit
  // Unlike the limits these have no empty state: a freedom that was never set is answered as 0
  // with S_OK.
  std::array<int, 3> actuations = {0, 0, 0};   // by QORIExchangeProductJoint::Freedom
  std::optional<double> gearRatio, radius, pitch;
  const QORUnicodeString& Key() const { return key_; }
  const QORUnicodeString& Name() const { return name_; }

  HRESULT GetKey(QORUnicodeString& key) override;
  HRESULT GetName(QORUnicodeString& name) override;
  HRESULT GetTypeCode(int& code) override;
  HRESULT GetFrame(int end, double position[3], double axis[3], double refDirection[3]) override;
  HRESULT GetInstances(int end, QORListValQORUnicodeString& names) override;
  HRESULT GetLimits(Limit which, double& lower, double& upper) override;
  HRESULT GetGearRatio(double& ratio) override;
  HRESULT GetRadius(double& value) override;
  HRESULT GetPitch(double& value) override;
  HRESULT GetActuation(Freedom which, int& kind) override;
  HRESULT GetContactGeometry(int end, bool& curve, QORListVal<int>& identifiers) override;

 private:
  ~QORExchangeMemProductJoint() override = default;
  QORUnicodeString key_, name_;
};
using QORExchangeMemProductJoint_var = QORVar<QORExchangeMemProductJoint>;

class QOR_EXPORT QORExchangeMemProductMechanism final : public QORExchangeMemRepresentation,
                                                        public virtual QORIExchangeProductMechanism {
 public:
  // The base takes the fixed type text "Mechanism" and the name; the key is kept in this class.
  QORExchangeMemProductMechanism(QORUnicodeString key, QORUnicodeString name)
      : QORExchangeMemRepresentation("Mechanism", std::move(name)), key_(std::move(key)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORListValQORUnicodeString fixedPart;
  std::vector<QORExchangeMemProductJoint_var> joints;
  // GetInstanceKeys skips the first entry of each list and GetReferencedMechanism returns it, so
  // leaving out the key would make the first instance pass for one.
  std::vector<QORListValQORUnicodeString> references;  // each: mechanism key, then instances
  const QORUnicodeString& Key() const { return key_; }

  // The explicit forwarding settles that the representation base, which was given the name and
  // type at construction, answers these two whichever base the call comes through.
  HRESULT GetName(QORUnicodeString& name) override { return QORExchangeMemRepresentation::GetName(name); }
  HRESULT GetType(QORUnicodeString& type) override { return QORExchangeMemRepresentation::GetType(type); }
  HRESULT GetKey(QORUnicodeString& key) override;
  HRESULT GetInstanceKeys(QORListValQORUnicodeString& keys) override;
  HRESULT GetFixedPart(QORListValQORUnicodeString& names) override;
  HRESULT GetJoints(QORListValQORIExchangeProductJoint_var& out) override;
  HRESULT GetReferencedMechanismCount(int& count) override;
  HRESULT GetReferencedMechanism(int k, QORListValQORUnicodeString& names) override;

 private:
  ~QORExchangeMemProductMechanism() override = default;
  QORUnicodeString key_;
};
using QORExchangeMemProductMechanism_var = QORVar<QORExchangeMemProductMechanism>;

// A product's mechanism list.
class QOR_EXPORT QORExchangeMemProductMechanisms final : public virtual QORIExchangeProductTmp {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // The order here is the order in which GetMechanisms returns them.
  std::vector<QORExchangeMemProductMechanism_var> mechanisms;

  HRESULT GetMechanisms(QORListValQORIExchangeRepresentation_var& out) override;

 private:
  ~QORExchangeMemProductMechanisms() override = default;
};
using QORExchangeMemProductMechanisms_var = QORVar<QORExchangeMemProductMechanisms>;
