#include "QORMetaClass.h"

#include <memory>
#include <unordered_map>

namespace {

struct MetaRegistry {
  std::mutex guard;
  std::unordered_map<std::string, std::unique_ptr<QORMetaClass>, QORNameHash, std::equal_to<>> classes;
};

// Never destroyed: meta-classes are handed out as plain pointers and may be asked for while
// libraries unload at process exit.
MetaRegistry& Registry() {
  static MetaRegistry* registry = new MetaRegistry;
  return *registry;
}

}  // namespace

std::mutex& QORObjectModellerGuard() { return Registry().guard; }

QORMetaClass::QORMetaClass(const QORMetaClassInfo& info)
    : name_(info.name ? info.name : ""),
      base_(info.base),
      lateType_(info.lateType ? info.lateType : "QORNull"),
      library_(info.library ? info.library : "Tervalon"),
      kind_(info.kind) {
  if (info.iid) iid_ = *info.iid;
}

bool QORMetaClass::IsAKindOf(std::string_view className) const {
  for (const QORMetaClass* meta = this; meta; meta = meta->base_)
    if (meta->name_ == className) return true;
  return false;
}

const QORImplementation* QORMetaClass::FindImplementation(const IID& iid) const {
  for (const QORImplementation& impl : implementations_)
    if (impl.iid == iid) return &impl;
  return nullptr;
}

void QORMetaClass::DropImplementationsOf(const void* owner) {
  for (auto& [name, meta] : Registry().classes)
    std::erase_if(meta->implementations_, [owner](const QORImplementation& impl) { return impl.owner == owner; });
}

const QORMetaClass* QORMetaClass::Find(std::string_view className) {
  MetaRegistry& registry = Registry();
  std::lock_guard lock(registry.guard);
  const auto it = registry.classes.find(className);
  return it == registry.classes.end() ? nullptr : it->second.get();
}

std::size_t QORMetaClass::Count() {
  MetaRegistry& registry = Registry();
  std::lock_guard lock(registry.guard);
  return registry.classes.size();
}

const QORMetaClass* QORMetaSlot::Create(const QORMetaClassInfo& info) {
  MetaRegistry& registry = Registry();
  std::lock_guard lock(registry.guard);
  if (const QORMetaClass* meta = meta_.load(std::memory_order_relaxed)) return meta;
  const std::string_view name = info.name ? info.name : "";
  auto it = registry.classes.find(name);
  if (it == registry.classes.end())
    it = registry.classes.emplace(std::string(name), std::unique_ptr<QORMetaClass>(new QORMetaClass(info))).first;
  meta_.store(it->second.get(), std::memory_order_release);
  return it->second.get();
}
