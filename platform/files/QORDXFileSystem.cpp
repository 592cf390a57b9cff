/*
 * Splits and joins paths as text, and runs file operations through POSIX calls and
 * std::filesystem. The text helpers accept either separator; ToNative turns backslashes into
 * slashes before a path reaches the system. Copy writes through a QORDXTempFile, and Move falls
 * back on Copy and Delete when a rename cannot cross devices. Unique folders carry their maker's
 * process id and host in their names, which MakerOf takes apart again when leftovers are removed.
 * SetLastError keeps the first error of the thread, so a caller clears the slot before the work it
 * wants explained.
 */
#include "QORDXFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "QORDXTempFile.h"

namespace fs = std::filesystem;

namespace {

constexpr bool IsSep(char c) { return c == '/' || c == '\\'; }

std::size_t LastSep(std::string_view p) { return p.find_last_of("/\\"); }

std::string_view NamePart(std::string_view p) {
  const auto s = LastSep(p);
  return s == std::string_view::npos ? p : p.substr(s + 1);
}

std::string_view DirPart(std::string_view p) {
  const auto s = LastSep(p);
  if (s == std::string_view::npos) return {};
  return p.substr(0, s == 0 ? 1 : s);  // keep the root of "/name"
}

// Position of the extension's point inside a file name; npos when there is none.
std::size_t ExtPos(std::string_view name) {
  // The last point counts: "a.tar.gz" yields 5, the start of ".gz".
  const auto dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

constexpr std::string_view kUniquePrefix = "qor_";
thread_local int t_lastError = 0;

// The host's name as it may stand in a file name: letters, digits, '-' and '.', at most 64.
const std::string& HostTag() {
  // Built once, on first use. An underscore becomes '-', because '_' separates the parts of a
  // unique folder's name: "my_pc" gives "my-pc".
  static const std::string tag = [] {
    char name[256] = {};
    // The size less one leaves the final zero byte in place, so a cut-off name is still
    // terminated.
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) std::strcpy(name, "host");
    std::string t;
    for (const char* c = name; *c && t.size() < 64; ++c)
      t += (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '.') ? *c : '-';
    return t;
  }();
  return tag;
}

// The process that made a unique folder of this host, from its name; 0 when the name is not one.
pid_t MakerOf(std::string_view name) {
  if (!name.starts_with(kUniquePrefix)) return 0;
  name.remove_prefix(kUniquePrefix.size());
  const std::size_t digits = name.find('_');
  // At most nine digits, so the number built below fits a long of 32 bits too.
  if (digits == 0 || digits == std::string_view::npos || digits > 9) return 0;
  long pid = 0;
  for (const char c : name.substr(0, digits)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  const std::string_view rest = name.substr(digits + 1);  // "<host>_XXXXXX"
  const std::string& host = HostTag();
  // The 7 are the '_' and the six characters mkdtemp fills in: host "pc1" needs a rest of 10, as
  // in "pc1_a1B2c3". A folder made on another host fails here, since its process id means nothing
  // on this one.
  if (rest.size() != host.size() + 7 || !rest.starts_with(host) || rest[host.size()] != '_') return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

QORDXFileSystem::UniquePath& QORDXFileSystem::UniquePath::operator=(UniquePath&& o) noexcept {
  if (this != &o) {
    // An owned folder held so far is deleted first, hence the test for self-assignment. Clearing
    // the source's path below keeps it from deleting the folder it handed over, although its
    // owned_ is left as it was.
    Reset();
    path_ = std::move(o.path_);
    owned_ = o.owned_;
    o.path_.Clear();
  }
  return *this;
}

QORUnicodeString QORDXFileSystem::UniquePath::Release() {
  // The holder keeps the path readable; a later Reset only clears it.
  owned_ = false;
  return path_;
}

void QORDXFileSystem::UniquePath::Reset() {
  if (owned_ && !path_.IsEmpty()) Delete(path_);
  path_.Clear();
}

std::string QORDXFileSystem::ToNative(const QORUnicodeString& path) {
  // Replacing single bytes works in UTF-8, where the byte of a backslash never occurs inside a
  // longer character.
  std::string s = path.ToUTF8();
  for (char& c : s)
    if (c == '\\') c = kSeparator;
  return s;
}

QORUnicodeString QORDXFileSystem::GetFileName(const QORUnicodeString& path) { return NamePart(path.View()); }

QORUnicodeString QORDXFileSystem::GetBasename(const QORUnicodeString& path) {
  const auto name = NamePart(path.View());
  return name.substr(0, ExtPos(name));
}

QORUnicodeString QORDXFileSystem::GetExtension(const QORUnicodeString& path) {
  const auto name = NamePart(path.View());
  const auto dot = ExtPos(name);
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

QORUnicodeString QORDXFileSystem::GetDirectory(const QORUnicodeString& path) { return DirPart(path.View()); }

HRESULT QORDXFileSystem::SplitFilePath(const QORUnicodeString& path, QORUnicodeString& directory,
                                       QORUnicodeString& basename, QORUnicodeString& extension) {
  // The outputs are cleared before the path is read, so the path must not be one of them.
  // "/a/part.stpZ" gives "/a", "part" and "stpZ".
  directory.Clear();
  basename.Clear();
  extension.Clear();
  if (path.IsEmpty()) return E_INVALIDARG;
  directory = GetDirectory(path);
  basename = GetBasename(path);
  const auto ext = GetExtension(path);
  extension = ext.View().empty() ? std::string_view{} : ext.View().substr(1);
  return S_OK;
}

QORUnicodeString QORDXFileSystem::Join(const QORUnicodeString& directory, const QORUnicodeString& name) {
  if (directory.IsEmpty()) return name;
  if (name.IsEmpty()) return directory;
  // Exactly one separator is added if the folder lacks one, and leading ones of the name are
  // dropped: "a/" and "/b" give "a/b", so even an absolute name lands below the folder.
  std::string out = directory.ToUTF8();
  if (!IsSep(out.back())) out += kSeparator;
  std::string_view rest = name.View();
  while (!rest.empty() && IsSep(rest.front())) rest.remove_prefix(1);
  out += rest;
  return out;
}

// A path with a drive letter, such as "C:\a", counts as relative here.
bool QORDXFileSystem::IsAbsolute(const QORUnicodeString& path) { return !path.IsEmpty() && IsSep(path.View()[0]); }

bool QORDXFileSystem::IsSamePath(const QORUnicodeString& a, const QORUnicodeString& b) {
  // weakly_canonical resolves links in the part of the path that exists, so a link and its target
  // compare equal, and a path not yet created can still be compared.
  const auto normal = [](const QORUnicodeString& x) {
    std::error_code ec;
    fs::path p = fs::absolute(ToNative(x), ec);
    if (fs::path c = fs::weakly_canonical(p, ec); !ec) p = c;
    p = p.lexically_normal();
    // "dir/" and "dir" name the same folder.
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
  };
  return !a.IsEmpty() && !b.IsEmpty() && normal(a) == normal(b);
}

bool QORDXFileSystem::Exists(const QORUnicodeString& path) {
  struct stat st;
  // stat follows links, so a link whose target is gone does not exist for this test.
  return !path.IsEmpty() && ::stat(ToNative(path).c_str(), &st) == 0;
}

bool QORDXFileSystem::IsDirectory(const QORUnicodeString& path) {
  struct stat st;
  return !path.IsEmpty() && ::stat(ToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

QORUnicodeString QORDXFileSystem::GetTemporaryDirectory() {
  // A value that names no existing folder is passed over without an error.
  if (const char* env = std::getenv("QORTemp"); env && *env && IsDirectory(env)) return QORUnicodeString(env);
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec || tmp.empty()) return QORUnicodeString("/tmp");
  std::string s = tmp.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

QORDXFileSystem::UniquePath QORDXFileSystem::GetUniqueTemporaryDir(const QORUnicodeString& parent) {
  const QORUnicodeString base = parent.IsEmpty() ? GetTemporaryDirectory() : parent;
  const std::string name = std::string(kUniquePrefix) + std::to_string(::getpid()) + "_" + HostTag() + "_XXXXXX";
  std::string templ = ToNative(Join(base, QORUnicodeString(name)));
  // mkdtemp replaces the six X in the buffer itself, so templ holds the real name afterwards. It
  // does not create a missing parent.
  if (::mkdtemp(templ.data()) == nullptr) {
    SetLastError(errno);
    return {};
  }
  return UniquePath(QORUnicodeString(std::move(templ)), true);
}

int QORDXFileSystem::RemoveFoldersOfEndedProcesses(const QORUnicodeString& parent) {
  const std::string folder = parent.IsEmpty() ? std::string(".") : ToNative(parent);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  // Paths are gathered first and removed after closedir, so the folder does not change while it is
  // being read.
  std::vector<std::string> ended;
  while (const dirent* entry = ::readdir(dir)) {
    // Signal 0 sends nothing and only tests whether the process exists. An id since taken by a new
    // process keeps the folder too.
    const pid_t maker = MakerOf(entry->d_name);
    // A process that runs, or one of another user that this one may not signal, keeps its folder.
    if (maker <= 0 || ::kill(maker, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    // A real folder of this user only: never a link, never what another user left.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) ended.push_back(path);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& path : ended) {
    std::error_code ec;
    if (fs::remove_all(path, ec) > 0 && !ec) ++removed;
  }
  return removed;
}

int QORDXFileSystem::LastError() { return t_lastError; }

void QORDXFileSystem::SetLastError(int error) {
  if (!t_lastError) t_lastError = error;
}

void QORDXFileSystem::ClearLastError() { t_lastError = 0; }

HRESULT QORDXFileSystem::FailWith(int error) {
  SetLastError(error);
  return E_FAIL;
}

QORUnicodeString QORDXFileSystem::DescribeError(int error) {
  return error ? QORUnicodeString(std::strerror(error)) : QORUnicodeString();
}

HRESULT QORDXFileSystem::Copy(const QORUnicodeString& from, const QORUnicodeString& to) {
  if (from.IsEmpty() || to.IsEmpty()) return E_INVALIDARG;
  const std::string src = ToNative(from);
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailWith(errno);
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(in);
    return FailWith(error);
  }
  // From here an early end leaves the target untouched: the destructor of out removes the
  // unfinished file.
  QORDXTempFile out(ToNative(to));
  bool ok = out.IsOpen();
  int error = ok ? 0 : out.Error();
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes mean the end of the file, and a negative count a read error. A file of 100000
    // bytes can take reads of 65536, 34464 and 0.
    if (n <= 0) {
      ok = n == 0;
      if (!ok) error = errno;
      break;
    }
    ok = out.Write(buffer, static_cast<std::size_t>(n));
    if (!ok) error = out.Error();
  }
  ::close(in);
  // The copy gets the permission bits of the source instead of Commit's default.
  return ok ? out.Commit(st.st_mode & 07777) : FailWith(error);
}

HRESULT QORDXFileSystem::Rename(const QORUnicodeString& from, const QORUnicodeString& to) {
  if (from.IsEmpty() || to.IsEmpty()) return E_INVALIDARG;
  return std::rename(ToNative(from).c_str(), ToNative(to).c_str()) == 0 ? S_OK : FailWith(errno);
}

HRESULT QORDXFileSystem::Move(const QORUnicodeString& from, const QORUnicodeString& to) {
  if (from.IsEmpty() || to.IsEmpty()) return E_INVALIDARG;
  if (std::rename(ToNative(from).c_str(), ToNative(to).c_str()) == 0) return S_OK;
  // Only EXDEV, a rename between devices, leads to a copy. Copy takes regular files only, so a
  // folder is not moved across devices.
  if (errno != EXDEV) return FailWith(errno);
  const HRESULT hr = Copy(from, to);
  if (FAILED(hr)) return hr;
  // The source goes only after the copy is in place; if deleting it fails, both files remain.
  return FAILED(Delete(from)) ? E_FAIL : S_OK;
}

HRESULT QORDXFileSystem::MoveToDir(const QORUnicodeString& from, const QORUnicodeString& directory) {
  if (from.IsEmpty() || directory.IsEmpty()) return E_INVALIDARG;
  return Move(from, Join(directory, GetFileName(from)));
}

HRESULT QORDXFileSystem::Delete(const QORUnicodeString& path) {
  if (path.IsEmpty()) return E_INVALIDARG;
  std::error_code ec;
  const auto removed = fs::remove_all(ToNative(path), ec);
  if (ec) return E_FAIL;
  // A missing path is no error for remove_all, which then counts 0. S_FALSE is a success code, so
  // FAILED does not catch it.
  return removed == 0 ? S_FALSE : S_OK;
}
