/*
 * Tests append_launcher_log, which writes one bracketed timestamp and message per line to
 * instance/logs/launcher.log under the given data directory, creating the folders. Each test gets
 * its own temporary directory, wiped before and after.
 */
#include "launcher_log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "testing/fixtures.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

class LauncherLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs and separate tests from sharing a directory.
    data = fs::temp_directory_path() / ("launcher-log-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
    fs::create_directories(data);
  }
  void TearDown() override { fs::remove_all(data); }

  fs::path log_file() const { return data / "instance" / "logs" / "launcher.log"; }

  void write_log_of_size(std::size_t size) const {
    fs::create_directories(log_file().parent_path());
    std::ofstream(log_file(), std::ios::binary) << std::string(size, 'x');
  }

  fs::path data;
};

TEST_F(LauncherLogTest, LogsDirIsBelowTheInstance) {
  EXPECT_EQ(logs_dir("/d"), fs::path("/d/instance/logs"));
}

TEST_F(LauncherLogTest, CreatesTheFolderAndAppendsStampedLines) {
  append_launcher_log(data, "premier");
  append_launcher_log(data, "second");

  const std::string text = testing::read_file(log_file());
  // The stamp is ten or more digits between brackets before the message.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\[\d{10,}\] premier\n\[\d{10,}\] second\n)"))) << text;
}

TEST_F(LauncherLogTest, ControlCharactersAreEscapedSoEachMessageIsOneLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"deux\nlignes", R"(deux\nlignes)"},
      {"retour\r\n[1] faux", R"(retour\r\n[1] faux)"},
      {"a\tb", R"(a\tb)"},
      {std::string("nul\0\x1b[31m\x7f", 10), R"(nul\x00\x1B[31m\x7F)"},
      {"é \\ \"intact\"", "é \\ \"intact\""},
  };
  for (const auto& [message, written] : cases) {
    // Removing the instance folder gives each case a fresh log holding only its own line.
    fs::remove_all(data / "instance");
    append_launcher_log(data, message);

    const std::string text = testing::read_file(log_file());
    EXPECT_TRUE(text.ends_with("] " + written + "\n")) << text;
    // The only newline is the terminating one, so escaped control characters cannot split the
    // entry.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  }
}

TEST_F(LauncherLogTest, FileIsStartedAgainOnlyOncePast512KiB) {
  struct Case {
    std::size_t size;
    bool kept;
  };
  // 524288 bytes is exactly 512 KiB and is kept; one byte more makes the append start the file
  // over.
  for (const auto& c : {Case{524'288, true}, Case{524'289, false}}) {
    write_log_of_size(c.size);
    append_launcher_log(data, "suite");

    const std::string text = testing::read_file(log_file());
    const std::string kept_part = c.kept ? std::string(c.size, 'x') : "";
    EXPECT_TRUE(text.starts_with(kept_part + "[")) << c.size;
    EXPECT_TRUE(text.ends_with("] suite\n")) << c.size;
    // The filler holds no newline, so the first newline must end the appended line.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line after the kept part, " << c.size;
  }
}

TEST_F(LauncherLogTest, FileNamedLogsSwallowsTheMessage) {
  fs::create_directories(data / "instance");
  std::ofstream(data / "instance" / "logs") << "not a folder";

  // With a file where the logs folder should be, the append neither throws nor replaces the file;
  // the message is dropped.
  append_launcher_log(data, "perdu");

  EXPECT_TRUE(fs::is_regular_file(data / "instance" / "logs"));
  EXPECT_EQ(testing::read_file(data / "instance" / "logs"), "not a folder");
}

}  // namespace
}  // namespace launcher
