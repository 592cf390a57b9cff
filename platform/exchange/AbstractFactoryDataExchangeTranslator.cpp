#include "AbstractFactoryDataExchangeTranslator.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "QORDXAssemblyDataMapping.h"
#include "QORIExchangeConfigMngtTranslator.h"
#include "QORIExchangeKinematics.h"

namespace {

// Representations of an input document that are its applicative data.
constexpr const char* kApplicativeData[] = {"AnnotationSetRepresentation", "AlternateProductRepresentation",
                                            "Vorn_KINEMATIC_REPRESENTATION"};

constexpr const char* kMotion = "Vorn_KINEMATIC_REPRESENTATION";

QORIExchangeRepresentation_var Representation(const QORIExchangeInputDocument_var& document, const char* type) {
  QORIExchangeRepresentation_var representation;
  if (document && document->GetRepresentation(type, representation) != S_OK) representation = nullptr;
  return representation;
}

// The representation reported for a document: the first geometric one, else the first one the
// document holds that is not its product structure; null when there is none.
QORIExchangeRepresentation_var ReportedRepresentation(const QORIExchangeInputDocument_var& document) {
  if (!document) return {};
  for (const char* type : {kQORBoundaryRepresentation, kQORTessellatedRepresentation, kQORStreamRepresentation})
    if (QORIExchangeRepresentation_var r = Representation(document, type)) return r;
  QORListValQORUnicodeString types;
  if (FAILED(document->GetRepresentationTypes(types))) return {};
  for (const QORUnicodeString& type : types) {
    // An assembly's motion is applicative data, reported as such.
    if (type == kQORProductStructureRepresentation || type == kMotion) continue;
    if (QORIExchangeRepresentation_var r = Representation(document, type.c_str())) return r;
  }
  return {};
}

QORUnicodeString NameOf(const QORIExchangeRepresentation_var& representation) {
  QORUnicodeString name;
  if (representation) representation->GetName(name);
  return name;
}

// The identity of a component, whatever interface it is reached through.
const void* Identity(QORBaseUnknown* object) {
  void* base = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_QORBaseUnknown, &base)) || !base) return object;
  static_cast<QORBaseUnknown*>(base)->Release();
  return base;
}

}  // namespace

// The walk keeps its own stack of products being walked, so that an assembly of any depth is
// walked in the same order as a recursive walk would, without using the thread's stack for it.
class AbstractFactoryDataExchangeTranslator::Walk {
 public:
  Walk(AbstractFactoryDataExchangeTranslator& owner, QORIExchangeTranslator& target)
      : owner_(owner), target_(target), mapping_(QORDXAssemblyDataMapping::GetInstance()) {}

  HRESULT Run(const QORIExchangeInputDocument_var& input) {
    QORListValQORIExchangeProduct_var roots;
    if (const QORIExchangeProductRepresentation_var structure{Representation(input, kQORProductStructureRepresentation)})
      if (FAILED(structure->GetRootProducts(roots))) roots.Clear();
    for (const QORIExchangeProduct_var& root : roots)
      if (const HRESULT hr = Structure(root); FAILED(hr)) return hr;
    if (roots.IsEmpty()) {
      if (const QORIExchangeRepresentation_var own = ReportedRepresentation(input)) {
        QORBaseUnknown_var out;
        // A document that answers the second interface learns that the representation has no
        // product.
        const QORIExchangeTranslatorTmp_var withProduct(static_cast<QORBaseUnknown*>(&owner_));
        if (const HRESULT hr = withProduct ? withProduct->CreateRepReference(input, nullptr, NameOf(own), out)
                                           : target_.CreateRepReference(input, QORUnicodeString(), NameOf(own), out);
            FAILED(hr))
          return hr;
      }
    }
    for (const char* type : kApplicativeData) {
      if (!Representation(input, type)) continue;
      QORBaseUnknown_var out;
      if (const HRESULT hr = target_.CreateApplicativeDataReference(input, out); FAILED(hr)) return hr;
      break;
    }
    return S_OK;
  }

 private:
  // A product being walked: its handle, its instances and the next one to report.
  struct Frame {
    QORBaseUnknown_var handle;
    QORListValQORIExchangeProductInstance_var instances;
    int next = 1;
    const void* self = nullptr;
    QORIExchangeProductInstance_var pending;  // the instance whose product is being walked
    QORIExchangeInputDocument_var motion;     // the document of a product that holds a motion
  };

  // The structure below `root`, depth first: each product when first met, then each of its
  // instances after the instance's product.
  HRESULT Structure(const QORIExchangeProduct_var& root) {
    QORBaseUnknown_var handle;
    std::optional<Frame> first;
    if (const HRESULT hr = Meet(root, true, handle, first); FAILED(hr)) return hr;
    if (!first) return S_OK;
    std::vector<Frame> stack;
    stack.push_back(std::move(*first));
    QORBaseUnknown_var finished;  // the handle of the product whose walk just ended
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.pending) {
        const QORIExchangeProductInstance_var instance = std::move(frame.pending);
        frame.pending = nullptr;
        if (const HRESULT hr = Report(frame.handle, finished, instance); FAILED(hr)) return hr;
        continue;
      }
      if (frame.next > frame.instances.Size()) {
        // The motion of an assembly, once every instance below it is reported; its writer's
        // answer does not stop the walk.
        if (frame.motion) {
          QORBaseUnknown_var out;
          target_.CreateApplicativeDataReferenceInstance(frame.handle, QORBaseUnknown_var(frame.motion.Get()), out);
        }
        path_.erase(frame.self);
        finished = frame.handle;
        stack.pop_back();
        continue;
      }
      const QORIExchangeProductInstance_var instance = frame.instances[frame.next++];
      if (!instance) continue;
      QORIExchangeProduct_var child;
      if (FAILED(instance->GetReferenceProduct(child)) || !child) continue;
      if (path_.contains(Identity(child.Get()))) continue;  // a cycle: the child is an ancestor
      QORBaseUnknown_var childHandle;
      std::optional<Frame> below;
      if (const HRESULT hr = Meet(child, false, childHandle, below); FAILED(hr)) return hr;
      if (below) {
        frame.pending = instance;
        stack.push_back(std::move(*below));  // `frame` is not used past this point
        continue;
      }
      if (const HRESULT hr = Report(frame.handle, childHandle, instance); FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // Reports `product` when it is met for the first time and gives the frame to walk its
  // instances; `handle` receives the handle the document returned for it.
  HRESULT Meet(const QORIExchangeProduct_var& product, bool root, QORBaseUnknown_var& handle,
               std::optional<Frame>& frame) {
    handle = nullptr;
    frame.reset();
    if (!product) return S_OK;
    QORUnicodeString key;
    BuildProductReferenceMappingKey(product, key);
    if (owner_.LocateProductReference(key, handle) == S_OK) return S_OK;

    QORUnicodeString identifier, version, name, description, nomenclature;
    int source = 2;
    product->GetProductInformation(identifier, version, name, description, nomenclature, source);
    if (const HRESULT hr = target_.CreateProductReference(product, identifier, handle, root ? 1 : 0); FAILED(hr))
      return hr;
    owner_._ProductReferences[key] = handle;

    QORIExchangeInputDocument_var document;
    if (product->GetDocument(document) == S_OK && document) {
      if (const QORIExchangeRepresentation_var representation = ReportedRepresentation(document)) {
        QORBaseUnknown_var repHandle, link;
        // A document that answers the second interface learns the representation's product.
        const QORIExchangeTranslatorTmp_var withProduct(static_cast<QORBaseUnknown*>(&owner_));
        if (const HRESULT hr = withProduct ? withProduct->CreateRepReference(document, product, NameOf(representation), repHandle)
                                           : target_.CreateRepReference(document, identifier, NameOf(representation), repHandle);
            FAILED(hr))
          return hr;
        if (const HRESULT hr = target_.CreateRepReferenceInstance(handle, repHandle, link); FAILED(hr)) return hr;
      }
    }

    QORIExchangeInputDocument_var motion;
    if (document && Representation(document, kMotion)) {
      // Announced before the assembly's instances are reported, so that they can be found.
      QORBaseUnknown_var out;
      if (const HRESULT hr = target_.CreateApplicativeDataReference(document, out); FAILED(hr)) return hr;
      motion = document;
    }

    // A product's mechanisms (its applicative data) are the document's to take or leave.
    if (const QORIExchangeTranslatorTmp_var withProduct(static_cast<QORBaseUnknown*>(&owner_));
        withProduct && static_cast<bool>(QORIExchangeProductTmp_var(product))) {
      QORListValQORIExchangeRepresentation_var unused;
      withProduct->CreateProductApplicativeDataReference(product, unused);
    }

    frame.emplace();
    frame->handle = handle;
    frame->motion = motion;
    if (FAILED(product->GetProductInstances(frame->instances))) frame->instances.Clear();
    frame->self = Identity(product.Get());
    path_.insert(frame->self);
    return S_OK;
  }

  HRESULT Report(const QORBaseUnknown_var& father, const QORBaseUnknown_var& childHandle,
                 const QORIExchangeProductInstance_var& instance) {
    QORBaseUnknown_var out;
    const HRESULT hr = target_.CreateProductReferenceInstance(father, childHandle, instance, out);
    if (FAILED(hr)) return hr;
    if (QORIExchangeProduct_var child;
        SUCCEEDED(instance->GetReferenceProduct(child)) && static_cast<bool>(QORIExchangeProductTmp_var(child)))
      if (const QORIExchangeTranslatorTmp_var withProduct(static_cast<QORBaseUnknown*>(&owner_)); withProduct) {
        QORListValQORIExchangeRepresentation_var unused;
        withProduct->CreateProductApplicativeDataReferenceInstance(instance, child, unused);
      }
    if (mapping_) {
      const QORUnicodeString key = QORDXAssemblyDataMapping::InternalMappingKey(instance);
      if (!key.IsEmpty()) mapping_->StoreInstanceObject(key, QORDXAssemblyDataMapping::kProductInstanceType, out);
    }
    return S_OK;
  }

  AbstractFactoryDataExchangeTranslator& owner_;
  QORIExchangeTranslator& target_;
  QORDXAssemblyDataMapping* mapping_;
  std::set<const void*> path_;  // the products from the root to the one being walked
};

const QORMetaClass* AbstractFactoryDataExchangeTranslator::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"AbstractFactoryDataExchangeTranslator", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* AbstractFactoryDataExchangeTranslator::GetMetaObject() const { return MetaObject(); }

HRESULT AbstractFactoryDataExchangeTranslator::SetConversionOptions(const QORListValQORUnicodeString& keys,
                                                                   const QORListValQORUnicodeString& values) {
  if (&keys != &_OptionKeys) _OptionKeys = keys;
  if (&values != &_OptionValues) _OptionValues = values;
  return keys.Size() == values.Size() ? S_OK : S_FALSE;
}

HRESULT AbstractFactoryDataExchangeTranslator::GetOptionStatus(const QORUnicodeString& name, int& status,
                                                              QORUnicodeString& text) {
  const int at = _OptionKeys.Locate(name);
  status = at && at <= _OptionValues.Size() ? 1 : 0;
  text = status ? _OptionValues[at] : QORUnicodeString();
  return status ? S_OK : S_FALSE;
}

HRESULT AbstractFactoryDataExchangeTranslator::Import(QORIExchangeInputDocument_var& input) {
  if (!input) return E_INVALIDARG;
  const QORIExchangeTranslator_var target(static_cast<QORBaseUnknown*>(this));
  if (!target) return E_NOINTERFACE;
  _ProductReferences.clear();
  return Walk(*this, *target).Run(input);
}

HRESULT AbstractFactoryDataExchangeTranslator::BuildProductReferenceMappingKey(const QORIExchangeProduct_var& product,
                                                                              QORUnicodeString& key) {
  key.Clear();
  if (!product) return E_INVALIDARG;
  return key.BuildFromNum(reinterpret_cast<std::uintptr_t>(Identity(product.Get())), "%llx");
}

HRESULT AbstractFactoryDataExchangeTranslator::LocateProductReference(const QORUnicodeString& key,
                                                                     QORBaseUnknown_var& reference) const {
  const auto it = _ProductReferences.find(key);
  reference = it == _ProductReferences.end() ? QORBaseUnknown_var() : it->second;
  return it == _ProductReferences.end() ? S_FALSE : S_OK;
}
