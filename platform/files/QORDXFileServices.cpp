/*
 * Checks and repairs file names, converts files to and from gzip, and packs or unpacks zip
 * archives; splitting and moving paths is passed on to QORDXFileSystem. All four gzip functions
 * run through GzipTransform, which streams the source into a temporary file and commits it only
 * when everything succeeded. CompressFile and DecompressFile give it one path as both source and
 * target, while the suffix variants give two and delete the source afterwards. The archive
 * functions leave the work to QORSysZipFile and decide only the member names and whether the
 * result is kept.
 */
#include "QORDXFileServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>

#include "QORDXFileSystem.h"
#include "QORDXTempFile.h"
#include "QORExchangeErr.h"
#include "QORSysZipFile.h"

namespace {

// The parameter is unsigned so that the bytes of non-ASCII UTF-8, 0x80 and above, pass. As a
// signed char, 0xC3 would be negative and fall under the control-character test.
constexpr bool IsForbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
         c == '<' || c == '>' || c == '|';
}

bool IsValidName(std::string_view name) {
  // A name may start with one point but not with two: ".a" is accepted and "..a" refused.
  if (name.empty() || name == "." || name == ".." || name.starts_with("..")) return false;
  for (const unsigned char c : name)
    if (IsForbidden(c)) return false;
  return true;
}

// The error number zlib's failure on `gz` comes from; `fallback` when zlib gives none (a
// stream that is not gzip, say).
int GzipErrno(gzFile gz, int fallback) {
  // zlib reports Z_ERRNO when a system call failed, and only then does `errno` hold the cause. The
  // caller must clear `errno` before the zlib call, or an old value could be reported.
  int code = Z_OK;
  gzerror(gz, &code);
  return code == Z_ERRNO && errno ? errno : fallback;
}

// gzip (`compress`) or gunzip `from` into `to`; `to` appears only when complete. A failure to
// read or write notes the system's error.
HRESULT GzipTransform(const std::string& from, const std::string& to, bool compress, int level) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return QORDXFileSystem::FailWith(errno);
  struct stat st;
  // Folders, pipes and devices are refused. The same `st` later supplies the permission bits for
  // the new file.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return E_FAIL;
  }
  // The output goes to a temporary file, which is why `from` and `to` may be the same path: the
  // source stays intact and readable until Commit.
  QORDXTempFile out(to);
  if (!out.IsOpen()) {
    ::close(in);
    return QORDXFileSystem::FailWith(out.Error());
  }
  static constexpr unsigned kChunk = 1u << 16;
  // Static storage keeps 64 KiB off the stack, and one buffer per thread lets threads convert
  // files at the same time.
  static thread_local char buffer[kChunk];
  bool ok = true;
  if (compress) {
    // zlib takes the level as a digit in the mode, so 6 gives "wb6". This works only for 0 to 9,
    // which the callers check beforehand.
    const char mode[] = {'w', 'b', static_cast<char>('0' + level), '\0'};
    // From here the descriptor is closed by this function: through `gzclose` once `gzdopen` has
    // succeeded, by hand when it has not. `out` is still needed for the error and the commit.
    const int fd = out.ReleaseDescriptor();
    gzFile gz = gzdopen(fd, mode);
    if (!gz) {
      ::close(fd);
      ::close(in);
      return E_FAIL;
    }
    while (ok) {
      const ssize_t n = ::read(in, buffer, kChunk);
      // A read interrupted by a signal has lost nothing and is simply repeated. Below, 0 means the
      // end of the file and a negative count an error.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        if (!ok) out.SetError(errno);
        break;
      }
      errno = 0;
      ok = gzwrite(gz, buffer, static_cast<unsigned>(n)) == n;
      if (!ok) out.SetError(GzipErrno(gz, EIO));
    }
    // The last of the compressed data reaches the file at close: a full disk shows there too.
    errno = 0;
    // Runs even when the loop failed, because it also frees the zlib state and closes the
    // descriptor.
    if (gzclose(gz) != Z_OK) {
      out.SetError(errno ? errno : EIO);
      ok = false;
    }
    ::close(in);
  } else {
    // On success `gz` owns `in`, and `gzclose` closes it; a second close could hit a descriptor
    // opened meanwhile by another thread.
    gzFile gz = gzdopen(in, "rb");
    if (!gz) {
      ::close(in);
      return E_FAIL;
    }
    while (ok) {
      const int n = gzread(gz, buffer, kChunk);
      // zlib passes a file that is not gzip through unchanged; that is not a decompression.
      if (n < 0 || gzdirect(gz)) {
        ok = false;
        break;
      }
      if (n == 0) break;
      ok = out.Write(buffer, static_cast<std::size_t>(n));
    }
    // Z_BUF_ERROR here means the stream ended in the middle of a member. Closes `in` too.
    ok = gzclose(gz) == Z_OK && ok;
  }
  // The new file takes over the permissions of the source; the mask drops the file-type bits, so
  // 0100644 becomes 0644.
  return ok ? out.Commit(st.st_mode & 07777) : QORDXFileSystem::FailWith(out.Error());
}

}  // namespace

QORUnicodeString QORDXFileServices::GetFileExtension(const QORUnicodeString& path) {
  return QORDXFileSystem::GetExtension(path);
}

HRESULT QORDXFileServices::SplitFilePath(const QORUnicodeString& path, QORUnicodeString& directory,
                                         QORUnicodeString& basename, QORUnicodeString& extension) {
  return QORDXFileSystem::SplitFilePath(path, directory, basename, extension);
}

HRESULT QORDXFileServices::SplitPath(const QORUnicodeString& path, QORUnicodeString& directory,
                                     QORUnicodeString& basename, QORUnicodeString& extension) {
  const HRESULT hr = QORDXFileSystem::SplitFilePath(path, directory, basename, extension);
  // Replaces the extension only after a successful split: for "a/part.stpZ" it changes from "stpZ"
  // to ".stpZ".
  if (SUCCEEDED(hr)) extension = QORDXFileSystem::GetExtension(path);
  return hr;
}

// Forbidden characters are replaced before the leading points are examined, so "../a" becomes
// ".._a" and then "_._a". An empty name stays empty and would still fail IsAValidFileName.
QORUnicodeString QORDXFileServices::TransformToValidFileName(const QORUnicodeString& name) {
  std::string out = name.ToUTF8();
  for (char& c : out)
    if (IsForbidden(static_cast<unsigned char>(c))) c = '_';
  if (out == "." || out == "..")
    out.assign(out.size(), '_');
  else if (out.starts_with(".."))
    out[0] = '_';
  return out;
}

HRESULT QORDXFileServices::IsAValidFileName(const QORUnicodeString& path, const QORUnicodeString& catalog, int) {
  // Only the last part of the path is judged; its folders may hold anything. The text of `catalog`
  // is not used, only whether it is empty.
  const auto name = QORDXFileSystem::GetFileName(path);
  if (IsValidName(name.View())) return S_OK;
  if (!catalog.IsEmpty())
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutUnicodeMessage("Invalid file name: " + path, 0, 0);
  return E_INVALIDARG;
}

HRESULT QORDXFileServices::CompressFile(const QORUnicodeString& path, int level) {
  if (path.IsEmpty() || level < 0 || level > 9) return E_INVALIDARG;
  const std::string native = QORDXFileSystem::ToNative(path);
  return GzipTransform(native, native, true, level);
}

HRESULT QORDXFileServices::DecompressFile(const QORUnicodeString& path) {
  if (path.IsEmpty()) return E_INVALIDARG;
  const std::string native = QORDXFileSystem::ToNative(path);
  return GzipTransform(native, native, false, 0);
}

HRESULT QORDXFileServices::ArchiveFileList(const QORUnicodeString& archive, std::span<const QORUnicodeString> files,
                                           int level) {
  if (archive.IsEmpty() || files.empty() || level < 0 || level > 9) return E_INVALIDARG;
  QORSysZipFile zip;
  if (FAILED(zip.OpenZip(archive, QORSysZipFile::kCreate))) return E_FAIL;
  for (const auto& file : files) {
    // Members are stored without their folders, so "a/x.stp" and "b/x.stp" both become "x.stp" and
    // the later one replaces the earlier. The first failure discards the whole change.
    if (FAILED(zip.AddFile(file, QORDXFileSystem::GetFileName(file), level))) {
      zip.Close(QORSysZipFile::kDiscard);
      return E_FAIL;
    }
  }
  // The changes are kept only by this close, so its result is the result of the function.
  return zip.Close(0);
}

HRESULT QORDXFileServices::ExtractFile(const QORUnicodeString& archive, const QORUnicodeString& member,
                                       const QORUnicodeString& targetDir) {
  QORSysZipFile zip;
  if (FAILED(zip.OpenZip(archive, QORSysZipFile::kRead))) return E_FAIL;
  // `kJunkPaths` drops the member's folders, so "sub/x.stp" arrives directly in `targetDir`, and
  // an existing file of that name is overwritten.
  const HRESULT hr = zip.ExtractFile(member, targetDir, QORSysZipFile::kOverwrite | QORSysZipFile::kJunkPaths);
  zip.Close(QORSysZipFile::kDiscard);
  return hr;
}

HRESULT QORSysCompressFileEx(const QORUnicodeString& path, int level, const QORUnicodeString& suffix,
                             QORUnicodeString* compressedPath) {
  // An empty suffix would make target and source the same file, and the `unlink` after success
  // would then delete the result.
  if (path.IsEmpty() || suffix.IsEmpty() || level < 0 || level > 9) return E_INVALIDARG;
  const QORUnicodeString target = path + suffix;
  const std::string from = QORDXFileSystem::ToNative(path);
  const HRESULT hr = GzipTransform(from, QORDXFileSystem::ToNative(target), true, level);
  // Returning here keeps the source: it is removed only once the compressed file is complete.
  if (FAILED(hr)) return hr;
  ::unlink(from.c_str());
  if (compressedPath) *compressedPath = target;
  return S_OK;
}

HRESULT QORSysUncompressFile(const QORUnicodeString& path, const QORUnicodeString& suffix,
                             QORUnicodeString* plainPath) {
  const std::string_view p = path.View();
  // The path must be longer than the suffix, or the target would have no name: ".gz" alone is
  // refused. Lengths are in bytes, as the view is: "part.stp.gz" has 11, less 3 for ".gz" leaves
  // "part.stp".
  if (suffix.IsEmpty() || p.size() <= suffix.ByteLength() || !p.ends_with(suffix.View())) return E_INVALIDARG;
  const QORUnicodeString target(p.substr(0, p.size() - suffix.ByteLength()));
  const std::string from = QORDXFileSystem::ToNative(path);
  const HRESULT hr = GzipTransform(from, QORDXFileSystem::ToNative(target), false, 0);
  if (FAILED(hr)) return hr;
  ::unlink(from.c_str());
  if (plainPath) *plainPath = target;
  return S_OK;
}

HRESULT QORDeleteFile(const QORUnicodeString& path) {
  // A file that does not exist counts as a failure, and `unlink` does not remove folders.
  if (path.IsEmpty()) return E_INVALIDARG;
  return ::unlink(QORDXFileSystem::ToNative(path).c_str()) == 0 ? S_OK : E_FAIL;
}

// The host's temporary folder may lie on another device than the target: a rename falls back
// to copy and delete.
HRESULT QORRenameFile(const QORUnicodeString& from, const QORUnicodeString& to) {
  return QORDXFileSystem::Move(from, to);
}

// The C-style pair reduces all failures to -1, so a caller who needs the reason has to use the
// HRESULT functions.
int _QORDeleteFile(const QORUnicodeString& path) { return SUCCEEDED(QORDeleteFile(path)) ? 0 : -1; }

int _QORRenameFile(const QORUnicodeString& from, const QORUnicodeString& to) {
  return SUCCEEDED(QORRenameFile(from, to)) ? 0 : -1;
}
