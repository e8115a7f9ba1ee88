/*
 * Tests the code that hands links and folders to the system's opener. open_link, open_folder and
 * open_with_system run a bash script written into a scratch directory in place of the real opener,
 * and that script leaves files there that each test reads back: its arguments, environment,
 * standard streams and blocked signals. opener_environment is checked on its own against a plain
 * list of variables. EnvironmentGuard sets the launcher's own variables for a single test and
 * restores them when it is destroyed. The failure tests compare the full report text, which joins
 * the reason each tried program gave.
 */
#include "opener.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

// Reads the whole file into a string; a file that cannot be opened gives an empty string, since
// nothing is copied from its buffer.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A script standing in for the system's opener; what it records lands in its directory. Bash, since
// dash clears its blocked signals at start and would hide what the opener was given.
class StandIn {
 public:
  // Writes a bash script that starts by setting $out to the scratch directory, so the body can
  // write its records there. dir_ is declared before program_, so the directory already exists
  // when program_ is built from it.
  explicit StandIn(std::string_view body, std::string_view name = "opener")
      : program_((dir_ / name).string()) {
    std::ofstream(program_) << "#!/bin/bash\nout='" << dir_.path().string() << "'\n" << body << "\n";
    // Sets the mode to exactly owner read, write and execute, so the script can be run as a
    // program.
    std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
  }

  const std::string& program() const { return program_; }
  // A one-entry candidate list, the form open_link, open_folder and open_with_system take.
  std::vector<std::string> openers() const { return {program_}; }
  std::string recorded(std::string_view file) const { return read_file(dir_ / file); }
  // True once the script has touched "ran"; among the scripts used here, only kRecorder does that.
  bool ran() const { return std::filesystem::exists(dir_ / "ran"); }

 private:
  // Must stay declared above program_, whose initializer uses it.
  testing::ScratchDir dir_;
  std::string program_;
};

// Records its arguments, one per line, its environment, where its output goes and its blocked
// signals, then exits with 0.
constexpr std::string_view kRecorder = R"(touch "$out/ran"
printf '%s\n' "$#" "$@" > "$out/args"
env > "$out/env"
streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)
echo "$streams" > "$out/streams"
grep SigBlk /proc/self/status > "$out/blocked")";

// Sets environment variables for one test and puts the previous values back.
class EnvironmentGuard {
 public:
  // Each previous value is saved before the new one is set; a variable that was unset is saved as
  // nullopt, so the destructor unsets it again.
  EnvironmentGuard(std::initializer_list<std::pair<std::string, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      const char* before = std::getenv(name.c_str());
      saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
      set(name, value);
    }
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
  // Restores the saved values in the order they were given.
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved_) set(name, value);
  }

 private:
  // nullopt removes the variable; a value overwrites any current one.
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Splits on newlines; a last line without a newline is still kept, and no empty entry follows a
// final newline.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Requires exactly one match, so a line that appears twice in the environment fails the check.
bool has_line(std::string_view text, std::string_view line) {
  return std::ranges::count(lines(text), std::string(line)) == 1;
}

// Matches on "NAME=", so "PYTHONHOME_ORIG=/usr" does not count as PYTHONHOME.
bool has_variable(std::string_view env, std::string_view name) {
  return std::ranges::any_of(
      lines(env), [name](std::string_view line) { return line.starts_with(fmt::format("{}=", name)); });
}

// From the expected result: LD_PRELOAD is dropped, and a path variable with a non-empty _ORIG
// takes that value (LD_LIBRARY_PATH becomes /usr/local/lib, and an empty PYTHONHOME becomes /usr).
// With an empty _ORIG the variable is dropped (GTK_PATH). A lone _ORIG is kept without creating
// its variable (QT_PLUGIN_PATH). Both GIO_MODULE_DIR entries go, and the _ORIG entries stay.
TEST(OpenerEnvironment, SearchPathsAreRestoredOrRemoved) {
  const std::vector<std::string> launcher_environment{
      "HOME=/home/alex",
      "LD_PRELOAD=/app/lib/hook.so",
      "LD_LIBRARY_PATH=/app/lib",
      "LD_LIBRARY_PATH_ORIG=/usr/local/lib",
      "GTK_PATH=/app/gtk",
      "GTK_PATH_ORIG=",
      "QT_PLUGIN_PATH_ORIG=/usr/lib/qt",
      "PYTHONHOME=",
      "PYTHONHOME_ORIG=/usr",
      "GIO_MODULE_DIR=/app/gio",
      "GIO_MODULE_DIR=/app/gio-again",
      "DISPLAY=:0",
  };

  auto child = opener_environment(launcher_environment);

  // Sorted so the test does not depend on the order in which opener_environment returns its
  // entries.
  std::ranges::sort(child);
  const std::vector<std::string> expected{
      "DISPLAY=:0",
      "GTK_PATH_ORIG=",
      "HOME=/home/alex",
      "LD_LIBRARY_PATH=/usr/local/lib",
      "LD_LIBRARY_PATH_ORIG=/usr/local/lib",
      "PYTHONHOME=/usr",
      "PYTHONHOME_ORIG=/usr",
      "QT_PLUGIN_PATH_ORIG=/usr/lib/qt",
  };
  EXPECT_EQ(child, expected);
}

// The link holds spaces, quotes, ';' and '$(...)'. The recorded "$#" of 1 followed by the exact
// text shows it reaches the opener as a single argument that no shell ever parsed.
TEST(OpenWithSystem, TheOpenerGetsTheLinkAsOneArgumentAndACleanedEnvironment) {
  const EnvironmentGuard environment{
      {"GTK_PATH", "/app/gtk"},
      {"GTK_PATH_ORIG", "/usr/lib/gtk"},
      {"PYTHONHOME", "/app/python"},
      {"PYTHONHOME_ORIG", std::nullopt},
      {"QT_PLUGIN_PATH", std::nullopt},
      {"QT_PLUGIN_PATH_ORIG", "/usr/lib/qt"},
      {"THORNVALE_OPENER_TEST", "kept as it is"},
  };
  const StandIn opener(kRecorder);
  const std::string link = "https://example.org/a b?c=d&e='f' ; $(touch x)";

  auto opened = open_link(link, opener.openers());

  ASSERT_TRUE(opened) << opened.error().diagnostic();
  EXPECT_EQ(lines(opener.recorded("args")), (std::vector<std::string>{"1", link}));
  const auto env = opener.recorded("env");
  // GTK_PATH is restored from GTK_PATH_ORIG, PYTHONHOME is removed because it has no _ORIG, and
  // QT_PLUGIN_PATH stays absent even though its _ORIG is set.
  EXPECT_TRUE(has_line(env, "GTK_PATH=/usr/lib/gtk")) << env;
  EXPECT_TRUE(has_line(env, "GTK_PATH_ORIG=/usr/lib/gtk")) << env;
  EXPECT_FALSE(has_variable(env, "PYTHONHOME")) << env;
  EXPECT_FALSE(has_variable(env, "QT_PLUGIN_PATH")) << env;
  EXPECT_TRUE(has_line(env, "QT_PLUGIN_PATH_ORIG=/usr/lib/qt")) << env;
  EXPECT_TRUE(has_line(env, "THORNVALE_OPENER_TEST=kept as it is")) << env;
  // The launcher's own environment is left as it was.
  EXPECT_STREQ(std::getenv("GTK_PATH"), "/app/gtk");
  EXPECT_STREQ(std::getenv("PYTHONHOME"), "/app/python");
  // readlink prints one line for each of fds 0, 1 and 2, and all three point to /dev/null.
  EXPECT_EQ(opener.recorded("streams"), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST(OpenWithSystem, TheOpenerStartsWithNoSignalBlocked) {
  // As on the worker threads that run openers, which block every signal.
  sigset_t all, before;
  sigfillset(&all);
  // Blocks every signal on this thread, so the test can check that the child gets an empty mask
  // and does not inherit this one.
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const StandIn opener(kRecorder);

  auto opened =
      open_with_system("https://example.org", "impossible d'ouvrir le navigateur", opener.openers());

  // The old mask is restored before any ASSERT, so a failing assertion cannot leave this thread
  // with every signal blocked.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(opened) << opened.error().diagnostic();
  // SigBlk of all zeros means the script started with no signal blocked.
  EXPECT_EQ(opener.recorded("blocked"), "SigBlk:\t0000000000000000\n");
}

TEST(OpenWithSystem, JudgesTheOpenerByItsEarlyExit) {
  // A nonzero exit or a death by signal within the wait is a failure. A quick success or a success
  // after 0.1 s passes, and "sleep 0.3; exit 1" is still caught, so the wait lasts longer than 0.3
  // s. The signal case is reported as "signal: 9 (SIGKILL)".
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"exit 0", std::nullopt},
      {"sleep 0.1; exit 0", std::nullopt},
      {"sleep 0.3; exit 1", "code de sortie exit status: 1"},
      {"exit 4", "code de sortie exit status: 4"},
      {"kill -9 $$", "code de sortie signal: 9 (SIGKILL)"},
  };
  for (const auto& [body, report] : cases) {
    const StandIn opener(body);
    auto opened = open_with_system("/home/alex", "impossible d'ouvrir le dossier", opener.openers());
    if (!report) {
      EXPECT_TRUE(opened) << body << ": " << opened.error().diagnostic();
      continue;
    }
    ASSERT_FALSE(opened) << body;
    // The report reads "<message>. Essais : <program> : <reason>".
    EXPECT_EQ(opened.error().display(),
              fmt::format("impossible d'ouvrir le dossier. Essais : {} : {}", opener.program(), *report));
  }
}

TEST(OpenWithSystem, AnOpenerStillRunningAfterTheWaitHasSucceededAndGoesOn) {
  // exec replaces the shell with sleep, so the recorded pid is the process that is still running
  // after open_with_system returns.
  const StandIn opener(R"(echo $$ > "$out/pid"; exec sleep 60)");

  auto opened =
      open_with_system("https://example.org", "impossible d'ouvrir le navigateur", opener.openers());

  ASSERT_TRUE(opened) << opened.error().diagnostic();
  const pid_t pid = std::stoi(opener.recorded("pid"));
  int status = 0;
  // WNOHANG returning 0 means the child is alive and has not been reaped. It is then killed and
  // reaped so no process outlives the test.
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the opener was stopped or reaped";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

// Candidates are tried in order until one succeeds. A path that does not exist is reported with
// the system's error text, the failures are joined with " ; ", and an empty list gives its own
// fixed reason.
TEST(OpenWithSystem, TriesEachOpenerInTurnAndReportsEveryFailure) {
  const StandIn failing("exit 3");
  const StandIn working(kRecorder);
  const std::string missing = "/nonexistent/thornvale/open";

  EXPECT_TRUE(
      open_with_system("x", "impossible", std::vector{missing, failing.program(), working.program()}));
  // The working program only runs if the missing and failing ones did not stop the search.
  EXPECT_TRUE(working.ran());

  auto opened =
      open_with_system("x", "impossible d'ouvrir le navigateur", std::vector{missing, failing.program()});
  ASSERT_FALSE(opened);
  EXPECT_TRUE(std::holds_alternative<app_error::Other>(opened.error()));
  EXPECT_EQ(
      opened.error().display(),
      fmt::format("impossible d'ouvrir le navigateur. Essais : {} : No such file or directory ; {} : code de "
                  "sortie exit status: 3",
                  missing, failing.program()));

  opened = open_with_system("x", "impossible d'ouvrir le navigateur", {});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(),
            "impossible d'ouvrir le navigateur. Essais : aucun programme d'ouverture disponible");
}

TEST(OpenLink, OnlyWebLinksAreOpened) {
  const StandIn opener(kRecorder);
  for (const auto* link :
       {"mailto:alex@example.org", "file:///etc/passwd", "javascript:alert(1)", "HTTPS://example.org",
        " https://example.org", "", "http:/example.org", "/usr/bin/xterm", "-https://example.org"}) {
    auto opened = open_link(link, opener.openers());
    ASSERT_FALSE(opened) << link;
    EXPECT_EQ(opened.error().display(), "lien non autorisé") << link;
  }
  EXPECT_FALSE(opener.ran());

  EXPECT_TRUE(open_link("http://", opener.openers()));
  EXPECT_EQ(lines(opener.recorded("args")), (std::vector<std::string>{"1", "http://"}));
}

TEST(OpenLink, FailureNamesTheBrowser) {
  const StandIn opener("exit 1");
  auto opened = open_link("https://example.org", opener.openers());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(),
            fmt::format("impossible d'ouvrir le navigateur. Essais : {} : code de sortie exit status: 1",
                        opener.program()));
}

TEST(OpenFolder, OnlyAnExistingDirectoryIsHandedOver) {
  const StandIn opener(kRecorder);
  const testing::ScratchDir data;
  const auto game = data / "instance é\xff";  // a name that is not valid UTF-8 keeps its bytes
  std::filesystem::create_directories(game);
  std::ofstream(data / "run.sh") << "echo";

  // A relative path, a missing path and a regular file are each refused before the opener is run.
  for (const auto& refused : {std::filesystem::path("instance"), data / "missing", data / "run.sh"}) {
    auto opened = open_folder(refused, opener.openers());
    ASSERT_FALSE(opened) << refused;
    EXPECT_EQ(opened.error().display(), "dossier non autorisé") << refused;
  }
  EXPECT_FALSE(opener.ran());

  auto opened = open_folder(game, opener.openers());
  ASSERT_TRUE(opened) << opened.error().diagnostic();
  // The directory's name reaches the opener byte for byte, including the invalid UTF-8 byte.
  EXPECT_EQ(lines(opener.recorded("args")), (std::vector<std::string>{"1", game.string()}));
}

TEST(OpenFolder, FailureNamesTheFolder) {
  const StandIn opener("exit 2");
  const testing::ScratchDir data;
  auto opened = open_folder(data.path(), opener.openers());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(),
            fmt::format("impossible d'ouvrir le dossier. Essais : {} : code de sortie exit status: 2",
                        opener.program()));
}

TEST(SystemOpeners, OneProgramOfThisPlatform) {
  // Exactly one opener path is known on this platform.
  EXPECT_EQ(std::vector(system_openers().begin(), system_openers().end()),
            std::vector<std::string>{"/usr/bin/xdg-open"});
}

}  // namespace
}  // namespace launcher
