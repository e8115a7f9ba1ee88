#include "instance/lock_holder.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "holding_process.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using launcher_test::Hold;
using launcher_test::HoldingProcess;

// The player: a user other than root, so that hidepid hides other users' processes from it.
constexpr uid_t kPlayer = 4321;
constexpr uid_t kNobody = 65534;

// What player_lock_holder says of the file's lock, asked by a process of the player's in a mount
// namespace of its own, where /proc is mounted anew with hidepid=2 when `hidden` (never the
// machine's own /proc): "<pid> <name>", "none", or what failed.
std::string judged_by_player(const fs::path& file, bool hidden) {
  int answer[2];
  if (::pipe(answer) != 0) return "pipe failed";
  const pid_t judge = ::fork();
  if (judge == 0) {
    ::close(answer[0]);
    const auto say = [&](const std::string& text) {
      static_cast<void>(::write(answer[1], text.data(), text.size()));
      ::_exit(0);
    };
    if (hidden && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0))
      say("a /proc with hidepid cannot be mounted");
    if (::setgid(kPlayer) != 0 || ::setuid(kPlayer) != 0) say("cannot become the player");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) say("the player cannot open the file");
    const auto holder = player_lock_holder(fd);
    say(holder ? fmt::format("{} {}", holder->pid, holder->name) : "none");
  }
  ::close(answer[1]);
  std::string text;
  pollfd ready{answer[0], POLLIN, 0};
  char buffer[256];
  // Bounded, so that a judge that hangs fails here and says so.
  for (ssize_t got = 0; ::poll(&ready, 1, 30000) == 1 && (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(answer[0]);
  ::kill(judge, SIGKILL);
  ::waitpid(judge, nullptr, 0);
  return text.empty() ? "the judge did not answer" : text;
}

std::string command_name(pid_t process) {
  std::string name;
  std::getline(std::ifstream(fmt::format("/proc/{}/comm", process)), name);
  return name;
}

struct Holding {
  Hold how;
  bool stranger;  // another user's (nobody), or the player's
};

struct HolderCase {
  const char* name;
  std::vector<Holding> processes;
  int holder;  // the process that the player's judge must name, -1 for none
};

// The lock is the player's exactly when a live process of the player's holds it, whoever took it;
// a lock that other users' processes alone hold is theirs, even where hidepid hides them and where
// the process that took it has ended. The player's other starts, which look at the file or wait for
// it, hold nothing.
TEST(LockHolder, IsTheProcessOfThePlayersThatHoldsTheLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "the player and another user are started as other uids, which needs root";
  const std::vector<HolderCase> cases = {
      {"another user's locker", {{Hold::Locker, true}}, -1},
      {"another user's, whose locker ended", {{Hold::EndedLocker, true}}, -1},
      {"another user's shell flock", {{Hold::ShellFlock, true}}, -1},
      {"another user's, the player's starts looking and waiting",
       {{Hold::Locker, true}, {Hold::Opener, false}, {Hold::Waiter, false}},
       -1},
      {"the player's locker", {{Hold::Locker, false}}, 0},
      {"the player's, whose locker ended", {{Hold::EndedLocker, false}}, 0},
      {"the player's shell flock", {{Hold::ShellFlock, false}}, 0},
  };
  for (const bool hidden : {false, true}) {
    for (const auto& holding : cases) {
      SCOPED_TRACE(fmt::format("{}{}", holding.name, hidden ? ", with hidepid=2" : ""));
      testing::ScratchDir scratch;
      fs::permissions(scratch.path(), fs::perms(0755));
      const auto file = scratch / "launcher.lock";
      std::ofstream{file};
      fs::permissions(file, fs::perms(0644));
      ASSERT_EQ(::chown(file.c_str(), kPlayer, kPlayer), 0);
      std::vector<std::unique_ptr<HoldingProcess>> processes;
      for (const auto& process : holding.processes)
        processes.push_back(
            std::make_unique<HoldingProcess>(file, process.how, process.stranger ? kNobody : kPlayer));

      const auto judged = judged_by_player(file, hidden);
      if (holding.holder < 0) {
        EXPECT_EQ(judged, "none");
        continue;
      }
      const pid_t holder = processes[static_cast<std::size_t>(holding.holder)]->pid();
      EXPECT_EQ(judged, fmt::format("{} {}", holder, command_name(holder)));
    }
  }
}

}  // namespace
}  // namespace launcher
