/*
 * Tests extract_natives, which unpacks a jar's entries into a target directory. The tests cover
 * which entries are written or skipped (META-INF, exclusion prefixes, names holding a NUL) and how
 * existing files are replaced. They also check that archive modes and links are not applied, that
 * names reaching outside the target stop extraction with UnsafePath, and which error kind each
 * failure reports. Most tests build their jar with ZipBuilder under the fixture's scratch
 * directory and then compare the resulting tree.
 */
#include "natives.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "io/zip/zip_data_error.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/zip_builder.hpp"
#include "zip_test_support.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;
using namespace zip_test;

// Lists every entry under dir relative to it, with directories marked by a trailing slash. The
// list is sorted so the comparison does not depend on the file system's iteration order; a lone
// file nested/deep/x gives "nested/", "nested/deep/", "nested/deep/x".
std::vector<std::string> tree(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    auto name = fs::relative(item.path(), dir).string();
    found.push_back(item.is_directory() ? name + "/" : name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The jar and the target are siblings in one scratch directory, so a name that climbs one level
// out of the target would land beside them, where RefusesNamesThatCouldLeaveTheTarget looks for
// it.
class ExtractNatives : public ::testing::Test {
 protected:
  fs::path jar() const { return scratch_ / "natives.jar"; }
  fs::path target() const { return scratch_ / "natives"; }

  ::testing::ScratchDir scratch_;
};

// The expected tree shows the rules together: both META-INF entries are dropped but lower-case
// meta-inf is kept, "./" segments vanish from "./dotted/./name.txt", an empty directory entry
// still becomes a directory, and missing parents of nested files are created.
TEST_F(ExtractNatives, UnpacksFilesAndDirectoriesButNotMetaInfOrExcludedPrefixes) {
  ::testing::ZipBuilder()
      .add_stored("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
      .add_directory("META-INF/")
      .add_deflated("liblwjgl.dylib", std::string(20000, 'L'))
      .add_directory("empty/")
      .add_stored("nested/deep/libopenal.dylib", "openal")
      .add_stored("./dotted/./name.txt", "dots")
      .add_stored("skip/me.txt", "excluded")
      .add_stored("skipper.txt", "excluded too: a plain text prefix")
      .add_stored("meta-inf/lower.txt", "kept: the prefix is case-sensitive")
      .write(jar());
  // The prefix has no trailing slash and is compared as plain text, so it removes "skipper.txt" as
  // well as "skip/me.txt".
  const std::vector<std::string> exclude = {"skip"};
  auto result = extract_natives(jar(), target(), exclude);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(tree(target()),
            (std::vector<std::string>{"dotted/", "dotted/name.txt", "empty/", "liblwjgl.dylib", "meta-inf/",
                                      "meta-inf/lower.txt", "nested/", "nested/deep/",
                                      "nested/deep/libopenal.dylib"}));
  // The deflated entry is 20000 bytes, so this checks that compressed data is inflated in full,
  // not only that stored entries are copied.
  EXPECT_EQ(::testing::read_file(target() / "liblwjgl.dylib"), std::string(20000, 'L'));
  EXPECT_EQ(::testing::read_file(target() / "nested/deep/libopenal.dylib"), "openal");
}

// An empty string is a prefix of every name, so this one element skips every entry; with nothing
// to write, the target directory is not even created.
TEST_F(ExtractNatives, AnEmptyExclusionPrefixExcludesEverything) {
  ::testing::ZipBuilder().add_stored("a.dylib", "a").add_directory("d/").write(jar());
  const std::vector<std::string> exclude = {"nothing-matches", ""};
  ASSERT_TRUE(extract_natives(jar(), target(), exclude));
  EXPECT_FALSE(fs::exists(target()));
}

// The old file is longer than the new content, so reading back exactly "new" shows the file is
// replaced whole, with no tail of the old bytes left behind.
TEST_F(ExtractNatives, OverwritesExistingFilesWholly) {
  fs::create_directories(target());
  std::ofstream(target() / "a.dylib") << "an older and much longer library";
  ::testing::ZipBuilder().add_stored("a.dylib", "new").write(jar());
  ASSERT_TRUE(extract_natives(jar(), target(), {}));
  EXPECT_EQ(::testing::read_file(target() / "a.dylib"), "new");
}

// The archive marks one entry setuid with mode 0777 and the other as a symbolic link whose stored
// content is its link target.
TEST_F(ExtractNatives, TakesNoModesOrLinksFromTheArchive) {
  ::testing::ZipBuilder()
      .add_stored("setuid.dylib", "binary")
      .with_unix_mode(S_IFREG | S_ISUID | 0777)
      .add_stored("link.dylib", "/etc/passwd")
      .with_unix_mode(S_IFLNK | 0777)
      .write(jar());
  ASSERT_TRUE(extract_natives(jar(), target(), {}));
  // umask can only be read by setting it, so it is set to 0 and restored at once; the expected
  // permission is 0666 without the umask bits, e.g. umask 022 gives 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  for (const char* name : {"setuid.dylib", "link.dylib"}) {
    SCOPED_TRACE(name);
    struct stat info {};
    // lstat rather than stat, so a symbolic link would be seen as a link instead of being
    // followed.
    ASSERT_EQ(::lstat((target() / name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
  }
  // The would-be link becomes a regular file whose text is the link target it named.
  EXPECT_EQ(::testing::read_file(target() / "link.dylib"), "/etc/passwd");
}

// Each bad name sits between two good entries. The names use parent steps at the start, middle and
// end, absolute and root names, and a doubled leading slash.
TEST_F(ExtractNatives, RefusesNamesThatCouldLeaveTheTarget) {
  const std::string names[] = {
      "../x", "/x", "a/../b", "a/b/../../../x", "..", "/", "dir/..", "../a\0b", "//x",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // The target is cleared each round so the tree check sees only this round's output.
    fs::remove_all(target());
    ::testing::ZipBuilder()
        .add_stored("first.dylib", "1")
        .add_stored(name, "evil")
        .add_stored("last.dylib", "2")
        .write(jar());
    auto result = extract_natives(jar(), target(), {});
    ASSERT_FALSE(result);
    // The error must be the UnsafePath alternative, carrying the target as base and the entry name
    // exactly as stored.
    auto* unsafe = std::get_if<core_error::UnsafePath>(&result.error());
    ASSERT_NE(unsafe, nullptr) << result.error().diagnostic();
    EXPECT_EQ(unsafe->base, target());
    EXPECT_EQ(unsafe->path.string(), name);
    // Entries before the refused one stay; nothing after it is written.
    EXPECT_EQ(tree(target()), std::vector<std::string>{"first.dylib"});
  }
  // No refused name may have written anything beside the target in the scratch directory.
  EXPECT_FALSE(fs::exists(scratch_ / "x"));
  EXPECT_FALSE(fs::exists(scratch_ / "b"));
}

// The name is built with an explicit length of 10 so its NUL byte is kept; unlike an unsafe path,
// this entry is skipped quietly and extraction goes on to ok.dylib.
TEST_F(ExtractNatives, SkipsANameHoldingANulCharacter) {
  ::testing::ZipBuilder()
      .add_stored(std::string("lib\0.dylib", 10), "nul")
      .add_stored("ok.dylib", "ok")
      .write(jar());
  ASSERT_TRUE(extract_natives(jar(), target(), {}));
  EXPECT_EQ(tree(target()), std::vector<std::string>{"ok.dylib"});
}

// Each case prepares the jar, or leaves it missing, and gives a predicate that the returned error
// must satisfy.
TEST_F(ExtractNatives, ReportsEachFailureWithItsKind) {
  struct Case {
    std::string what;
    std::function<void()> prepare;
    std::function<bool(const CoreError&)> expected;
  };
  // Builds a predicate that accepts an error whose io_code equals the given code exactly.
  auto is_io = [](std::error_code code) { return [code](const CoreError& e) { return io_code(e) == code; }; };
  const Case cases[] = {
      {"missing jar", [] {}, is_io(std::make_error_code(std::errc::no_such_file_or_directory))},
      {"not a ZIP archive", [&] { std::ofstream(jar()) << "plain text"; }, is_zip_error},
      // Every entry is opened before the name is looked at, so even a skipped one fails.
      {"encrypted entry under META-INF",
       [&] { ::testing::ZipBuilder().add_stored("META-INF/x", "x").with_flags(1).write(jar()); },
       is_zip_error},
      {"unsupported method",
       [&] { ::testing::ZipBuilder().add_compressed("a.dylib", 98, "??", "x").write(jar()); }, is_zip_error},
      {"CRC-32 mismatch",
       [&] { ::testing::ZipBuilder().add_deflated("a.dylib", "data").with_crc32(1).write(jar()); },
       is_io(zip::ZipDataError::CrcMismatch)},
      // Its output would be the target directory itself, which a file cannot be renamed over.
      {"file entry without a name", [&] { ::testing::ZipBuilder().add_stored("", "x").write(jar()); },
       is_io(std::make_error_code(std::errc::not_a_directory))},
      {"output parent is a file",
       [&] {
         ::testing::ZipBuilder().add_stored("a.dylib", "x").add_stored("a.dylib/b.dylib", "y").write(jar());
       },
       is_io(std::make_error_code(std::errc::not_a_directory))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both are removed before each case so that files from the previous case cannot affect this
    // one.
    fs::remove(jar());
    fs::remove_all(target());
    c.prepare();
    auto result = extract_natives(jar(), target(), {});
    ASSERT_FALSE(result);
    EXPECT_TRUE(c.expected(result.error())) << result.error().diagnostic();
  }
}

}  // namespace
}  // namespace launch_core
