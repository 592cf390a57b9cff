#pragma once
// The reference-counted component base of the object modeller. Components are allocated with
// the modeller's allocator (plain `new` of a component class goes through it), start with one
// reference held by their creator, and are released, never deleted directly.
//
// An interface is an abstract class deriving *virtually* from QORBaseUnknown and declaring its
// identifier as `static constexpr IID kIID`; a class may then implement several interfaces and
// still carry one reference count. The interfaces a class answers are the pairs registered for
// it (or a base class) in the dictionary; QueryInterface looks them up along the meta-class chain.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "QORGuid.h"
#include "QORHResult.h"

class QORMetaClass;

// The identifier of the base interface, the well-known one of IUnknown.
inline constexpr IID IID_QORBaseUnknown = QORParseGuid("{00000000-0000-0000-C000-000000000046}");

class QOR_EXPORT QORBaseUnknown {
 public:
  static constexpr IID kIID = IID_QORBaseUnknown;

  QORBaseUnknown() noexcept = default;
  // A copy is a new object: it gets its own single reference.
  QORBaseUnknown(const QORBaseUnknown&) noexcept {}
  QORBaseUnknown& operator=(const QORBaseUnknown&) noexcept { return *this; }

  std::uint32_t AddRef() noexcept { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Destroys the object when the last reference goes; returns the references left.
  std::uint32_t Release() noexcept;

  // S_OK with one new reference in *out, E_NOINTERFACE (and null) when `iid` is not answered.
  virtual HRESULT QueryInterface(const IID& iid, void** out);

  static const QORMetaClass* MetaObject();
  virtual const QORMetaClass* GetMetaObject() const;
  // The class name of the object's meta-class.
  const char* IsA() const;
  const char* ClassId() const { return IsA(); }
  bool IsAKindOf(std::string_view className) const;

  // The modeller's allocator.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  // Components allocated and not yet destroyed, process-wide.
  static std::size_t LiveObjects() noexcept;

  // A number a registry of the platform keeps on the component it files (the element mapping
  // numbers the elements it holds results for), so that it finds its entry without a search; 0
  // until one is set, also for a copy. It fills what would be padding.
  std::uint32_t Mark() const noexcept { return mark_; }
  void SetMark(std::uint32_t mark) noexcept { mark_ = mark; }

 protected:
  virtual ~QORBaseUnknown() = default;
  // For components with an allocator of their own: keeps LiveObjects counting them.
  static void CountLive(std::ptrdiff_t delta) noexcept;

 private:
  std::atomic<std::uint32_t> refs_{1};
  std::uint32_t mark_ = 0;
};

// The identifier an interface type is asked for by.
template <class I>
inline constexpr const IID& QORIIDOf = I::kIID;
