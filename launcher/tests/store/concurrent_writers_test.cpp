// Writers of the same store at the same time, in threads of one launcher and in two processes,
// through the real store functions: no writer fails and a reader only ever sees a whole document.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "store/account_store.hpp"
#include "store/settings.hpp"
#include "store_test_support.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 150;

// Records that name their writer and write, and are large enough that a write takes a while. A
// reader that saw an empty or partial file would get the defaults, or no account.
Settings settings_of(int writer, int write) {
  return {.maxRamMb = static_cast<std::uint32_t>(100000 + writer * 1000 + write),
          .extraJvmArgs = std::string(16 * 1024, 'x')};
}
StoredAccount account_of(int writer, int write) {
  return {"uuid", fmt::format("w{}-{}", writer, write), std::string(16 * 1024, 't')};
}

bool whole_settings(const Settings& settings) {
  return settings.maxRamMb >= 100000 && settings.extraJvmArgs.size() == 16 * 1024;
}
bool whole_account(const std::optional<StoredAccount>& account) {
  return account && account->username.starts_with("w") && account->refreshToken.size() == 16 * 1024;
}

// Every write of one writer to both stores; the failures, as their texts.
std::vector<std::string> write_both(const fs::path& data, int writer) {
  std::vector<std::string> failures;
  for (int i = 0; i < kWrites; ++i) {
    if (auto done = write_settings(data, settings_of(writer, i)); !done)
      failures.push_back(done.error().display());
    if (auto done = save_account(data, account_of(writer, i)); !done)
      failures.push_back(done.error().display());
  }
  return failures;
}

// Reads both stores until `done` is set; counts the reads that did not see a whole document.
void read_until(const fs::path& data, const std::atomic<bool>& done, std::atomic<int>& torn) {
  while (!done.load()) {
    if (!whole_settings(load_settings(data))) torn.fetch_add(1);
    if (!whole_account(load_account(data))) torn.fetch_add(1);
  }
}

class ConcurrentWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    // Readers start with whole files, so that any fallback they see comes from a write.
    ASSERT_TRUE(write_settings(data.path(), settings_of(0, 0)));
    ASSERT_TRUE(save_account(data.path(), account_of(0, 0)));
  }

  // After the writers: one of the written documents in each store and no temporary file left.
  void expect_settled() const {
    EXPECT_TRUE(whole_settings(load_settings(data.path())));
    EXPECT_TRUE(whole_account(load_account(data.path())));
    EXPECT_EQ(store_test::file_mode(data / "account.json"), 0600);
    EXPECT_TRUE(store_test::temporaries(data.path()).empty());
  }

  testing::ScratchDir data;
};

TEST_F(ConcurrentWriters, ThreadsOfOneLauncher) {
  constexpr int kWriters = 4;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) readers.emplace_back([&] { read_until(data.path(), done, torn); });
  std::mutex lock;
  std::vector<std::string> failures;
  std::vector<std::thread> writers;
  for (int w = 1; w <= kWriters; ++w)
    writers.emplace_back([&, w] {
      auto mine = write_both(data.path(), w);
      std::lock_guard guard(lock);
      failures.insert(failures.end(), mine.begin(), mine.end());
    });
  for (auto& writer : writers) writer.join();
  done = true;
  for (auto& reader : readers) reader.join();

  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(torn, 0);
  expect_settled();
}

TEST_F(ConcurrentWriters, TwoProcessesOnOneDataDirectory) {
  // The child is forked before this process starts a thread; it reports its failures by status.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto failures = write_both(data.path(), 1);
    for (const auto& failure : failures) std::fprintf(stderr, "child: %s\n", failure.c_str());
    std::_Exit(failures.empty() ? 0 : 1);
  }

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] { read_until(data.path(), done, torn); });
  const auto failures = write_both(data.path(), 2);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  done = true;
  reader.join();

  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's writes failed";
  EXPECT_EQ(torn, 0);
  expect_settled();
}

}  // namespace
}  // namespace launcher
