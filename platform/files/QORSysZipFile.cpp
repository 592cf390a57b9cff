/*
 * Reads and writes zip archives through libzip, one open archive per object. OpenZip has to
 * succeed first: listing, extracting, adding and closing answer E_UNEXPECTED without an archive.
 * Extraction streams a member to disk at once, while an added file is only registered and is read
 * when Close saves, so it must stay in place until then. Close ends the session even when saving
 * fails, after which the object can open another archive.
 */
#include "QORSysZipFile.h"

#include <zip.h>

#include <filesystem>

#include "QORDXFileSystem.h"
#include "QORDXTempFile.h"

namespace {

// A member name that stays inside the target folder: relative, no "." or ".." component.
bool IsSafeMemberPath(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const auto part = name.substr(start, end - start);
    // An empty last part means a trailing separator: "a/" names a folder, not a file to write, and
    // is refused.
    if (part == "." || part == ".." || (part.empty() && end == name.size())) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

QORSysZipFile::~QORSysZipFile() {
  if (zip_) zip_discard(zip_);
}

HRESULT QORSysZipFile::OpenZip(const QORUnicodeString& path, int mode) {
  if (zip_ || path.IsEmpty()) return E_INVALIDARG;
  int flags = 0;
  // Create wins when both bits are set. Mode 3 (kRead and kCheck) gives ZIP_RDONLY with
  // ZIP_CHECKCONS.
  if (mode & kCreate) flags |= ZIP_CREATE;
  else if (mode & kRead) flags |= ZIP_RDONLY;
  if (mode & kCheck) flags |= ZIP_CHECKCONS;
  int error = 0;
  zip_ = zip_open(QORDXFileSystem::ToNative(path).c_str(), flags, &error);
  entries_.clear();
  return zip_ ? S_OK : E_FAIL;
}

HRESULT QORSysZipFile::BrowseZip() {
  if (!zip_) return E_UNEXPECTED;
  // The list is a snapshot: a member added later shows up only after another call.
  entries_.clear();
  const zip_int64_t n = zip_get_num_entries(zip_, 0);
  if (n < 0) return E_FAIL;
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name) return E_FAIL;
    entries_.emplace_back(name);
  }
  return S_OK;
}

HRESULT QORSysZipFile::ExtractFile(const QORUnicodeString& member, const QORUnicodeString& targetDir, int flags) {
  if (!zip_) return E_UNEXPECTED;
  const std::string_view name = member.View();
  if (!IsSafeMemberPath(name) || !QORDXFileSystem::IsDirectory(targetDir)) return E_INVALIDARG;
  // With kJunkPaths "parts/a.stp" lands directly in the target folder as "a.stp"; otherwise the
  // subfolder "parts" is created below.
  const QORUnicodeString relative = (flags & kJunkPaths) ? QORDXFileSystem::GetFileName(member) : member;
  const std::string target = QORDXFileSystem::ToNative(QORDXFileSystem::Join(targetDir, relative));
  if (!(flags & kOverwrite) && QORDXFileSystem::Exists(QORUnicodeString(target))) return E_FAIL;
  if (!(flags & kJunkPaths)) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    if (ec) return E_FAIL;
  }

  zip_file_t* in = zip_fopen(zip_, member.c_str(), 0);
  if (!in) return E_FAIL;
  QORDXTempFile out(target);
  bool ok = out.IsOpen();
  char buffer[1 << 16];
  while (ok) {
    const zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
    if (n <= 0) {
      // zip_fread gives 0 at the end of the member and -1 on an error, so only 0 counts as
      // success.
      ok = n == 0;
      break;
    }
    ok = out.Write(buffer, static_cast<std::size_t>(n));
  }
  // zip_fclose stands left of the && so that it runs even when a read or write has failed.
  ok = zip_fclose(in) == 0 && ok;
  return ok ? out.Commit() : E_FAIL;
}

HRESULT QORSysZipFile::AddFile(const QORUnicodeString& file, const QORUnicodeString& memberName, int level) {
  if (!zip_) return E_UNEXPECTED;
  if (memberName.IsEmpty() || level < 0 || level > 9) return E_INVALIDARG;
  const std::string native = QORDXFileSystem::ToNative(file);
  // libzip reads the file only at Close: refuse what is not a readable file now.
  if (!std::filesystem::is_regular_file(native)) return E_FAIL;
  zip_source_t* source = zip_source_file(zip_, native.c_str(), 0, -1);
  if (!source) return E_FAIL;
  const zip_int64_t index =
      zip_file_add(zip_, memberName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // libzip takes over the source only when zip_file_add succeeds; after a failure it is still
    // ours to free.
    zip_source_free(source);
    return E_FAIL;
  }
  // libzip's level 0 means "default": store instead.
  const zip_int32_t method = level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  if (zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), method, static_cast<zip_uint32_t>(level)) != 0)
    return E_FAIL;
  return S_OK;
}

HRESULT QORSysZipFile::Close(int flags) {
  if (!zip_) return E_UNEXPECTED;
  entries_.clear();
  if (flags & kDiscard) {
    zip_discard(zip_);
    zip_ = nullptr;
    return S_OK;
  }
  if (zip_close(zip_) == 0) {
    zip_ = nullptr;
    return S_OK;
  }
  // A failure of the system (a full disk, say) carries its error number.
  zip_error_t* error = zip_get_error(zip_);
  // The error belongs to the archive, so its code must be read before zip_discard frees both. The
  // discard is needed because a failed zip_close leaves the archive open.
  const int system = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
  zip_discard(zip_);
  zip_ = nullptr;
  return QORDXFileSystem::FailWith(system);
}
