/*
 * Gives the files of one save distinct names and moves the finished files from staging to target.
 * QORDXFileNames compares lower-cased written names and numbers the clashes.
 * QORDXMoveFilesIntoPlace works in steps: it sets a replaced file aside, moves the new one in and
 * records the step, so that a failure can undo the recorded steps in reverse.
 */
#include "QORDXSaveFiles.h"

#include <cerrno>
#include <vector>

#include "QORDXFileSystem.h"

std::string QORDXFileNames::Key(const QORUnicodeString& name) const {
  return (written_ ? written_(name) : name).ToLower().ToUTF8();
}

// After "Part.stp", a second "Part.stp" becomes "Part_1.stp" and then "part.stp" becomes
// "part_2.stp", as both share one counter. The name returned is the unconverted one; only the
// comparison uses the written form.
QORUnicodeString QORDXFileNames::Reserve(const QORUnicodeString& wanted) {
  std::string key = Key(wanted);
  if (taken_.insert(key).second) return wanted;
  const QORUnicodeString extension = QORDXFileSystem::GetExtension(wanted);
  const std::string& text = wanted.ToUTF8();
  const QORUnicodeString stem(text.substr(0, text.size() - extension.ToUTF8().size()));
  for (int& number = numbers_[std::move(key)];;) {
    QORUnicodeString suffix;
    suffix.BuildFromNum(++number, "%d");
    const QORUnicodeString candidate = stem + "_" + suffix + extension;
    if (taken_.insert(Key(candidate)).second) return candidate;
  }
}

bool QORDXFileNames::IsTaken(const QORUnicodeString& name) const { return taken_.contains(Key(name)); }

void QORDXFileNames::Clear() {
  taken_.clear();
  numbers_.clear();
}

HRESULT QORDXMoveFilesIntoPlace(const QORUnicodeString& staging, std::span<const QORUnicodeString> names,
                                const QORUnicodeString& target, const QORUnicodeString& last,
                                QORUnicodeString& failed) {
  failed.Clear();
  // Exists is also true for a folder, so without this check the loop below would set a whole
  // folder aside like a replaced file.
  for (const QORUnicodeString& name : names)
    if (QORDXFileSystem::IsDirectory(QORDXFileSystem::Join(target, name))) {
      failed = name;
      QORDXFileSystem::ClearLastError();
      return QORDXFileSystem::FailWith(EISDIR);
    }
  // Names keep their order apart from the last: "a", "Root", "b" with last "root" become "a", "b",
  // "Root".
  std::vector<QORUnicodeString> order;
  for (const QORUnicodeString& name : names)
    if (name.ToLower() != last.ToLower()) order.push_back(name);
  for (const QORUnicodeString& name : names)
    if (name.ToLower() == last.ToLower()) order.push_back(name);

  // The replaced files wait beside the staged ones (on the target's device, so that putting
  // them back is a rename).
  const QORDXFileSystem::UniquePath kept = QORDXFileSystem::GetUniqueTemporaryDir(staging);
  struct Done {
    QORUnicodeString placed, keptAs;  // keptAs empty: nothing was replaced
  };
  std::vector<Done> done;
  const auto undo = [&] {
    // The error is saved and restored so that failures during the undo are not reported as the
    // cause.
    const int error = QORDXFileSystem::LastError();
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      QORDXFileSystem::Delete(it->placed);
      if (!it->keptAs.IsEmpty()) QORDXFileSystem::Rename(it->keptAs, it->placed);
    }
    QORDXFileSystem::ClearLastError();
    QORDXFileSystem::SetLastError(error);
  };
  for (const QORUnicodeString& name : order) {
    const QORUnicodeString placed = QORDXFileSystem::Join(target, name);
    Done step{placed, {}};
    // The first noted error stays, so an older one would hide that of this step's rename or move.
    QORDXFileSystem::ClearLastError();
    if (QORDXFileSystem::Exists(placed)) {
      if (kept.IsEmpty()) {
        failed = name;
        undo();
        return E_FAIL;
      }
      step.keptAs = QORDXFileSystem::Join(kept.Path(), name);
      if (const HRESULT hr = QORDXFileSystem::Rename(placed, step.keptAs); FAILED(hr)) {
        failed = name;
        undo();
        return hr;
      }
    }
    if (const HRESULT hr = QORDXFileSystem::Move(QORDXFileSystem::Join(staging, name), placed); FAILED(hr)) {
      failed = name;
      // This step is not in done yet, so undo would not put its file back.
      if (!step.keptAs.IsEmpty()) QORDXFileSystem::Rename(step.keptAs, placed);
      undo();
      return hr;
    }
    done.push_back(std::move(step));
  }
  return S_OK;
}
