#include "QORBaseUnknown.h"

#include <new>

#include "QORMetaClass.h"

namespace {
std::atomic<std::size_t> g_liveObjects{0};
}

void* QORBaseUnknown::operator new(std::size_t size) {
  void* p = ::operator new(size);
  g_liveObjects.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void QORBaseUnknown::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  g_liveObjects.fetch_sub(1, std::memory_order_relaxed);
  ::operator delete(p, size);
}

std::size_t QORBaseUnknown::LiveObjects() noexcept { return g_liveObjects.load(std::memory_order_relaxed); }

void QORBaseUnknown::CountLive(std::ptrdiff_t delta) noexcept {
  g_liveObjects.fetch_add(static_cast<std::size_t>(delta), std::memory_order_relaxed);
}

std::uint32_t QORBaseUnknown::Release() noexcept {
  const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT QORBaseUnknown::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == IID_QORBaseUnknown) {
    AddRef();
    *out = this;
    return S_OK;
  }
  for (const QORMetaClass* meta = GetMetaObject(); meta; meta = meta->Base()) {
    const QORImplementation* impl = meta->FindImplementation(iid);
    if (!impl || !impl->cast) continue;
    if (void* answer = impl->cast(this)) {
      AddRef();
      *out = answer;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

const QORMetaClass* QORBaseUnknown::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORBaseUnknown"});
}

const QORMetaClass* QORBaseUnknown::GetMetaObject() const { return MetaObject(); }

const char* QORBaseUnknown::IsA() const { return GetMetaObject()->Name(); }

bool QORBaseUnknown::IsAKindOf(std::string_view className) const { return GetMetaObject()->IsAKindOf(className); }
