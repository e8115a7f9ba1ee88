// A start that meets a launcher whose window has closed, in a process of its own as the player's
// launchers are: the start waits for it to end, then claims the directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <stdexcept>

#include "instance/launcher_instance.hpp"
#include "listening_process.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A launcher's guard in a child process: it claims the directory and listens, ends as a launcher
// whose last window has closed when asked to (or runs on), and exits when told.
class LauncherProcess {
 public:
  LauncherProcess(const fs::path& data_dir, bool ending) {
    int ready[2], told[2];
    if (::pipe(ready) != 0 || ::pipe(told) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(told[1]);
      auto claim = LauncherInstance::claim(data_dir);
      if (!claim || !claim->instance || !claim->instance->listen([] {})) ::_exit(1);
      if (ending) claim->instance->end();
      const char byte = 1;
      static_cast<void>(::write(ready[1], &byte, 1));
      char word = 0;
      static_cast<void>(::read(told[0], &word, 1));
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(told[0]);
    told_ = told[1];
    if (!launcher_test::came_up(ready[0])) {
      kill();
      throw std::runtime_error("the launcher process did not start");
    }
  }
  ~LauncherProcess() { kill(); }
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  // Its end is over: the process exits.
  void exit() {
    const char byte = 1;
    static_cast<void>(::write(told_, &byte, 1));
  }

 private:
  void kill() {
    if (told_ >= 0) ::close(told_);
    told_ = -1;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int told_ = -1;
};

// A claim made on a thread of its own, so that a start that waits for ever fails its test within a
// bound, saying so, rather than hold the whole suite.
class Start {
 public:
  Start(const fs::path& data, std::chrono::seconds ending_wait) {
    auto made = std::make_shared<std::promise<AppResult<Claim>>>();
    claim_ = made->get_future();
    std::thread([made, data, ending_wait] { made->set_value(LauncherInstance::claim(data, ending_wait)); })
        .detach();
  }

  // Whether the claim is still being made after `wait`.
  bool waiting_after(std::chrono::seconds wait) { return claim_.wait_for(wait) == std::future_status::timeout; }

  // The claim, once made; an empty one (with what went wrong) when it fails or does not end within a
  // minute.
  Claim made() {
    if (waiting_after(60s)) return {.instance = std::nullopt, .kept_out = "the start still waits after a minute"};
    auto claim = claim_.get();
    if (!claim) return {.instance = std::nullopt, .kept_out = claim.error().display()};
    return std::move(*claim);
  }

 private:
  std::future<AppResult<Claim>> claim_;
};

TEST(EndingLauncher, AStartWaitsForItsEndAndThenClaimsTheDirectory) {
  testing::ScratchDir scratch;
  const auto data = scratch / "data";
  LauncherProcess ending(data, true);

  Start start(data, LauncherInstance::kEndingWait);
  // Well past the two seconds a start asks for: it waits rather than be sent away.
  ASSERT_TRUE(start.waiting_after(4s)) << "the start did not wait";
  ending.exit();
  const auto claim = start.made();
  EXPECT_TRUE(claim.instance) << "the start took the directory once the launcher had ended: "
                              << claim.kept_out.value_or("");
}

TEST(EndingLauncher, ARunningLauncherOrOneThatOutlivesTheWaitKeepsTheStartOut) {
  testing::ScratchDir scratch;
  for (const bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "ending past the wait" : "running");
    const auto data = scratch / (ending ? "ending" : "running");
    LauncherProcess holder(data, ending);
    const auto claim = Start(data, 1s).made();
    EXPECT_FALSE(claim.instance);
    // A running launcher was brought forward; one still ending is said to be.
    EXPECT_EQ(claim.kept_out, ending ? std::optional<std::string>(
                                           "un launcher de cet utilisateur se ferme encore après 1 s d'attente")
                                     : std::nullopt);
  }
}

}  // namespace
}  // namespace launcher
