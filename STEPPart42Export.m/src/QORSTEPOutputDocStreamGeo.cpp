#include "QORSTEPOutputDocStreamGeo.h"

#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORMsgCatalog.h"
#include "QORReport.h"
#include "QORSysZipFile.h"
#include "QORTie.h"

namespace {

constexpr const char* kPlain = "stp";
constexpr const char* kCompressed = "stpZ";

// One of the catalog's representation-file messages for the target, with its entry among the
// external references.
void Report(const char* key, const QORUnicodeString& target, bool succeeded) {
  QORReportAdapter* report = QORReportAdapter::GetInstance();
  if (!report) return;
  report->PutCharMsg(QORMsgCatalog::BuildMessage("QORStepMsg", key, {target}).View());
  report->PutReport("EXTERNAL REFERENCES", succeeded ? 1 : 0, 1);
}

// The one member of a zip archive, extracted into a folder of its own inside `folder`; the
// extracted file's path, empty when `archive` is no zip of exactly one member. `extracted`
// tells the two apart: set once the archive was found to hold one member.
QORUnicodeString ExtractOnlyMember(const QORUnicodeString& archive, const QORUnicodeString& folder, HRESULT& extracted,
                                   QORDXFileSystem::UniquePath& into) {
  extracted = S_FALSE;
  QORSysZipFile zip;
  if (FAILED(zip.OpenZip(archive, QORSysZipFile::kRead | QORSysZipFile::kCheck))) return {};
  QORUnicodeString member;
  if (SUCCEEDED(zip.BrowseZip()) && zip.GetNbEntries() == 1) member = zip.GetEntries().front();
  if (member.IsEmpty()) {
    zip.Close(QORSysZipFile::kDiscard);
    return {};
  }
  // A folder of its own: the member may bear the archive's own name.
  into = QORDXFileSystem::GetUniqueTemporaryDir(folder);
  extracted = into.IsEmpty() ? E_FAIL
                             : zip.ExtractFile(member, into.Path(), QORSysZipFile::kOverwrite | QORSysZipFile::kJunkPaths);
  const HRESULT closed = zip.Close(0);
  if (SUCCEEDED(extracted) && FAILED(closed)) extracted = closed;
  return SUCCEEDED(extracted) ? QORDXFileSystem::Join(into.Path(), QORDXFileSystem::GetFileName(member))
                              : QORUnicodeString();
}

}  // namespace

const QORMetaClass* QORSTEPOutputDocStreamGeo::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORSTEPOutputDocStreamGeo", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORSTEPOutputDocStreamGeo::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORSTEPOutputDocStreamGeo(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeOutputDocument, QORSTEPOutputDocStreamGeo>(impl);
}

HRESULT QORSTEPOutputDocStreamGeo::Import(QORIExchangeInputDocument_var& inputDocument) {
  if (!inputDocument) return E_FAIL;
  QORIExchangeRepresentation_var representation;
  if (inputDocument->GetRepresentation(kQORStreamRepresentation, representation) != S_OK) representation = nullptr;
  _Stream = QORIExchangeStreamRepresentation_var(representation.Get());
  return _Stream ? S_OK : E_FAIL;
}

HRESULT QORSTEPOutputDocStreamGeo::SaveAs(const QORUnicodeString* path) {
  QORUnicodeString folder, name, extension;
  if (!path || FAILED(QORDXFileServices::SplitFilePath(*path, folder, name, extension))) {
    Report("QORStepMsg.Exp.CreationOfRep.Failed.None", name, false);
    return E_FAIL;
  }
  QORUnicodeString type;
  int state = -1;
  if (_Stream && _Stream->GetFileType(type) == S_OK && (type == kPlain || type == kCompressed)) {
    if (_Stream->GetState(state) != S_OK) state = -1;
  } else {
    state = -1;
  }
  if (state != 2) {
    Report(state == 0 ? "QORStepMsg.Exp.CreationOfRep.Failed.Invalid" : "QORStepMsg.Exp.CreationOfRep.Failed.None",
           name, false);
    return E_FAIL;
  }
  // Success only once the target is there in its final form.
  HRESULT hr = Copy(*path, folder, name, extension, type);
  if (hr == S_FALSE) hr = E_FAIL;
  Report(SUCCEEDED(hr) ? "QORStepMsg.Exp.CreationOfRep.Succeeded" : "QORStepMsg.Exp.CreationOfRep.Failed.None", name,
         SUCCEEDED(hr));
  return hr;
}

HRESULT QORSTEPOutputDocStreamGeo::Copy(const QORUnicodeString& target, const QORUnicodeString& folder,
                                        const QORUnicodeString& name, const QORUnicodeString& extension,
                                        const QORUnicodeString& type) {
  const QORUnicodeString fileName = name + "." + type;
  // The stream's own form: written straight as the target (the stream's write replaces a file
  // only once complete).
  if (extension == type) return _Stream->WriteStream(folder, fileName);
  const bool toPlain = extension == kPlain && type == kCompressed;
  const bool toCompressed = extension == kCompressed && type == kPlain;
  // No other form can be made of a stream: no target.
  if (!toPlain && !toCompressed) return E_FAIL;

  // A folder of this copy alone, removed with whatever is left in it.
  const QORDXFileSystem::UniquePath temporary = QORDXFileSystem::GetUniqueTemporaryDir(QORUnicodeString());
  if (temporary.IsEmpty()) return E_FAIL;
  if (const HRESULT written = _Stream->WriteStream(temporary.Path(), fileName); FAILED(written)) return written;
  const QORUnicodeString copy = QORDXFileSystem::Join(temporary.Path(), fileName);

  QORUnicodeString converted;
  QORDXFileSystem::UniquePath extraction;
  if (toPlain) {
    // A compressed stream is a zip archive of one member, or the gzip form of the text.
    HRESULT extracted = S_FALSE;
    converted = ExtractOnlyMember(copy, temporary.Path(), extracted, extraction);
    if (FAILED(extracted)) return extracted;
    if (extracted == S_FALSE)
      if (const HRESULT hr = QORSysUncompressFile(copy, ".stpZ", &converted); FAILED(hr)) return hr;
  } else {
    const QORUnicodeString plain = QORDXFileSystem::Join(temporary.Path(), name);
    if (FAILED(QORDXFileSystem::Rename(copy, plain))) return E_FAIL;
    if (const HRESULT hr = QORSysCompressFileEx(plain, 5, ".stpZ", &converted); FAILED(hr)) return hr;
  }
  // Renamed, or copied beside the target and renamed over it: never a partial target.
  return QORDXFileSystem::Move(converted, target);
}
