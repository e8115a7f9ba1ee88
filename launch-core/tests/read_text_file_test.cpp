#include "io/read_text_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/document_ceiling.hpp"
#include "io/read_whole_file.hpp"
#include "testing/peak_memory.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/sparse_file.hpp"

namespace launch_core {
namespace {

std::error_code io_error(const CoreResult<std::string>& result) {
  const auto* io = std::get_if<core_error::Io>(&result.error());
  return io ? io->source : std::error_code{};
}

// What a crash can leave: the document, then gigabytes of NULs. Its size alone refuses it, at once
// and without taking the memory it would fill.
TEST(ReadTextFile, AFileLargerThanADocumentIsRefusedBeforeItIsRead) {
  testing::ScratchDir dir;
  const auto file = dir / "settings.json";
  testing::write_sparse_file(file, R"({"maxRamMb": 6000})", std::uint64_t{6} << 30);

  const testing::PeakMemoryGrowth memory;
  const auto text = read_text_file(file);

  ASSERT_FALSE(text);
  EXPECT_EQ(io_error(text), std::errc::file_too_large) << text.error().diagnostic();
  EXPECT_LT(memory.bytes(), std::uint64_t{8} << 20);
}

TEST(ReadTextFile, ADocumentOfTheCeilingIsReadAndOneByteMoreIsNot) {
  testing::ScratchDir dir;
  testing::write_sparse_file(dir / "at.json", "{}", kDocumentCeiling);
  testing::write_sparse_file(dir / "above.json", "{}", kDocumentCeiling + 1);

  const auto at = read_text_file(dir / "at.json");
  ASSERT_TRUE(at) << at.error().diagnostic();
  EXPECT_EQ(at->size(), kDocumentCeiling);
  EXPECT_TRUE(at->starts_with("{}\0"));

  const auto above = read_text_file(dir / "above.json");
  ASSERT_FALSE(above);
  EXPECT_EQ(io_error(above), std::errc::file_too_large);
}

// The read on a thread of its own, or none when it has not returned within a few seconds: a read
// that waits on what it should refuse fails its test at once instead of holding it until CTest's
// limit. The thread left waiting ends with the test program.
std::optional<CoreResult<std::string>> read_text_file_within_bound(const std::filesystem::path& path) {
  auto answer = std::make_shared<std::promise<CoreResult<std::string>>>();
  auto read = answer->get_future();
  std::thread([answer, path] { answer->set_value(read_text_file(path)); }).detach();
  if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
  return read.get();
}

// What a path may name besides a document. None is read: a pipe that nobody writes would hold the
// reader for ever (a store read at the launcher's end, say), a device would never end. A directory
// keeps the error its read would give.
TEST(ReadTextFile, OnlyARegularFileIsRead) {
  testing::ScratchDir dir;
  const auto fifo = dir / "account.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "settings.json");

  struct Case {
    std::filesystem::path path;
    std::error_code error;
    std::string message;
  };
  const std::vector<Case> cases = {
      {fifo, not_a_regular_file(), "io error: not a regular file"},
      {"/dev/zero", not_a_regular_file(), "io error: not a regular file"},
      {dir / "settings.json", std::make_error_code(std::errc::is_a_directory), "io error: Is a directory"},
  };
  for (const auto& [path, error, message] : cases) {
    SCOPED_TRACE(path.string());
    const auto text = read_text_file_within_bound(path);
    ASSERT_TRUE(text) << "read_text_file(" << path
                      << ") has not returned within 5 s: the read waits on what it should refuse";
    ASSERT_FALSE(*text);
    EXPECT_EQ(io_error(*text), error);
    EXPECT_EQ(text->error().message(), message);
  }
}

}  // namespace
}  // namespace launch_core
