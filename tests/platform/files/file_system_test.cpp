/*
 * Runs the path and disk operations of QORDXFileSystem, along with the splitting functions of
 * QORDXFileServices and the free function QORRenameFile. The first two tests need only strings;
 * the others work on real files in a TempDir, set up and checked mainly through std::filesystem
 * and the files_test helpers, so the code under test does not vouch for itself. Failures are
 * checked both by the returned code and by what is left on disk. Nothing passes from one test to
 * the next except the process environment, which the QORTemp test changes and puts back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "platform/files/files_test_util.h"

using namespace files_test;

TEST(FileSystem, PathPieces) {
  struct Row {
    const char* path;
    const char* directory;
    const char* basename;
    const char* extension;  // with its point
    const char* fileName;
  };
  // The last separator of either kind ends the directory, and the last point after it starts the
  // extension. A point in a folder name does not count ("dir.d/file" has no extension), nor does
  // one that opens the file name (".hidden"), but a closing point does and gives ".". A file in
  // the root keeps "/" as its directory.
  const Row rows[] = {
      {"folder\\name.stp", "folder", "name", ".stp", "name.stp"},
      {"a/b\\c/model.stpZ", "a/b\\c", "model", ".stpZ", "model.stpZ"},
      {"/abs/archive.tar.gz", "/abs", "archive.tar", ".gz", "archive.tar.gz"},
      {"/root.ifcZIP", "/", "root", ".ifcZIP", "root.ifcZIP"},
      {"noext", "", "noext", "", "noext"},
      {"dir.d/.hidden", "dir.d", ".hidden", "", ".hidden"},
      {"dir.d/file", "dir.d", "file", "", "file"},
      {"C:\\Out\\PART.STPZ", "C:\\Out", "PART", ".STPZ", "PART.STPZ"},
      {"trailing.", "", "trailing", ".", "trailing."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(QORDXFileSystem::GetDirectory(r.path), r.directory);
    EXPECT_EQ(QORDXFileSystem::GetBasename(r.path), r.basename);
    EXPECT_EQ(QORDXFileSystem::GetExtension(r.path), r.extension);
    EXPECT_EQ(QORDXFileServices::GetFileExtension(r.path), r.extension);
    EXPECT_EQ(QORDXFileSystem::GetFileName(r.path), r.fileName);

    // SplitFilePath gives the extension without its point, SplitPath with it.
    QORUnicodeString dir, base, ext;
    ASSERT_EQ(QORDXFileServices::SplitFilePath(r.path, dir, base, ext), S_OK);
    EXPECT_EQ(dir, r.directory);
    EXPECT_EQ(base, r.basename);
    const std::string_view withPoint = r.extension;
    // The empty case is kept apart because substr(1) on an empty view throws. "trailing." and
    // "noext" both give an empty ext here, so SplitFilePath alone cannot tell them apart.
    EXPECT_EQ(ext, QORUnicodeString(withPoint.empty() ? withPoint : withPoint.substr(1)));
    ASSERT_EQ(QORDXFileServices::SplitPath(r.path, dir, base, ext), S_OK);
    // With the point kept in ext, plain concatenation restores the name: "archive.tar" + ".gz",
    // and also "trailing" + ".".
    EXPECT_EQ(base + ext, r.fileName);
  }
  QORUnicodeString dir, base, ext;
  EXPECT_EQ(QORDXFileServices::SplitFilePath("", dir, base, ext), E_INVALIDARG);
}

TEST(FileSystem, JoinAndNativeForm) {
  // Join adds "/" only when neither side brings a separator, keeps a backslash already there, and
  // merges two that meet. An empty side adds no separator, so "b.stp" does not turn into the
  // absolute "/b.stp".
  EXPECT_EQ(QORDXFileSystem::Join("a", "b.stp"), "a/b.stp");
  EXPECT_EQ(QORDXFileSystem::Join("a\\", "b.stp"), "a\\b.stp");
  EXPECT_EQ(QORDXFileSystem::Join("a/", "/b.stp"), "a/b.stp");
  EXPECT_EQ(QORDXFileSystem::Join("", "b.stp"), "b.stp");
  EXPECT_EQ(QORDXFileSystem::Join("a", ""), "a");
  EXPECT_EQ(QORDXFileSystem::ToNative("dir\\sub\\x.stp"), "dir/sub/x.stp");
  EXPECT_TRUE(QORDXFileSystem::IsAbsolute("/x"));
  EXPECT_TRUE(QORDXFileSystem::IsAbsolute("\\x"));
  EXPECT_FALSE(QORDXFileSystem::IsAbsolute("x/y"));
}

TEST(FileSystem, BackslashPathsReachTheFile) {
  TempDir dir;
  WriteFile(dir / "model.stp", "data");
  // To a POSIX system a backslash is an ordinary character of a name, so without conversion this
  // path would mean one oddly named entry beside the folder, and the lookups below would find
  // nothing.
  const std::string hostPath = dir.path() + "\\model.stp";
  EXPECT_TRUE(QORDXFileSystem::Exists(hostPath));
  EXPECT_TRUE(QORDXFileSystem::IsDirectory(dir.path() + "\\"));
  EXPECT_FALSE(QORDXFileSystem::IsDirectory(hostPath));
  // Spelling must not matter: a closing separator, a "." step and the kind of separator all lead
  // to the same entry.
  EXPECT_TRUE(QORDXFileSystem::IsSamePath(dir.path() + "\\", dir.path()));
  EXPECT_TRUE(QORDXFileSystem::IsSamePath(dir.path() + "/./model.stp", hostPath));
  EXPECT_FALSE(QORDXFileSystem::IsSamePath(dir.path(), hostPath));
  EXPECT_EQ(QORDXFileSystem::Rename(hostPath, dir.path() + "\\renamed.stp"), S_OK);
  EXPECT_EQ(ReadFile(dir / "renamed.stp"), "data");
}

TEST(FileSystem, TemporaryDirectoryFollowsQORTemp) {
  TempDir dir;
  const char* old = std::getenv("QORTemp");
  // Copied before setenv, which may invalidate the text that getenv returned. Afterwards old
  // serves only as a null test, to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  ::setenv("QORTemp", dir.path().c_str(), 1);
  // EXPECT rather than ASSERT, since an early return would skip the restoring lines and leave
  // QORTemp naming a folder that TempDir has removed.
  EXPECT_EQ(QORDXFileSystem::GetTemporaryDirectory(), dir.path().c_str());
  // A QORTemp that names no folder is not used.
  ::setenv("QORTemp", (dir / "missing").c_str(), 1);
  const QORUnicodeString fallback = QORDXFileSystem::GetTemporaryDirectory();
  EXPECT_NE(fallback, (dir / "missing").c_str());
  EXPECT_TRUE(QORDXFileSystem::IsDirectory(fallback));
  if (old) ::setenv("QORTemp", saved.c_str(), 1);
  else ::unsetenv("QORTemp");
}

TEST(FileSystem, UniqueTemporaryDirsAreDistinctAndRemovedWithTheirContent) {
  TempDir parent;
  std::set<std::string> seen;
  std::string kept;
  {
    // The inner scope ends the holders' lives before the folders are counted. A growing vector may
    // also relocate its holders, so a folder has to survive the move of its holder.
    std::vector<QORDXFileSystem::UniquePath> dirs;
    for (int i = 0; i < 20; ++i) {
      dirs.push_back(QORDXFileSystem::GetUniqueTemporaryDir(parent.path()));
      const auto& d = dirs.back();
      ASSERT_FALSE(d.IsEmpty());
      EXPECT_TRUE(d.IsOwned());
      EXPECT_TRUE(fs::is_directory(d.Path().ToUTF8()));
      EXPECT_EQ(fs::path(d.Path().ToUTF8()).parent_path(), fs::path(parent.path()));
      EXPECT_TRUE(seen.insert(d.Path().ToUTF8()).second) << "same folder twice";
    }
    // Nested content goes with the folder.
    fs::create_directories(dirs[0].Path().ToUTF8() + "/a/b");
    WriteFile(dirs[0].Path().ToUTF8() + "/a/b/f.stp", "x");
    WriteFile(dirs[0].Path().ToUTF8() + "/g.stp", "y");
    // Release gives up ownership along with the path, so this folder outlives the scope.
    kept = dirs[1].Release().ToUTF8();
    QORDXFileSystem::UniquePath moved = std::move(dirs[2]);
    EXPECT_TRUE(dirs[2].IsEmpty());
    EXPECT_TRUE(fs::is_directory(moved.Path().ToUTF8()));
  }
  // Of 20 folders, 18 go with the holders in dirs and one with moved; the emptied dirs[2] removes
  // nothing. The released one is cleaned up by parent.
  EXPECT_EQ(CountEntries(parent.path()), 1u);  // only the released one is left
  EXPECT_TRUE(fs::is_directory(kept));

  // A view is never removed.
  { auto view = QORDXFileSystem::MakePathView(kept.c_str()); EXPECT_FALSE(view.IsOwned()); }
  EXPECT_TRUE(fs::is_directory(kept));

  // An impossible parent gives an empty holder.
  EXPECT_TRUE(QORDXFileSystem::GetUniqueTemporaryDir(parent / "missing").IsEmpty());
}

TEST(FileSystem, DeleteFilesAndFoldersRecursively) {
  TempDir dir;
  fs::create_directories(dir / "tree/sub");
  WriteFile(dir / "tree/sub/f", "1");
  WriteFile(dir / "file", "2");
  EXPECT_EQ(QORDXFileSystem::Delete(dir.path() + "\\file"), S_OK);
  EXPECT_FALSE(fs::exists(dir / "file"));
  EXPECT_EQ(QORDXFileSystem::Delete(dir / "tree"), S_OK);
  EXPECT_FALSE(fs::exists(dir / "tree"));
  // An absent path gives S_FALSE, which counts as success under SUCCEEDED but differs from S_OK,
  // so a caller comparing with S_OK would take it for a failure.
  EXPECT_EQ(QORDXFileSystem::Delete(dir / "tree"), S_FALSE);
  EXPECT_EQ(QORDXFileSystem::Delete(""), E_INVALIDARG);
}

TEST(FileSystem, CopyReplacesTargetAndFailsCleanly) {
  TempDir dir;
  const std::string content = SampleContent();
  WriteFile(dir / "src.stp", content);
  ::chmod((dir / "src.stp").c_str(), 0640);
  WriteFile(dir / "dst.stp", "old");
  ASSERT_EQ(QORDXFileSystem::Copy(dir / "src.stp", dir / "dst.stp"), S_OK);
  EXPECT_EQ(ReadFile(dir / "dst.stp"), content);
  // The mode comes from the source, not from the replaced file. Masking with perms::all leaves the
  // nine access bits and drops set-id and sticky bits.
  EXPECT_EQ(fs::status(dir / "dst.stp").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(CountEntries(dir.path()), 2u);  // no temporary name left

  EXPECT_EQ(QORDXFileSystem::Copy(dir / "absent", dir / "x"), E_FAIL);
  EXPECT_FALSE(fs::exists(dir / "x"));
  // Copy does not create missing target folders.
  EXPECT_EQ(QORDXFileSystem::Copy(dir / "src.stp", dir / "missing/x"), E_FAIL);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(QORDXFileSystem::Copy(dir.path().c_str(), dir / "x"), E_FAIL);  // a folder is no file
  EXPECT_EQ(CountEntries(dir.path()), 2u);
}

TEST(FileSystem, MoveWithinAndAcrossDevices) {
  TempDir dir;
  WriteFile(dir / "a.stp", "A");
  WriteFile(dir / "b.stp", "B");
  EXPECT_EQ(QORDXFileSystem::Move(dir / "a.stp", dir / "b.stp"), S_OK);  // replaces
  EXPECT_EQ(ReadFile(dir / "b.stp"), "A");
  EXPECT_FALSE(fs::exists(dir / "a.stp"));
  EXPECT_EQ(QORDXFileSystem::Move(dir / "a.stp", dir / "c.stp"), E_FAIL);

  fs::create_directory(dir / "sub");
  EXPECT_EQ(QORDXFileSystem::MoveToDir(dir / "b.stp", dir.path() + "\\sub"), S_OK);
  EXPECT_EQ(ReadFile(dir / "sub/b.stp"), "A");

  // /dev/shm is a memory file system on Linux: a rename there crosses devices.
  struct stat here, shm;
  // The order of the tests matters: st_dev may be read only after both stat calls have filled
  // their structures. Equal devices would let a plain rename succeed, and the checks below would
  // prove nothing.
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second device to move across";
  TempDir other("/dev/shm");
  const std::string content = SampleContent();
  WriteFile(dir / "big.stp", content);
  // Asserted because the Move below needs the source still in place.
  ASSERT_EQ(QORDXFileSystem::Rename(dir / "big.stp", other / "big.stp"), E_FAIL);  // rename alone cannot
  ASSERT_EQ(QORDXFileSystem::Move(dir / "big.stp", other / "big.stp"), S_OK);
  EXPECT_EQ(ReadFile(other / "big.stp"), content);
  EXPECT_FALSE(fs::exists(dir / "big.stp"));
  // Unlike QORDXFileSystem::Rename, this function does get a file across devices.
  EXPECT_EQ(QORRenameFile(other / "big.stp", dir / "back.stp"), S_OK);
  EXPECT_EQ(ReadFile(dir / "back.stp"), content);
  EXPECT_EQ(CountEntries(other.path()), 0u);
}
