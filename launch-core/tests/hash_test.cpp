/*
 * Tests sha1_file and the incremental Sha1 hasher against fixed lowercase hex digests, and checks
 * that paths which cannot be opened or read come back as core_error::Io carrying the matching
 * std::errc. The fixture gives each test a scratch directory under the system temp path, named
 * after the process id and removed after every test. file_with always writes to the same name in
 * it, so each call replaces the previous file.
 */
#include "io/hash.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace launch_core {
namespace {

namespace fs = std::filesystem;

class Sha1FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing, and then
    // deleting, one directory.
    dir = fs::temp_directory_path() / ("sha1-file-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path file_with(const std::string& content) const {
    const auto path = dir / "f";
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before the path is handed to sha1_file; binary mode keeps the content byte
    // for byte.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  fs::path dir;
};

TEST_F(Sha1FileTest, KnownDigestsInLowerCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // Spans many 64 KiB reads and ends inside one.
      {std::string(1'000'000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& [content, digest] : cases) {
    // Each case overwrites the same file, so a case can only see its own content.
    auto actual = sha1_file(file_with(content));
    ASSERT_TRUE(actual) << actual.error().message();
    EXPECT_EQ(*actual, digest) << content.size() << " bytes";
  }
}

TEST_F(Sha1FileTest, IncrementalHashMatchesTheFile) {
  Sha1 hash;
  // "abc" is split across two updates and must give the same digest as the file case above, which
  // shows that update keeps its state between calls.
  hash.update("a");
  hash.update("bc");
  EXPECT_EQ(hash.hex_digest(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(Sha1FileTest, UnopenableOrUnreadableIsIo) {
  struct Case {
    fs::path path;
    std::errc error;
  };
  // The second case passes the scratch directory itself, which must fail as is_a_directory rather
  // than hash as an empty input.
  const Case cases[] = {
      {dir / "missing", std::errc::no_such_file_or_directory},
      {dir, std::errc::is_a_directory},
  };
  for (const auto& c : cases) {
    auto actual = sha1_file(c.path);
    ASSERT_FALSE(actual) << c.path;
    const auto* io = std::get_if<core_error::Io>(&actual.error());
    ASSERT_NE(io, nullptr) << actual.error().diagnostic();
    EXPECT_TRUE(io->source == c.error) << io->source.message();
  }
}

}  // namespace
}  // namespace launch_core
