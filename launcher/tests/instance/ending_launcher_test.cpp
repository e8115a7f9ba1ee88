// A start that meets a launcher whose window has closed, in a process of its own as the player's
// launchers are: the start waits for it to end, then claims the directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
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
      if (!claim || !*claim || !(*claim)->listen([] {})) ::_exit(1);
      if (ending) (*claim)->end();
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

bool claimed(std::future<AppResult<std::optional<LauncherInstance>>>& start) {
  auto claim = start.get();
  EXPECT_TRUE(claim) << claim.error().display();
  return claim && *claim;
}

TEST(EndingLauncher, AStartWaitsForItsEndAndThenClaimsTheDirectory) {
  testing::ScratchDir scratch;
  const auto data = scratch / "data";
  LauncherProcess ending(data, true);

  auto start = std::async(std::launch::async, [&] { return LauncherInstance::claim(data); });
  // Well past the two seconds a start asks for: it waits rather than be sent away.
  ASSERT_EQ(start.wait_for(4s), std::future_status::timeout) << "the start did not wait";
  ending.exit();
  ASSERT_EQ(start.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(claimed(start)) << "the start took the directory once the launcher had ended";
}

TEST(EndingLauncher, ARunningLauncherOrOneThatOutlivesTheWaitKeepsTheStartOut) {
  testing::ScratchDir scratch;
  for (const bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "ending past the wait" : "running");
    const auto data = scratch / (ending ? "ending" : "running");
    LauncherProcess holder(data, ending);
    auto start = std::async(std::launch::async, [&] { return LauncherInstance::claim(data, 1s); });
    ASSERT_EQ(start.wait_for(60s), std::future_status::ready);
    EXPECT_FALSE(claimed(start));
  }
}

}  // namespace
}  // namespace launcher
