#pragma once
// Internal to the file services: a file written under a temporary name in the folder of its
// target and renamed over the target only when complete, so a failed step leaves no partial
// target behind.
#include <string>

#include "QORHResult.h"

class QORDXTempFile {
 public:
  // `target` is a native path (slashes). Creates the temporary file; check IsOpen.
  explicit QORDXTempFile(std::string target);
  QORDXTempFile(const QORDXTempFile&) = delete;
  QORDXTempFile& operator=(const QORDXTempFile&) = delete;
  ~QORDXTempFile();  // removes the temporary file unless committed

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  const std::string& TempPath() const { return temp_; }
  // Hands the descriptor to someone who closes it (e.g. gzdopen); Commit then skips close.
  int ReleaseDescriptor();
  // Writes all bytes; false on a write error.
  bool Write(const void* data, std::size_t size);
  // Closes the file, gives it `mode` and renames it over the target; a failure notes the
  // system's error (QORDXFileSystem::LastError).
  HRESULT Commit(unsigned mode = 0644);
  // The system's error number of the first step that failed (creating, writing); 0 while none did.
  int Error() const { return error_; }
  // Notes the error number of a failed write made through the released descriptor.
  void SetError(int error) {
    if (!error_) error_ = error;
  }

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
};
