// The save of the AP242 XML output document: the XML files of its writers and the files they
// refer to, written into a staging folder beside the target and moved into place together.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "QORDXEnvironmentVariable.h"
#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORDXStats.h"
#include "QORDisplayAdvController.h"
#include "QORExchangeErr.h"
#include "QORSTPARootFileWriter.h"
#include "QORStepTools.h"
#include "QORStepXMLOutputDocument.h"

namespace {

// The first failure of a save, said in the error sink with the file it concerns and why.
class SaveFailure {
 public:
  bool Failed() const { return FAILED(failure_); }
  HRESULT Result() const { return failure_; }
  void Fail(HRESULT failure, const QORUnicodeString& file) {
    if (Failed()) return;
    failure_ = FAILED(failure) ? failure : E_FAIL;
    QORUnicodeString why = QORDXFileSystem::DescribeError(QORDXFileSystem::LastError());
    if (why.IsEmpty()) why = "the writer gave no reason";
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.FileNotWritten", {file, why});
  }
  void Missing(const QORUnicodeString& file) {
    if (Failed()) return;
    failure_ = E_FAIL;
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.ReferencedFileMissing", {file});
  }

 private:
  HRESULT failure_ = S_OK;
};

// The Part 21 file a referenced path stands for: the path itself, else its compressed form.
QORUnicodeString ExistingFile(const QORUnicodeString& path) {
  if (QORDXFileSystem::Exists(path)) return path;
  const QORUnicodeString extension = QORDXFileSystem::GetExtension(path);
  if (extension.Compare(".stp") || extension.Compare(".step"))
    for (const char* suffix : {"Z", "z"})
      if (QORDXFileSystem::Exists(path + suffix)) return path + suffix;
  return {};
}

bool IsCompressed(const QORUnicodeString& name) { return name.EndsWith("Z") || name.EndsWith("z"); }

}  // namespace

HRESULT QORStepXMLOutputDocument::SaveAs(const QORUnicodeString* path) {
  if (!path) return E_INVALIDARG;
  // An archive target stays one archive under the compress setting, of files not compressed
  // themselves, as the Part 21 save's archives are.
  const bool archive = QORDXFileSystem::GetExtension(*path).Compare(".stpA") != 0;
  const QORUnicodeString extension = !archive && QORStepTools::IsActiveSTEPCompress()
                                         ? QORUnicodeString(".stpxZ")
                                         : QORDXFileSystem::GetExtension(*path);
  const auto isExtension = [&](const char* e) { return extension.Compare(e) != 0; };
  const bool compressed = isExtension(".stpxZ");
  if (!archive && !compressed && !isExtension(".stpx")) return E_UNEXPECTED;
  if (_Writers.IsEmpty()) return E_FAIL;

  const QORDXStatsScope timer(168);
  const QORUnicodeString targetDir =
      QORDXFileSystem::GetDirectory(*path).IsEmpty() ? QORUnicodeString(".") : QORDXFileSystem::GetDirectory(*path);
  const QORUnicodeString rootName = QORDXFileSystem::GetBasename(*path) + ".stpx";
  // Names as written: in a compressed save every file that is not compressed yet gets its "Z".
  const auto written = [compressed](const QORUnicodeString& name) {
    return compressed && !IsCompressed(name) ? name + "Z" : name;
  };
  SaveFailure failure;

  // Mode 4 writes the geometry files of the products whose files it saves (the roots') only now.
  for (const DeferredRepresentation& deferred : _Deferred) {
    QORStepXMLWriterPS* owner = nullptr;
    if (GetAssociatedWriterToPartView(GetStepXMLNodeFromExchangeProduct(deferred.product), owner) != S_OK ||
        !owner->IsToSave())
      continue;
    if (const HRESULT hr = WriteRepresentation(deferred.input, deferred.name, deferred.product); FAILED(hr)) return hr;
  }
  _Deferred.clear();

  // Roots of several, without a file name of their own, are named after their identifier and the
  // target.
  for (const auto& [writer, identifier] : _RootsNamedAtSave)
    if (writer->GetFileName().IsEmpty()) writer->SetFileName(identifier + "-" + rootName);
  _RootsNamedAtSave.clear();

  // The writers to save, each once (the shared writer has one entry per product).
  std::vector<QORStepXMLWriterPS*> writers;
  for (const auto& [identifier, writer] : _Writers) {
    if (!writer || std::find(writers.begin(), writers.end(), writer.Get()) != writers.end()) continue;
    if (writer->GetFileName().IsEmpty()) writer->SetFileName(rootName);
    writers.push_back(writer.Get());
    if (_AssemblyMode == 1 || _AssemblyMode == 2) break;
  }
  if (_SceneGraphOn) _SceneGraph.BuildOccurrencePaths();
  // Every writer has its file name now: the filters' definitions can name the owner's.
  WriteFilterDefinitions();
  WriteDeferredReferences();

  // Every file of the data set gets a name of its own in the target's folder, the XML files
  // first: two referenced files of one name from two folders stay two files.
  QORDXFileNames names(written);
  // The configuration file has a name of its own beside the root file.
  const QORUnicodeString configName = ConfigurationFileName(rootName);
  if (_ConfigWriter) names.Reserve(configName);
  QORUnicodeString rootFile;
  for (QORStepXMLWriterPS* writer : writers)
    if (writer->IsToSave()) {
      names.Reserve(writer->GetFileName());
      if (rootFile.IsEmpty()) rootFile = writer->GetFileName();
    }
  std::vector<QORUnicodeString> referenced;
  for (QORStepXMLWriterPS* writer : writers)
    if (writer->IsToSave()) writer->CollectReferencedFiles(referenced);
  struct Brought {
    QORUnicodeString from, name;
    bool ours;  // a geometry file of this document's working folder, moved rather than copied
    QORUnicodeString unpackSuffix;  // not empty: the file is compressed, and stored unpacked
  };
  std::vector<Brought> brought;
  std::unordered_map<QORUnicodeString, QORUnicodeString> relocated;
  // With "STEPPDM_OnlyHespaTransfo" the files the host gave stay where they are and are named
  // there; the geometry files of the working folder, which goes with the document, come along
  // all the same.
  int onlyReferences = 0;
  QORDXEnvironmentVariable::GetValue("STEPPDM_OnlyHespaTransfo", onlyReferences);
  for (const QORUnicodeString& reference : referenced) {
    // The XML files of the save refer to each other by name: they are there already.
    if (std::any_of(writers.begin(), writers.end(), [&](const QORStepXMLWriterPS* writer) {
          return writer->IsToSave() && writer->GetFileName() == reference;
        }))
      continue;
    QORUnicodeString absolute = reference;
    if (!QORDXFileSystem::IsAbsolute(absolute) && !_WorkingDirectory.IsEmpty())
      absolute = QORDXFileSystem::Join(_WorkingDirectory.Path(), reference);
    const bool ours = !_WorkingDirectory.IsEmpty() &&
                      QORDXFileSystem::IsSamePath(QORDXFileSystem::GetDirectory(absolute), _WorkingDirectory.Path());
    if (onlyReferences != 0 && !ours) continue;
    const QORUnicodeString file = ExistingFile(absolute);
    if (file.IsEmpty()) {
      failure.Missing(reference);
      break;
    }
    // An archive holds plain files: a geometry file the compress setting wrote compressed is
    // unpacked into it.
    QORUnicodeString fileName = QORDXFileSystem::GetFileName(file);
    const bool unpack = archive && ours && IsCompressed(fileName);
    QORUnicodeString suffix;
    if (unpack) {
      const std::string& text = fileName.ToUTF8();
      suffix = QORUnicodeString(text.substr(text.size() - 1));
      fileName = QORUnicodeString(text.substr(0, text.size() - 1));
    }
    const QORUnicodeString name = names.Reserve(fileName);
    brought.push_back({file, name, ours, suffix});
    relocated[reference] = written(name);
  }
  if (failure.Failed()) return failure.Result();

  // Every file into a folder of its own beside the target first, and into place only once all
  // were written; what ended processes left there goes first.
  QORDXFileSystem::RemoveFoldersOfEndedProcesses(targetDir);
  QORDXFileSystem::ClearLastError();
  QORDXFileSystem::UniquePath staging = QORDXFileSystem::GetUniqueTemporaryDir(targetDir);
  if (staging.IsEmpty()) {
    failure.Fail(E_FAIL, written(rootName));
    return failure.Result();
  }
  std::vector<QORUnicodeString> staged;
  for (QORStepXMLWriterPS* writer : writers) {
    if (!writer->IsToSave()) continue;
    writer->RelocateDigitalFiles(relocated);
    QORDXFileSystem::ClearLastError();
    // A failed save has said so ("Impossible to save: " and the file's name).
    if (const HRESULT hr = writer->Save(staging.Path()); FAILED(hr)) return hr;
    staged.push_back(writer->GetFileName());
  }
  if (_ConfigWriter) {
    QORDXFileSystem::ClearLastError();
    // Compressed and archived with the other files below.
    const HRESULT hr = _ConfigWriter->Save(staging.Path(), configName, false);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) staged.push_back(_ConfigWriter->GetSavedFileName());
  }
  for (const Brought& file : brought) {
    const QORUnicodeString to = QORDXFileSystem::Join(staging.Path(), file.name + file.unpackSuffix);
    QORDXFileSystem::ClearLastError();
    HRESULT hr = file.ours ? QORDXFileSystem::Move(file.from, to) : QORDXFileSystem::Copy(file.from, to);
    if (SUCCEEDED(hr) && !file.unpackSuffix.IsEmpty()) hr = QORSysUncompressFile(to, file.unpackSuffix);
    if (FAILED(hr)) {
      failure.Fail(hr, file.name);
      return failure.Result();
    }
    staged.push_back(file.name);
  }
  if (compressed)
    for (QORUnicodeString& name : staged) {
      if (IsCompressed(name)) continue;
      QORDXFileSystem::ClearLastError();
      if (const HRESULT hr = QORSysCompressFileEx(QORDXFileSystem::Join(staging.Path(), name), 5, "Z"); FAILED(hr)) {
        failure.Fail(hr, written(name));
        return failure.Result();
      }
      name = name + "Z";
    }

  QORUnicodeString last = written(rootName);
  if (archive) {
    // One archive of them all, its index first, naming the root's XML file.
    const QORUnicodeString archiveName = QORDXFileSystem::GetFileName(*path);
    const QORUnicodeString archivePath = QORDXFileSystem::Join(staging.Path(), archiveName);
    std::vector<QORUnicodeString> members;
    for (const QORUnicodeString& name : staged) members.push_back(QORDXFileSystem::Join(staging.Path(), name));
    QORDXFileSystem::ClearLastError();
    if (FAILED(QORSTPARootFileWriter::WriteSTPARootIniFile(archivePath, rootFile.IsEmpty() ? rootName : rootFile))) {
      failure.Fail(E_FAIL, "stpa.ini");
      return failure.Result();
    }
    QORDXFileSystem::ClearLastError();
    if (!members.empty() && FAILED(QORDXFileServices::ArchiveFiles(archivePath, members, 5))) {
      failure.Fail(E_FAIL, archiveName);
      return failure.Result();
    }
    staged = {archiveName};
    last = archiveName;
  }
  QORUnicodeString failed;
  if (const HRESULT hr = QORDXMoveFilesIntoPlace(staging.Path(), staged, targetDir, last, failed); FAILED(hr))
    failure.Fail(hr, failed);
  // The data set is in place: the host's bar is full.
  if (QORDisplayAdvController* progress = QORDisplayAdvController::GetCurrentController();
      progress && SUCCEEDED(failure.Result()))
    progress->SetProgress(progress->GetMaximum());
  return failure.Result();
}
