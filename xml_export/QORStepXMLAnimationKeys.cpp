/*
 * Keeps a dictionary from keys to counted objects, with a state that decides which instances may
 * enter. Announce enters a bare object, RegisterInstance puts a carrier in its place, and
 * FindElement reads the element out of that carrier. The dictionary knows only raw pointers, so
 * the reference behind each entry is counted by hand.
 */
#include "QORStepXMLAnimationKeys.h"

#include "QORStepXMLAbstractNode.h"
#include "QORTie.h"

namespace {

// The dictionary stores bare pointers: each entry owns the one reference it was given.
void* Hold(const QORBaseUnknown_var& object) {
  QORBaseUnknown* p = object.Get();
  if (p) p->AddRef();
  return p;
}

void Drop(void* value) {
  if (value) static_cast<QORBaseUnknown*>(value)->Release();
}

}  // namespace

QORStepXMLAnimationKeys::QORStepXMLAnimationKeys() : _Keys(10) {}

QORStepXMLAnimationKeys::~QORStepXMLAnimationKeys() { Clear(); }

bool QORStepXMLAnimationKeys::Announce(const QORUnicodeString& key) {
  if (key.IsEmpty() || _Keys.Contains(key)) return false;
  // The entry takes over the reference the object is created with, so Hold is not called here.
  return _Keys.Insert(key, new QORBaseUnknown);
}

bool QORStepXMLAnimationKeys::RegisterInstance(const QORUnicodeString& key, const QORBaseUnknown_var& carrier) {
  if (_State == kNoKinematics || key.IsEmpty()) return false;
  if (!_Keys.Contains(key) && _State != kEveryInstance) return false;
  // Hold runs before Drop, so registering the object already under the key does not destroy it in
  // between.
  Drop(_Keys.Replace(key, Hold(carrier)));
  return true;
}

void QORStepXMLAnimationKeys::Set(const QORUnicodeString& key, const QORBaseUnknown_var& object) {
  if (key.IsEmpty()) return;
  Drop(object ? _Keys.Replace(key, Hold(object)) : _Keys.Remove(key));
}

QORBaseUnknown_var QORStepXMLAnimationKeys::Get(const QORUnicodeString& key) const {
  return QORBaseUnknown_var(static_cast<QORBaseUnknown*>(_Keys.Locate(key)));
}

QORStepXMLNode QORStepXMLAnimationKeys::FindElement(const QORUnicodeString& key) const {
  return QORStepXMLAbstractNode::FromHandle(Get(key));
}

bool QORStepXMLAnimationKeys::IsPlaceholder(const QORBaseUnknown_var& object) {
  QORBaseUnknown* impl = object ? QORGetImplObject(object.Get()) : nullptr;
  return !impl || !impl->IsAKindOf("QORStepXMLAbstractNode");
}

void QORStepXMLAnimationKeys::Clear() {
  // The references go first: after RemoveAll the pointers to release are gone.
  _Keys.ForEach([](std::string_view, void* value) { Drop(value); });
  _Keys.RemoveAll();
}
