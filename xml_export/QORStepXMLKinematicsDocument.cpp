// The kinematics pass of the XML output document: the host's engine drives the mechanism writer.
#include "QORDictionary.h"
#include "QORIExchangeKinematics.h"
#include "QORStepXMLOutputDocument.h"

HRESULT QORStepXMLOutputDocument::WriteKinematics(const QORIExchangeRepresentation_var& representation) {
  // The handle is converted to the kinematics interface, so a null result covers both a missing
  // representation and one without that interface.
  const QORIExchangeKinematicsRepresentation_var kinematics(representation);
  if (!kinematics) return E_INVALIDARG;
  if (QORListValQORIExchangeMechanism_var mechanisms; FAILED(kinematics->GetMechanisms(mechanisms)) || mechanisms.IsEmpty())
    return S_FALSE;
  QORIExchangeKinematicsConversionEngine_var engine;
  QORIExchangeWriteKinematicsMechanism_var writer;
  if (FAILED(QORInstantiateComponent("MOTExchangeKinematicsConversionEngine", engine)) || !engine) return E_FAIL;
  if (FAILED(QORInstantiateComponent("STEPXMLKinematicsMechanismWriter", writer)) || !writer) return E_FAIL;
  // The engine needs its representation, and the writer its map, before Run. Without a map the
  // writer has no target and answers each write with E_FAIL.
  if (FAILED(engine->SetRepresentation(representation))) return E_FAIL;
  engine->SetLogError(_LogError.Get());
  if (FAILED(writer->SetWritersMap(&_Writers))) return E_FAIL;
  return engine->Run(writer);
}
