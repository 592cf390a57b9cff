// The AP242 XML output document: life cycle, options, import, the product-structure call-backs
// and the save of the ".stpx" target.
#include "QORStepXMLOutputDocument.h"

#include "QORDXFileSystem.h"
#include "QORDXStats.h"
#include "QORDisplayAdvController.h"
#include "QORStepOptions.h"
#include "QORStepTools.h"
#include "QORStepXMLAbstractNode.h"
#include "QORTie.h"

const QORMetaClass* QORStepXMLOutputDocument::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLOutputDocument", ConfigMngtAbstractFactoryDXTranslator::MetaObject()});
}

const QORMetaClass* QORStepXMLOutputDocument::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* QORStepXMLOutputDocument::CreateComponent() { return new QORStepXMLOutputDocument; }

QORStepXMLOutputDocument::~QORStepXMLOutputDocument() = default;

HRESULT QORStepXMLOutputDocument::Initialize() {
  _AssemblyMode = QORStepTools::GetAsmForExport() & 0xFF;
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::SetConversionOptions(const QORListValQORUnicodeString& keys,
                                                       const QORListValQORUnicodeString& values) {
  const HRESULT result = ConfigMngtAbstractFactoryDXTranslator::SetConversionOptions(keys, values);
  if (const QORStepOptions* options = QORStepTools::GetStepOptions(); options && options->HiddenBodiesSetting() == 1) {
    _OptionKeys.Append(QORUnicodeString("ExportHiddenBodiesMode"));
    _OptionValues.Append(QORUnicodeString("False"));
  }
  if (QORStepOptionsFromVorn* store = QORStepOptionsFromVorn::GetInstance(); store && !keys.IsEmpty())
    for (int i = 1; i <= keys.Size(); ++i) store->SetVornConversionOptionForStep(keys[i], values[i]);
  return result;
}

HRESULT QORStepXMLOutputDocument::GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text) {
  return ConfigMngtAbstractFactoryDXTranslator::GetOptionStatus(name, status, text);
}

HRESULT QORStepXMLOutputDocument::Import(QORIExchangeInputDocument_var& input) {
  if (!input) return E_INVALIDARG;
  QORDXStats* stats = QORDXStats::QORDXStatsCurrent;
  if (stats) {
    stats->StartMemoryRecord(15);
    stats->StartTimer(167);
  }
  const HRESULT result = ConfigMngtAbstractFactoryDXTranslator::Import(input);
  if (stats) {
    stats->EndTimer(167);
    stats->EndMemoryRecord(15);
  }
  return result;
}

HRESULT QORStepXMLOutputDocument::SaveAs(const QORUnicodeString* path) {
  if (!path) return E_INVALIDARG;
  const QORUnicodeString extension =
      QORStepTools::IsActiveSTEPCompress() ? QORUnicodeString(".stpxZ") : QORDXFileSystem::GetExtension(*path);
  const auto isExtension = [&](const char* e) { return extension.Compare(e) != 0; };
  if (isExtension(".stpxZ") || isExtension(".stpA")) return E_NOTIMPL;
  if (!isExtension(".stpx")) return E_UNEXPECTED;
  if (_Writers.IsEmpty()) return E_FAIL;

  const QORDXStatsScope timer(168);
  const QORUnicodeString targetDir = QORDXFileSystem::GetDirectory(*path);
  const QORUnicodeString rootName = QORDXFileSystem::GetBasename(*path) + ".stpx";
  const QORUnicodeString saveDir = targetDir.IsEmpty() ? QORUnicodeString(".") : targetDir;
  HRESULT result = S_OK;
  for (const auto& [identifier, writer] : _Writers) {
    if (!writer) continue;
    if (writer->GetFileName().IsEmpty()) writer->SetFileName(rootName);
    // A writer met again (the shared writer has one entry per product) answers S_FALSE.
    result = QORKeepFirstFailure(result, writer->Save(saveDir));
    if (_AssemblyMode == 1 || _AssemblyMode == 2) break;
  }
  return FAILED(result) ? result : S_OK;
}

HRESULT QORStepXMLOutputDocument::Close() { return S_OK; }

HRESULT QORStepXMLOutputDocument::SetLogError(QORIExchangeLogError* log) {
  _LogError = log;
  return S_OK;
}

QORStepXMLWriterPS* QORStepXMLOutputDocument::GetNonNestedWriter() const { return _Writers.First(); }

HRESULT QORStepXMLOutputDocument::GetAssociatedWriterToPartView(const QORStepXMLNode& node,
                                                                QORStepXMLWriterPS*& writer) const {
  writer = nullptr;
  if (node.IsNull()) return E_INVALIDARG;
  QORUnicodeString identifier;
  if (FAILED(QORStepXMLWriterService::GetPartVersionId(node, identifier))) return E_FAIL;
  writer = _Writers.Find(identifier);
  return writer ? S_OK : E_FAIL;
}

HRESULT QORStepXMLOutputDocument::CreateProductReference(const QORIExchangeProduct_var& product,
                                                         const QORUnicodeString& name, QORBaseUnknown_var& out,
                                                         unsigned char) {
  out = nullptr;
  if (QORDisplayAdvController* progress = QORDisplayAdvController::GetCurrentController()) progress->SetText(name);
  // One writer for the whole structure, made with the first product, whatever the assembly mode.
  QORStepXMLWritersMap::Writer_var writer;
  if (!_Writers.IsEmpty()) {
    writer = _Writers.First();
    if (!writer) return E_FAIL;
  } else {
    writer = QORMake<QORStepXMLWriterPS>();
    writer->Init();
  }
  QORStepXMLNode view;
  writer->WritePart(product, name, view);
  QORUnicodeString identifier;
  if (FAILED(QORStepXMLWriterService::GetPartVersionId(view, identifier))) return E_UNEXPECTED;
  _Writers.Put(identifier, writer);
  out = QORStepXMLAbstractNode::Wrap(view);
  return out ? S_OK : E_FAIL;
}

HRESULT QORStepXMLOutputDocument::CreateProductReferenceInstance(const QORBaseUnknown_var& father,
                                                                 const QORBaseUnknown_var& child,
                                                                 const QORIExchangeProductInstance_var& instance,
                                                                 QORBaseUnknown_var& out) {
  const QORStepXMLNode parentView = QORStepXMLAbstractNode::FromHandle(father);
  const QORStepXMLNode childView = QORStepXMLAbstractNode::FromHandle(child);
  QORStepXMLNode usage;
  if (QORStepXMLWriterPS* writer = nullptr; GetAssociatedWriterToPartView(parentView, writer) == S_OK)
    writer->WriteOccurrence(parentView, childView, instance, usage);
  out = QORStepXMLAbstractNode::Wrap(usage);
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::CreateRepReference(const QORIExchangeInputDocument_var&, const QORUnicodeString&,
                                                     const QORUnicodeString&, QORBaseUnknown_var&) {
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::CreateRepReference(const QORIExchangeInputDocument_var&,
                                                     const QORIExchangeProduct_var&, const QORUnicodeString&,
                                                     QORBaseUnknown_var&) {
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::CreateRepReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                             QORBaseUnknown_var&) {
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::CreateApplicativeDataReference(const QORIExchangeInputDocument_var& document,
                                                                 QORBaseUnknown_var& out) {
  out = nullptr;
  return document ? S_FALSE : E_INVALIDARG;
}

HRESULT QORStepXMLOutputDocument::UpdateProductReference(const QORIExchangeProduct_var&, QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::UpdateProductReferenceInstance(const QORIExchangeProductInstance_var&,
                                                                 QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::UpdateRepReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                             QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::CreateApplicativeDataReferenceInstance(const QORBaseUnknown_var&,
                                                                         const QORBaseUnknown_var&,
                                                                         QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::InitMappingLifeCycle() { return E_NOTIMPL; }
HRESULT QORStepXMLOutputDocument::CloseMappingLifeCycle() { return E_NOTIMPL; }

HRESULT QORStepXMLOutputDocument::CreateModel(const QORBaseUnknown_var&, QORBaseUnknown_var&) { return E_NOTIMPL; }
HRESULT QORStepXMLOutputDocument::CreateModelVersion(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                     QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::CreateVariantClass(const QORBaseUnknown_var&, QORBaseUnknown_var&) { return E_NOTIMPL; }
HRESULT QORStepXMLOutputDocument::CreateVariant(const QORBaseUnknown_var&, const QORUnicodeString&, QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::CreateVariantClassRelationship(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                                 const QORBaseUnknown_var&, QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::CreateVariantRelationship(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                            const QORBaseUnknown_var&, QORBaseUnknown_var&) {
  return E_NOTIMPL;
}

HRESULT QORStepXMLOutputDocument::EndPartProcessForInstance(const QORIExchangeProductInstance_var&) { return E_NOTIMPL; }
HRESULT QORStepXMLOutputDocument::CreateProductApplicativeDataReference(QORIExchangeProduct_var,
                                                                        QORListValQORIExchangeRepresentation_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::CreateProductApplicativeDataReferenceInstance(
    QORIExchangeProductInstance_var, QORIExchangeProduct_var, QORListValQORIExchangeRepresentation_var&) {
  return E_NOTIMPL;
}

QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORStepXMLOutputDocument(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeOutputDocument, QORStepXMLOutputDocument>(impl);
}
QORBaseUnknown* CreateTIEQORIExchangeTranslatorQORStepXMLOutputDocument(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeTranslator, QORStepXMLOutputDocument>(impl);
}
QORBaseUnknown* CreateTIEQORIExchangeConfigMngtTranslatorQORStepXMLOutputDocument(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeConfigMngtTranslator, QORStepXMLOutputDocument>(impl);
}
QORBaseUnknown* CreateTIEQORIExchangeTranslatorTmpQORStepXMLOutputDocument(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeTranslatorTmp, QORStepXMLOutputDocument>(impl);
}
