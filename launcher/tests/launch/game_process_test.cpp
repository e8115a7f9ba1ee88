/*
 * Runs a shell script that stands in for the game through start_game and then supervise_game or
 * wait. It checks what the game received, what lands in the game log, the progress and game status
 * events, the window calls and the launcher log lines. The fixture keeps the script in one scratch
 * directory and the launcher's data in another. It records every reporter event and every window
 * call in order. StdinWithData and HostileSignals change this process's own state only while
 * start_game runs, to prove the child does not inherit that state.
 */
#include "launch/game_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "launch/game_supervision.hpp"
#include "launcher_log.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using launch_core::LaunchCommand;

// Stands in for the game: shows what it was given and how it was started, then ends the way its
// first argument says (an exit status, or "signal").
constexpr std::string_view stand_in_script = R"sh(#!/bin/sh
printf 'args:'; for a in "$@"; do printf ' [%s]' "$a"; done; echo
echo "to stderr" >&2
echo "cwd: $(pwd -P)"
echo "stdin: $(wc -c)"
echo "var: ${GAME_VAR-unset} home: $HOME"
case "$1" in
  long) i=0; while [ $i -lt 100 ]; do echo "line $i of a long first run"; i=$((i+1)); done; exit 0 ;;
  signal) kill -TERM $$ ;;
esac
exit "$1"
)sh";

// Reads the whole file as raw bytes, so the log's UTF-8 text and newlines are compared exactly.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Event {
  std::string name;
  std::string payload;
};

class GameRun : public ::testing::Test {
 protected:
  GameRun() {
    std::ofstream(script_) << stand_in_script;
    // owner_all replaces the permissions with read, write and execute for the owner, which the
    // script needs in order to run as a program.
    fs::permissions(script_, fs::perms::owner_all);
  }

  LaunchCommand command(std::vector<std::string> args) const {
    // No environment entries are given, and the working directory is under the data directory so
    // that it is left for start_game to create.
    return {script_, std::move(args), data_ / "instance", {}};
  }

  // Keeps only game status payloads, leaving out progress events, in the order they were reported.
  std::vector<std::string> game_payloads() const {
    std::vector<std::string> payloads;
    for (const Event& e : events_) {
      if (e.name == "thornvale://game") payloads.push_back(e.payload);
    }
    return payloads;
  }

  std::string game_log() const { return read_file(game_log_path(data_.path())); }
  std::string launcher_log() const { return read_file(logs_dir(data_.path()) / "launcher.log"); }

  // Records the window operations in the order they come.
  class FakeWindow final : public MainWindow {
   public:
    void hide() override { calls.emplace_back("hide"); }
    void unminimize() override { calls.emplace_back("unminimize"); }
    void show() override { calls.emplace_back("show"); }
    void focus() override { calls.emplace_back("focus"); }
    // Checked as a whole sequence, so both the order and the count of calls matter.
    std::vector<std::string> calls;
  };

  testing::ScratchDir data_;
  testing::ScratchDir tools_;
  // Declared after tools_, because members are initialized in declaration order and this path is
  // built from tools_.
  const fs::path script_ = tools_ / "game.sh";
  std::vector<Event> events_;
  // Captures this; events_ is declared above, so it exists before any event can arrive.
  ProgressReporter reporter_{[this](std::string name, std::string payload) {
    events_.push_back({std::move(name), std::move(payload)});
  }};
  FakeWindow window_;
};

// Puts a pipe holding data on this process's standard input for as long as it lives, so that a
// game that inherited it would read something.
class StdinWithData {
 public:
  StdinWithData() {
    int ends[2];
    // Four bytes are put in the pipe and the write end is closed, so a child that inherited this
    // stdin would count 4 rather than the 0 the tests expect.
    if (::pipe(ends) != 0 || ::write(ends[1], "data", 4) != 4) throw std::runtime_error("pipe");
    ::close(ends[1]);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
  }
  ~StdinWithData() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  // Initialized before the constructor body runs, so the real stdin is duplicated before dup2
  // replaces it, and the destructor can restore it.
  int saved_ = ::dup(STDIN_FILENO);
};

// Blocks SIGTERM in this thread and ignores SIGPIPE for as long as it lives, as a launcher worker
// thread may.
class HostileSignals {
 public:
  // A blocked signal mask is inherited across fork and exec, and ignored signals stay ignored, so
  // the game only starts clean if start_game resets both.
  HostileSignals() {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &term, &saved_mask_);
    saved_pipe_ = std::signal(SIGPIPE, SIG_IGN);
  }
  ~HostileSignals() {
    std::signal(SIGPIPE, saved_pipe_);
    ::pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
  }

 private:
  sigset_t saved_mask_;
  void (*saved_pipe_)(int);
};

// Arguments pass through verbatim, even an empty one or one with a space. A working directory that
// does not exist yet is created. For a duplicated variable the later value wins, and HOME can be
// overridden.
TEST_F(GameRun, TheGameRunsWithItsOutputInTheLogAndIsFollowedToItsEnd) {
  LaunchCommand game = command({"7", "two words", ""});
  game.working_directory = data_ / "instance" / "not" / "yet";
  game.env = {{"GAME_VAR", "from the command"}, {"HOME", "/elsewhere"}, {"GAME_VAR", "set twice"}};

  // The lambda limits the pipe's lifetime, so the real stdin is back before supervision starts.
  auto started = [&] {
    StdinWithData stdin_with_data;
    return start_game(data_.path(), game, reporter_);
  }();
  ASSERT_TRUE(started) << started.error().display();
  EXPECT_EQ(::getpgid(started->id()), started->id()) << "the game leads a process group of its own";
  ASSERT_TRUE(supervise_game(data_.path(), *started, reporter_, window_, false));

  const std::string log = game_log();
  const std::string expected =
      "args: [7] [two words] []\nto stderr\ncwd: " + fs::canonical(game.working_directory).string() +
      "\nstdin: 0\nvar: set twice home: /elsewhere\n";
  EXPECT_EQ(log, expected);

  // One progress event at the start of the stage, then exactly two game status events.
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0].name, "thornvale://progress");
  EXPECT_NE(events_[0].payload.find("\"stage\":\"Démarrage du jeu\""), std::string::npos)
      << events_[0].payload;
  EXPECT_EQ(game_payloads(), (std::vector<std::string>{R"({"status":"started","code":null})",
                                                       R"({"status":"exited","code":7})"}));
  // Passing false for the last argument to supervise_game hides the window while the game runs; it
  // is brought back once the game ends.
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"hide", "unminimize", "show", "focus"}));
  const std::string launcher_lines = launcher_log();
  EXPECT_NE(launcher_lines.find("] jeu démarré\n"), std::string::npos) << launcher_lines;
  EXPECT_NE(launcher_lines.find("] jeu terminé (code Some(7))\n"), std::string::npos) << launcher_lines;
}

// The shell would clear its signal mask itself, so the game is a program that does not.
TEST_F(GameRun, TheGameStartsWithNoSignalBlockedOrIgnoredByTheLauncher) {
  if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc to read a process's signal state from";
  // grep is used as the game because it prints its own /proc status without changing its signal
  // state first.
  LaunchCommand game = command({"-E", "^Sig(Blk|Ign)", "/proc/self/status"});
  game.program = "grep";
  auto started = [&] {
    HostileSignals signals;
    return start_game(data_.path(), game, reporter_);
  }();
  ASSERT_TRUE(started) << started.error().display();
  ASSERT_EQ(started->wait(), GameExit{0});

  const std::string log = game_log();
  EXPECT_TRUE(log.starts_with("SigBlk:\t0000000000000000\n")) << log;
  const auto ignored_at = log.find("SigIgn:\t");
  ASSERT_NE(ignored_at, std::string::npos) << log;
  // "SigIgn:\t" is 8 characters, and the 16 hex digits after it are the ignored-signal mask;
  // signal N is bit N-1.
  const unsigned long long ignored = std::stoull(log.substr(ignored_at + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << log;
}

// Every start truncates the log, so a shorter second run leaves nothing of the first. A start that
// fails still leaves an empty log and reports no game status.
TEST_F(GameRun, TheLogIsEmptiedAtEveryStartEvenOneThatFails) {
  auto first = start_game(data_.path(), command({"long"}), reporter_);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->wait(), GameExit{0});
  ASSERT_NE(game_log().find("line 99 of a long first run"), std::string::npos);

  auto second = start_game(data_.path(), command({"3"}), reporter_);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->wait(), GameExit{3});
  EXPECT_TRUE(game_log().starts_with("args: [3]\n")) << game_log();
  EXPECT_EQ(game_log().find("long first run"), std::string::npos);

  LaunchCommand missing = command({});
  missing.program = tools_ / "no-such-java";
  const auto failed = start_game(data_.path(), missing, reporter_);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "Erreur de lancement : impossible de démarrer " +
                                          missing.program.string() + " (No such file or directory)");
  EXPECT_EQ(game_log(), "");
  EXPECT_TRUE(game_payloads().empty());
}

// A bare "sh" is looked up on PATH. Passing true keeps the window, so it is never hidden and is
// only brought back.
TEST_F(GameRun, ABareProgramNameIsFoundOnPathAndAKeptWindowIsOnlyBroughtBack) {
  LaunchCommand game = command({script_.string(), "0"});
  game.program = "sh";
  auto started = start_game(data_.path(), game, reporter_);
  ASSERT_TRUE(started) << started.error().display();
  ASSERT_TRUE(supervise_game(data_.path(), *started, reporter_, window_, true));

  EXPECT_TRUE(game_log().starts_with("args: [0]\nto stderr\n")) << game_log();
  EXPECT_EQ(game_payloads(), (std::vector<std::string>{R"({"status":"started","code":null})",
                                                       R"({"status":"exited","code":0})"}));
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

// A game ended by a signal reports a null code, which the launcher log writes as "None".
TEST_F(GameRun, AGameEndedByASignalHasNoExitCode) {
  auto started = start_game(data_.path(), command({"signal"}), reporter_);
  ASSERT_TRUE(started);
  ASSERT_TRUE(supervise_game(data_.path(), *started, reporter_, window_, false));

  EXPECT_EQ(game_payloads(), (std::vector<std::string>{R"({"status":"started","code":null})",
                                                       R"({"status":"exited","code":null})"}));
  EXPECT_NE(launcher_log().find("] jeu terminé (code None)\n"), std::string::npos) << launcher_log();
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"hide", "unminimize", "show", "focus"}));
}

TEST_F(GameRun, AFailedWaitEndsTheRunWithoutAnExitAndLeavesTheWindowAlone) {
  auto started = start_game(data_.path(), command({"0"}), reporter_);
  ASSERT_TRUE(started);
  int status = 0;
  // Reaping the child here makes supervise_game's own wait fail with ECHILD.
  ASSERT_EQ(::waitpid(started->id(), &status, 0), started->id());  // someone else took the exit

  const auto supervised = supervise_game(data_.path(), *started, reporter_, window_, false);
  ASSERT_FALSE(supervised);
  EXPECT_EQ(supervised.error().display(),
            "Erreur de lancement : suivi du processus impossible (No child processes)");
  EXPECT_EQ(game_payloads(), (std::vector<std::string>{R"({"status":"started","code":null})"}));
  // The window stays hidden: it is only brought back after a successful wait.
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"hide"}));
  EXPECT_EQ(launcher_log().find("jeu terminé"), std::string::npos);
}

// Either a data directory that is a file or a working directory under a file fails with "Not a
// directory" before any progress event is sent.
TEST_F(GameRun, DirectoriesThatCannotBeMadeFailBeforeTheStage) {
  std::ofstream(tools_ / "file") << "x";
  LaunchCommand under_a_file = command({"0"});
  under_a_file.working_directory = tools_ / "file" / "instance";
  for (const auto& [data_dir, game] :
       {std::pair{tools_ / "file", command({"0"})}, std::pair{data_.path(), under_a_file}}) {
    const auto started = start_game(data_dir, game, reporter_);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().display(), "Erreur de fichier : Not a directory") << data_dir;
  }
  EXPECT_TRUE(events_.empty());
}

// A GameExit value, even the default one, passes through unchanged; only a wait error becomes a
// launch error carrying the system's message.
TEST(GameExitResult, OnlyAFailedWaitIsAnError) {
  EXPECT_EQ(game_exit_result(GameExit{255}), GameExit{255});
  EXPECT_EQ(game_exit_result(GameExit{}), GameExit{});
  const auto failed = game_exit_result(std::unexpected(std::make_error_code(std::errc::interrupted)));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(),
            "Erreur de lancement : suivi du processus impossible (Interrupted system call)");
}

}  // namespace
}  // namespace launcher
