/*
 * Builds and reads a kinematic motion level by level. AddAnimation and AddPath create an object,
 * store its handle and return a reference for the caller to fill; readers take the animations as
 * one list, then fetch paths and nodes by an index that starts at 1. Animations and paths are
 * given out as handles to the stored objects, node values as copies.
 */
#include "QORExchangeMemMotion.h"

#include <algorithm>

#include "QORExchangeMemSupport.h"

using qor_mem::Answer;

QOR_MEM_META(QORExchangeMemAnimationPath, QORBaseUnknown)

HRESULT QORExchangeMemAnimationPath::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeAnimationPath::kIID) return Answer<QORIExchangeAnimationPath>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
HRESULT QORExchangeMemAnimationPath::GetNumberOfNodes(int& count) {
  count = static_cast<int>(nodes.size());
  return S_OK;
}
HRESULT QORExchangeMemAnimationPath::GetInstanceNames(QORListValQORUnicodeString& names) {
  names = instances;
  return S_OK;
}
HRESULT QORExchangeMemAnimationPath::GetNode(int index, double& time, double rotation[9], double translation[3]) {
  // With three nodes, 1 to 3 are accepted and read elements 0 to 2. A refused index leaves the
  // time and both arrays unwritten.
  if (index < 1 || index > static_cast<int>(nodes.size())) return E_INVALIDARG;
  const Node& node = nodes[static_cast<std::size_t>(index - 1)];
  time = node.time;
  // The rotation buffer must hold nine numbers and the translation buffer three; the sizes in the
  // parameters aren't enforced.
  std::copy_n(node.rotation, 9, rotation);
  std::copy_n(node.translation, 3, translation);
  return S_OK;
}

QOR_MEM_META(QORExchangeMemAnimation, QORBaseUnknown)

HRESULT QORExchangeMemAnimation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeAnimation::kIID) return Answer<QORIExchangeAnimation>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
QORExchangeMemAnimationPath& QORExchangeMemAnimation::AddPath() {
  paths.push_back(QORMake<QORExchangeMemAnimationPath>());
  return *paths.back();
}
// Just the first name is answered. The other two texts are left as the caller passed them, so they
// should be empty beforehand.
HRESULT QORExchangeMemAnimation::GetNames(QORUnicodeString& name, QORUnicodeString&, QORUnicodeString&) {
  name = name_;
  return S_OK;
}
HRESULT QORExchangeMemAnimation::GetKeys(QORListValQORUnicodeString& out) {
  out = keys;
  return S_OK;
}
HRESULT QORExchangeMemAnimation::GetNumberOfPaths(int& count) {
  count = static_cast<int>(paths.size());
  return S_OK;
}
HRESULT QORExchangeMemAnimation::GetPath(int index, QORIExchangeAnimationPath_var& path) {
  // Cleared first, so a refused index leaves an empty handle and not the path of an earlier call
  // in a loop.
  path = nullptr;
  if (index < 1 || index > static_cast<int>(paths.size())) return E_INVALIDARG;
  path = QORIExchangeAnimationPath_var(paths[static_cast<std::size_t>(index - 1)].Get());
  return S_OK;
}

QOR_MEM_META(QORExchangeMemKinematicMotion, QORExchangeMemRepresentation)

HRESULT QORExchangeMemKinematicMotion::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeKinematicMotion::kIID) return Answer<QORIExchangeKinematicMotion>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}
QORExchangeMemAnimation& QORExchangeMemKinematicMotion::AddAnimation(QORUnicodeString name) {
  // The new animation is held by handle, so the returned reference stays valid when later
  // animations make the vector grow.
  animations_.push_back(QORMake<QORExchangeMemAnimation>(std::move(name)));
  return *animations_.back();
}
HRESULT QORExchangeMemKinematicMotion::GetAnimations(QORListValQORIExchangeAnimation_var& out) {
  out.Clear();
  for (const QORExchangeMemAnimation_var& animation : animations_) out.Append(QORIExchangeAnimation_var(animation.Get()));
  return S_OK;
}
