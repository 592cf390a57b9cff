#pragma once
// The animation keys of an XML output document: the instance keys that kinematic data names
// (animation paths, mechanisms, joints), each holding one reference to an object. A key the
// kinematic data announces holds a placeholder (a bare component that carries nothing) until the
// walk meets the product instance of that "InternalMapping" key, whose carrier
// (QORStepXMLAbstractNode of its usage) then takes the placeholder's place. The kinematics
// writers look the elements of instances up here; a key that still holds its placeholder counts
// as a key that is not there.
//
// The state says which instances register themselves:
//   kNoKinematics (-1)     no kinematic data announced: none;
//   kEveryInstance (1)     animations or joints announced, no key entered since: every one;
//   kAnnouncedOnly (0)     keys entered: only those whose key is announced.
#include "QORBaseUnknown.h"
#include "QORHashDico.h"
#include "QORStepXMLNode.h"
#include "QORVar.h"

class QOR_EXPORT QORStepXMLAnimationKeys {
 public:
  enum State : int { kNoKinematics = -1, kAnnouncedOnly = 0, kEveryInstance = 1 };

  QORStepXMLAnimationKeys();
  // Releases every object held.
  ~QORStepXMLAnimationKeys();
  QORStepXMLAnimationKeys(const QORStepXMLAnimationKeys&) = delete;
  QORStepXMLAnimationKeys& operator=(const QORStepXMLAnimationKeys&) = delete;

  int GetState() const { return _State; }
  void SetState(int state) { _State = state; }

  // Enters the key with a new placeholder; false, and the key's object kept, when the key is
  // already there (or empty).
  bool Announce(const QORUnicodeString& key);
  // The instance's carrier under its key, as the walk meets it: it replaces what an announced key
  // holds, and enters a new key only in state kEveryInstance. Nothing in state kNoKinematics or
  // for an empty key. True when recorded.
  bool RegisterInstance(const QORUnicodeString& key, const QORBaseUnknown_var& carrier);
  // Key -> object whatever the key held (null: the key is removed).
  void Set(const QORUnicodeString& key, const QORBaseUnknown_var& object);

  // Whether the key was entered at all (placeholder or not).
  bool Contains(const QORUnicodeString& key) const { return _Keys.Contains(key); }
  // The object of the key; null when absent.
  QORBaseUnknown_var Get(const QORUnicodeString& key) const;
  // The element the key's carrier holds; null when the key is absent, holds a placeholder or a
  // carrier of no element: the key is then "not in the dictionary" for the writers.
  QORStepXMLNode FindElement(const QORUnicodeString& key) const;
  // True for an object that is not a QORStepXMLAbstractNode (a placeholder), and for null.
  static bool IsPlaceholder(const QORBaseUnknown_var& object);

  int Size() const { return _Keys.Size(); }
  // Releases every object and forgets every key; the state is left as it is.
  void Clear();

 private:
  QORHashDico _Keys;
  int _State = kNoKinematics;
};
