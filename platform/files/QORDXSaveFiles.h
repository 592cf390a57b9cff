#pragma once
// What every save of several files shares: names that no two files of the save take (letter case
// apart), and the move of the files written into a staging folder into their target folder, all
// of them or none.
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORDXFileNames {
 public:
  // The name a file is written under (".stp" becoming ".stpZ" in a compressed save, say): names
  // are compared as written. None: as given.
  using WrittenName = std::function<QORUnicodeString(const QORUnicodeString&)>;
  explicit QORDXFileNames(WrittenName written = {}) : written_(std::move(written)) {}

  // `wanted` or, when a file of the save already has that name, the first free
  // "<stem>_<n><extension>".
  QORUnicodeString Reserve(const QORUnicodeString& wanted);
  bool IsTaken(const QORUnicodeString& name) const;
  void Clear();

 private:
  std::string Key(const QORUnicodeString& name) const;

  WrittenName written_;
  std::unordered_set<std::string> taken_;
  // Per wanted name, the last number tried for it: names only ever get taken, so the search for a
  // free "<stem>_<n>" goes on from there.
  std::unordered_map<std::string, int> numbers_;
};

// Moves the files `names` of the folder `staging` into the folder `target`, `last` (when one of
// them) after the others, so that whoever sees it finds the files it refers to. A folder in the
// way of one of them fails before any is moved. A file of the target that one of them replaces is
// kept aside in `staging` until every move succeeded; when a move fails, the files moved are
// taken back and the files replaced put back as they were. `failed` receives the name of the file
// that failed; the system's error is noted (QORDXFileSystem::LastError).
QOR_EXPORT HRESULT QORDXMoveFilesIntoPlace(const QORUnicodeString& staging, std::span<const QORUnicodeString> names,
                                           const QORUnicodeString& target, const QORUnicodeString& last,
                                           QORUnicodeString& failed);
