/*
 * Creates a hidden temporary file in the target's folder, fills it and renames it over the target
 * in Commit. Sharing the folder keeps the rename on one file system, where it replaces the target
 * in one step. Until Commit succeeds, the destructor removes the temporary file.
 */
#include "QORDXTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "QORDXFileSystem.h"

QORDXTempFile::QORDXTempFile(std::string target) : target_(std::move(target)) {
  const auto slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : target_.substr(0, slash == 0 ? 1 : slash);
  temp_ = dir + (dir.back() == '/' ? "" : "/") + ".qortmp_XXXXXX";
  fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    // An empty name tells the destructor and Commit that there is no file.
    temp_.clear();
  }
}

QORDXTempFile::~QORDXTempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

int QORDXTempFile::ReleaseDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool QORDXTempFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(errno);
      return false;
    }
    // write may take fewer bytes than asked, so the loop goes on with the rest.
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

HRESULT QORDXTempFile::Commit(unsigned mode) {
  if (temp_.empty() || committed_) return QORDXFileSystem::FailWith(error_);
  if (fd_ >= 0) {
    // Some file systems report a failed write only at close, so its result decides whether the
    // rename may follow.
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) {
      SetError(errno);
      return QORDXFileSystem::FailWith(error_);
    }
  }
  // mkstemp makes the file private; give it the usual permissions of a written file.
  ::chmod(temp_.c_str(), static_cast<mode_t>(mode));
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    SetError(errno);
    return QORDXFileSystem::FailWith(error_);
  }
  committed_ = true;
  return S_OK;
}
