#include "QORSTPARootFileWriter.h"

#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORDXKeyValueConfigFile.h"

HRESULT QORSTPARootFileWriter::WriteSTPARootIniFile(const QORDXUnicodeString& archivePath,
                                                    const QORDXUnicodeString& rootFileName) {
  // The index is made in a fresh temporary folder, never beside the archive, so that no file of
  // the user's called "stpa.ini" is overwritten or deleted; the folder goes with the holder.
  QORDXFileSystem::UniquePath folder = QORDXFileSystem::GetUniqueTemporaryDir(QORDXFileSystem::GetTemporaryDirectory());
  if (folder.IsEmpty()) return E_FAIL;
  const QORUnicodeString index = QORDXFileSystem::Join(folder.Path(), "stpa.ini");

  QORDXKeyValueConfigFile config;
  config.SetSettingsFile(index, QORDXKeyValueConfigFile::kBindForWriting);
  config.SetAllSettings({{"root files", {{"Names", {QORUnicodeString(rootFileName)}}}}});
  QORDXIniFileWriter writer;
  writer.WriteSettingsToFile(config);  // a failed write shows up as a failed archiving below

  return QORDXFileServices::ArchiveFiles(archivePath, {index}, 5) < 0 ? E_FAIL : S_OK;
}
