/*
 * Lays out a motion as animations, their paths and the paths' nodes. Motions, animations and paths
 * are counted heap objects with private destructors, owned from the top down; a node is a plain
 * struct stored by value in its path. Filling goes through the Add methods and the public fields,
 * reading through the interface overrides.
 */
#pragma once
// The in-memory kinematic motion of an assembly's document ("Vorn_KINEMATIC_REPRESENTATION"):
// its animations, their paths and nodes, as a design gives them (docs/DESIGN-FORMAT.md,
// "Kinematic motions").
#include <vector>

#include "QORExchangeMemory.h"
#include "QORIExchangeKinematics.h"

class QOR_EXPORT QORExchangeMemAnimationPath final : public virtual QORIExchangeAnimationPath {
 public:
  struct Node {
    double time = 0;
    // Starts as the identity, so a node with just a time set means no turn and, with the zero
    // translation, no shift. Row r and column c, both from 0, lie at 3 * r + c: row 1, column 2 is
    // element 5.
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
    double translation[3] = {0, 0, 0};
  };
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORListValQORUnicodeString instances;
  // Nodes are stored by value, so a reference to one can dangle after the next push_back; fill a
  // node before adding another. Their order is the index order of GetNode, and nothing sorts them
  // by time.
  std::vector<Node> nodes;

  HRESULT GetNumberOfNodes(int& count) override;
  HRESULT GetInstanceNames(QORListValQORUnicodeString& names) override;
  HRESULT GetNode(int index, double& time, double rotation[9], double translation[3]) override;

 private:
  ~QORExchangeMemAnimationPath() override = default;
};
using QORExchangeMemAnimationPath_var = QORVar<QORExchangeMemAnimationPath>;

class QOR_EXPORT QORExchangeMemAnimation final : public virtual QORIExchangeAnimation {
 public:
  explicit QORExchangeMemAnimation(QORUnicodeString name) : name_(std::move(name)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORListValQORUnicodeString keys;
  // Paths are held by handle, so a reference from AddPath outlasts the growth of this vector.
  std::vector<QORExchangeMemAnimationPath_var> paths;
  const QORUnicodeString& Name() const { return name_; }
  QORExchangeMemAnimationPath& AddPath();

  HRESULT GetNames(QORUnicodeString& name, QORUnicodeString& second, QORUnicodeString& third) override;
  HRESULT GetKeys(QORListValQORUnicodeString& keys) override;
  HRESULT GetNumberOfPaths(int& count) override;
  HRESULT GetPath(int index, QORIExchangeAnimationPath_var& path) override;

 private:
  ~QORExchangeMemAnimation() override = default;
  QORUnicodeString name_;
};
using QORExchangeMemAnimation_var = QORVar<QORExchangeMemAnimation>;

class QOR_EXPORT QORExchangeMemKinematicMotion final : public QORExchangeMemRepresentation,
                                                       public virtual QORIExchangeKinematicMotion {
 public:
  // The type text is fixed here and the name goes to the base, which leaves this class with
  // nothing but the animations.
  explicit QORExchangeMemKinematicMotion(QORUnicodeString name)
      : QORExchangeMemRepresentation("Vorn_KINEMATIC_REPRESENTATION", std::move(name)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemAnimation& AddAnimation(QORUnicodeString name);
  // Gives the live vector, so adding an animation while iterating over it can invalidate the
  // iterators.
  const std::vector<QORExchangeMemAnimation_var>& Animations() const { return animations_; }

  HRESULT GetAnimations(QORListValQORIExchangeAnimation_var& animations) override;

 private:
  ~QORExchangeMemKinematicMotion() override = default;
  std::vector<QORExchangeMemAnimation_var> animations_;
};
using QORExchangeMemKinematicMotion_var = QORVar<QORExchangeMemKinematicMotion>;
