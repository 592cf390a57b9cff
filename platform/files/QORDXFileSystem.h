#pragma once
// Paths and file operations of the platform. Input paths may use the host's backslashes or
// slashes as folder separators; both are accepted everywhere. Results are HRESULT codes.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORDXFileSystem {
 public:
  // Separator used when the platform builds a path.
  static constexpr char kSeparator = '/';

  // A folder path that is removed with everything in it when an owning holder goes away;
  // a view (not owned) is never removed.
  class QOR_EXPORT UniquePath {
   public:
    UniquePath() = default;
    UniquePath(QORUnicodeString path, bool owned) : path_(std::move(path)), owned_(owned) {}
    UniquePath(const UniquePath&) = delete;
    UniquePath& operator=(const UniquePath&) = delete;
    UniquePath(UniquePath&& o) noexcept : path_(std::move(o.path_)), owned_(o.owned_) { o.path_.Clear(); }
    UniquePath& operator=(UniquePath&& o) noexcept;
    ~UniquePath() { Reset(); }

    const QORUnicodeString& Path() const { return path_; }
    bool IsEmpty() const { return path_.IsEmpty(); }
    bool IsOwned() const { return owned_; }
    // Gives up ownership: the folder stays.
    QORUnicodeString Release();
    // Removes an owned folder now and empties the holder.
    void Reset();

   private:
    QORUnicodeString path_;
    bool owned_ = false;
  };

  // Pieces of a path. The extension keeps its point (".stpZ") and its letter case; a name that
  // starts with a point (".profile") has no extension.
  static QORUnicodeString GetBasename(const QORUnicodeString& path);   // no folder, no extension
  static QORUnicodeString GetExtension(const QORUnicodeString& path);
  static QORUnicodeString GetFileName(const QORUnicodeString& path);   // last component
  static QORUnicodeString GetDirectory(const QORUnicodeString& path);  // "" for a bare name
  // Folder (without trailing separator), base name and extension WITHOUT its point ("stpZ"),
  // so that name + "." + extension rebuilds the file name. E_INVALIDARG for an empty path.
  static HRESULT SplitFilePath(const QORUnicodeString& path, QORUnicodeString& directory, QORUnicodeString& basename,
                               QORUnicodeString& extension);
  static QORUnicodeString Join(const QORUnicodeString& directory, const QORUnicodeString& name);
  static bool IsAbsolute(const QORUnicodeString& path);
  // Same file or folder: compared on their absolute, normalised forms.
  static bool IsSamePath(const QORUnicodeString& a, const QORUnicodeString& b);
  // The path with every backslash turned into the platform separator.
  static std::string ToNative(const QORUnicodeString& path);

  static bool Exists(const QORUnicodeString& path);
  static bool IsDirectory(const QORUnicodeString& path);

  // The folder named by the environment variable "QORTemp" when it names one, else the
  // system's temporary folder.
  static QORUnicodeString GetTemporaryDirectory();
  // A fresh folder inside `parent` (the temporary folder when empty), owned by the holder;
  // an empty holder when it cannot be made. Its name, "qor_<process id>_<host>_XXXXXX", tells
  // which process made it, so that what a killed process leaves can be told from what a running
  // one is writing.
  static UniquePath GetUniqueTemporaryDir(const QORUnicodeString& parent);
  // Removes from `parent` the folders GetUniqueTemporaryDir made there for processes of this host
  // that no longer run (killed before they could remove them), and only those of this user; the
  // number removed.
  static int RemoveFoldersOfEndedProcesses(const QORUnicodeString& parent);

  // Why a file operation failed, for the message that names the file: the system's error number
  // (errno) of the first operation of this thread that failed since ClearLastError, 0 when none
  // did. The operations of the file services note it; a writer of files of its own notes it too.
  static int LastError();
  static void SetLastError(int error);  // 0 notes nothing; a noted error stays until cleared
  static void ClearLastError();
  // E_FAIL, with `error` noted: what a failed operation answers.
  static HRESULT FailWith(int error);
  // The system's text of an error number ("No space left on device"); empty for 0.
  static QORUnicodeString DescribeError(int error);
  static UniquePath MakePathView(const QORUnicodeString& path) { return UniquePath(path, false); }

  // Files only; the target is replaced. A copy is written beside the target and renamed over it.
  // Every failure below notes the system's error (LastError).
  static HRESULT Copy(const QORUnicodeString& from, const QORUnicodeString& to);
  // Rename, or copy and delete when the two are on different devices.
  static HRESULT Move(const QORUnicodeString& from, const QORUnicodeString& to);
  static HRESULT MoveToDir(const QORUnicodeString& from, const QORUnicodeString& directory);
  static HRESULT Rename(const QORUnicodeString& from, const QORUnicodeString& to);
  // A file, or a folder with everything in it. S_FALSE when there is nothing to delete.
  static HRESULT Delete(const QORUnicodeString& path);
};
