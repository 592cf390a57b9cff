/*
 * Runs the file services on real files in a temporary folder and checks what ends up on disk. File
 * names are cleaned, checked and then used to create files; gzip and zip output is read back with
 * zlib, libzip and the gzip and unzip programs, so a writer and reader that share an error cannot
 * agree with each other unnoticed. Failure cases compare file contents before and after the call
 * and count folder entries, which exposes leftover files. Each test builds its own folder and
 * shares no files with the others, but inside a test the steps depend on the files left by earlier
 * steps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORExchangeErr.h"
#include "QORSysZipFile.h"
#include "platform/files/files_test_util.h"

using namespace files_test;

namespace {

// zlib's own reader.
std::string GunzipWithZlib(const std::string& path) {
  // Failures come back as marker strings instead of content, so the caller's comparison fails and
  // shows the cause.
  std::string out;
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) return "<gzopen failed>";
  char buffer[8192];
  int n;
  while ((n = gzread(gz, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  // gzread copies input that has no gzip header through unchanged, so plain text would otherwise
  // pass as a good result. The question must be put before gzclose, which frees the handle.
  const bool direct = gzdirect(gz);
  // A negative count is a read error, and gzclose reports a stream that ended too early.
  if (gzclose(gz) != Z_OK || n < 0 || direct) return "<not a valid gzip file>";
  return out;
}

// A member read with libzip; also reports its compression method.
std::string ReadMemberWithLibzip(const std::string& archive, const std::string& member, int* method = nullptr) {
  int error = 0;
  // ZIP_CHECKCONS makes the open itself fail when the archive's structures contradict each other.
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!za) return "<zip_open failed>";
  std::string out = "<no member>";
  zip_stat_t st;
  if (zip_stat(za, member.c_str(), 0, &st) == 0) {
    if (method) *method = st.comp_method;
    if (zip_file_t* f = zip_fopen(za, member.c_str(), 0)) {
      // Emptied once the member is open, so a member of zero length gives an empty string and not
      // the "no member" marker.
      out.clear();
      char buffer[8192];
      zip_int64_t n;
      while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
      if (zip_fclose(f) != 0 || n < 0) out = "<read failed>";
    }
  }
  // Releases the archive without writing anything back.
  zip_discard(za);
  return out;
}

// Names come in index order and duplicates are kept. An archive that does not open gives an empty
// list.
std::vector<std::string> MembersWithLibzip(const std::string& archive) {
  std::vector<std::string> names;
  int error = 0;
  if (zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error)) {
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.emplace_back(zip_get_name(za, i, 0));
    zip_discard(za);
  }
  return names;
}

}  // namespace

TEST(ValidFileName, TransformTable) {
  struct Row {
    const char* name;
    const char* valid;
    bool nameIsValid;  // the name as given, as the file-name part of a path
  };
  // Separators, reserved characters and control characters each become one underscore, while UTF-8
  // letters pass. A single leading dot survives before other text, but of two leading dots the
  // first is replaced: "../../etc/passwd" starts as "_.", then "_" for the slash, ".." kept
  // because it no longer leads, and "_" again, giving "_._.._etc_passwd". Names made of dots alone
  // lose them all.
  const Row rows[] = {
      {"Bracket-A1 (rev 2).stp", "Bracket-A1 (rev 2).stp", true},
      {"a/b", "a_b", false},
      {"a\\b", "a_b", false},
      {"../../etc/passwd", "_._.._etc_passwd", false},
      {"..", "__", false},
      {".", "_", false},
      {"..hidden", "_.hidden", false},
      {".profile", ".profile", true},
      {"x..y", "x..y", true},
      {"C:part", "C_part", false},
      {"w*i?l\"d<c>a|rd", "w_i_l_d_c_a_rd", false},
      {"tab\tnew\nline\r", "tab_new_line_", false},
      {"bell\x07" "del\x7f", "bell_del_", false},
      {"\x1f" "start", "_start", false},
      {"Größe_部品_Ωmega", "Größe_部品_Ωmega", true},
      {"Ünïcode:名前", "Ünïcode_名前", false},
  };
  TempDir dir;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const QORUnicodeString valid = QORDXFileServices::TransformToValidFileName(r.name);
    EXPECT_EQ(valid, r.valid);
    EXPECT_EQ(QORDXFileServices::TransformToValidFileName(valid), valid);  // stable
    // The valid name is accepted, and it names a file directly inside the folder.
    const std::string hostPath = dir.path() + "\\" + valid.ToUTF8();
    EXPECT_EQ(QORDXFileServices::IsAValidFileName(hostPath, "", 0), S_OK);
    // The check takes the backslash form, but the file calls below need the native path.
    const std::string native = QORDXFileSystem::ToNative(hostPath);
    WriteFile(native, "x");
    EXPECT_TRUE(fs::is_regular_file(native));
    // If a separator or parent step had survived, the parent would be another folder.
    EXPECT_EQ(fs::path(native).parent_path(), fs::path(dir.path()));
    // Removed in each round so that the final count of zero reveals stray entries.
    fs::remove(native);
    // Only names without separators are file-name parts as they stand.
    if (std::string_view(r.name).find_first_of("/\\") == std::string_view::npos) {
      // A name such as "a/b" would be split here and judged by "b" alone, so it is left out.
      EXPECT_EQ(QORDXFileServices::IsAValidFileName(dir.path() + "/" + r.name, "", 0),
                r.nameIsValid ? S_OK : E_INVALIDARG);
    }
  }
  EXPECT_EQ(CountEntries(dir.path()), 0u);
}

TEST(ValidFileName, CheckOfPathsAndItsMessage) {
  struct Row {
    const char* path;
    bool valid;
  };
  // Either slash may separate folders. The last part decides: it is refused when empty, as in
  // "out/" and "", or when it is "..".
  const Row rows[] = {
      {"out\\part.stpZ", true}, {"out/part.stpZ", true}, {"part.stpZ", true},  {"out/Größe.stpZ", true},
      {"out/", false},          {"out\\..", false},      {"out/a:b.stpZ", false}, {"out/\x01.stpZ", false},
      {"", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(QORDXFileServices::IsAValidFileName(r.path, "QORStepMsg", 0), r.valid ? S_OK : E_INVALIDARG);
  }
  // With a sink, an invalid name is reported; without a catalog it is not.
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  // Starts from an empty list, so the count below covers just the next two calls.
  sink->Clear();
  EXPECT_EQ(QORDXFileServices::IsAValidFileName("out/a|b.stpZ", "QORStepMsg", 0), E_INVALIDARG);
  EXPECT_EQ(QORDXFileServices::IsAValidFileName("out/a|b.stpZ", "", 0), E_INVALIDARG);
  // Two refusals but one message: both calls return the same code, and the empty catalog name
  // silences the second. The assertion also guards the index on the next line.
  ASSERT_EQ(sink->GetMessages().size(), 1u);
  EXPECT_NE(sink->GetMessages()[0].Render().View().find("out/a|b.stpZ"), std::string_view::npos);
  QORExchangeErr::DeleteInstance();
}

TEST(Gzip, RoundTripAtLevel5ReadByZlibAndGzip) {
  TempDir dir;
  const std::string content = SampleContent();
  const std::string path = dir / "model.stpZ";
  WriteFile(path, content);
  ASSERT_EQ(QORDXFileServices::CompressFile(dir.path() + "\\model.stpZ", 5), S_OK);

  const std::string packed = ReadFile(path);
  // A gzip file has a 10-byte header and an 8-byte trailer, so 18 is the lower bound; it also
  // makes the byte accesses below valid.
  ASSERT_GE(packed.size(), 18u);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);  // RFC 1952 magic and deflate method
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
  EXPECT_EQ(packed[2], 8);
  // Shows that the data was really compressed and not just wrapped in a gzip frame.
  EXPECT_LT(packed.size(), content.size() / 4);
  EXPECT_EQ(GunzipWithZlib(path), content);
  // Starts at -1 so that a status that was never set cannot pass for success.
  int status = -1;
  EXPECT_EQ(RunCommand("gzip -dc " + Quote(path), &status), content);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CountEntries(dir.path()), 1u);  // no temporary name left

  // Compression and decompression both work in place: the same path holds packed data before this
  // call and plain text after it.
  ASSERT_EQ(QORDXFileServices::DecompressFile(path), S_OK);
  EXPECT_EQ(ReadFile(path), content);
}

TEST(Gzip, DecompressesWhatGzipWrote) {
  TempDir dir;
  const std::string content = SampleContent();
  WriteFile(dir / "plain", content);
  int status = -1;
  // Given a named input, gzip stores that name in the header by default, so the reader has to step
  // over an optional field.
  RunCommand("gzip -9 -c " + Quote(dir / "plain") + " > " + Quote(dir / "z.stpZ"), &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(QORDXFileServices::DecompressFile(dir / "z.stpZ"), S_OK);
  EXPECT_EQ(ReadFile(dir / "z.stpZ"), content);
}

TEST(Gzip, FailuresLeaveFilesAsTheyWere) {
  TempDir dir;
  const std::string content = SampleContent();
  // Not gzip: refused, untouched.
  WriteFile(dir / "plain.stp", content);
  EXPECT_EQ(QORDXFileServices::DecompressFile(dir / "plain.stp"), E_FAIL);
  EXPECT_EQ(ReadFile(dir / "plain.stp"), content);
  // A truncated gzip file: the failed decompression does not replace it with a partial text.
  WriteFile(dir / "cut.stpZ", content);
  ASSERT_EQ(QORDXFileServices::CompressFile(dir / "cut.stpZ", 5), S_OK);
  const std::string packed = ReadFile(dir / "cut.stpZ");
  // Half the file keeps a valid header, so the error appears only after decompression has begun.
  const std::string cut = packed.substr(0, packed.size() / 2);
  WriteFile(dir / "cut.stpZ", cut);
  EXPECT_EQ(QORDXFileServices::DecompressFile(dir / "cut.stpZ"), E_FAIL);
  EXPECT_EQ(ReadFile(dir / "cut.stpZ"), cut);
  // Missing file, bad level, folder.
  EXPECT_EQ(QORDXFileServices::CompressFile(dir / "absent", 5), E_FAIL);
  EXPECT_FALSE(fs::exists(dir / "absent"));
  // Levels end at 9, so 10 is an argument error, unlike the missing file and the folder, which
  // give E_FAIL.
  EXPECT_EQ(QORDXFileServices::CompressFile(dir / "plain.stp", 10), E_INVALIDARG);
  EXPECT_EQ(QORDXFileServices::CompressFile(dir.path().c_str(), 5), E_FAIL);
  // Just plain.stp and cut.stpZ remain, so none of the failed calls left a file behind.
  EXPECT_EQ(CountEntries(dir.path()), 2u);
}

TEST(Gzip, ReadOnlyFolderIsRefusedAndLeftAsItWas) {
  // Root may write to a folder of mode 0555, so the expected refusal would not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir dir;
  fs::create_directory(dir / "ro");
  // Has to be written before the mode change, after which the folder takes no new names.
  WriteFile(dir / "ro/model.stpZ", "content");
  ::chmod((dir / "ro").c_str(), 0555);
  EXPECT_EQ(QORDXFileServices::CompressFile(dir / "ro/model.stpZ", 5), E_FAIL);
  EXPECT_EQ(ReadFile(dir / "ro/model.stpZ"), "content");
  EXPECT_EQ(CountEntries(dir / "ro"), 1u);
}

TEST(Gzip, CompressWithSuffixAndBack) {
  TempDir dir;
  const std::string content = SampleContent();
  WriteFile(dir / "part", content);
  QORUnicodeString packed;
  // Unlike CompressFile, this form writes to a new name, the input plus the suffix ("part" gives
  // "part.stpZ"), removes the input and returns the new path.
  ASSERT_EQ(QORSysCompressFileEx(dir / "part", 5, ".stpZ", &packed), S_OK);
  EXPECT_EQ(packed, (dir / "part.stpZ").c_str());
  EXPECT_FALSE(fs::exists(dir / "part"));
  int status = -1;
  EXPECT_EQ(RunCommand("gzip -dc " + Quote(dir / "part.stpZ"), &status), content);
  EXPECT_EQ(status, 0);

  // The name does not end in the given suffix, so no output name can be derived. The file must
  // survive this refusal because the next call unpacks it.
  EXPECT_EQ(QORSysUncompressFile(dir / "part.stpZ", ".stpxZ"), E_INVALIDARG);
  QORUnicodeString plain;
  ASSERT_EQ(QORSysUncompressFile(dir / "part.stpZ", ".stpZ", &plain), S_OK);
  EXPECT_EQ(plain, (dir / "part").c_str());
  EXPECT_EQ(ReadFile(dir / "part"), content);
  EXPECT_FALSE(fs::exists(dir / "part.stpZ"));
}

TEST(Zip, CreateThenAddAtLevel5ReadByLibzipAndUnzip) {
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  const std::string root = SampleContent();
  WriteFile(dir / "a/root.stp", root);
  WriteFile(dir / "b/part.stp", "part v1");
  WriteFile(dir / "b/Größe.stp", "unicode");
  const std::string archive = dir / "out.stpa";

  // One path uses backslashes and the other slashes. Members are stored under the bare file name,
  // without the folders a and b.
  ASSERT_EQ(QORDXFileServices::ArchiveFiles(archive, {dir.path() + "\\a\\root.stp", dir / "b/part.stp"}, 5), S_OK);
  EXPECT_EQ(MembersWithLibzip(archive), (std::vector<std::string>{"root.stp", "part.stp"}));

  // Adding to the existing archive: a new member, and a member of the same name replaced.
  WriteFile(dir / "b/part.stp", "part v2");
  const std::vector<QORUnicodeString> more = {QORUnicodeString(dir / "b/part.stp"),
                                              QORUnicodeString(dir / "b/Größe.stp")};
  ASSERT_EQ(QORDXFileServices::ArchiveFiles(archive, more, 5), S_OK);
  const auto members = MembersWithLibzip(archive);
  // Compared as sets, since the order after a replacement is not part of the contract tested here.
  EXPECT_EQ(std::set<std::string>(members.begin(), members.end()),
            (std::set<std::string>{"root.stp", "part.stp", "Größe.stp"}));
  // Two members plus two inputs, one of them a replacement, makes three. The set above would hide
  // a second part.stp, but the count does not.
  EXPECT_EQ(members.size(), 3u);

  int method = -1;
  EXPECT_EQ(ReadMemberWithLibzip(archive, "root.stp", &method), root);
  EXPECT_EQ(method, ZIP_CM_DEFLATE);
  EXPECT_EQ(ReadMemberWithLibzip(archive, "part.stp"), "part v2");
  EXPECT_EQ(ReadMemberWithLibzip(archive, "Größe.stp"), "unicode");
  EXPECT_LT(fs::file_size(archive), root.size() / 4);

  int status = -1;
  const std::string listing = RunCommand("unzip -l " + Quote(archive), &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(listing.find("root.stp"), std::string::npos);
  EXPECT_NE(listing.find("part.stp"), std::string::npos);
  // With -p unzip writes just the member's bytes, so the output can be compared directly.
  EXPECT_EQ(RunCommand("unzip -p " + Quote(archive) + " root.stp", &status), root);
  EXPECT_EQ(status, 0);
  // Makes unzip read all members and verify their checksums.
  RunCommand("unzip -tq " + Quote(archive) + " > /dev/null", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CountEntries(dir.path()), 3u);  // a, b and the archive: no temporary name left
}

TEST(Zip, ExtractMembers) {
  TempDir dir;
  const std::string content = SampleContent();
  WriteFile(dir / "root.stp", content);
  ASSERT_EQ(QORDXFileServices::ArchiveFiles(dir / "x.stpa", {dir / "root.stp"}, 5), S_OK);
  fs::create_directory(dir / "out");
  ASSERT_EQ(QORDXFileServices::ExtractFile(dir / "x.stpa", "root.stp", dir.path() + "\\out"), S_OK);
  EXPECT_EQ(ReadFile(dir / "out/root.stp"), content);
  // A member that is not in the archive gives E_FAIL, while a target folder that does not exist is
  // an argument error.
  EXPECT_EQ(QORDXFileServices::ExtractFile(dir / "x.stpa", "absent.stp", dir / "out"), E_FAIL);
  EXPECT_EQ(QORDXFileServices::ExtractFile(dir / "x.stpa", "root.stp", dir / "missing"), E_INVALIDARG);
  EXPECT_EQ(CountEntries(dir / "out"), 1u);

  // The archive object as the stream copy uses it: mode 3, one member, flags 17.
  QORSysZipFile zip;
  ASSERT_EQ(zip.OpenZip(dir / "x.stpa", 3), S_OK);
  // Reads the member list that GetNbEntries and GetEntries are asked for below.
  ASSERT_EQ(zip.BrowseZip(), S_OK);
  ASSERT_EQ(zip.GetNbEntries(), 1);
  // Cleared so that the file found afterwards must come from the extraction with flags 17.
  fs::remove(dir / "out/root.stp");
  EXPECT_EQ(zip.ExtractFile(zip.GetEntries()[0], dir / "out", 17), S_OK);
  // The previous call has just written root.stp, and these flags do not replace it; the content
  // check below confirms it is intact.
  EXPECT_EQ(zip.ExtractFile(zip.GetEntries()[0], dir / "out", QORSysZipFile::kJunkPaths), E_FAIL);  // exists
  EXPECT_EQ(zip.Close(0), S_OK);
  EXPECT_EQ(ReadFile(dir / "out/root.stp"), content);

  // A gzip file is no zip archive.
  WriteFile(dir / "g.stpZ", content);
  ASSERT_EQ(QORDXFileServices::CompressFile(dir / "g.stpZ", 5), S_OK);
  QORSysZipFile gz;
  // Mode 3 opened the real archive above, so the refusal here comes from the content.
  EXPECT_EQ(gz.OpenZip(dir / "g.stpZ", 3), E_FAIL);
}

TEST(Zip, MembersCannotLeaveTheTargetFolder) {
  TempDir dir;
  const std::string archive = dir / "evil.zip";
  int error = 0;
  // Built with libzip directly because ArchiveFiles stores bare file names and could not produce
  // such members.
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE, &error);
  ASSERT_NE(za, nullptr);
  // libzip does not copy this buffer and reads it at zip_close, so it must live until then. The
  // size passed below leaves out the terminating null.
  static const char data[] = "evil";
  // A parent step, an absolute path, and a path that looks harmless at first: "sub/../../x.stp"
  // goes down one level and up two, ending beside the target folder.
  for (const char* name : {"../evil.stp", "/tmp/abs.stp", "sub/../../x.stp"}) {
    zip_source_t* src = zip_source_buffer(za, data, sizeof data - 1, 0);
    ASSERT_GE(zip_file_add(za, name, src, 0), 0);
  }
  // The archive is written to disk here, so it has to precede OpenZip.
  ASSERT_EQ(zip_close(za), 0);
  fs::create_directory(dir / "out");
  QORSysZipFile zip;
  ASSERT_EQ(zip.OpenZip(archive, QORSysZipFile::kRead), S_OK);
  ASSERT_EQ(zip.BrowseZip(), S_OK);
  for (const auto& member : zip.GetEntries()) {
    SCOPED_TRACE(member.ToUTF8());
    EXPECT_EQ(zip.ExtractFile(member, dir / "out", 0), E_INVALIDARG);
  }
  // This is where "../evil.stp" would land when resolved from the folder out.
  EXPECT_FALSE(fs::exists(dir / "evil.stp"));
  EXPECT_EQ(CountEntries(dir / "out"), 0u);
}

TEST(Zip, FailuresLeaveNoArchiveAndKeepAnExistingOne) {
  TempDir dir;
  WriteFile(dir / "a.stp", "A");
  // Missing folder, missing input, no files.
  EXPECT_EQ(QORDXFileServices::ArchiveFiles(dir / "missing/x.stpa", {dir / "a.stp"}, 5), E_FAIL);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(QORDXFileServices::ArchiveFiles(dir / "x.stpa", {dir / "absent.stp"}, 5), E_FAIL);
  EXPECT_FALSE(fs::exists(dir / "x.stpa"));
  // An empty list is an argument error, whereas a missing folder or input gives E_FAIL.
  EXPECT_EQ(QORDXFileServices::ArchiveFiles(dir / "x.stpa", std::vector<QORUnicodeString>{}, 5), E_INVALIDARG);
  // A failed addition leaves an existing archive as it was.
  ASSERT_EQ(QORDXFileServices::ArchiveFiles(dir / "x.stpa", {dir / "a.stp"}, 5), S_OK);
  const std::string before = ReadFile(dir / "x.stpa");
  // The first input is good and the second is absent, so the call fails with part of its work
  // acceptable. The byte comparison shows that not even a.stp was rewritten.
  EXPECT_EQ(QORDXFileServices::ArchiveFiles(dir / "x.stpa", {dir / "a.stp", dir / "absent.stp"}, 5), E_FAIL);
  EXPECT_EQ(ReadFile(dir / "x.stpa"), before);
  // A file that is not a zip archive is not overwritten.
  WriteFile(dir / "text.stpa", "not a zip archive at all");
  EXPECT_EQ(QORDXFileServices::ArchiveFiles(dir / "text.stpa", {dir / "a.stp"}, 5), E_FAIL);
  EXPECT_EQ(ReadFile(dir / "text.stpa"), "not a zip archive at all");
  // The three entries are a.stp, x.stpa and text.stpa.
  EXPECT_EQ(CountEntries(dir.path()), 3u);
}
