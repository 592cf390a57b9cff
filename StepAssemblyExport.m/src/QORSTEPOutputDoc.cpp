#include "QORSTEPOutputDoc.h"

#include <cmath>

#include "QORDictionary.h"
#include "QORExchangeErr.h"
#include "QORMathTransformation.h"
#include "QORReport.h"
#include "QORStepOptions.h"
#include "QORStepTools.h"
#include "QORTie.h"

namespace {

constexpr const char* kCatalog = "QORStepMsg";
constexpr const char* kInvalidPosition = "QORStepMsg.Exp.InvalidPositionOfComponent";

// The first text of the host product's information: the identifier.
QORUnicodeString ProductText(const QORIExchangeProduct_var& product) {
  QORUnicodeString identifier, version, name, description, nomenclature;
  int source = 0;
  if (product) product->GetProductInformation(identifier, version, name, description, nomenclature, source);
  return identifier;
}

QORUnicodeString InstanceText(const QORIExchangeProductInstance_var& instance) {
  QORUnicodeString identifier, name;
  instance->GetInstanceName(identifier, name);
  return identifier;
}

void PutInvalidPosition(const QORUnicodeString& instance, const QORUnicodeString& father, const char* why) {
  if (QORExchangeErr* sink = GetInstanceExchangeErr()) sink->PutMsgPars(kCatalog, kInvalidPosition, {instance, father, why});
}

}  // namespace

const QORMetaClass* QORSTEPOutputDoc::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORSTEPOutputDoc", AbstractFactoryDataExchangeTranslator::MetaObject()});
}

const QORMetaClass* QORSTEPOutputDoc::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* QORSTEPOutputDoc::CreateComponent() { return new QORSTEPOutputDoc; }

QORStepOptionsFromVorn* QORSTEPOutputDoc::OptionStore() {
  if (!_OptionStore) _OptionStore = QORStepOptionsFromVorn::GetInstance();
  return _OptionStore;
}

void QORSTEPOutputDoc::AppendOption(const char* key, const char* value) {
  _OptionKeys.Append(QORUnicodeString(key));
  _OptionValues.Append(QORUnicodeString(value));
}

void QORSTEPOutputDoc::AppendHiddenBodiesOption() {
  if (const QORStepOptions* options = QORStepTools::GetStepOptions(); options && options->HiddenBodiesSetting() == 1)
    AppendOption("ExportHiddenBodiesMode", "False");
}

void QORSTEPOutputDoc::AppendImportOptions() {
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  if (!options) return;
  AppendOption("Vorn_Export_Invisible_Layers", options->InvisibleLayersSetting() != 0 ? "False" : "True");
  short groups = 0;
  const bool groupsOff = options->GetGroupsSetting(groups) == S_OK && groups == 0;
  AppendOption("Export_Allow_Groups", groupsOff ? "False" : "True");
  if (options->AnnotationsSetting() == 0) AppendOption("Export_3DAnnotations", "True");
  QORUnicodeString unused;
  if (options->UserAttributesSetting(unused) == 0) AppendOption("Export_Manage_UDA", "True");
  if (options->TopologySetting() == 0) AppendOption("Export_full_topo_mode", "True");
  if (options->PlanesAndAxesSetting() == 0) {
    AppendOption("Export_Plane", "True");
    AppendOption("Convert_axis_system", "True");
  }
  if (options->HiddenBodiesSetting() == 0) AppendOption("ExportHiddenBodiesMode", "True");
}

HRESULT QORSTEPOutputDoc::Initialize() {
  HRESULT result = S_OK;
  if (!_Services) {
    result = QORInstantiateComponent("StepExpServices", _Services);
    if (SUCCEEDED(result) && !_Services) result = E_FAIL;
    if (_Services) result = _Services->Init();
  } else {
    result = _Services->Init();
  }

  QORListValQORUnicodeString keys, values;
  const int version = QORStepTools::GetSTEPInternalVersion();
  if (version >= 1) {
    keys.Append(QORUnicodeString("Compute_VP_On_Supplemental_Geom"));
    values.Append(QORUnicodeString("False"));
  }
  if (version >= 2) {
    keys.Append(QORUnicodeString("Compute_VP_On_NoShow"));
    values.Append(QORUnicodeString("False"));
  }
  if (QORStepOptionsFromVorn* store = OptionStore()) store->SetVornConversionOptionsForStep(keys, values);
  AbstractFactoryDataExchangeTranslator::SetConversionOptions(keys, values);
  AppendHiddenBodiesOption();
  return result;
}

HRESULT QORSTEPOutputDoc::SetConversionOptions(const QORListValQORUnicodeString& keys,
                                               const QORListValQORUnicodeString& values) {
  if (QORStepOptionsFromVorn* store = OptionStore()) store->SetVornConversionOptionsForStep(keys, values);
  const HRESULT result = AbstractFactoryDataExchangeTranslator::SetConversionOptions(keys, values);
  AppendHiddenBodiesOption();
  return result;
}

HRESULT QORSTEPOutputDoc::GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text) {
  return AbstractFactoryDataExchangeTranslator::GetOptionStatus(name, status, text);
}

HRESULT QORSTEPOutputDoc::Import(QORIExchangeInputDocument_var& input) {
  AppendImportOptions();
  AbstractFactoryDataExchangeTranslator::SetConversionOptions(_OptionKeys, _OptionValues);
  return AbstractFactoryDataExchangeTranslator::Import(input);
}

HRESULT QORSTEPOutputDoc::SaveAs(const QORUnicodeString* path) {
  if (!_Services) return E_FAIL;
  // Every step runs, so that the end of save releases what the save opened; the first failure
  // is the document's answer.
  HRESULT result = _Services->SaveAsStep(path ? *path : QORUnicodeString());
  if (const HRESULT hr = _Services->WriteAnnotationSets(); FAILED(hr) && SUCCEEDED(result)) result = hr;
  if (const HRESULT hr = _Services->EndSave(); FAILED(hr) && SUCCEEDED(result)) result = hr;
  return FAILED(result) ? result : S_OK;
}

HRESULT QORSTEPOutputDoc::Close() {
  if (_OptionStore && _OptionStore->GetBooleanOption("Exchange_Mode")) {
    QORStepOptionsFromVorn::DeleteInstance();
    QORStepTools::InitFlags(0);
  }
  _OptionStore = nullptr;
  return S_OK;
}

HRESULT QORSTEPOutputDoc::SetLogError(QORIExchangeLogError*) { return S_OK; }

HRESULT QORSTEPOutputDoc::CreateProductReference(const QORIExchangeProduct_var& product, const QORUnicodeString&,
                                                 QORBaseUnknown_var& out, unsigned char root) {
  if (!_Services) return E_FAIL;
  out = nullptr;
  QORISTEPProductExp_var record;
  if (FAILED(_Services->CreateProductExp(product, record, root)) || !record) return E_FAIL;
  out = record;
  return S_OK;
}

HRESULT QORSTEPOutputDoc::UpdateProductReference(const QORIExchangeProduct_var&, QORBaseUnknown_var&) {
  return E_NOTIMPL;
}

HRESULT QORSTEPOutputDoc::CreateProductReferenceInstance(const QORBaseUnknown_var& father,
                                                         const QORBaseUnknown_var& child,
                                                         const QORIExchangeProductInstance_var& instance,
                                                         QORBaseUnknown_var& out) {
  out = nullptr;
  if (!instance || !_Services) return E_FAIL;
  const QORISTEPProductExp_var fatherRecord(father);
  QORISTEPInstPrdExp_var record;
  if (FAILED(_Services->CreateInstPrdExp(fatherRecord, QORISTEPProductExp_var(child), record)) || !record)
    return E_FAIL;
  out = record;
  return ApplyProdInstanceAttributAndTransformation(fatherRecord, instance, record);
}

HRESULT QORSTEPOutputDoc::ApplyProdInstanceAttributAndTransformation(const QORISTEPProductExp_var& father,
                                                                      const QORIExchangeProductInstance_var& instance,
                                                                      const QORISTEPInstPrdExp_var& record) {
  if (const HRESULT hr = _Services->SetInputInstance(instance, record); hr != S_OK) return hr;

  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double translation[3] = {0, 0, 0};
  instance->GetPosition(matrix, translation);
  const QORMathTransformation placement(QORMath3x3Matrix(matrix),
                                        QORMathVector(translation[0], translation[1], translation[2]));

  QORIExchangeProduct_var fatherProduct;
  if (father) father->GetInputProd(fatherProduct);
  const QORUnicodeString fatherText = ProductText(fatherProduct);
  const QORUnicodeString instanceText = InstanceText(instance);

  HRESULT result = S_OK;
  if (placement.IsReflection()) {
    PutInvalidPosition(instanceText, fatherText, "Mirroring");
    result = S_FALSE;
  }
  double factor = 1.0;
  QORMathPoint centre;
  bool scaled = placement.IsScaling(centre, factor);
  if (!scaled && 1.0 - std::fabs(factor) > 1e-5) scaled = placement.IsSimilitude(factor);
  if ((scaled && !placement.IsIdentity()) || factor < 0.0) {
    PutInvalidPosition(instanceText, fatherText, "Scaling");
    result = S_FALSE;
  }
  // One report entry per component, however many reasons it has.
  if (result == S_FALSE)
    if (QORReport* report = StaticReport()) report->PutReport("InvalidPosition", 1, 1);
  return result;
}

HRESULT QORSTEPOutputDoc::UpdateProductReferenceInstance(const QORIExchangeProductInstance_var&, QORBaseUnknown_var&) {
  return E_NOTIMPL;
}

HRESULT QORSTEPOutputDoc::CreateRepReference(const QORIExchangeInputDocument_var& document, const QORUnicodeString&,
                                             const QORUnicodeString&, QORBaseUnknown_var& out) {
  if (!_Services) return E_FAIL;
  out = nullptr;
  QORISTEPGeoRepExp_var record;
  if (FAILED(_Services->CreateGeoRepExp(document, record)) || !record) return E_FAIL;
  out = record;
  return S_OK;
}

HRESULT QORSTEPOutputDoc::CreateRepReferenceInstance(const QORBaseUnknown_var& product,
                                                     const QORBaseUnknown_var& representation, QORBaseUnknown_var&) {
  if (!_Services) return E_FAIL;
  return _Services->AddGeoRepToProduct(QORISTEPProductExp_var(product), QORISTEPGeoRepExp_var(representation));
}

HRESULT QORSTEPOutputDoc::UpdateRepReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                     QORBaseUnknown_var&) {
  return E_NOTIMPL;
}

HRESULT QORSTEPOutputDoc::CreateApplicativeDataReference(const QORIExchangeInputDocument_var& document,
                                                         QORBaseUnknown_var&) {
  if (!_Services) return E_FAIL;
  return _Services->PrepareAnnotationSetExport(document);
}

HRESULT QORSTEPOutputDoc::CreateApplicativeDataReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                                 QORBaseUnknown_var&) {
  return E_NOTIMPL;
}

HRESULT QORSTEPOutputDoc::InitMappingLifeCycle() { return E_NOTIMPL; }
HRESULT QORSTEPOutputDoc::CloseMappingLifeCycle() { return E_NOTIMPL; }

QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORSTEPOutputDoc(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeOutputDocument, QORSTEPOutputDoc>(impl);
}

QORBaseUnknown* CreateTIEQORIExchangeTranslatorQORSTEPOutputDoc(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeTranslator, QORSTEPOutputDoc>(impl);
}
