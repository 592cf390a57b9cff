#pragma once
// Writes the index "stpa.ini" of a ".stpa" or ".stpA" archive: section "root files", key
// "Names" listing the archive's root file.
#include "QORDXUnicodeString.h"
#include "QORHResult.h"

class QOR_EXPORT QORSTPARootFileWriter {
 public:
  QORSTPARootFileWriter() = default;
  virtual ~QORSTPARootFileWriter() = default;

  // S_OK when the index was added to the archive (created when absent), else E_FAIL.
  static HRESULT WriteSTPARootIniFile(const QORDXUnicodeString& archivePath, const QORDXUnicodeString& rootFileName);
};
