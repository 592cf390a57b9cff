#pragma once
// File-name checks, gzip compression and zip archives of the platform. Every step that writes
// writes under a temporary name beside its target and renames it only when complete: a failed
// step returns a failure code and leaves no partial target.
#include <initializer_list>
#include <ranges>
#include <span>
#include <vector>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORDXFileServices {
 public:
  // Extension with its point (".stpZ"), case kept; "" when there is none.
  static QORUnicodeString GetFileExtension(const QORUnicodeString& path);
  // Folder, base name and extension WITHOUT its point ("stpZ"). E_INVALIDARG for an empty path.
  static HRESULT SplitFilePath(const QORUnicodeString& path, QORUnicodeString& directory, QORUnicodeString& basename,
                               QORUnicodeString& extension);
  // As SplitFilePath, but the extension keeps its point, so basename + extension is the file name.
  static HRESULT SplitPath(const QORUnicodeString& path, QORUnicodeString& directory, QORUnicodeString& basename,
                           QORUnicodeString& extension);

  // Every character that could leave the folder or is not allowed in a file name becomes "_":
  // / \ : * ? " < > |, control characters and DEL; "." and ".." become "_" and "__", and a
  // leading ".." loses its first point. Non-ASCII UTF-8 is kept.
  static QORUnicodeString TransformToValidFileName(const QORUnicodeString& name);
  // S_OK when the file-name part of `path` is a valid, non-empty file name, else E_INVALIDARG;
  // an invalid name is then reported to the exchange error sink when `catalog` is not empty.
  static HRESULT IsAValidFileName(const QORUnicodeString& path, const QORUnicodeString& catalog, int flags);

  // The file's content becomes its gzip form (RFC 1952) at `level` (0 to 9), under the same name.
  static HRESULT CompressFile(const QORUnicodeString& path, int level);
  // The gzip file's content becomes its plain form; E_FAIL for a file that is not gzip.
  static HRESULT DecompressFile(const QORUnicodeString& path);

  // Adds the files to the zip archive (created when absent), each under its base name and
  // deflated at `level`; a member of the same name is replaced.
  template <std::ranges::input_range Files>
  static HRESULT ArchiveFiles(const QORUnicodeString& archive, const Files& files, int level) {
    std::vector<QORUnicodeString> list;
    for (const auto& f : files) list.emplace_back(f);
    return ArchiveFileList(archive, list, level);
  }
  static HRESULT ArchiveFiles(const QORUnicodeString& archive, std::initializer_list<QORUnicodeString> files,
                              int level) {
    return ArchiveFileList(archive, std::span(files.begin(), files.size()), level);
  }
  static HRESULT ArchiveFileList(const QORUnicodeString& archive, std::span<const QORUnicodeString> files, int level);
  // Writes the member into `targetDir` under the member's base name.
  static HRESULT ExtractFile(const QORUnicodeString& archive, const QORUnicodeString& member,
                             const QORUnicodeString& targetDir);
};

// Compresses `path` into `path` + `suffix` (gzip at `level`) and removes `path`, as gzip does.
QOR_EXPORT HRESULT QORSysCompressFileEx(const QORUnicodeString& path, int level, const QORUnicodeString& suffix,
                                        QORUnicodeString* compressedPath = nullptr);
// Decompresses `path`, which ends with `suffix`, into `path` without the suffix and removes `path`.
QOR_EXPORT HRESULT QORSysUncompressFile(const QORUnicodeString& path, const QORUnicodeString& suffix,
                                        QORUnicodeString* plainPath = nullptr);

// Plain file operations in the host's two styles: HRESULT, and C-style 0 / -1.
QOR_EXPORT HRESULT QORDeleteFile(const QORUnicodeString& path);
QOR_EXPORT HRESULT QORRenameFile(const QORUnicodeString& from, const QORUnicodeString& to);
QOR_EXPORT int _QORDeleteFile(const QORUnicodeString& path);
QOR_EXPORT int _QORRenameFile(const QORUnicodeString& from, const QORUnicodeString& to);
