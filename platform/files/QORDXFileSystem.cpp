#include "QORDXFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
  const auto dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

QORDXFileSystem::UniquePath& QORDXFileSystem::UniquePath::operator=(UniquePath&& o) noexcept {
  if (this != &o) {
    Reset();
    path_ = std::move(o.path_);
    owned_ = o.owned_;
    o.path_.Clear();
  }
  return *this;
}

QORUnicodeString QORDXFileSystem::UniquePath::Release() {
  owned_ = false;
  return path_;
}

void QORDXFileSystem::UniquePath::Reset() {
  if (owned_ && !path_.IsEmpty()) Delete(path_);
  path_.Clear();
}

std::string QORDXFileSystem::ToNative(const QORUnicodeString& path) {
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
  std::string out = directory.ToUTF8();
  if (!IsSep(out.back())) out += kSeparator;
  std::string_view rest = name.View();
  while (!rest.empty() && IsSep(rest.front())) rest.remove_prefix(1);
  out += rest;
  return out;
}

bool QORDXFileSystem::IsAbsolute(const QORUnicodeString& path) { return !path.IsEmpty() && IsSep(path.View()[0]); }

bool QORDXFileSystem::IsSamePath(const QORUnicodeString& a, const QORUnicodeString& b) {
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
  return !path.IsEmpty() && ::stat(ToNative(path).c_str(), &st) == 0;
}

bool QORDXFileSystem::IsDirectory(const QORUnicodeString& path) {
  struct stat st;
  return !path.IsEmpty() && ::stat(ToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

QORUnicodeString QORDXFileSystem::GetTemporaryDirectory() {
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
  std::string templ = ToNative(Join(base, "qor_XXXXXX"));
  if (::mkdtemp(templ.data()) == nullptr) return {};
  return UniquePath(QORUnicodeString(std::move(templ)), true);
}

HRESULT QORDXFileSystem::Copy(const QORUnicodeString& from, const QORUnicodeString& to) {
  if (from.IsEmpty() || to.IsEmpty()) return E_INVALIDARG;
  const std::string src = ToNative(from);
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return E_FAIL;
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return E_FAIL;
  }
  QORDXTempFile out(ToNative(to));
  bool ok = out.IsOpen();
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = out.Write(buffer, static_cast<std::size_t>(n));
  }
  ::close(in);
  return ok ? out.Commit(st.st_mode & 07777) : E_FAIL;
}

HRESULT QORDXFileSystem::Rename(const QORUnicodeString& from, const QORUnicodeString& to) {
  if (from.IsEmpty() || to.IsEmpty()) return E_INVALIDARG;
  return std::rename(ToNative(from).c_str(), ToNative(to).c_str()) == 0 ? S_OK : E_FAIL;
}

HRESULT QORDXFileSystem::Move(const QORUnicodeString& from, const QORUnicodeString& to) {
  if (from.IsEmpty() || to.IsEmpty()) return E_INVALIDARG;
  if (std::rename(ToNative(from).c_str(), ToNative(to).c_str()) == 0) return S_OK;
  if (errno != EXDEV) return E_FAIL;
  const HRESULT hr = Copy(from, to);
  if (FAILED(hr)) return hr;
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
  return removed == 0 ? S_FALSE : S_OK;
}
