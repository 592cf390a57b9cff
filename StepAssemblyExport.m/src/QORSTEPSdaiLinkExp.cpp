#include "QORSTEPSdaiLinkExp.h"

#include <cerrno>

#include "DXSdaiModel.h"
#include "QORDXError.h"
#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORDXStats.h"
#include "QORDXTrace.h"
#include "QORMetaClass.h"
#include "QORPutSdaiHelper.h"
#include "QORStepPresentationRegistries.h"
#include "QORStepTools.h"
#include "ZorbTkCompatCtx.h"

namespace {
std::int32_t g_modelCounter = 0;  // numbers the models of every link; exports run one at a time
constexpr int kCloseTimer = 20;
}  // namespace

const QORMetaClass* QORSTEPSdaiLinkExp::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORSTEPSdaiLinkExp", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORSTEPSdaiLinkExp::GetMetaObject() const { return MetaObject(); }

std::int32_t QORSTEPSdaiLinkExp::NextModelNumber() { return g_modelCounter; }

std::size_t QORSTEPSdaiLinkExp::NameHash::operator()(const std::string& name) const noexcept {
  return std::size_t(QORUnicodeString(name).ComputeHashKey());
}

bool QORSTEPSdaiLinkExp::SaveProductIdentifier(const QORUnicodeString& productName) {
  return productNames.insert(productName.ToUTF8()).second;
}

bool QORSTEPSdaiLinkExp::IsTheProductKnown(const QORUnicodeString& productName) const {
  return productNames.count(productName.ToUTF8()) != 0;
}

HRESULT QORSTEPSdaiLinkExp::OpenSDAIModel() {
  ForgetProductIdentifiers();
  try {
    [[maybe_unused]] ZorbTkCompatCtx scope;
    QORUnicodeString name("Name_");
    QORUnicodeString number;
    number.BuildFromNum(g_modelCounter++, "%d");
    name += number;
    if (repository) model = repository->CreateModel(name, QORStepTools::GetWriteSchemaName(), 0);
    if (model && !QORStepTools::IsIFC2X3Requested()) {
      PutSdaiApplicationProtocolData(model, productContext, productDefinitionContext, designContext,
                                     applicationContext);
      partProducts = nullptr;
      assemblyProducts = nullptr;
      if (QORStepTools::IsAP203Requested()) dateAndTime = PutSdaiTimeAndDate(model);
    }
  } catch (const QORDXError&) {
    GetStepTrace().Put(3, "<E> Error capturee dans QORAsmToStepMonitor::OpenSDAIModel\n");
  }
  return model ? S_OK : E_FAIL;
}

DXSdaiAggrInstance* QORSTEPSdaiLinkExp::PartProducts() {
  if (!partProducts && model && productContext) PutSdaiPRPC(model, 0, partProducts, assemblyProducts);
  return partProducts;
}

void QORSTEPSdaiLinkExp::DeleteModel() {
  // The presentation registries forget the model first, so nothing points into a deleted model.
  if (model) QORStepPresentationForgetModel(model);
  if (repository && model) repository->DeleteModel(model);
  model = nullptr;
}

HRESULT QORSTEPSdaiLinkExp::CloseSDAIModel(const QORUnicodeString& path, bool archive,
                                           QORDXUnicodeString* archivePath) {
  ForgetProductIdentifiers();
  // Why this file could not be written, should it fail, is what this close notes.
  QORDXFileSystem::ClearLastError();
  if (!model) return E_UNEXPECTED;
  if (path.IsEmpty()) return E_INVALIDARG;
  QORDXStatsScope timer(kCloseTimer);

  const QORUnicodeString validName =
      QORDXFileServices::TransformToValidFileName(QORDXFileSystem::GetBasename(path));
  const QORUnicodeString extension = QORDXFileSystem::GetExtension(path);
  const bool compressed = extension == ".stpZ";
  const bool zipped = extension == ".ifcZIP";

  // Compressed and archived targets are written into a temporary folder first; the holder
  // removes it, with what is left in it, on every path out.
  QORDXFileSystem::UniquePath temporary;
  QORUnicodeString written = path;
  if (compressed || zipped || archive) {
    if (QORDXFileServices::IsAValidFileName(path, "QORStepMsg", 0) < 0) return E_INVALIDARG;
    temporary = QORDXFileSystem::GetUniqueTemporaryDir(QORDXFileSystem::GetTemporaryDirectory());
    const char* suffix = compressed ? ".stpZ" : zipped ? ".ifc" : ".stp";
    written = QORDXFileSystem::Join(temporary.Path(), validName + suffix);
  }

  // Every failing step notes the system's error (QORDXFileSystem::LastError), so that the save can
  // say why the file could not be written.
  HRESULT result = S_OK;
  if ((compressed || zipped || archive) && temporary.IsEmpty()) {
    GetStepTrace().Put(4, "<E> QORSTEPSdaiLinkExp::CloseSDAIModel: no temporary folder.\n");
    result = E_FAIL;
  } else {
    errno = 0;
    if (QORStepTools::WriteExchangeStructure(model, written) == 0) {
      // The run-time logs why; the error of its failed write is the last one the system set.
      QORDXFileSystem::SetLastError(errno);
      GetStepTrace().Put(4, "<E> QORSTEPSdaiLinkExp::CloseSDAIModel: WriteExchangeStructure failed.\n");
      result = E_FAIL;
    }
  }

  // A failed write leaves nothing worth compressing or archiving: the target stays as it was.
  if (SUCCEEDED(result) && compressed) {
    if (FAILED(QORDXFileServices::CompressFile(written, 5)) || FAILED(QORDXFileSystem::Move(written, path)))
      result = E_FAIL;
  }
  if (SUCCEEDED(result) && (zipped || archive)) {
    const QORUnicodeString target = (archive && archivePath) ? QORUnicodeString(*archivePath) : path;
    if (QORDXFileServices::ArchiveFiles(target, {written}, 5) < 0) result = E_FAIL;
  }

  QORStepPresentationForgetModel(model);
  if (repository) repository->DeleteModel(model);
  model = nullptr;
  return result;
}
