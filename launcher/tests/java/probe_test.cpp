#include "java/probe.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "probe_test_support.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Puts a stand-in "java" on a PATH of its own for the test's length. Tests run one per process,
// so nothing else reads the variable meanwhile.
class ProbeJava : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* path = std::getenv("PATH")) saved_path = path;
    ::setenv("PATH", (dir / "bin").c_str(), 1);
    fs::create_directories(dir / "bin");
  }
  void TearDown() override {
    if (saved_path) {
      ::setenv("PATH", saved_path->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

  void stand_in(const std::string& script, fs::perms mode = fs::perms(0755)) {
    const fs::path java = dir / "bin/java";
    // The test's own PATH holds nothing but the stand-in.
    std::ofstream(java) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << script << "\n";
    fs::permissions(java, mode);
  }

  testing::ScratchDir dir;
  std::optional<std::string> saved_path;
};

TEST_F(ProbeJava, AJavaThatExitsWithZeroAnswersItsBareName) {
  stand_in(R"(test "$#" = 1 && test "$1" = -version || exit 3
echo 'openjdk version "17.0.2"' >&2)");
  EXPECT_EQ(probe_java(), "java");
}

TEST_F(ProbeJava, AnyOtherEndIsNoJava) {
  for (const std::string script : {"exit 1", "exit 255", "kill -9 $$"}) {
    stand_in(script);
    EXPECT_EQ(probe_java(), std::nullopt) << script;
  }
}

TEST_F(ProbeJava, AMissingOrUnstartableJavaIsNoJava) {
  EXPECT_EQ(probe_java(), std::nullopt);
  stand_in("exit 0", fs::perms(0644));
  EXPECT_EQ(probe_java(), std::nullopt);
}

TEST_F(ProbeJava, OutputBeyondAPipeFullIsReadAndInputIsEmpty) {
  // 512 KiB on each stream: a probe that did not read would wait for ever on a full pipe.
  stand_in(R"sh(test -z "$(cat)" || exit 4
head -c 524288 /dev/zero
head -c 524288 /dev/zero >&2)sh");
  EXPECT_EQ(probe_java(), "java");
}

// A Java that never ends, or one that answers but leaves a process of its own holding its output:
// either would hold the play run for ever. Both are ended at the bound, with what they started.
TEST_F(ProbeJava, AJavaStillRunningAtTheBoundIsNoJavaAndIsEndedWithWhatItStarted) {
  const probe_test::ShortProbeBound bound(500ms);
  // A sleep that no other program runs, so that the test can look for it.
  const std::string sleeper = fmt::format("86400.{}", ::getpid());
  for (const std::string end : {"wait", "exit 0"}) {
    stand_in(fmt::format("sleep {} &\n{}", sleeper, end));
    EXPECT_EQ(probe_java(), std::nullopt) << end;
    EXPECT_TRUE(probe_test::no_child_left()) << end;
    EXPECT_TRUE(probe_test::none_runs_with(sleeper)) << end;
  }
}

}  // namespace
}  // namespace launcher
