#include "instance/lock_holder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "listening_process.hpp"

namespace launcher {
namespace {

constexpr ino_t kInode = 5678;
constexpr uid_t kNobody = 65534;

// A child that has ended: reaped, its id is free; not yet, a zombie's.
pid_t ended_child(bool reaped) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(child), &info, reaped ? WEXITED : WEXITED | WNOWAIT);
  return child;
}

struct TableCase {
  const char* name;
  std::vector<std::string> lines;
  LockHolder expected;
};

// Lines as the kernel writes them, naming real processes: this one, another user's that runs, and
// lockers that have ended.
TEST(LockHolder, OnlyLiveFlockHoldersOfOtherUsersAreOthers) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's program is started as uid nobody, which needs root";
  const launcher_test::ListeningProcess stranger(
      {.names = {}, .stuck = false, .user = kNobody, .locked = std::nullopt});
  const pid_t zombie = ended_child(false);
  const pid_t gone = ended_child(true);
  const auto flock = [](const char* access, pid_t holder, ino_t inode = kInode) {
    return fmt::format("1: FLOCK  ADVISORY  {} {} fd:01:{} 0 EOF", access, holder, inode);
  };
  const auto other = stranger.pid();
  const auto self = ::getpid();
  const std::vector<TableCase> cases = {
      {"another user's", {flock("WRITE", other)}, LockHolder::Others},
      {"shared with this user", {flock("READ", other), flock("READ", self)}, LockHolder::Ours},
      {"a locker whose id is free", {flock("WRITE", gone)}, LockHolder::Unknown},
      {"a locker not yet reaped", {flock("WRITE", zombie)}, LockHolder::Unknown},
      {"out of sight", {flock("WRITE", 0)}, LockHolder::Unknown},
      {"shared with an ended locker", {flock("READ", other), flock("READ", gone)}, LockHolder::Unknown},
      {"this user's locks of other kinds",
       {fmt::format("1: POSIX  ADVISORY  WRITE {} fd:01:{} 0 EOF", self, kInode),
        fmt::format("2: OFDLCK ADVISORY  READ  -1 fd:01:{} 0 EOF", kInode),
        fmt::format("3: LEASE  ACTIVE    READ  {} fd:01:{} 0 EOF", self, kInode), flock("WRITE", other)},
       LockHolder::Others},
      {"this user waiting",
       {fmt::format("1: -> FLOCK  ADVISORY  WRITE {} fd:01:{} 0 EOF", self, kInode), flock("WRITE", other)},
       LockHolder::Others},
      {"this user on another inode",
       {flock("WRITE", self, kInode + 1), flock("WRITE", other)},
       LockHolder::Others},
      {"no flock listed",
       {fmt::format("1: POSIX  ADVISORY  WRITE {} fd:01:{} 0 EOF", other, kInode)},
       LockHolder::Unknown},
  };
  for (const auto& table : cases) {
    SCOPED_TRACE(table.name);
    std::stringstream text;
    for (const auto& line : table.lines) text << line << '\n';
    EXPECT_EQ(lock_holder_in(text, kInode), table.expected);
  }
  ::waitpid(zombie, nullptr, 0);
}

}  // namespace
}  // namespace launcher
