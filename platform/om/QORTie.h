#pragma once
// Ties and their creators.
//
// A C++ class cannot forward arbitrary virtual operations generically, so the one tie template
// works the other way round: the implementation class derives from the interface (its operations
// are the interface's), and the tie is a small reference-counted object that holds a reference
// to the implementation and answers QueryInterface for the interface with the implementation's
// own interface pointer. Every operation called through that pointer is the implementation's;
// nothing is written per interface, and the implementation lives as long as the tie or any
// answer it gave. Whatever else the tie is asked for, it asks the implementation.
//
// The named creators of a module are one-liners over the helpers below:
//   QORBaseUnknown* CreateTIEQORIFooQORFoo(QORBaseUnknown* impl) { return QORCreateTIE<QORIFoo, QORFoo>(impl); }
//   QORBaseUnknown* CreateBOAQORIFooQORFoo(QORBaseUnknown* impl) { return QORCreateBOA<QORIFoo, QORFoo>(impl); }
#include <type_traits>

#include "QORBaseUnknown.h"
#include "QORMetaClass.h"

// The non-template face of every tie, so callers can reach the implementation object.
class QOR_EXPORT QORTieBase : public QORBaseUnknown {
 public:
  virtual QORBaseUnknown* GetImplObject() const noexcept = 0;

 protected:
  ~QORTieBase() override;  // out of line: the type information lives in the platform
};

template <class I, class Impl>
class QORTie final : public QORTieBase {
  static_assert(std::is_base_of_v<I, Impl>, "a tied class derives from its interface");

 public:
  explicit QORTie(Impl* impl) noexcept : impl_(impl) { impl_->AddRef(); }

  Impl* GetImpl() const noexcept { return impl_; }
  QORBaseUnknown* GetImplObject() const noexcept override { return impl_; }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_INVALIDARG;
    if (iid == IID_QORBaseUnknown) {
      AddRef();
      *out = static_cast<QORBaseUnknown*>(this);
      return S_OK;
    }
    if (iid == QORIIDOf<I>) {
      I* answer = impl_;
      answer->AddRef();
      *out = answer;
      return S_OK;
    }
    return impl_->QueryInterface(iid, out);
  }

  // A tie reports the class it forwards to.
  const QORMetaClass* GetMetaObject() const override { return impl_->GetMetaObject(); }

 private:
  ~QORTie() override { impl_->Release(); }
  Impl* impl_;
};

// The implementation object behind a tie, or the object itself when it is no tie.
inline QORBaseUnknown* QORGetImplObject(QORBaseUnknown* object) {
  auto* tie = dynamic_cast<QORTieBase*>(object);
  return tie ? tie->GetImplObject() : object;
}

// The caster that QueryInterface uses for a registered pair.
template <class I, class Impl>
void* QORInterfaceCast(QORBaseUnknown* object) {
  Impl* impl = dynamic_cast<Impl*>(object);
  return impl ? static_cast<void*>(static_cast<I*>(impl)) : nullptr;
}

// A new tie over `impl` (one reference for the caller), or null when `impl` is not an Impl.
template <class I, class Impl>
QORBaseUnknown* QORCreateTIE(QORBaseUnknown* impl) {
  Impl* object = dynamic_cast<Impl*>(impl);
  return object ? new QORTie<I, Impl>(object) : nullptr;
}

// By derivation the object answers for itself: it is returned with one more reference.
template <class I, class Impl>
QORBaseUnknown* QORCreateBOA(QORBaseUnknown* impl) {
  static_assert(std::is_base_of_v<I, Impl>, "a class registered by derivation derives from its interface");
  Impl* object = dynamic_cast<Impl*>(impl);
  if (!object) return nullptr;
  object->AddRef();
  return object;
}
