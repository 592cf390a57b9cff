#pragma once
// Interfaces of host components that the export creates by name: the annotation-set exporter
// ("StepAnnotationSetExporter") and the composites exporter ("StepCompositesExporter"), both
// QORIExchangeApplicativeData; the semantic-PMI engines ("DerirUVUVerevuVIZ",
// "TPSGenericEnginePMI") and the semantic-PMI writer ("WriteStepPMI"). The platform's library
// does not provide them: the host's own components do (platform/host, the library
// "QORHostComponents" a host loads with QORLoadModule); while none is loaded, creating them
// fails and the export takes the path the host takes when a component is missing. Operations in
// slot order.
#include "QORIExchange.h"
#include "QORIExchangeTranslator.h"

// Applicative data of a document that an exporter writes beside its geometry (annotation sets,
// composites). The save uses the first, second and fourth operations, the representation
// document the second and third.
class QOR_EXPORT QORIExchangeApplicativeData : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeApplicativeData, "{65E82227-DA47-4644-A983-8E3DCED6FD86}")
  // First: the log the exporter reports into (it keeps a reference).
  virtual HRESULT SetLog(QORIExchangeLogError* log) = 0;
  // Second, the preparation: reads what it exports from the input document.
  virtual HRESULT PrepareFromDocument(QORIExchangeInputDocument_var& document) = 0;
  // Writes it through the output document that has written the document's geometry.
  virtual HRESULT Export(QORIExchangeInputDocument_var& document, QORIExchangeOutputDocument_var& output) = 0;
  // Fourth: writes what it prepared into the representation document given (whose SDAI model,
  // context and product definition shape the caller has set); `result` receives an object the
  // exporter made for the caller, or stays null.
  virtual HRESULT WriteInto(QORBaseUnknown_var& result, QORIExchangeOutputDocument_var& document) = 0;
};
using QORIExchangeApplicativeData_var = QORVar<QORIExchangeApplicativeData>;

// The multi-CAD semantic-PMI engine: the semantic PMI of a document read through the host's
// multi-CAD layer.
class QOR_EXPORT QORIDXMultiCADEngineSemanticPMI : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIDXMultiCADEngineSemanticPMI, "{5F80ACA6-49EB-4312-B8AE-77514CF3FEE7}")
  // First: reads the semantic PMI of an input document.
  virtual HRESULT InitializeFromDocument(QORIExchangeInputDocument_var& document) = 0;
  // Starts a conversion (the flag is 0).
  virtual HRESULT Prepare(int flag) = 0;
  // Writes every semantic annotation through the writer (QORIDXCreateSemanticPMI, already
  // given its carrier); negative when it cannot.
  virtual HRESULT SetWriter(const QORBaseUnknown_var& writer) = 0;
  // The semantic object of the annotation that the graphic annotation `identifier` (the node
  // handle the graphic PMI export recorded) presents; S_FALSE and null when none.
  virtual HRESULT GetSemanticObject(void* identifier, QORBaseUnknown_var& semantic) = 0;
  // Ends the conversion; the engine forgets the writer.
  virtual HRESULT Close() = 0;
  // The identifier mapping table, as the annotation representations hand it out (malloc, freed
  // by the caller); S_FALSE with none.
  virtual HRESULT GetMappingTable(int& count, int*& table) = 0;
};
using QORIDXMultiCADEngineSemanticPMI_var = QORVar<QORIDXMultiCADEngineSemanticPMI>;

// The semantic-PMI engine of the native semantic annotation representation.
class QOR_EXPORT QORIDXGenericEngineSemanticPMI : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIDXGenericEngineSemanticPMI, "{F18AAF60-E9FB-474D-960A-2953729028C8}")
  // First: starts a conversion (the flag is 0).
  virtual HRESULT Prepare(int flag) = 0;
  // The semantic annotation representation (QORIExchangeSemanticAnnotationRepresentation) to
  // convert; negative when it is none.
  virtual HRESULT LoadRepresentation(const QORBaseUnknown_var& representation, int flag) = 0;
  // As for the multi-CAD engine.
  virtual HRESULT SetWriter(const QORBaseUnknown_var& writer) = 0;
  virtual HRESULT GetSemanticObject(void* identifier, QORBaseUnknown_var& semantic) = 0;
  virtual HRESULT Close() = 0;
};
using QORIDXGenericEngineSemanticPMI_var = QORVar<QORIDXGenericEngineSemanticPMI>;

// The semantic-PMI writer: it writes into the SDAI model of the carrier it is given.
class QOR_EXPORT QORIDXCreateSemanticPMI : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIDXCreateSemanticPMI, "{6C5D58F7-49F3-4C90-A4BF-9EDE69FEE709}")
  // First: takes the carrier (QORStepOutputDocTmp) of the representation's SDAI data.
  virtual HRESULT InitializeWithCarrier(const QORBaseUnknown_var& carrier) = 0;
  virtual HRESULT Finish() = 0;
  // Links a graphic annotation (its DRAUGHTING_CALLOUT) to its semantic element (an object the
  // writer wrote, as an engine hands it out); negative when the writer does not take the link.
  virtual HRESULT LinkGraphicToSemantic(void* callout, const QORBaseUnknown_var& semantic) = 0;
  // Writes one semantic annotation (QORIExchangeSemanticAnnotation): what the engines call for
  // each annotation they convert. S_FALSE when it has nothing to write for it.
  virtual HRESULT WriteSemanticAnnotation(const QORBaseUnknown_var& annotation) = 0;
};
using QORIDXCreateSemanticPMI_var = QORVar<QORIDXCreateSemanticPMI>;
