#include "QORBrylToStep.h"

#include "QORDXAssemblyDataMapping.h"
#include "QORDXAssert.h"
#include "QORDXEnvironmentVariable.h"
#include "QORDXFileServices.h"
#include "QORDXStats.h"
#include "QORDictionary.h"
#include "QORExchangeErr.h"
#include "QORIExchangeTranslator.h"
#include "QORStepOptions.h"
#include "QORStepTools.h"
#include "QORTie.h"

namespace {

// Failed preconditions are recorded under this source name and line, as hosts look them up.
constexpr const char* kAssertFile = "StepExport.m/src/QORBrylToStep";

void Assertion(int line) { QORDXAssert(kAssertFile, line); }

enum class Writer { Part21, Xml };

Writer WriterFor(const QORUnicodeString& extension) {
  if (extension == ".stpx" || extension == ".stpxZ") return Writer::Xml;
  if (extension == ".stpa" && QORStepTools::GetGenerateSTPAWithSTPX() != 0) return Writer::Xml;
  return Writer::Part21;
}

// The input document's load operation; what it answers is not the task's business.
void LoadInput(const QORIExchangeInputDocument_var& document) {
  const QORDXStatsScope timer(95);
  document->Load(QORUnicodeString());
}

HRESULT ImportInto(const QORIExchangeOutputDocument_var& writer, QORIExchangeInputDocument_var& document) {
  const QORDXStatsScope timer(99);
  return writer->Import(document);
}

// The geometry identifiers an annotation set refers to, for the writers that resolve them.
void StoreGeometryLinks(const QORBaseUnknown_var& annotationInput) {
  const QORIExchangeAnnotationSetRepresentation_var annotations(annotationInput);
  if (!annotations) return;
  QORDXAssemblyDataMapping* mapping = QORDXAssemblyDataMapping::CreateInstance();
  if (!mapping) return;
  QORListValQORExchangeGeometryLink links;
  annotations->GetGeometryLinks(links);
  for (const QORExchangeGeometryLink& link : links) mapping->StoreInGeometryId(link.geometryId, link.instanceKey);
}

// The assembly data mapping lives for one run only, however the run ends.
struct AssemblyDataMappingRelease {
  ~AssemblyDataMappingRelease() { QORDXAssemblyDataMapping::DeleteInstance(); }
};

}  // namespace

const QORMetaClass* QORBrylToStep::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORBrylToStep", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORBrylToStep::GetMetaObject() const { return MetaObject(); }

QORBrylToStep::~QORBrylToStep() {
  _OptionKeys.Clear();
  _OptionValues.Clear();
}

void QORBrylToStep::Initialize(QORBaseUnknown_var& input, QORBaseUnknown_var& annotationInput,
                               const QORListValQORBaseUnknown_var& supplementalInputs,
                               const QORUnicodeString& outputPath) {
  _Input = input;
  _AnnotationInput = annotationInput;
  if (&supplementalInputs != &_SupplementalInputs) _SupplementalInputs = supplementalInputs;
  _OutputPath = outputPath;
  _Status = 0;
}

HRESULT QORBrylToStep::AddConversionOptions(const QORListValQORUnicodeString& keys,
                                            const QORListValQORUnicodeString& values) {
  _OptionKeys.Append(keys);
  _OptionValues.Append(values);
  return _OptionKeys.Size() != _OptionValues.Size() ? S_FALSE : S_OK;
}

HRESULT QORBrylToStep::AddConversionOptions(const QOROmxKeyValueBlock& options) {
  for (const QOROmxKeyValueBlock::Entry& entry : options) {
    _OptionKeys.Append(entry.key);
    bool flag = false;
    if (entry.value.GetKind() == QOROmxValueKind::Boolean && entry.value.GetBoolean(flag))
      _OptionValues.Append(QORUnicodeString(flag ? "True" : "False"));
    else
      _OptionValues.Append(entry.value.ToText());
  }
  return _OptionKeys.Size() != _OptionValues.Size() ? S_FALSE : S_OK;
}

void QORBrylToStep::AppendOption(const char* key, const char* value) {
  _OptionKeys.Append(QORUnicodeString(key));
  _OptionValues.Append(QORUnicodeString(value));
}

void QORBrylToStep::AppendTaskOptions() {
  const bool hasOptions = QORStepTools::GetStepOptions() != nullptr;
  AppendOption("eXtremeRangeMode", "Support_InputChoice");
  AppendOption("eXtremeRangeLimitation", "Support_OnlySmallOrLarge");
  if (hasOptions && QORStepOptions::ManageGeoSet()) AppendOption("BodyStructure", "True");
  if (QORStepTools::AreUDAExported() != 0) AppendOption("Vorn_Export_UserParameters", "True");
  if (hasOptions && QORStepOptions::IsActiveSTEPPersistenceMode()) AppendOption("Persistence_Mode", "True");
  if (hasOptions && QORStepOptions::MultiRepresentationExportRequested())
    AppendOption("MultiBrylGeomRepProcessing", "MergeVisible");
  AppendOption("Cycle_Detection", "True");
  if (QORStepTools::IsGenericNamingEnabled() != 0) AppendOption("EnableGenericNaming", "True");
  if (hasOptions) {
    switch (QORStepOptions::KinematicExportRequested()) {
      case 0: AppendOption("ExchangeKinematicMotion", "True"); break;
      case 1: AppendOption("ExchangeKinematicMechanism", "True"); break;
      case 2: AppendOption("ExchangeKinematicNewMechanism", "True"); break;
      default: break;
    }
  }
  int multiVersions = 1;
  QORDXEnvironmentVariable::GetValue("QORDXMultiVersions", multiVersions);
  if (multiVersions != 0) AppendOption("ExchangeMultiVersions", "True");
}

HRESULT QORBrylToStep::PerformDXTask() {
  _Status = 1;
  if (!_Input) {
    Assertion(79);
    return E_UNEXPECTED;
  }
  QORIExchangeInputDocument_var input(_Input);
  if (!input) {
    Assertion(84);
    return E_UNEXPECTED;
  }
  LoadInput(input);

  const QORUnicodeString extension = QORDXFileServices::GetFileExtension(_OutputPath);
  const Writer kind = WriterFor(extension);
  if ((extension == ".stpZ" || extension == ".stpxZ") &&
      FAILED(QORDXFileServices::IsAValidFileName(_OutputPath, "QORStepMsg", 0)))
    return E_FAIL;

  QORIExchangeOutputDocument_var writer;
  QORInstantiateComponent(kind == Writer::Xml ? "stpexpxml" : "STEPGenExp", writer);
  if (kind == Writer::Xml && QORStepTools::GetUnit() == 1)
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.WrongUnitForStpx");
  if (!writer) {
    Assertion(120);
    return E_UNEXPECTED;
  }
  {
    const QORDXStatsScope timer(96);
    writer->Initialize();
  }

  AppendTaskOptions();
  writer->SetConversionOptions(_OptionKeys, _OptionValues);

  const AssemblyDataMappingRelease mappingRelease;
  StoreGeometryLinks(_AnnotationInput);

  if (const HRESULT hr = ImportInto(writer, input); FAILED(hr)) {
    Assertion(235);
    return hr;
  }

  if (QORIExchangeInputDocument_var annotations(_AnnotationInput); annotations) {
    AppendOption("AnnotationSet_Root", "True");
    writer->SetConversionOptions(_OptionKeys, _OptionValues);
    if (const HRESULT hr = ImportInto(writer, annotations); FAILED(hr)) {
      Assertion(246);
      return hr;
    }
    const int at = _OptionKeys.Locate(QORUnicodeString("AnnotationSet_Root"));
    _OptionKeys.RemoveAt(at);
    _OptionValues.RemoveAt(at);
  }

  if (!_SupplementalInputs.IsEmpty()) AppendOption("AnnotationSet_Supplemental_Geometry", "True");
  writer->SetConversionOptions(_OptionKeys, _OptionValues);

  for (const QORBaseUnknown_var& supplemental : _SupplementalInputs) {
    QORIExchangeInputDocument_var document(supplemental);
    if (!document) {
      Assertion(266);
      continue;
    }
    LoadInput(document);
    if (const HRESULT hr = ImportInto(writer, document); FAILED(hr)) {
      Assertion(273);
      return hr;
    }
  }

  HRESULT saved = S_OK;
  {
    const QORDXStatsScope timer(100);
    saved = writer->SaveAs(&_OutputPath);
  }
  if (SUCCEEDED(saved)) _Status = 0;
  return saved;
}

QORBaseUnknown* CreateTIEQORIExchangeProgressTaskQORBrylToStep(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeProgressTask, QORBrylToStep>(impl);
}
