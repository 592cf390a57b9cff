// The host's applicative-data exporters (composites, annotation sets) and the log of host
// components; the registration table of the library.
#include <array>
#include <span>

#include "QORDictionary.h"
#include "QORHostComponents.h"
#include "QORHostObject.h"
#include "QORModule.h"
#include "QORTie.h"

namespace {

using qorhost::Answer;
using qorhost::Meta;

constexpr const char* kTessellatedAnnotations = "3dTessellatedAnnotationRepresentation";
constexpr const char* kSemanticAnnotations = "3dSemanticAnnotationRepresentation";

// A document that shows only the annotation representations of another: what the annotation-set
// exporter hands a representation document, so that it writes the annotations and nothing else.
class AnnotationsOf final : public virtual QORIExchangeInputDocument {
 public:
  // The view keeps the document it wraps and forwards to it; it holds no data of its own.
  explicit AnnotationsOf(QORIExchangeInputDocument_var document) : _Document(std::move(document)) {}
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out && iid == QORIExchangeInputDocument::kIID) return Answer<QORIExchangeInputDocument>(this, out);
    return QORBaseUnknown::QueryInterface(iid, out);
  }
  // Load and Close succeed without touching the wrapped document: it is already loaded, and
  // whoever closes the view must not close the document under its owner.
  HRESULT Load(const QORUnicodeString&) override { return S_OK; }
  HRESULT Close() override { return S_OK; }
  HRESULT GetPath(QORUnicodeString& path) override { return _Document->GetPath(path); }
  HRESULT GetRepresentation(const QORUnicodeString& type, QORIExchangeRepresentation_var& representation) override {
    // Cleared before the type is looked at, so a refused type leaves the caller with null and not
    // with an earlier representation.
    representation = nullptr;
    // This filter is what hides the rest of the document: any other type gets S_FALSE, as if the
    // document had none, and the wrapped document is not even asked.
    if (type.View() != kTessellatedAnnotations && type.View() != kSemanticAnnotations) return S_FALSE;
    return _Document->GetRepresentation(type, representation);
  }
  // The annotations read the options of their own document.
  HRESULT SetOption(const QORUnicodeString& key, const QORUnicodeString& value) override {
    return _Document->SetOption(key, value);
  }
  HRESULT GetOption(const QORUnicodeString& key, QORUnicodeString& value) override {
    return _Document->GetOption(key, value);
  }
  HRESULT GetRepresentationTypes(QORListValQORUnicodeString& types) override {
    // The list is built by asking for each of the two types, so it names only those the document
    // really delivers. A document with tessellated but no semantic annotations gives a list of
    // one; with neither, the list is empty and the answer is still S_OK.
    types.Clear();
    for (const char* type : {kTessellatedAnnotations, kSemanticAnnotations}) {
      QORIExchangeRepresentation_var representation;
      if (_Document->GetRepresentation(type, representation) == S_OK && representation) types.Append(type);
    }
    return S_OK;
  }

 private:
  // The private destructor keeps instances off the stack and out of reach of an outside delete;
  // they are created with new and held through interface handles.
  ~AnnotationsOf() override = default;
  QORIExchangeInputDocument_var _Document;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Composites

const QORMetaClass* QORHostCompositesExporter::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORHostCompositesExporter");
}
const QORMetaClass* QORHostCompositesExporter::GetMetaObject() const { return MetaObject(); }
HRESULT QORHostCompositesExporter::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeApplicativeData::kIID) return Answer<QORIExchangeApplicativeData>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
QORBaseUnknown* QORHostCompositesExporter::Create() {
  return static_cast<QORIExchangeApplicativeData*>(new QORHostCompositesExporter);
}
HRESULT QORHostCompositesExporter::SetLog(QORIExchangeLogError*) { return S_OK; }
HRESULT QORHostCompositesExporter::PrepareFromDocument(QORIExchangeInputDocument_var&) { return S_OK; }
HRESULT QORHostCompositesExporter::Export(QORIExchangeInputDocument_var&, QORIExchangeOutputDocument_var&) {
  // S_FALSE is a success code, so SUCCEEDED() is true for it. A caller that needs to know whether
  // something was written has to compare with S_OK.
  return S_FALSE;
}
HRESULT QORHostCompositesExporter::WriteInto(QORBaseUnknown_var& result, QORIExchangeOutputDocument_var&) {
  result = nullptr;
  return S_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Annotation sets

const QORMetaClass* QORHostAnnotationSetExporter::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORHostAnnotationSetExporter");
}
const QORMetaClass* QORHostAnnotationSetExporter::GetMetaObject() const { return MetaObject(); }
HRESULT QORHostAnnotationSetExporter::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeApplicativeData::kIID) return Answer<QORIExchangeApplicativeData>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
QORBaseUnknown* QORHostAnnotationSetExporter::Create() {
  return static_cast<QORIExchangeApplicativeData*>(new QORHostAnnotationSetExporter);
}
HRESULT QORHostAnnotationSetExporter::SetLog(QORIExchangeLogError* log) {
  // A null log is accepted and switches logging off, since WriteInto tests _Log before using it.
  _Log = QORVar<QORIExchangeLogError>(log);
  return S_OK;
}
HRESULT QORHostAnnotationSetExporter::PrepareFromDocument(QORIExchangeInputDocument_var& document) {
  // Stored before the check, so preparing with a null document also drops the one prepared
  // earlier; WriteInto then answers S_FALSE.
  _Document = document;
  return document ? S_OK : E_INVALIDARG;
}
HRESULT QORHostAnnotationSetExporter::Export(QORIExchangeInputDocument_var&, QORIExchangeOutputDocument_var&) {
  // This exporter works through WriteInto only, on the document given to PrepareFromDocument.
  return E_NOTIMPL;
}
// Needs PrepareFromDocument first; SetLog is optional but must also come before, or the writing
// goes unlogged. The annotations go into `output`, so `result` stays null even on success.
HRESULT QORHostAnnotationSetExporter::WriteInto(QORBaseUnknown_var& result, QORIExchangeOutputDocument_var& output) {
  result = nullptr;
  if (!output) return E_INVALIDARG;
  QORIExchangeRepresentation_var annotations;
  // The tessellated representation decides whether there is anything to do. A document with
  // semantic annotations alone gives S_FALSE and is not imported, although the view would offer
  // them.
  if (!_Document || _Document->GetRepresentation(kTessellatedAnnotations, annotations) != S_OK || !annotations)
    return S_FALSE;
  // Handing over _Document itself would offer the output its other representations too; the view
  // narrows the import to the two annotation types.
  QORIExchangeInputDocument_var view = QORIExchangeInputDocument_var::Adopt(new AnnotationsOf(_Document));
  // The document answers for its exact geometry, of which the view has none.
  output->Import(view);
  if (_Log) {
    QORUnicodeString name;
    // The name comes from the tessellated representation: one called "Views" is logged as
    // "annotation sets of Views written".
    annotations->GetName(name);
    _Log->PutLogMessage(QORUnicodeString("annotation sets of ") + name + " written");
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The log

const QORMetaClass* QORHostLogFile::MetaObject() {
  static QORMetaSlot slot;
  // Unlike the exporters' metaclasses, this one spells out its base, the type it extends and its
  // kind, because the log is reached as an extension of "VornTarnLOGFILE" and not created by its
  // own name.
  return slot.Get({"QORHostLogFile", QORExtensionAdapter::MetaObject(), "VornTarnLOGFILE", QORMetaKind::DataExtension});
}
const QORMetaClass* QORHostLogFile::GetMetaObject() const { return MetaObject(); }
QORBaseUnknown* QORHostLogFile::Create() { return new QORHostLogFile; }
// The file name is ignored and nothing is opened, so a log can take messages without this call.
HRESULT QORHostLogFile::OpenLog(const QORUnicodeString&) { return S_OK; }
HRESULT QORHostLogFile::PutLogMessage(const QORUnicodeString& message) {
  // Messages pile up in order of arrival for the life of the object; no method here empties the
  // list.
  _Messages.Append(message);
  return S_OK;
}
HRESULT QORHostLogFile::GetLogMessages(QORListValQORUnicodeString& messages) {
  // Replaces whatever the caller's list held; it does not append to it.
  messages = _Messages;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {

// Sized by its rows, as the module's table.
constexpr QORRegistrationFunction kRegistrations[] = {
    [] { return QORDictionary::RegisterCreator("WriteStepPMI", &QORHostSemanticPMIWriter::Create); },
    [] { return QORDictionary::RegisterCreator("TPSGenericEnginePMI", &QORHostGenericEnginePMI::Create); },
    [] { return QORDictionary::RegisterCreator("DerirUVUVerevuVIZ", &QORHostMultiCADEnginePMI::Create); },
    [] { return QORDictionary::RegisterCreator("StepCompositesExporter", &QORHostCompositesExporter::Create); },
    [] { return QORDictionary::RegisterCreator("StepAnnotationSetExporter", &QORHostAnnotationSetExporter::Create); },
    [] { return QORDictionary::RegisterCreator("MOTExchangeKinematicsConversionEngine", &QORHostCreateKinematicsEngine); },
    [] {
      // The log is the one row registered as a tie between interface and implementation; the other
      // rows register a creator under a name. Those names are the keys callers look up, so
      // changing one here breaks its callers.
      return QORRegisterTie<QORIExchangeLogError, QORHostLogFile>(&QORCreateTIE<QORIExchangeLogError, QORHostLogFile>,
                                                                  &QORHostLogFile::Create);
    },
};

// Constructing this object passes the table on when the library is loaded. The table is constexpr,
// so it is ready before this constructor runs.
const QORModule kModule("QORHostComponents", kRegistrations);

}  // namespace
