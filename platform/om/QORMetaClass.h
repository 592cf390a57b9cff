#pragma once
// Meta-classes: the run-time description of a component class or interface (name, base, late
// type, library) and the interfaces the class answers. They are created on first use, under the
// object modeller's one guard, registered by class name and kept for the life of the process.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QORGuid.h"
#include "QORHResult.h"

class QORBaseUnknown;
class QORMetaClass;

enum class QORMetaKind { Component, Interface, DataExtension, CodeExtension };

// How a class answers an interface: through a forwarding object, or by deriving from it.
enum class QORImplKind { Tie, Derivation };

// Makes a new object holding one reference (the caller's), or null.
using QORCreateFunction = QORBaseUnknown* (*)();
// The CreateTIE…/CreateBOA… creators: the object answering the interface for `impl`, one
// reference held by the caller; null when `impl` is not of the class.
using QORForwarderCreator = QORBaseUnknown* (*)(QORBaseUnknown* impl);
// The object's pointer to the interface (no reference taken), or null when it is not of the class.
using QORInterfaceCaster = void* (*)(QORBaseUnknown* object);

// One class/interface pair of the dictionary.
struct QORImplementation {
  IID iid;
  QORImplKind kind = QORImplKind::Derivation;
  QORInterfaceCaster cast = nullptr;
  QORForwarderCreator forwarder = nullptr;
  QORCreateFunction create = nullptr;  // makes an object of the class; may be null
  const void* owner = nullptr;         // the module whose registration table made the entry
};

struct QORMetaClassInfo {
  const char* name;
  const QORMetaClass* base = nullptr;
  const char* lateType = "QORNull";
  QORMetaKind kind = QORMetaKind::Component;
  const IID* iid = nullptr;  // interfaces only
  const char* library = "Tervalon";
};

class QOR_EXPORT QORMetaClass {
 public:
  QORMetaClass(const QORMetaClass&) = delete;
  QORMetaClass& operator=(const QORMetaClass&) = delete;

  const char* Name() const { return name_.c_str(); }
  const QORMetaClass* Base() const { return base_; }
  const char* LateType() const { return lateType_.c_str(); }
  const char* Library() const { return library_.c_str(); }
  QORMetaKind Kind() const { return kind_; }
  const IID* InterfaceId() const { return iid_ ? &*iid_ : nullptr; }

  // True when this class or one of its bases is named `className`.
  bool IsAKindOf(std::string_view className) const;

  // The pair this class itself registered for `iid` (bases are not searched).
  const QORImplementation* FindImplementation(const IID& iid) const;
  bool HasImplementations() const { return !implementations_.empty(); }

  static const QORMetaClass* Find(std::string_view className);
  static std::size_t Count();

 private:
  friend class QORMetaSlot;
  friend class QORDictionary;
  explicit QORMetaClass(const QORMetaClassInfo& info);
  // Drops every class's pairs registered by `owner`; the caller holds the guard.
  static void DropImplementationsOf(const void* owner);

  std::string name_;
  const QORMetaClass* base_;
  std::string lateType_;
  std::string library_;
  QORMetaKind kind_;
  std::optional<IID> iid_;
  // Filled by registrations, which happen while modules load; read without a lock afterwards.
  std::vector<QORImplementation> implementations_;
};

// The per-class holder of a meta-class, kept as a function-local static of the class's
// MetaObject():
//   const QORMetaClass* QORFoo::MetaObject() {
//     static QORMetaSlot slot;
//     return slot.Get({"QORFoo", QORBaseUnknown::MetaObject()});
//   }
// The slot is constant-initialised, so the only lock taken is the modeller's guard on the
// first call. A class name met a second time reuses the meta-class registered first.
class QOR_EXPORT QORMetaSlot {
 public:
  constexpr QORMetaSlot() noexcept = default;
  QORMetaSlot(const QORMetaSlot&) = delete;
  QORMetaSlot& operator=(const QORMetaSlot&) = delete;

  const QORMetaClass* Get(const QORMetaClassInfo& info) {
    const QORMetaClass* meta = meta_.load(std::memory_order_acquire);
    return meta ? meta : Create(info);
  }

 private:
  const QORMetaClass* Create(const QORMetaClassInfo& info);
  std::atomic<const QORMetaClass*> meta_{nullptr};
};

// The object modeller's one lock: meta-class creation and every registration take it.
QOR_EXPORT std::mutex& QORObjectModellerGuard();

// Hash for maps keyed by names and looked up with string views.
struct QORNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
