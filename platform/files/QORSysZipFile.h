#pragma once
// A zip archive opened for reading or for adding members (libzip). Changes reach the file
// only at Close, written under a temporary name and renamed over the archive.
#include <vector>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORSysZipFile {
 public:
  // OpenZip modes, combined: 3 opens an existing archive for reading and checks it.
  enum : int { kRead = 1, kCheck = 2, kCreate = 4 };
  // ExtractFile flags, combined: 17 writes the member under its base name, replacing a file.
  enum : int { kOverwrite = 1, kJunkPaths = 16 };
  // Close flags.
  enum : int { kDiscard = 1 };

  QORSysZipFile() = default;
  QORSysZipFile(const QORSysZipFile&) = delete;
  QORSysZipFile& operator=(const QORSysZipFile&) = delete;
  ~QORSysZipFile();  // discards unsaved changes

  HRESULT OpenZip(const QORUnicodeString& path, int mode);
  bool IsOpen() const { return zip_ != nullptr; }
  // Lists the members (in archive order) into GetEntries.
  HRESULT BrowseZip();
  const std::vector<QORUnicodeString>& GetEntries() const { return entries_; }
  int GetNbEntries() const { return static_cast<int>(entries_.size()); }
  HRESULT ExtractFile(const QORUnicodeString& member, const QORUnicodeString& targetDir, int flags);
  // Adds `file` as `memberName` deflated at `level` (0 stores); a member of that name is replaced.
  HRESULT AddFile(const QORUnicodeString& file, const QORUnicodeString& memberName, int level);
  // Writes the changes (unless kDiscard) and closes; a failure of the system notes its error
  // (QORDXFileSystem::LastError).
  HRESULT Close(int flags);

 private:
  struct zip* zip_ = nullptr;
  std::vector<QORUnicodeString> entries_;
};
