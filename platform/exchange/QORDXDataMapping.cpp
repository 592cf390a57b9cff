#include <utility>

#include "QORDXApplicativeDataMapping.h"
#include "QORDXAssemblyDataMapping.h"

namespace {
// Plain pointers: a mapping left behind at process exit may hold objects of a module that is
// already unloaded, so it is never released by a static destructor.
QORDXAssemblyDataMapping* g_assembly = nullptr;
QORDXApplicativeDataMapping* g_applicative = nullptr;
}  // namespace

QORDXAssemblyDataMapping* QORDXAssemblyDataMapping::CreateInstance() {
  if (!g_assembly) g_assembly = new QORDXAssemblyDataMapping;
  return g_assembly;
}

QORDXAssemblyDataMapping* QORDXAssemblyDataMapping::GetInstance() { return g_assembly; }

void QORDXAssemblyDataMapping::DeleteInstance() {
  // Forgotten first, so that what the released objects do finds no half-deleted mapping.
  delete std::exchange(g_assembly, nullptr);
}

HRESULT QORDXAssemblyDataMapping::StoreInGeometryId(const QORUnicodeString& geometryId,
                                                    const QORUnicodeString& instanceKey) {
  _GeometryIds[geometryId] = instanceKey;
  return S_OK;
}

HRESULT QORDXAssemblyDataMapping::LocateGeometryId(const QORUnicodeString& geometryId,
                                                   QORUnicodeString& instanceKey) const {
  const auto it = _GeometryIds.find(geometryId);
  instanceKey = it == _GeometryIds.end() ? QORUnicodeString() : it->second;
  return it == _GeometryIds.end() ? S_FALSE : S_OK;
}

HRESULT QORDXAssemblyDataMapping::PrepareApplicativeDataMapping(const QORUnicodeString& physicalId) {
  if (physicalId.IsEmpty()) return E_INVALIDARG;
  _Prepared = physicalId;
  return S_OK;
}

HRESULT QORDXAssemblyDataMapping::UpdateFromApplicativeDataMapping(const QORUnicodeString& physicalId) {
  if (physicalId.IsEmpty()) return E_INVALIDARG;
  if (_Prepared == physicalId) _Prepared = QORUnicodeString();
  return S_OK;
}

HRESULT QORDXAssemblyDataMapping::StoreInstanceObject(const QORUnicodeString& key, int type,
                                                      const QORBaseUnknown_var& object) {
  if (key.IsEmpty()) return E_INVALIDARG;
  _Objects[{key, type}] = object;
  return S_OK;
}

HRESULT QORDXAssemblyDataMapping::OutInstanceObject(const QORUnicodeString& key, int type,
                                                    QORBaseUnknown_var& object) const {
  const auto it = _Objects.find({key, type});
  object = it == _Objects.end() ? QORBaseUnknown_var() : it->second;
  return object ? S_OK : E_FAIL;
}

QORUnicodeString QORDXAssemblyDataMapping::InternalMappingKey(const QORIExchangeProductInstance_var& instance) {
  const QORIExchangeProductLifeCycle_var lifeCycle(instance);
  if (!lifeCycle) return {};
  QORListValQORUnicodeString values, roles, organizations;
  if (FAILED(lifeCycle->GetLifeCycleIdentifiers(values, roles, organizations))) return {};
  const int at = roles.Locate("InternalMapping");
  return at ? values[at] : QORUnicodeString();
}

HRESULT QORDXAssemblyDataMapping::GetInternalMappingInstance(const QORIExchangeProductInstance_var& instance,
                                                             QORBaseUnknown_var& object) const {
  object = nullptr;
  if (!instance) return E_INVALIDARG;
  const QORUnicodeString key = InternalMappingKey(instance);
  if (key.IsEmpty()) return E_FAIL;
  return OutInstanceObject(key, kProductInstanceType, object);
}

QORDXApplicativeDataMapping* QORDXApplicativeDataMapping::CreateInstance() {
  if (!g_applicative) g_applicative = new QORDXApplicativeDataMapping;
  return g_applicative;
}

QORDXApplicativeDataMapping* QORDXApplicativeDataMapping::GetInstance() { return g_applicative; }

void QORDXApplicativeDataMapping::DeleteInstance() {
  delete std::exchange(g_applicative, nullptr);
}

HRESULT QORDXApplicativeDataMapping::StoreInputID(std::int64_t identifier, const Numbers* numbers,
                                                  const Numbers* second) {
  auto& [first, other] = _Entries[identifier];
  if (numbers) first.Append(*numbers);
  if (second) other.Append(*second);
  return S_OK;
}

HRESULT QORDXApplicativeDataMapping::LocateInputID(std::int64_t identifier, Numbers* numbers, Numbers* second) const {
  const auto it = _Entries.find(identifier);
  if (it == _Entries.end()) return E_FAIL;
  if (numbers) *numbers = it->second.first;
  if (second) *second = it->second.second;
  return S_OK;
}

HRESULT QORDXApplicativeDataMapping::StoreNeutralFiberID(std::int64_t identifier) {
  _NeutralFibers.insert(identifier);
  return S_OK;
}

HRESULT QORDXApplicativeDataMapping::SetCompleteTable(bool complete) {
  _Complete = complete;
  return S_OK;
}
