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

// The process that holds the lock a line of the table describes, when that lock is on the inode.
// A line reads "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; one whose kind is "->" is a
// process waiting for the lock, which holds nothing. The inode alone is compared: the device the
// table gives is the file system's, which is not always the one stat reports (a btrfs subvolume),
// and a file of another file system with the same number can only make a lock look held by us.
std::optional<pid_t> holder_on(const std::string& line, ino_t inode) {
  std::istringstream fields(line);
  std::string id, kind, mode, access, pid, file;
  if (!(fields >> id >> kind) || kind == "->" || !(fields >> mode >> access >> pid >> file))
    return std::nullopt;
  const auto colon = file.rfind(':');
  if (colon == std::string::npos || number<ino_t>(std::string_view(file).substr(colon + 1)) != inode)
    return std::nullopt;
  // 0 when the holder is gone or out of sight (another pid namespace).
  return number<pid_t>(pid);
}

std::optional<uid_t> effective_user(pid_t process) {
  if (process <= 0) return std::nullopt;
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string label;
    uid_t real = 0, effective = 0;
    if (fields >> label && label == "Uid:" && fields >> real >> effective) return effective;
  }
  return std::nullopt;
}

}  // namespace

LockHolder lock_holder(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return LockHolder::Unknown;
  std::ifstream table("/proc/locks");
  if (!table) return LockHolder::Unknown;
  const uid_t self = ::geteuid();
  bool listed = false;
  for (std::string line; std::getline(table, line);) {
    const auto holder = holder_on(line, file.st_ino);
    if (!holder) continue;
    listed = true;
    if (effective_user(*holder) == self) return LockHolder::Ours;
  }
  return listed ? LockHolder::Others : LockHolder::Unknown;
}

}  // namespace launcher
