// The configuration call-backs of the AP242 XML output document, its alternate products and its
// advanced filters.
#include <algorithm>

#include "QORDXEnvironmentVariable.h"
#include "QORExchangeErr.h"
#include "QORMsgCatalog.h"
#include "QORReport.h"
#include "QORStepTools.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLOutputDocument.h"

namespace {

// `out` carries the element when the call succeeded and wrote one.
HRESULT Carry(HRESULT result, const QORStepXMLNode& element, QORBaseUnknown_var& out) {
  // An S_FALSE that comes with an element is carried too, since SUCCEEDED accepts it. A failure or
  // a null element leaves `out` as it was, which is why the callers null it before they call.
  if (SUCCEEDED(result) && !element.IsNull()) out = QORStepXMLAbstractNode::Wrap(element);
  return result;
}

// Status 1 stands for an alternate written, 0 for a failed write and 2 for a context given without
// an instance. Nothing is reported when there is no static report.
void ReportAlternate(int status) {
  if (QORReport* report = StaticReport()) report->PutReport("AlternateProduct", status, 1);
}

// Gives the key under which `_UsageOfInstance` files an instance: its base-interface pointer, not
// the pointer of whichever interface the caller holds. The local handle is gone on return, so the
// result is for comparing only and must not be dereferenced.
const void* Identity(QORBaseUnknown* object) {
  const QORBaseUnknown_var base(object);
  return base.Get();
}

}  // namespace

// The template body is in this source file, so only code here can instantiate it. The two
// relationship call-backs below do so, one for each relationship interface.
template <class Relationship>
HRESULT QORStepXMLOutputDocument::Relate(
    HRESULT (QORStepXMLWriterConfig::*write)(const QORStepXMLNode&, const QORStepXMLNode&, const QORVar<Relationship>&,
                                             QORStepXMLNode&),
    const QORBaseUnknown_var& first, const QORBaseUnknown_var& second, const QORBaseUnknown_var& relationship,
    QORBaseUnknown_var& out) {
  // Clearing `out` first means that no early return leaves an older element in it. It also means
  // that a caller must not pass the same variable as `out` and as `first` or `second`, which are
  // read afterwards.
  out = nullptr;
  if (!_ConfigWriter) return E_FAIL;
  // Both ends must be handles that wrap elements already written. When either yields no node, the
  // call ends with E_FAIL before the writer is reached.
  const QORStepXMLNode a = QORStepXMLAbstractNode::FromHandle(first), b = QORStepXMLAbstractNode::FromHandle(second);
  if (a.IsNull() || b.IsNull()) return E_FAIL;
  QORStepXMLNode element;
  return Carry((_ConfigWriter.Get()->*write)(a, b, QORVar<Relationship>(relationship.Get()), element), element, out);
}

QORUnicodeString QORStepXMLOutputDocument::ConfigurationFileName(const QORUnicodeString& rootName) {
  // The ending is fixed here, whatever extension the root file's name has.
  return QORDXFileSystem::GetBasename(rootName) + "_config.stpx";
}

HRESULT QORStepXMLOutputDocument::CreateModel(const QORBaseUnknown_var& model, QORBaseUnknown_var& out) {
  out = nullptr;
  // The first model makes and initializes the writer, and later models reuse it. The other
  // configuration call-backs return E_FAIL while there is no writer, so a model has to come before
  // versions, variant classes, variants and relationships.
  if (!_ConfigWriter) {
    _ConfigWriter = QORMake<QORStepXMLWriterConfig>();
    if (!_ConfigWriter) return E_FAIL;
    _ConfigWriter->Initialize();
  }
  QORStepXMLNode element;
  const HRESULT hr = _ConfigWriter->CreateModel(QORIExchangeConfigModel_var(model.Get()), element);
  out = QORStepXMLAbstractNode::Wrap(element);
  return hr;
}

HRESULT QORStepXMLOutputDocument::CreateModelVersion(const QORBaseUnknown_var& model, const QORBaseUnknown_var& version,
                                                     QORBaseUnknown_var& out) {
  out = nullptr;
  if (!_ConfigWriter) return E_FAIL;
  // `model` is the handle that carries the written model element, not the exchange model that
  // CreateModel takes; `version` is still the exchange object and is converted to its interface
  // below.
  const QORStepXMLNode modelElement = QORStepXMLAbstractNode::FromHandle(model);
  if (modelElement.IsNull()) return E_FAIL;
  QORStepXMLNode element;
  return Carry(_ConfigWriter->CreateModelVersion(modelElement, QORIExchangeConfigModelVersion_var(version.Get()), element),
               element, out);
}

HRESULT QORStepXMLOutputDocument::CreateVariantClass(const QORBaseUnknown_var& variantClass, QORBaseUnknown_var& out) {
  out = nullptr;
  if (!_ConfigWriter) return E_FAIL;
  QORStepXMLNode element;
  return Carry(_ConfigWriter->CreateVariantClass(QORIExchangeConfigVariantClass_var(variantClass.Get()), element),
               element, out);
}

HRESULT QORStepXMLOutputDocument::CreateVariant(const QORBaseUnknown_var& variant, const QORUnicodeString& name,
                                                QORBaseUnknown_var& out) {
  out = nullptr;
  if (!_ConfigWriter) return E_FAIL;
  QORStepXMLNode element;
  return Carry(_ConfigWriter->CreateVariant(QORIExchangeConfigVariant_var(variant.Get()), name, element), element, out);
}

HRESULT QORStepXMLOutputDocument::CreateVariantClassRelationship(const QORBaseUnknown_var& first,
                                                                 const QORBaseUnknown_var& second,
                                                                 const QORBaseUnknown_var& relationship,
                                                                 QORBaseUnknown_var& out) {
  return Relate<QORIExchangeConfigVariantClassRelationship>(&QORStepXMLWriterConfig::CreateVariantClassRelationship,
                                                            first, second, relationship, out);
}

HRESULT QORStepXMLOutputDocument::CreateVariantRelationship(const QORBaseUnknown_var& first,
                                                            const QORBaseUnknown_var& second,
                                                            const QORBaseUnknown_var& relationship,
                                                            QORBaseUnknown_var& out) {
  return Relate<QORIExchangeConfigVariantRelationship>(&QORStepXMLWriterConfig::CreateVariantRelationship, first,
                                                       second, relationship, out);
}

HRESULT QORStepXMLOutputDocument::CreateApplicativeDataReference(const QORIExchangeInputDocument_var& document,
                                                                 QORBaseUnknown_var& out) {
  out = nullptr;
  if (!document) return E_INVALIDARG;
  // The alternates refer to part views and usages written earlier, so this call has to follow the
  // walk's product and instance call-backs; an alternate whose view is not found is skipped.
  if (QORDXEnvironmentVariable::HasBeenSet("STEPPDM_Alternate")) {
    QORIExchangeRepresentation_var representation;
    if (document->GetRepresentation("AlternateProductRepresentation", representation) == S_OK)
      if (const QORIExchangeAlternateProductRepresentation_var alternates(representation); alternates) {
        QORListVal<QORIExchangeAlternateProduct_var> list;
        if (SUCCEEDED(alternates->GetAlternateProducts(list)) && !list.IsEmpty()) ManageAlternateProducts(list);
      }
  }
  // The outcome of the alternates is not passed on: the caller gets the result of announcing the
  // animation keys.
  return AnnounceAnimationKeys(document);
}

// Each alternate product is handled by the size of its context list: 0 makes it an alternative
// version of the base part, 1 or 2 a substitution inside one assembly. A longer context is passed
// over without a report.
HRESULT QORStepXMLOutputDocument::ManageAlternateProducts(const QORListVal<QORIExchangeAlternateProduct_var>& alternates) {
  for (const QORIExchangeAlternateProduct_var& alternate : alternates) {
    if (!alternate) continue;
    QORIExchangeProduct_var base;
    QORListValQORIExchangeProduct_var products;
    QORListVal<QORListValQORHandles_var> contexts;
    alternate->GetBaseProduct(base);
    alternate->GetAlternates(products, contexts);
    // Entry i of `contexts` belongs to entry i of `products`, so lists of different lengths cannot
    // be paired and the whole alternate is skipped.
    if (!base || products.Size() != contexts.Size()) continue;
    QORUnicodeString baseKey;
    if (FAILED(BuildProductReferenceMappingKey(base, baseKey))) continue;
    // This may be null without ending the alternate: only the case without context needs the
    // base's view, while the others work from the context product's view and the recorded usages.
    const QORStepXMLNode baseNode = GetStepXMLNodeFromExchangeProduct(base);
    for (int i = 1; i <= products.Size(); ++i) {
      const QORIExchangeProduct_var& product = products[i];
      const QORStepXMLNode altNode = GetStepXMLNodeFromExchangeProduct(product);
      if (!product || altNode.IsNull()) continue;
      const QORListValQORHandles_var& context = contexts[i];
      if (context.Size() == 0) {
        QORStepXMLWriterPS* writer = nullptr;
        if (baseNode.IsNull() || GetAssociatedWriterToPartView(baseNode, writer) != S_OK) continue;
        // In a document of its own, the alternate is referred to by a reference view of its file:
        // the relationship names an element of the base's document.
        QORStepXMLNode alternateView = altNode;
        // When both parts share one writer, `altNode` is used as it stands. Otherwise the base's
        // writer makes a reference view, and if the alternate's file has no name yet, the view is
        // queued for WriteDeferredReferences.
        if (PerProductWriters()) {
          QORStepXMLWriterPS* altWriter = nullptr;
          if (GetAssociatedWriterToPartView(altNode, altWriter) != S_OK) continue;
          // A root's file is named only at the save: its reference view names it then.
          const bool named = !altWriter->GetFileName().IsEmpty();
          if (altWriter != writer && writer->WritePartReference(altWriter, alternateView, named) == S_OK && !named)
            _DeferredReferences.push_back({writer, alternateView, altWriter});
        }
        ReportAlternate(SUCCEEDED(writer->WriteAlternatePartVersion(alternate, baseNode, alternateView)) ? 1 : 0);
      } else if (context.Size() <= 2) {
        // The first context entry is the assembly product in which the substitution holds, and a
        // second entry, when present, is the one instance to substitute. The lists count from 1.
        const QORIExchangeProduct_var contextProduct(context[1].Get());
        const QORStepXMLNode contextNode = GetStepXMLNodeFromExchangeProduct(contextProduct);
        if (!contextProduct || contextNode.IsNull()) continue;
        QORListValQORIExchangeProductInstance_var instances;
        if (context.Size() == 2) {
          instances.Append(QORIExchangeProductInstance_var(context[2].Get()));
        } else {
          // Without an instance in the context, every instance of the base in the assembly is
          // taken, which is reported as status 2 and with a message. If the assembly holds A and C
          // of the base and B of another product, `instances` becomes A and C.
          ReportAlternate(2);
          if (QORExchangeErr* sink = GetExchangeErr())
            sink->PutUnicodeMessage(QORMsgCatalog::BuildMessage("QORStepMsg",
                                                                "QORStepMsg.Exp.DegeneratedAlternateContextProduct", {}),
                                    0, 1);
          QORListValQORIExchangeProductInstance_var all;
          contextProduct->GetProductInstances(all);
          for (const QORIExchangeProductInstance_var& instance : all) {
            QORIExchangeProduct_var referenced;
            QORUnicodeString key;
            // Products are matched by their mapping key rather than by pointer, so two handles
            // that build the same key count as the same base.
            if (instance && SUCCEEDED(instance->GetReferenceProduct(referenced)) &&
                SUCCEEDED(BuildProductReferenceMappingKey(referenced, key)) && key == baseKey)
              instances.Append(instance);
          }
        }
        QORStepXMLWriterPS* writer = nullptr;
        // The occurrences belong to the assembly's document, so the writer is looked up from the
        // context view and not from the alternate's.
        if (GetAssociatedWriterToPartView(contextNode, writer) != S_OK) continue;
        for (const QORIExchangeProductInstance_var& instance : instances) {
          if (!instance) continue;
          // An instance for which no usage was recorded has nothing to substitute and is skipped
          // without a report.
          const auto found = _UsageOfInstance.find(Identity(instance.Get()));
          if (found == _UsageOfInstance.end()) continue;
          QORStepXMLNode altOccurrence;
          // The alternate first gets an occurrence of its own in the assembly for the same
          // instance, then that occurrence is related to the original usage. A failure in either
          // step reports 0 for this instance, and the loop goes on with the next.
          HRESULT hr = WriteUsage(contextNode, altNode, instance, altOccurrence);
          if (SUCCEEDED(hr)) hr = writer->WriteAlternateOccurrence(alternate, found->second, altOccurrence);
          ReportAlternate(SUCCEEDED(hr) ? 1 : 0);
        }
      }
    }
  }
  return S_OK;
}

void QORStepXMLOutputDocument::WriteAdvancedFilters(const QORIExchangeInputDocument_var& input) {
  // Only the low byte holds the level compared here: 0x0102 gives 2 and passes, 0x0101 gives 1 and
  // ends the call.
  if ((QORStepTools::GetXMLSchemasForExport() & 0xFF) < 2 ||
      !QORDXEnvironmentVariable::HasBeenSet("STEPPDM_AdvancedFilter_Definition"))
    return;
  QORIExchangeRepresentation_var representation;
  if (input->GetRepresentation("AdvFilterRepresentation", representation) != S_OK) return;
  if (const QORIExchangeAdvancedFilterRepresentation_var filters(representation); filters) {
    QORListVal<QORIExchangeAdvancedFilter_var> list;
    filters->GetAdvancedFilters(list);
    ManageAdvancedFiltering(list);
  }
}

HRESULT QORStepXMLOutputDocument::ManageAdvancedFiltering(const QORListVal<QORIExchangeAdvancedFilter_var>& filters) {
  for (const QORIExchangeAdvancedFilter_var& filter : filters) {
    if (!filter) continue;
    QORUnicodeString name, description;
    QORIExchangeProduct_var product;
    filter->GetFilterDescription(name, description, product);
    const QORStepXMLNode node = GetStepXMLNodeFromExchangeProduct(product);
    QORStepXMLWriterPS* owner = nullptr;
    // A filter needs a product whose view has been written, because that view leads to the owning
    // writer and, through its ancestor, to the part version that takes the configuration.
    if (node.IsNull() || GetAssociatedWriterToPartView(node, owner) != S_OK) continue;
    QORStepXMLNode partVersion;
    if (QORStepXMLWriterService::FindAncestor(node, "PartVersion", partVersion) != S_OK) continue;
    owner->WriteFilteredConfiguration(filter, partVersion);
    // The other documents name the owner's file, which may get its name only at the save.
    _FilterDefinitions.push_back({filter, owner});
  }
  return S_OK;
}

// Call this once the referenced writers have their file names, since the name is read here and not
// when the view was queued. Emptying the list keeps a second call from assigning the documents
// again.
void QORStepXMLOutputDocument::WriteDeferredReferences() {
  for (const DeferredReference& deferred : _DeferredReferences)
    deferred.writer->AssignDocument(deferred.view, deferred.referenced->GetFileName(), "assembly");
  _DeferredReferences.clear();
}

void QORStepXMLOutputDocument::WriteFilterDefinitions() {
  for (const PendingFilterDefinition& pending : _FilterDefinitions) {
    // Starting with the owner keeps the definition out of the document that holds the
    // configuration. The list also covers a writer registered under several identifiers: with W1
    // as owner and entries W1, W2, W2, only W2 is written, and once.
    std::vector<QORStepXMLWriterPS*> done{pending.owner};
    for (const auto& [identifier, writer] : _Writers) {
      if (!writer || std::find(done.begin(), done.end(), writer.Get()) != done.end()) continue;
      done.push_back(writer.Get());
      writer->WriteFilterDefinition(pending.filter, pending.owner->GetFileName());
    }
  }
  _FilterDefinitions.clear();
}
