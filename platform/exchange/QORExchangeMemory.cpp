/*
 * Holds a product structure in memory and serves it through COM-style interfaces: products own
 * instances, instances lead to child products, and a product may carry a document with its
 * representations. A reader starts from QueryInterface, which for many optional interfaces
 * succeeds just when the matching data has been filled in, and then calls getters that hand out
 * the stored members. The building methods, such as AddInstance and AddRepresentation, keep the
 * structure free of cycles and the document at one representation per type. Ownership is by
 * reference count and runs downwards, which is why the product destructor takes the structure
 * apart step by step. Log and identifier objects stand beside the structure and follow the same
 * query pattern.
 */
#include "QORExchangeMemory.h"

#include "QORExchangeMemAnnotation.h"

#include <unordered_set>

#include "QORExchangeMemBody.h"
#include "QORIExchangeKinematics.h"

namespace {

// Hands out the object's `I` with one more reference.
template <class I, class T>
HRESULT Answer(T* self, void** out) {
  I* answer = self;
  answer->AddRef();
  *out = answer;
  return S_OK;
}

// The static slot exists once per T, so each class that calls this with its own type gets its own
// metaclass entry. Passing the wrong T would make two classes share one slot.
template <class T>
const QORMetaClass* Meta(const char* name, const QORMetaClass* base) {
  static QORMetaSlot slot;
  return slot.Get({name, base});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PLM and lifecycle data

HRESULT QORExchangeMemPLMHolder::AnswerPLM(const IID& iid, void** out) {
  // Presence of data decides the answer: PLM data, life cycle values or the life cycle flag, and a
  // customized type each open one interface. On E_NOINTERFACE the out pointer is left as it was,
  // so callers clear it beforehand and can go on to try other sources.
  if (iid == QORIExchangePLMObject::kIID && _HasPLM) return Answer<QORIExchangePLMObject>(this, out);
  if (iid == QORIExchangeProductLifeCycle::kIID && (!_LifeCycle.IsEmpty() || _HasLifeCycleData))
    return Answer<QORIExchangeProductLifeCycle>(this, out);
  if (iid == QORIExchangePLMProperties::kIID && !_CustomizedType.IsEmpty())
    return Answer<QORIExchangePLMProperties>(this, out);
  return E_NOINTERFACE;
}

// Returns S_OK even when nothing was filled in, because whether the object has PLM data is settled
// earlier, in AnswerPLM. The other getters of this holder work the same way.
HRESULT QORExchangeMemPLMHolder::GetPLMAttributes(QORListValQORUnicodeString& keys, QORListValQORUnicodeString& values) {
  keys = _PLM.attributeKeys;
  values = _PLM.attributeValues;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetApproval(QORUnicodeString& status, QORUnicodeString& level, QORUnicodeString& date) {
  status = _PLM.approvalStatus;
  level = _PLM.approvalLevel;
  date = _PLM.approvalDate;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetPLMDate(QORUnicodeString& date) {
  date = _PLM.date;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetOwner(QORListValQORUnicodeString& keys, QORListValQORUnicodeString& values) {
  keys = _PLM.ownerKeys;
  values = _PLM.ownerValues;
  return S_OK;
}

HRESULT QORExchangeMemPLMHolder::GetLifeCycleIdentifiers(QORListValQORUnicodeString& values,
                                                         QORListValQORUnicodeString& roles,
                                                         QORListValQORUnicodeString& organizations) {
  values = _LifeCycle.values;
  roles = _LifeCycle.roles;
  organizations = _LifeCycle.organizations;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Representations

const QORMetaClass* QORExchangeMemRepresentation::MetaObject() {
  return Meta<QORExchangeMemRepresentation>("QORExchangeMemRepresentation", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemRepresentation::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemRepresentation::QueryInterface(const IID& iid, void** out) {
  // The null check and the clearing sit here for the derived representations too: they test their
  // own interface first and pass everything else, a null out included, down to this method.
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == QORIExchangeRepresentation::kIID) return Answer<QORIExchangeRepresentation>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemRepresentation::GetName(QORUnicodeString& name) {
  name = _Name;
  return S_OK;
}

HRESULT QORExchangeMemRepresentation::GetType(QORUnicodeString& type) {
  type = _Type;
  return S_OK;
}

const QORMetaClass* QORExchangeMemProductRepresentation::MetaObject() {
  // Naming the representation's metaclass as base, not QORBaseUnknown's, keeps the metaclass chain
  // in step with the C++ inheritance. The annotation set representation does the same.
  return Meta<QORExchangeMemProductRepresentation>("QORExchangeMemProductRepresentation",
                                                   QORExchangeMemRepresentation::MetaObject());
}
const QORMetaClass* QORExchangeMemProductRepresentation::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemProductRepresentation::QueryInterface(const IID& iid, void** out) {
  // The test of out comes first because Answer writes through it without checking. A null pointer
  // therefore falls through to the base class, which returns E_INVALIDARG.
  if (out && iid == QORIExchangeProductRepresentation::kIID) return Answer<QORIExchangeProductRepresentation>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}

HRESULT QORExchangeMemProductRepresentation::GetRootProducts(QORListValQORIExchangeProduct_var& roots) {
  roots = _Roots;
  return S_OK;
}

const QORMetaClass* QORExchangeMemAnnotationSetRepresentation::MetaObject() {
  return Meta<QORExchangeMemAnnotationSetRepresentation>("QORExchangeMemAnnotationSetRepresentation",
                                                         QORExchangeMemRepresentation::MetaObject());
}
const QORMetaClass* QORExchangeMemAnnotationSetRepresentation::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemAnnotationSetRepresentation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeAnnotationSetRepresentation::kIID)
    return Answer<QORIExchangeAnnotationSetRepresentation>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}

HRESULT QORExchangeMemAnnotationSetRepresentation::GetGeometryLinks(QORListValQORExchangeGeometryLink& links) {
  links = _Links;
  return S_OK;
}

// Reports at most one set, standing for all derived aspects and items together. With neither
// present the list comes back empty and the result is still S_OK.
HRESULT QORExchangeMemAnnotationSetRepresentation::GetAnnotationSets(QORListVal<QORBaseUnknown_var>& sets) {
  sets.Clear();
  if (_Derived.IsEmpty() && _Items.IsEmpty()) return S_OK;
  // Created on the first request that needs it and then kept, so repeated calls hand out the same
  // object and callers can compare sets by identity.
  if (!_Set) _Set = QORMake<QORBaseUnknown>();
  sets.Append(_Set);
  return S_OK;
}

HRESULT QORExchangeMemAnnotationSetRepresentation::GetDerivedShapeAspects(QORListVal<QORBaseUnknown_var>& aspects) {
  aspects = _Derived;
  return S_OK;
}

// Filters the items by the interface they answer to. What is returned is the item itself, not the
// interface pointer, so a caller queries again for iid before using it. No match gives an empty
// list and S_OK.
HRESULT QORExchangeMemAnnotationSetRepresentation::GetItems(const IID& iid, QORListVal<QORBaseUnknown_var>& items) {
  items.Clear();
  for (const QORBaseUnknown_var& item : _Items) {
    void* answer = nullptr;
    if (item && SUCCEEDED(item->QueryInterface(iid, &answer)) && answer) {
      // The answer points at the interface, not necessarily at the object's QORBaseUnknown: the
      // reference it added is the object's, given back through the item.
      item->Release();
      items.Append(item);
    }
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Input documents

QORExchangeMemInputDocument::~QORExchangeMemInputDocument() = default;

const QORMetaClass* QORExchangeMemInputDocument::MetaObject() {
  return Meta<QORExchangeMemInputDocument>("QORExchangeMemInputDocument", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemInputDocument::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemInputDocument::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == QORIExchangeInputDocument::kIID) return Answer<QORIExchangeInputDocument>(this, out);
  if (iid == QORIExchangeDocumentHeaderInfo::kIID && _HasHeader) return Answer<QORIExchangeDocumentHeaderInfo>(this, out);
  if (iid == QORIExchangeDocumentFiles::kIID && !_Header.files.IsEmpty()) return Answer<QORIExchangeDocumentFiles>(this, out);
  if (iid == QORIExchangeFilteringOptions::kIID && _Header.hasFiltering)
    return Answer<QORIExchangeFilteringOptions>(this, out);
  // Tried after the document's own interfaces. A failure here is no error: it passes the request
  // on to the base class, with the out pointer still null from the clearing above.
  if (SUCCEEDED(AnswerPLM(iid, out))) return S_OK;
  return QORBaseUnknown::QueryInterface(iid, out);
}

// The type chooses the class: annotation sets and boundary representations have classes of their
// own that take just the name, and any other type string gets the general class, which stores the
// type as given. Adding a type that is already held replaces the earlier representation, so a
// reference returned for that one must not be used afterwards unless something else keeps it
// alive.
QORExchangeMemRepresentation& QORExchangeMemInputDocument::AddRepresentation(const QORUnicodeString& type,
                                                                             const QORUnicodeString& name) {
  QORExchangeMemRepresentation_var representation =
      type == kQORAnnotationSetRepresentation
          ? QORExchangeMemRepresentation_var::Adopt(new QORExchangeMemAnnotationSetRepresentation(name))
      : type == kQORBoundaryRepresentation
          ? QORExchangeMemRepresentation_var::Adopt(new QORExchangeMemBoundaryRepresentation(name))
          : QORMake<QORExchangeMemRepresentation>(type, name);
  // The handle is passed without std::move because the next line still dereferences it. After the
  // return, the document's own handle keeps the object alive.
  SetRepresentation(type, representation);
  return *representation;
}

// Keeps one entry per type. With entries X and Y, setting X again replaces it in first place,
// setting X to null leaves Y alone, and setting an unknown type to null changes nothing.
void QORExchangeMemInputDocument::SetRepresentation(const QORUnicodeString& type,
                                                    QORIExchangeRepresentation_var representation) {
  for (auto it = _Representations.begin(); it != _Representations.end(); ++it)
    if (it->first == type) {
      if (representation)
        it->second = std::move(representation);
      else
        _Representations.erase(it);
      // Leaving at once matters after the erase, which invalidates the iterator that the loop
      // would otherwise advance.
      return;
    }
  if (representation) _Representations.emplace_back(type, std::move(representation));
}

// The path is ignored and no file is read, since the content is already in memory. The call is
// merely counted, as it is in Close, and the two counts are independent: nothing here requires a
// Load before a query or a Close after it.
HRESULT QORExchangeMemInputDocument::Load(const QORUnicodeString&) {
  ++_Loads;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::Close() {
  ++_Closes;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetPath(QORUnicodeString& path) {
  path = _Path;
  // S_FALSE is a success code, so SUCCEEDED does not tell an empty path from a real one. Callers
  // compare with S_OK; the same holds for the other methods here that return S_FALSE.
  return _Path.IsEmpty() ? S_FALSE : S_OK;
}

HRESULT QORExchangeMemInputDocument::GetRepresentation(const QORUnicodeString& type,
                                                       QORIExchangeRepresentation_var& representation) {
  representation = nullptr;
  // An empty type is a caller error, whereas a type the document does not hold gives S_FALSE. In
  // both cases the output handle has already been set to null.
  if (type.IsEmpty()) return E_INVALIDARG;
  for (const auto& [held, r] : _Representations)
    if (held == type && r) {
      representation = r;
      return S_OK;
    }
  return S_FALSE;
}

// Sets or overwrites one option. Forwarding reaches the annotation representations held at the
// time of the call, and it happens whether the key is new or known.
HRESULT QORExchangeMemInputDocument::SetOption(const QORUnicodeString& key, const QORUnicodeString& value) {
  // The annotations take the options that shape their geometry.
  for (const auto& [type, r] : _Representations)
    if (auto* annotations = dynamic_cast<QORExchangeMemAnnotationRepresentation*>(r.Get()))
      annotations->SetDocumentOption(key, value);
  // Locate gives a position counted from 1, with 0 for a missing key. Keys and values are parallel
  // lists: with keys A and B, setting B finds position 2 and replaces the second value, while
  // setting C appends to both lists so that the positions stay matched.
  if (const int at = _OptionKeys.Locate(key)) return _OptionValues.SetItem(at, value);
  _OptionKeys.Append(key);
  _OptionValues.Append(value);
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetOption(const QORUnicodeString& key, QORUnicodeString& value) {
  const int at = _OptionKeys.Locate(key);
  // An unknown key empties the output instead of leaving the caller's old text in it, and S_FALSE
  // separates that case from an option stored with an empty value.
  value = at ? _OptionValues[at] : QORUnicodeString();
  return at ? S_OK : S_FALSE;
}

HRESULT QORExchangeMemInputDocument::GetRepresentationTypes(QORListValQORUnicodeString& types) {
  types.Clear();
  for (const auto& [type, r] : _Representations) types.Append(type);
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetDocumentIdentifier(QORUnicodeString& identifier) {
  identifier = _Header.identifier;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetDocumentFormationIdentifier(QORUnicodeString& formationIdentifier) {
  formationIdentifier = _Header.formationIdentifier;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetDocumentName(QORUnicodeString& name) {
  name = _Header.name;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetDocumentDescription(QORUnicodeString& description) {
  description = _Header.description;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetDocumentFormat(QORUnicodeString& type, QORUnicodeString& format,
                                                       QORUnicodeString& third, QORUnicodeString& fourth) {
  // The header supplies just the first two values. The last two are cleared so that the caller
  // does not read leftovers from an earlier call.
  type = _Header.type;
  format = _Header.format;
  third.Clear();
  fourth.Clear();
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetDocumentDate(QORUnicodeString& date) {
  date = _Header.date;
  return S_OK;
}

HRESULT QORExchangeMemInputDocument::GetBoundingBox(double& xmin, double& ymin, double& zmin, double& xmax,
                                                    double& ymax, double& zmax) {
  // Without a box the six outputs are left untouched, so they may be read only after success. The
  // stored array holds the three minimums first and then the three maximums, each in x, y, z
  // order.
  if (!_Header.hasBox) return E_FAIL;
  xmin = _Header.box[0], ymin = _Header.box[1], zmin = _Header.box[2];
  xmax = _Header.box[3], ymax = _Header.box[4], zmax = _Header.box[5];
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Products and materials

namespace {
// The references an object holds now (the object is used on one thread).
std::uint32_t References(QORBaseUnknown& object) {
  // AddRef returns the count after the increment, hence the subtraction. The caller must already
  // hold a reference: on an object with none, the Release that follows would drop the count to
  // zero and destroy it.
  const std::uint32_t count = object.AddRef() - 1;
  object.Release();
  return count;
}
}  // namespace

QORExchangeMemProduct::~QORExchangeMemProduct() {
  // Releasing an instance may release its product and that product's instances in turn: the chain
  // is walked here, one level at a time, so that the release of a structure of any depth uses no
  // more stack than that of a flat one.
  std::vector<QORExchangeMemProductInstance_var> pending;
  // Empties the member before the walk, so the member's own destruction has nothing left to
  // release.
  pending.swap(_Instances);
  while (!pending.empty()) {
    QORExchangeMemProductInstance_var instance = std::move(pending.back());
    pending.pop_back();
    // A count of 1 means that the local handle is the last one and the instance dies at the end of
    // this pass. If someone else still holds the instance, its product must stay whole, so the
    // walk goes no further down.
    if (References(*instance) == 1) {
      QORExchangeMemProduct& child = instance->Product();
      // Here a count of 1 means that the dying instance alone holds the child. A child shared by
      // two pending instances shows 2 on the first pass and is left as it is; that pass drops one
      // reference, so the second pass sees 1 and takes over its instances.
      if (References(child) == 1) {
        // For A over B over C, B's instance of C moves to the pending list before B is destroyed.
        // B's destructor then finds an empty list and its loop does not run, so the destructors do
        // not nest level within level.
        for (QORExchangeMemProductInstance_var& below : child._Instances) pending.push_back(std::move(below));
        child._Instances.clear();
      }
    }
  }
}

const QORMetaClass* QORExchangeMemProduct::MetaObject() {
  return Meta<QORExchangeMemProduct>("QORExchangeMemProduct", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemProduct::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemProduct::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == QORIExchangeProduct::kIID) return Answer<QORIExchangeProduct>(this, out);
  if (iid == QORIExchangeUserProperties::kIID && !_UserProperties.IsEmpty())
    return Answer<QORIExchangeUserProperties>(this, out);
  // The product's own property lists come first. When they are empty, the same interface can still
  // be answered by AnswerPLM below, if a customized type is set.
  if (iid == QORIExchangePLMProperties::kIID && !_PLMProperties.IsEmpty())
    return Answer<QORIExchangePLMProperties>(this, out);
  if (iid == QORIExchangeMaterialApplication::kIID && !_Materials.empty())
    return Answer<QORIExchangeMaterialApplication>(this, out);
  if (iid == QORIExchangeProductDocuments::kIID && !_ExtraDocuments.empty())
    return Answer<QORIExchangeProductDocuments>(this, out);
  if (iid == QORIExchangeProductWithExtension::kIID && !_Extensions.empty())
    return Answer<QORIExchangeProductWithExtension>(this, out);
  if (iid == QORIExchangeGeoLocation::kIID && _HasGeoLocation) return Answer<QORIExchangeGeoLocation>(this, out);
  // This interface is implemented by a separate object held by the product, so the request goes to
  // that object and its result is returned as it stands, with no fallback to the sources below.
  if (iid == QORIExchangeProductTmp::kIID && _Mechanisms) return _Mechanisms->QueryInterface(iid, out);
  if (SUCCEEDED(AnswerPLM(iid, out))) return S_OK;
  return QORBaseUnknown::QueryInterface(iid, out);
}

QORExchangeMemProduct& QORExchangeMemProduct::SetIdentification(QORUnicodeString identifier, QORUnicodeString version,
                                                                QORUnicodeString name, QORUnicodeString description,
                                                                QORUnicodeString nomenclature) {
  _Identifier = std::move(identifier);
  _Version = std::move(version);
  _Name = std::move(name);
  _Description = std::move(description);
  _Nomenclature = std::move(nomenclature);
  return *this;
}

// Creates the document on first use, so merely calling this gives the product one. GetDocument
// does not create anything and answers S_FALSE until a document exists.
QORExchangeMemInputDocument& QORExchangeMemProduct::Document() {
  if (!_Document) _Document = QORMake<QORExchangeMemInputDocument>();
  return *_Document;
}

QORExchangeMemProduct& QORExchangeMemProduct::AddMaterial(QORExchangeMemMaterial& material) {
  // No check for duplicates: a material added twice takes two indexes and counts twice in
  // GetMaterialCount.
  _Materials.emplace_back(&material);
  return *this;
}

// Tells whether the other product is this one or lies anywhere below it. Products are compared by
// address, so two products with equal identifiers are still different.
bool QORExchangeMemProduct::Contains(const QORExchangeMemProduct& other) const {
  // Depth first with a stack of its own and each product visited once: structures of any depth,
  // and shared sub-assemblies, cost one visit per product.
  std::vector<const QORExchangeMemProduct*> stack{this};
  std::unordered_set<const QORExchangeMemProduct*> seen{this};
  while (!stack.empty()) {
    const QORExchangeMemProduct* product = stack.back();
    stack.pop_back();
    if (product == &other) return true;
    for (const QORExchangeMemProductInstance_var& instance : product->_Instances)
      if (seen.insert(&instance->Product()).second) stack.push_back(&instance->Product());
  }
  return false;
}

// Adds a placed use of the child and returns a pointer that carries no reference of its own; it
// stays valid while the product keeps the instance, even when the vector grows, because the vector
// moves handles and not instances. The same child may be added several times, each with its own
// placement.
QORExchangeMemProductInstance* QORExchangeMemProduct::AddInstance(QORExchangeMemProduct& child,
                                                                  QORUnicodeString identifier, QORUnicodeString name,
                                                                  const QORMathTransformation& placement) {
  // Ownership runs from a product to its instances to their products: a cycle would never be freed.
  if (child.Contains(*this)) return nullptr;
  _Instances.push_back(QORMake<QORExchangeMemProductInstance>(child, std::move(identifier), std::move(name), placement));
  return _Instances.back().Get();
}

HRESULT QORExchangeMemProduct::GetProductInformation(QORUnicodeString& identifier, QORUnicodeString& version,
                                                     QORUnicodeString& name, QORUnicodeString& description,
                                                     QORUnicodeString& nomenclature, int& source) {
  identifier = _Identifier;
  version = _Version;
  name = _Name;
  description = _Description;
  nomenclature = _Nomenclature;
  source = _Source;
  return S_OK;
}

HRESULT QORExchangeMemProduct::GetProductInstances(QORListValQORIExchangeProductInstance_var& instances) {
  instances.Clear();
  instances.Reserve(static_cast<int>(_Instances.size()));
  // Each handle is converted to the interface type of the output list, in the order in which the
  // instances were added.
  for (const QORExchangeMemProductInstance_var& instance : _Instances) instances.Append(QORIExchangeProductInstance_var(instance));
  return S_OK;
}

HRESULT QORExchangeMemProduct::GetDocument(QORIExchangeInputDocument_var& document) {
  document = _Document;
  return document ? S_OK : S_FALSE;
}

HRESULT QORExchangeMemProduct::GetRepresentationFileName(QORUnicodeString& fileName) {
  fileName = _FileName;
  return _FileName.IsEmpty() ? S_FALSE : S_OK;
}

HRESULT QORExchangeMemProduct::GetNumericIdentifier(int& identifier) {
  identifier = _Number;
  return S_OK;
}

namespace {
// Shared by the user and the PLM properties, which have the same five lists, so both interfaces
// fill their outputs in the same order.
HRESULT CopyProperties(const QORExchangePropertyLists& from, QORListValQORUnicodeString& names,
                       QORListValQORUnicodeString& values, QORListValQORUnicodeString& types,
                       QORListValQORUnicodeString& formattedValues, QORListValQORUnicodeString& groups) {
  names = from.names;
  values = from.values;
  types = from.types;
  formattedValues = from.formattedValues;
  groups = from.groups;
  return S_OK;
}
}  // namespace

HRESULT QORExchangeMemProduct::GetUserProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                                                 QORListValQORUnicodeString& types,
                                                 QORListValQORUnicodeString& formattedValues,
                                                 QORListValQORUnicodeString& groups) {
  return CopyProperties(_UserProperties, names, values, types, formattedValues, groups);
}

HRESULT QORExchangeMemProduct::GetPLMProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                                                QORListValQORUnicodeString& types,
                                                QORListValQORUnicodeString& formattedValues,
                                                QORListValQORUnicodeString& groups) {
  return CopyProperties(_PLMProperties, names, values, types, formattedValues, groups);
}

HRESULT QORExchangeMemProduct::GetMaterialCount(int& count) {
  count = static_cast<int>(_Materials.size());
  return S_OK;
}

HRESULT QORExchangeMemProduct::GetMaterial(int index, QORIExchangeMaterialReference_var& material) {
  // Cleared before the range check, so a failed call leaves a null handle and not the material of
  // an earlier call. Indexes start at 0: with two materials, 0 and 1 are valid and 2 gives
  // E_INVALIDARG.
  material = nullptr;
  if (index < 0 || index >= static_cast<int>(_Materials.size())) return E_INVALIDARG;
  material = _Materials[static_cast<std::size_t>(index)];
  return S_OK;
}

const QORMetaClass* QORExchangeMemMaterial::MetaObject() {
  // A material is also a product, so its metaclass hangs below the product's and the interfaces of
  // a product remain available from it.
  return Meta<QORExchangeMemMaterial>("QORExchangeMemMaterial", QORExchangeMemProduct::MetaObject());
}
const QORMetaClass* QORExchangeMemMaterial::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemMaterial::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeMaterialReference::kIID) return Answer<QORIExchangeMaterialReference>(this, out);
  return QORExchangeMemProduct::QueryInterface(iid, out);
}

HRESULT QORExchangeMemMaterial::GetMaterialName(QORUnicodeString& name) {
  // The name reported is the product identifier, so a material needs its identifier set for this
  // to return anything useful; the separate product name is not used.
  name = Identifier();
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Product instances

const QORMetaClass* QORExchangeMemProductInstance::MetaObject() {
  return Meta<QORExchangeMemProductInstance>("QORExchangeMemProductInstance", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemProductInstance::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemProductInstance::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == QORIExchangeProductInstance::kIID) return Answer<QORIExchangeProductInstance>(this, out);
  if (SUCCEEDED(AnswerPLM(iid, out))) return S_OK;
  // PLM data and effectivity come from two helpers tried in turn, and a refusal by one merely
  // leads to the next. The order matters just for an interface that both could answer.
  if (SUCCEEDED(AnswerEffectivity(iid, out))) return S_OK;
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemProductInstance::GetInstanceName(QORUnicodeString& identifier, QORUnicodeString& name) {
  identifier = _Identifier;
  name = _Name;
  return S_OK;
}

HRESULT QORExchangeMemProductInstance::GetPosition(double matrix[9], double translation[3]) {
  // Both arrays are checked before either is written, so a rejected call changes nothing. The
  // caller provides room for nine matrix coefficients, stored in the order GetCoef uses, and three
  // translation components.
  if (!matrix || !translation) return E_INVALIDARG;
  _Placement.GetMatrix().GetCoef(matrix);
  const QORMathVector& t = _Placement.GetVector();
  translation[0] = t.GetX(), translation[1] = t.GetY(), translation[2] = t.GetZ();
  return S_OK;
}

HRESULT QORExchangeMemProductInstance::GetTransformation(QORMathTransformation& placement) {
  placement = _Placement;
  return S_OK;
}

HRESULT QORExchangeMemProductInstance::GetReferenceProduct(QORIExchangeProduct_var& product) {
  product = _Product;
  // An instance without a product is a failure and not S_FALSE, unlike a product without a
  // document, which is a normal state.
  return product ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------------------------
// Identifier properties and logs

const QORMetaClass* QORExchangeMemIdProperty::MetaObject() {
  return Meta<QORExchangeMemIdProperty>("QORExchangeMemIdProperty", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemIdProperty::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemIdProperty::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeIdProperty::kIID) return Answer<QORIExchangeIdProperty>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemIdProperty::GetIdentifier(QORUnicodeString& identifier) {
  identifier = _Identifier;
  return S_OK;
}

const QORMetaClass* QORExchangeMemLogError::MetaObject() {
  return Meta<QORExchangeMemLogError>("QORExchangeMemLogError", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemLogError::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemLogError::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeLogError::kIID) return Answer<QORIExchangeLogError>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemLogError::OpenLog(const QORUnicodeString& file) {
  // Just records the name: messages stay in the list in memory. Opening another log replaces the
  // name and keeps the messages gathered so far.
  _File = file;
  return S_OK;
}

HRESULT QORExchangeMemLogError::PutLogMessage(const QORUnicodeString& message) {
  _Messages.Append(message);
  return S_OK;
}

// Returns the messages in the order they were put. Reading does not empty the log, so a later call
// returns the earlier messages again along with the new ones.
HRESULT QORExchangeMemLogError::GetLogMessages(QORListValQORUnicodeString& messages) {
  messages = _Messages;
  return S_OK;
}
