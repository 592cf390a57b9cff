// What the saves of several files share: names no two files of a save take, and the move of a
// staging folder's files into place, all of them or none.
#include <gtest/gtest.h>

#include <set>

#include "QORDXFileSystem.h"
#include "QORDXSaveFiles.h"
#include "platform/files/files_test_util.h"

using namespace files_test;

TEST(SaveFileNames, EveryFileOfASaveGetsANameOfItsOwn) {
  // Compared as written: in a compressed save "a.stp" is written as "a.stpZ".
  QORDXFileNames names([](const QORUnicodeString& name) {
    return name.EndsWith(".stp") ? name + "Z" : name;
  });
  EXPECT_EQ(names.Reserve("plate_Rep.stp"), "plate_Rep.stp");
  EXPECT_EQ(names.Reserve("PLATE_Rep.stp"), "PLATE_Rep_1.stp");  // letter case apart
  EXPECT_EQ(names.Reserve("plate_Rep.stpZ"), "plate_Rep_2.stpZ");
  EXPECT_EQ(names.Reserve("plate_Rep_1.stp"), "plate_Rep_1_1.stp");
  EXPECT_EQ(names.Reserve("noextension"), "noextension");
  EXPECT_EQ(names.Reserve("noextension"), "noextension_1");
  EXPECT_TRUE(names.IsTaken("Plate_Rep.stp"));
  names.Clear();
  EXPECT_EQ(names.Reserve("plate_Rep.stp"), "plate_Rep.stp");
}

class MoveIntoPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "staging");
    fs::create_directories(dir_ / "target");
  }
  std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / folder)) names.insert(e.path().filename().string());
    return names;
  }
  TempDir dir_;
};

TEST_F(MoveIntoPlace, AllFilesGoIntoPlace) {
  WriteFile(dir_ / "staging/a.stp", "new a");
  WriteFile(dir_ / "staging/root.stpx", "root");
  WriteFile(dir_ / "target/a.stp", "old a");
  const QORUnicodeString files[] = {"root.stpx", "a.stp"};
  QORUnicodeString failed("x");
  EXPECT_EQ(QORDXMoveFilesIntoPlace((dir_ / "staging").c_str(), files, (dir_ / "target").c_str(), "root.stpx", failed),
            S_OK);
  EXPECT_TRUE(failed.IsEmpty());
  EXPECT_EQ(Names("target"), (std::set<std::string>{"a.stp", "root.stpx"}));
  EXPECT_EQ(ReadFile(dir_ / "target/a.stp"), "new a");
}

// A move that fails takes back what was moved and puts back what was replaced; a folder in the
// way fails before anything moves.
TEST_F(MoveIntoPlace, AFailureLeavesTheTargetAsItWas) {
  WriteFile(dir_ / "staging/a.stp", "new a");
  WriteFile(dir_ / "staging/b.stp", "new b");
  WriteFile(dir_ / "target/a.stp", "old a");
  const QORUnicodeString missing[] = {"a.stp", "b.stp", "gone.stp"};
  QORUnicodeString failed;
  EXPECT_TRUE(FAILED(
      QORDXMoveFilesIntoPlace((dir_ / "staging").c_str(), missing, (dir_ / "target").c_str(), "", failed)));
  EXPECT_EQ(failed, "gone.stp");
  EXPECT_EQ(Names("target"), std::set<std::string>{"a.stp"});
  EXPECT_EQ(ReadFile(dir_ / "target/a.stp"), "old a");

  fs::create_directories(dir_ / "target/b.stp");
  const QORUnicodeString blocked[] = {"a.stp", "b.stp"};
  QORDXFileSystem::ClearLastError();
  EXPECT_TRUE(FAILED(
      QORDXMoveFilesIntoPlace((dir_ / "staging").c_str(), blocked, (dir_ / "target").c_str(), "", failed)));
  EXPECT_EQ(failed, "b.stp");
  EXPECT_NE(QORDXFileSystem::LastError(), 0);
  EXPECT_EQ(ReadFile(dir_ / "target/a.stp"), "old a");
  EXPECT_TRUE(fs::is_directory(dir_ / "target/b.stp"));
}
