// The XML output document's assembly-PMI pass: the semantic PMI of the input's annotation-set
// representation, replayed after the walk by the annotation-set engine into the
// product-structure writers' documents.
#include <cstdlib>
#include <string>

#include "QORDXApplicativeDataMapping.h"
#include "QORDXEnvironmentVariable.h"
#include "QORDictionary.h"
#include "QORIExchangeAnnotationSet.h"
#include "QORStepTools.h"
#include "QORStepXMLOutputDocument.h"

QORIExchangeRepresentation_var QORStepXMLOutputDocument::PrepareAssemblyPMI(
    const QORIExchangeInputDocument_var& input) const {
  if (!input || !QORDXEnvironmentVariable::HasBeenSet("QORDXSTEPXML_AssemblyPMI") ||
      (QORStepTools::GetXMLSchemasForExport() & 0xFF) < 3)
    return {};
  QORIExchangeRepresentation_var representation;
  if (input->GetRepresentation(kQORAnnotationSetRepresentation, representation) != S_OK || !representation) return {};
  // The geometry the PMI stands on is named by the entity numbers of the geometry files, which
  // the files' writes record for the identifiers registered before them.
  if (const QORIExchangeAnnotationSetRepresentation_var annotations(representation); annotations) {
    QORListValQORExchangeGeometryLink links;
    annotations->GetGeometryLinks(links);
    QORDXApplicativeDataMapping* mapping = links.IsEmpty() ? nullptr : QORDXApplicativeDataMapping::CreateInstance();
    for (const QORExchangeGeometryLink& link : links) {
      char* end = nullptr;
      const std::string text = link.geometryId.ToUTF8();
      const long long identifier = std::strtoll(text.c_str(), &end, 10);
      if (mapping && !text.empty() && end && *end == '\0' &&
          FAILED(mapping->LocateInputID(identifier, nullptr, nullptr)))
        mapping->StoreInputID(identifier, nullptr, nullptr);
    }
  }
  return representation;
}

HRESULT QORStepXMLOutputDocument::WriteAnnotationSet(const QORIExchangeRepresentation_var& representation) {
  const QORIExchangeAnnotationSetRepresentation_var annotations(representation);
  if (!annotations) return E_INVALIDARG;
  QORExchangePMIList sets;
  if (FAILED(annotations->GetAnnotationSets(sets)) || sets.IsEmpty()) return S_FALSE;
  QORIExchangeAnnotationSetGenericEngine_var engine;
  QORIExchangeAnnotationSetWriter_var writer;
  if (FAILED(QORInstantiateComponent("TempAnnoSetConversionEngine", engine)) || !engine) return E_FAIL;
  if (FAILED(QORInstantiateComponent("STEPXMLAnnotationSetWriter", writer)) || !writer) return E_FAIL;
  if (FAILED(engine->Init(QORBaseUnknown_var(annotations.Get())))) return E_FAIL;
  if (FAILED(writer->SetPMIWriterContext(&_Writers))) return E_FAIL;
  return engine->Run(QORBaseUnknown_var(writer.Get()));
}
