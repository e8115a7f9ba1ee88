#include "io/file_replacement.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "loaders/version_file.hpp"
#include "natives.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/zip_builder.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;

// Runs `work` in a child process and returns its exit status (-1 when a signal ended it); the
// child never returns into the test.
int in_child(const std::function<int()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      _exit(work());
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A version document of about `libraries` times 40 bytes.
VersionJson version_with(std::string id, std::size_t libraries) {
  VersionJson version;
  version.id = std::move(id);
  for (std::size_t i = 0; i < libraries; ++i) {
    Library library;
    library.name = "com.example:library-" + std::to_string(i) + ":1";
    version.libraries.push_back(std::move(library));
  }
  return version;
}

std::string written_form(const VersionJson& version) {
  std::string text;
  write_version_json(version, text);
  return text;
}

// The names in a folder, so that a temporary file left behind shows.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

// A full disk in the middle of a write, made real by a file size limit in a child process: the
// new content is cut at 4 KiB. The old file must come through whole and no temporary file stay.
TEST(FileReplacement, WriteCutHalfWayLeavesTheOldFileWhole) {
  constexpr rlim_t kLimit = 4096;
  struct Case {
    std::string what;
    fs::path file;  // below the scratch folder
    std::string old_content;
    std::function<bool(const fs::path& scratch)> write_larger;
  };
  testing::ScratchDir inputs;
  const auto jar = inputs / "natives.jar";
  testing::ZipBuilder().add_stored("a.dylib", std::string(3 * kLimit, 'n')).write(jar);
  const Case cases[] = {
      {"version file", "versions/1.21/1.21.json", written_form(version_with("1.21", 2)),
       [](const fs::path& scratch) {
         return save_version_file(scratch, version_with("1.21", 500), "version json").has_value();
       }},
      {"native library", "natives/a.dylib", "the old library",
       [&jar](const fs::path& scratch) { return extract_natives(jar, scratch / "natives", {}).has_value(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir scratch;
    testing::write_file(scratch / c.file, c.old_content);

    const int status = in_child([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{kLimit, kLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      return c.write_larger(scratch.path()) ? 0 : 1;
    });

    EXPECT_EQ(status, 1) << "the write should have failed";
    EXPECT_EQ(testing::read_file(scratch / c.file), c.old_content);
    EXPECT_EQ(names_in((scratch / c.file).parent_path()), std::vector<std::string>{c.file.filename()});
  }
}

// Two processes rewrite one version file over and over while this one reads it: every read finds
// one whole document, and no temporary file stays behind.
TEST(FileReplacement, ConcurrentWritersNeverExposeAPartialFile) {
  testing::ScratchDir root;
  const std::array versions{version_with("1.21", 2000), version_with("1.21", 1500)};
  const auto path = root / "versions/1.21/1.21.json";
  ASSERT_TRUE(save_version_file(root.path(), versions[0], "version json"));

  std::vector<pid_t> writers;
  for (const auto& version : versions) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < 100; ++i) {
        if (!save_version_file(root.path(), version, "version json")) _exit(1);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  const std::array whole{written_form(versions[0]), written_form(versions[1])};
  int reads = 0;
  int partial_reads = 0;
  auto running = writers.size();
  while (running > 0) {
    const auto text = testing::read_file(path);
    ++reads;
    if (text != whole[0] && text != whole[1]) ++partial_reads;
    for (auto& pid : writers) {
      int status = 0;
      if (pid != 0 && waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
  }
  EXPECT_EQ(partial_reads, 0) << "of " << reads << " reads";
  EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"1.21.json"});
}

}  // namespace
}  // namespace launch_core
