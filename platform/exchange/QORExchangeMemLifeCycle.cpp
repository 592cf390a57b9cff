// The in-memory PDM and life-cycle data: life-cycle data beyond the identifiers, customised
// types, document owners, kinds, files and filtering options, further documents of a product,
// its named extensions and its geolocation.
#include "QORExchangeMemory.h"

namespace {

template <class I, class T>
HRESULT Answer(T* self, void** out) {
  I* answer = self;
  // The pointer given out carries its own reference, which the caller has to release; without this
  // the object could die while still in use.
  answer->AddRef();
  *out = answer;
  return S_OK;
}

// One named extension: the user properties it holds.
class ExtensionProperties : public virtual QORIExchangeUserProperties {
 public:
  explicit ExtensionProperties(const QORExchangePropertyLists& lists) : _Lists(lists) {}

  const QORMetaClass* GetMetaObject() const override {
    // The slot is static, so all extension objects share one metaclass entry and it outlives each
    // of them.
    static QORMetaSlot slot;
    return slot.Get({"QORExchangeMemExtension", QORBaseUnknown::MetaObject()});
  }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    // A null out is refused before the write below. After that the result is nulled first, so a
    // query that finds no interface doesn't leave an old pointer with the caller.
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (iid == QORIExchangeUserProperties::kIID) return Answer<QORIExchangeUserProperties>(this, out);
    return QORBaseUnknown::QueryInterface(iid, out);
  }
  HRESULT GetUserProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                            QORListValQORUnicodeString& types, QORListValQORUnicodeString& formattedValues,
                            QORListValQORUnicodeString& groups) override {
    names = _Lists.names;
    values = _Lists.values;
    types = _Lists.types;
    formattedValues = _Lists.formattedValues;
    groups = _Lists.groups;
    return S_OK;
  }

 protected:
  ~ExtensionProperties() override = default;

 private:
  // Held by value, not by reference, so an extension handed out by GetExtension stays usable after
  // the product is gone.
  const QORExchangePropertyLists _Lists;
};

}  // namespace

HRESULT QORExchangeMemPLMHolder::GetVersionIdentifiers(QORListValQORUnicodeString& values,
                                                       QORListValQORUnicodeString& roles,
                                                       QORListValQORUnicodeString& organizations) {
  values = _LifeCycleData.versions.values;
  roles = _LifeCycleData.versions.roles;
  organizations = _LifeCycleData.versions.organizations;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetLifeCycleName(QORUnicodeString& name) {
  name = _LifeCycleData.name;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetLifeCycleRevision(QORUnicodeString& revision) {
  revision = _LifeCycleData.revision;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetCreationDate(QORUnicodeString& date) {
  date = _LifeCycleData.created;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetUpdateDate(QORUnicodeString& date) {
  date = _LifeCycleData.updated;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetMaturity(QORUnicodeString& maturity) {
  maturity = _LifeCycleData.maturity;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetLifeCycleAttributes(QORListValQORUnicodeString& keys,
                                                        QORListValQORUnicodeString& values) {
  keys = _LifeCycleData.attributeKeys;
  values = _LifeCycleData.attributeValues;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetPLMProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                                                  QORListValQORUnicodeString& types,
                                                  QORListValQORUnicodeString& formattedValues,
                                                  QORListValQORUnicodeString& groups) {
  // This holder has no PLM properties to give and answers S_OK with five empty lists. The clearing
  // matters because a caller may pass lists still filled by an earlier query.
  names.Clear(), values.Clear(), types.Clear(), formattedValues.Clear(), groups.Clear();
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetCustomizedType(QORUnicodeString& type, QORListValQORUnicodeString& setMarkers) {
  type = _CustomizedType;
  setMarkers = _SetMarkers;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetDocumentOwner(QORUnicodeString& person, QORUnicodeString& organization) {
  person = _Header.person;
  organization = _Header.organization;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetDocumentKind(int& kind) {
  kind = _Header.kind;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetDocumentFiles(QORListValQORUnicodeString& paths) {
  paths = _Header.files;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::IsTessellatedRepresentationRequested(bool& tessellated) {
  tessellated = _Header.tessellatedRequested;
  return S_OK;
}

QORExchangeMemInputDocument& QORExchangeMemProduct::AddDocument() {
  // The document is a separate counted object and the vector holds just its handle. The returned
  // reference therefore survives later calls that make the vector grow.
  _ExtraDocuments.push_back(QORMake<QORExchangeMemInputDocument>());
  return *_ExtraDocuments.back();
}

QORExchangePropertyLists& QORExchangeMemProduct::AddExtension(QORUnicodeString name) {
  // The name isn't compared with earlier ones: two calls with the same name give two extensions,
  // each with its own index. The returned reference points at the lists inside the container's own
  // element, so it is valid as long as the container leaves that element in place.
  _Extensions.emplace_back(std::move(name), QORExchangePropertyLists());
  return _Extensions.back().second;
}

HRESULT QORExchangeMemProduct::GetProductDocuments(QORListVal<QORIExchangeInputDocument_var>& documents) {
  documents.Clear();
  // The main document comes first if there is one, then the further ones in the order they were
  // added. A main document and two more give three entries; without the main one, the first added
  // document takes the front place.
  if (_Document) documents.Append(QORIExchangeInputDocument_var(_Document.Get()));
  for (const QORExchangeMemInputDocument_var& document : _ExtraDocuments)
    documents.Append(QORIExchangeInputDocument_var(document.Get()));
  return S_OK;
}

HRESULT QORExchangeMemProduct::GetExtensionCount(int& count) {
  count = static_cast<int>(_Extensions.size());
  return S_OK;
}

HRESULT QORExchangeMemProduct::GetExtensionName(int index, QORUnicodeString& name) {
  // Extensions count from 1. With two of them, 1 and 2 are accepted and read elements 0 and 1,
  // while 0 and 3 are refused and leave the name as it was.
  if (index < 1 || index > static_cast<int>(_Extensions.size())) return E_INVALIDARG;
  name = _Extensions[static_cast<std::size_t>(index - 1)].first;
  return S_OK;
}

HRESULT QORExchangeMemProduct::GetExtension(int index, QORIExchangeUserProperties_var& properties) {
  // Cleared before the index check, so a refused index leaves an empty handle rather than the one
  // from an earlier call.
  properties = nullptr;
  if (index < 1 || index > static_cast<int>(_Extensions.size())) return E_INVALIDARG;
  // Each call builds a new object, so asking twice for the same index gives two distinct objects.
  // Adopt takes over the new object's first reference instead of adding one, which leaves the
  // handle as its sole owner.
  properties = QORIExchangeUserProperties_var::Adopt(
      new ExtensionProperties(_Extensions[static_cast<std::size_t>(index - 1)].second));
  return S_OK;
}

HRESULT QORExchangeMemProduct::GetCoordinateReferenceSystem(QORUnicodeString texts[8]) {
  // A product without a geolocation fails here and leaves the texts untouched.
  // GetGeoLocationProperties makes no such test and returns S_OK with whatever its lists hold.
  if (!_HasGeoLocation) return E_FAIL;
  // The caller's array needs room for eight texts, since the size in the parameter isn't enforced.
  // Entries 0 to 3 come from the stored data; 4 to 7 are set to empty so that no old text remains
  // in them.
  for (int i = 0; i < 8; ++i) texts[i] = i < 4 ? _GeoLocation.crs[i] : QORUnicodeString();
  return S_OK;
}

HRESULT QORExchangeMemProduct::GetGeoLocationProperties(QORListValQORUnicodeString& names,
                                                        QORListValQORUnicodeString& values,
                                                        QORListValQORUnicodeString& types) {
  names = _GeoLocation.names;
  values = _GeoLocation.values;
  types = _GeoLocation.types;
  return S_OK;
}
