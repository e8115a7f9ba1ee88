#include "instance/lock_holder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace launcher {
namespace {

template <typename Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The process named as the holder of the flock a line of the table describes, when that lock is on
// the inode. A line reads "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; one whose kind is "->"
// is a process waiting for the lock, which holds nothing. The inode alone is compared: the device
// the table gives is the file system's, which is not always the one stat reports (a btrfs
// subvolume), and a file of another file system with the same number can only make a lock look
// held by us.
std::optional<pid_t> flock_holder_on(const std::string& line, ino_t inode) {
  std::istringstream fields(line);
  std::string id, kind, mode, access, pid, file;
  if (!(fields >> id >> kind) || kind != "FLOCK" || !(fields >> mode >> access >> pid >> file))
    return std::nullopt;
  const auto colon = file.rfind(':');
  if (colon == std::string::npos || number<ino_t>(std::string_view(file).substr(colon + 1)) != inode)
    return std::nullopt;
  // An id that does not read names nobody that can be known, as 0 does.
  return number<pid_t>(pid).value_or(0);
}

// The effective user of a process that still runs. The table names the process that took the lock,
// which may have ended while a descriptor it passed on (to a child, or across an exec) keeps the
// lock: its id may be 0 (out of sight), free, or a zombie's.
std::optional<uid_t> live_user(pid_t process) {
  if (process <= 0) return std::nullopt;
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::optional<uid_t> user;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string label, state;
    uid_t real = 0, effective = 0;
    if (!(fields >> label)) continue;
    if (label == "State:" && fields >> state && (state == "Z" || state == "X")) return std::nullopt;
    if (label == "Uid:" && fields >> real >> effective) user = effective;
  }
  return user;
}

}  // namespace

LockHolder lock_holder_in(std::istream& table, ino_t inode) {
  const uid_t self = ::geteuid();
  bool listed = false;
  bool unknown = false;
  for (std::string line; std::getline(table, line);) {
    const auto holder = flock_holder_on(line, inode);
    if (!holder) continue;
    listed = true;
    const auto user = live_user(*holder);
    if (user == self) return LockHolder::Ours;
    if (!user) unknown = true;
  }
  return listed && !unknown ? LockHolder::Others : LockHolder::Unknown;
}

LockHolder lock_holder(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return LockHolder::Unknown;
  std::ifstream table("/proc/locks");
  if (!table) return LockHolder::Unknown;
  return lock_holder_in(table, file.st_ino);
}

}  // namespace launcher
