#pragma once
// Test doubles for the export task and the Part 21 output document: components that stand in for
// the module's own under their dictionary names for the life of one test, a recording output
// document and a recording save service with its export records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "QORDictionary.h"
#include "QORIExchangeTranslator.h"
#include "QORIStepExportServices.h"
#include "QORModule.h"

// The module's registration table (QORStepExportModule.cpp).
std::span<const QORRegistrationFunction> QORStepExportRegistrationTable();

namespace task_test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

inline Pairs ToPairs(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) {
  Pairs pairs;
  for (int i = 1; i <= keys.Size() || i <= values.Size(); ++i) pairs.emplace_back(keys[i].ToUTF8(), values[i].ToUTF8());
  return pairs;
}

// The identity of a component, whatever interface it is reached through.
inline const void* Identity(QORBaseUnknown* object) {
  void* base = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_QORBaseUnknown, &base)) || !base) return nullptr;
  static_cast<QORBaseUnknown*>(base)->Release();
  return base;
}

// While it lives, the rows given take the place of the module's registrations of the same names;
// every other registration of the module stays.
class ComponentOverride {
 public:
  explicit ComponentOverride(std::span<const QORRegistrationFunction> rows) {
    module_ = QORModule::Find("QORStepExport");
    QORDictionary::ForgetOwner(module_);
    fakes_ = std::make_unique<QORModule>("task-test-doubles", rows);
    RegisterModule();
  }
  ~ComponentOverride() {
    fakes_.reset();
    QORDictionary::ForgetOwner(module_);
    RegisterModule();
  }
  ComponentOverride(const ComponentOverride&) = delete;
  ComponentOverride& operator=(const ComponentOverride&) = delete;

 private:
  void RegisterModule() {
    QORRegistrationScope scope(module_);
    for (const QORRegistrationFunction row : QORStepExportRegistrationTable()) row();
  }
  const QORModule* module_ = nullptr;
  std::unique_ptr<QORModule> fakes_;
};

// A component that answers its own interfaces without dictionary pairs.
template <class Self, class... Interfaces>
class Answering : public virtual Interfaces... {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (iid == IID_QORBaseUnknown) {
      this->AddRef();
      *out = static_cast<QORBaseUnknown*>(static_cast<Self*>(this));
      return S_OK;
    }
    void* answer = nullptr;
    ((iid == QORIIDOf<Interfaces> ? (answer = static_cast<Interfaces*>(static_cast<Self*>(this)), true) : false) || ...);
    if (!answer) return E_NOINTERFACE;
    this->AddRef();
    *out = answer;
    return S_OK;
  }
};

// One call an output document received.
struct DocumentCall {
  std::string component;  // the name it was created by
  std::string operation;
  Pairs options;            // SetConversionOptions
  const void* input = nullptr;  // Import
  std::string path;         // SaveAs
};

// What the recording documents did and what they are to answer.
struct DocumentScript {
  std::vector<DocumentCall> calls;
  std::vector<HRESULT> importResults;  // by import, from the first; S_OK past the end
  HRESULT saveResult = S_OK;
  std::function<void()> onImport;      // runs inside each import
  int imports = 0;

  void Reset() { *this = DocumentScript(); }
  std::vector<std::string> Operations() const {
    std::vector<std::string> ops;
    for (const auto& c : calls) ops.push_back(c.operation);
    return ops;
  }
};

inline DocumentScript& Script() {
  static DocumentScript script;
  return script;
}

class RecordingDocument final : public Answering<RecordingDocument, QORIExchangeOutputDocument> {
 public:
  explicit RecordingDocument(std::string component) : component_(std::move(component)) {}

  static QORBaseUnknown* CreatePart21() { return static_cast<QORIExchangeOutputDocument*>(new RecordingDocument("STEPGenExp")); }
  static QORBaseUnknown* CreateXml() { return static_cast<QORIExchangeOutputDocument*>(new RecordingDocument("stpexpxml")); }

  HRESULT Initialize() override { return Record("Initialize"), S_OK; }
  HRESULT SetConversionOptions(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) override {
    Record("SetConversionOptions").options = ToPairs(keys, values);
    return S_OK;
  }
  HRESULT GetOptionStatus(const QORUnicodeString&, int& status, QORUnicodeString&) override {
    status = 0;
    return S_FALSE;
  }
  HRESULT Import(QORIExchangeInputDocument_var& input) override {
    Record("Import").input = Identity(input.Get());
    DocumentScript& s = Script();
    const int index = s.imports++;
    if (s.onImport) s.onImport();
    return index < int(s.importResults.size()) ? s.importResults[index] : S_OK;
  }
  HRESULT SaveAs(const QORUnicodeString* path) override {
    Record("SaveAs").path = path ? path->ToUTF8() : "<null>";
    return Script().saveResult;
  }
  HRESULT Close() override { return Record("Close"), S_OK; }
  HRESULT SetLogError(QORIExchangeLogError*) override { return S_OK; }

 private:
  DocumentCall& Record(const char* operation) {
    Script().calls.push_back({component_, operation, {}, nullptr, {}});
    return Script().calls.back();
  }
  std::string component_;
};

// --- A save service that records what the Part 21 document forwards to it. ---

class FakeProductRecord final : public Answering<FakeProductRecord, QORISTEPProductExp> {
 public:
  QORIExchangeProduct_var product;
  unsigned char root = 0;

  HRESULT SetInputProd(const QORIExchangeProduct_var& p) override { return product = p, S_OK; }
  HRESULT SetIsRoot(unsigned char r) override { return root = r, S_OK; }
  HRESULT SetFatherSdaiLinkExp(QORSTEPSdaiLinkExp*&) override { return S_OK; }
  HRESULT SetSdaiSR(DXSdaiAppInstance*&) override { return S_OK; }
  HRESULT SetSdaiPD(DXSdaiAppInstance*&) override { return S_OK; }
  HRESULT SetSdaiContext(DXSdaiAppInstance*&) override { return S_OK; }
  HRESULT SetSdaiPDS(DXSdaiAppInstance*&) override { return S_OK; }
  HRESULT SetThereIsGeo(int) override { return S_OK; }
  HRESULT SetExternalName(QORUnicodeString) override { return S_OK; }
  HRESULT SetNbChilds(int) override { return S_OK; }
  HRESULT SetGvp(QORDXGvp&) override { return S_OK; }
  HRESULT SetItemGvp(int) override { return S_OK; }
  HRESULT SetThereIsOneVisibleInstance(short) override { return S_OK; }
  HRESULT GetInputProd(QORIExchangeProduct_var& p) override { return p = product, product ? S_OK : E_FAIL; }
  HRESULT GetIsRoot(unsigned char& r) override { return r = root, S_OK; }
  HRESULT GetFatherSdaiLinkExp(QORSTEPSdaiLinkExp*&) override { return E_FAIL; }
  HRESULT GetMySdaiLinkExp(QORSTEPSdaiLinkExp*&) override { return E_FAIL; }
  HRESULT GetSdaiSR(DXSdaiAppInstance*&) override { return E_FAIL; }
  HRESULT GetSdaiPD(DXSdaiAppInstance*&) override { return E_FAIL; }
  HRESULT GetSdaiPD_Assy(DXSdaiAppInstance*&) override { return E_FAIL; }
  HRESULT GetSdaiPDS(DXSdaiAppInstance*&) override { return E_FAIL; }
  HRESULT GetSdaiPDS_Assy(DXSdaiAppInstance*&) override { return E_FAIL; }
  HRESULT GetSdaiContext(DXSdaiAppInstance*&) override { return E_FAIL; }
  HRESULT GetSdaiContext_Assy(DXSdaiAppInstance*&) override { return E_FAIL; }
  HRESULT GetThereIsGeo(int& v) override { return v = 0, S_OK; }
  HRESULT GetExternalName(QORUnicodeString& n) override { return n.Clear(), S_OK; }
  HRESULT GetAsmExportMode(int& m) override { return m = 1, S_OK; }
  HRESULT GetNbChilds(int& c) override { return c = 0, S_OK; }
  HRESULT GetGvp(QORDXGvp&) override { return S_OK; }
  HRESULT GetItemGvp(int& c) override { return c = 0, S_OK; }
  HRESULT GetThereIsOneVisibleInstance() override { return S_OK; }
};

class FakeInstanceRecord final : public Answering<FakeInstanceRecord, QORISTEPInstPrdExp> {
 public:
  QORISTEPProductExp_var father, child;
  QORIExchangeProductInstance_var instance;

  HRESULT SetFather(const QORISTEPProductExp_var& f) override { return father = f, f ? S_OK : E_FAIL; }
  HRESULT SetChild(const QORISTEPProductExp_var& c) override { return child = c, c ? S_OK : E_FAIL; }
  HRESULT SetInputInst(const QORIExchangeProductInstance_var& i) override { return instance = i, i ? S_OK : E_FAIL; }
  HRESULT SetGvp(QORDXGvp&) override { return S_OK; }
  HRESULT SetSdaiPDS(DXSdaiAppInstance*&) override { return S_OK; }
  HRESULT SetSdaiNAUO(DXSdaiAppInstance*&) override { return S_OK; }
  HRESULT GetFather(QORISTEPProductExp_var& f) override { return f = father, father ? S_OK : E_FAIL; }
  HRESULT GetChild(QORISTEPProductExp_var& c) override { return c = child, child ? S_OK : E_FAIL; }
  HRESULT GetInputInst(QORIExchangeProductInstance_var& i) override { return i = instance, instance ? S_OK : E_FAIL; }
  HRESULT GetGvp(QORDXGvp&) override { return S_OK; }
  HRESULT GetSdaiPDS(DXSdaiAppInstance*&) override { return E_FAIL; }
  HRESULT GetSdaiNAUO(DXSdaiAppInstance*&) override { return E_FAIL; }
};

class FakeRepresentationRecord final : public Answering<FakeRepresentationRecord, QORISTEPGeoRepExp> {
 public:
  QORIExchangeInputDocument_var document;
  QORISTEPProductExp_var product;

  HRESULT SetInputDoc(const QORIExchangeInputDocument_var& d) override { return document = d, d ? S_OK : E_FAIL; }
  HRESULT SetFatherPrd(const QORISTEPProductExp_var& p) override { return product = p, p ? S_OK : E_FAIL; }
  HRESULT GetInputDoc(QORIExchangeInputDocument_var& d) override { return d = document, document ? S_OK : E_FAIL; }
  HRESULT GetFatherPrd(QORISTEPProductExp_var& p) override { return p = product, product ? S_OK : E_FAIL; }
  HRESULT IsGeoTess() override { return E_FAIL; }
};

// What the fake services did and what they are to answer.
struct ServiceScript {
  std::vector<std::string> calls;  // operation names, with the product identifier or path where useful
  int created = 0;
  HRESULT initResult = S_OK;
  HRESULT setInputInstanceResult = S_OK;
  HRESULT saveAsStepResult = S_OK;
  HRESULT writeAnnotationSetsResult = S_OK;
  HRESULT endSaveResult = S_OK;

  void Reset() { *this = ServiceScript(); }
};

inline ServiceScript& Services() {
  static ServiceScript script;
  return script;
}

class FakeServices final : public Answering<FakeServices, QORIStepExportServices> {
 public:
  static QORBaseUnknown* Create() {
    ++Services().created;
    return static_cast<QORIStepExportServices*>(new FakeServices);
  }

  HRESULT Init() override { return Call("Init"), Services().initResult; }
  HRESULT CreateProductExp(const QORIExchangeProduct_var& product, QORISTEPProductExp_var& out,
                           unsigned char root) override {
    QORUnicodeString id, v, n, d, nom;
    int source = 0;
    if (product) product->GetProductInformation(id, v, n, d, nom, source);
    Call("CreateProductExp " + id.ToUTF8() + (root ? " root" : ""));
    auto* record = new FakeProductRecord;
    record->product = product;
    record->root = root;
    out = QORISTEPProductExp_var::Adopt(record);
    return S_OK;
  }
  HRESULT CreateInstPrdExp(const QORISTEPProductExp_var& father, const QORISTEPProductExp_var& child,
                           QORISTEPInstPrdExp_var& out) override {
    Call("CreateInstPrdExp");
    auto* record = new FakeInstanceRecord;
    record->father = father;
    record->child = child;
    out = QORISTEPInstPrdExp_var::Adopt(record);
    return S_OK;
  }
  HRESULT SetInputInstance(const QORIExchangeProductInstance_var& instance, const QORISTEPInstPrdExp_var& record) override {
    Call("SetInputInstance");
    if (!instance || !record) return E_FAIL;
    record->SetInputInst(instance);
    return Services().setInputInstanceResult;
  }
  HRESULT CreateGeoRepExp(const QORIExchangeInputDocument_var& document, QORISTEPGeoRepExp_var& out) override {
    Call("CreateGeoRepExp");
    auto* record = new FakeRepresentationRecord;
    record->document = document;
    out = QORISTEPGeoRepExp_var::Adopt(record);
    return S_OK;
  }
  HRESULT AddGeoRepToProduct(const QORISTEPProductExp_var& product, const QORISTEPGeoRepExp_var& rep) override {
    Call("AddGeoRepToProduct");
    return product && rep ? S_OK : E_FAIL;
  }
  HRESULT SaveAsStep(QORUnicodeString path) override { return Call("SaveAsStep " + path.ToUTF8()), Services().saveAsStepResult; }
  HRESULT EndSave() override { return Call("EndSave"), Services().endSaveResult; }
  HRESULT PrepareAnnotationSetExport(const QORIExchangeInputDocument_var&) override {
    return Call("PrepareAnnotationSetExport"), S_OK;
  }
  HRESULT WriteAnnotationSets() override { return Call("WriteAnnotationSets"), Services().writeAnnotationSetsResult; }
  HRESULT GetRootSdaiData() override { return E_FAIL; }
  HRESULT DeleteModel() override { return S_FALSE; }

 private:
  void Call(std::string what) { Services().calls.push_back(std::move(what)); }
};

inline constexpr QORRegistrationFunction kFakeServiceRows[] = {
    [] { return QORDictionary::RegisterCreator("StepExpServices", &FakeServices::Create); },
};

inline constexpr QORRegistrationFunction kNoServiceRows[] = {
    [] { return QORDictionary::RegisterCreator("StepExpServices", +[]() -> QORBaseUnknown* { return nullptr; }); },
};

}  // namespace task_test
