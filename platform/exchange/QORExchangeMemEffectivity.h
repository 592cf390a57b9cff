#pragma once
// In-memory effectivities: the effectivity element of the exchange model, and the list of them
// that an object's life-cycle data holds (QORIExchangeEffectivity, answered once one was given).
#include <utility>

#include "QORIExchangeConfiguration.h"

class QOR_EXPORT QORExchangeMemEffectivity : public virtual QORIExchangeEffectivityElement {
 public:
  QORExchangeMemEffectivity() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  int kind = kQOREffNone;
  int op = kQOREffOpNone;
  QORUnicodeString context;
  QORUnicodeString start, end;  // the date range (kind 16) or the unit range (kind 32)
  int choiceKind = 1;
  QORListValQORUnicodeString variantNames;
  QORUnicodeString category;
  QORListValQORIExchangeEffectivityElement_var children;

  HRESULT GetKind(int& value) override;
  HRESULT GetContextName(QORUnicodeString& name) override;
  HRESULT GetOperator(int& value) override;
  HRESULT GetChildren(QORListValQORIExchangeEffectivityElement_var& list) override;
  HRESULT GetDateRange(QORUnicodeString& from, QORUnicodeString& to) override;
  HRESULT GetUnitRange(QORUnicodeString& from, QORUnicodeString& to) override;
  HRESULT GetSpecificationDescription(int& value, QORListValQORUnicodeString& names, QORUnicodeString& name) override;

 protected:
  ~QORExchangeMemEffectivity() override = default;
};
using QORExchangeMemEffectivity_var = QORVar<QORExchangeMemEffectivity>;

class QOR_EXPORT QORExchangeMemEffectivityHolder : public virtual QORIExchangeEffectivity {
 public:
  void AddEffectivity(QORIExchangeEffectivityElement_var effectivity) { _Effectivities.Append(std::move(effectivity)); }
  bool HasEffectivities() const { return !_Effectivities.IsEmpty(); }
  HRESULT GetEffectivities(QORListValQORIExchangeEffectivityElement_var& effectivities) override;

 protected:
  ~QORExchangeMemEffectivityHolder() override = default;
  // Answers QORIExchangeEffectivity when an effectivity was given; E_NOINTERFACE otherwise.
  HRESULT AnswerEffectivity(const IID& iid, void** out);

 private:
  QORListValQORIExchangeEffectivityElement_var _Effectivities;
};
