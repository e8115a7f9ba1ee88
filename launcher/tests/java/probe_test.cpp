#include "java/probe.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace launcher
