#include "instance/lock_holder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <sstream>
#include <string_view>

#include "io/unique_fd.hpp"

namespace launcher {
namespace {

using launch_core::UniqueFd;

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
};

// The text of a small file of /proc, read whole; empty when it cannot be read (its process ended).
std::string read_proc_file(int directory, const char* name) {
  const UniqueFd file(::openat(directory, name, O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!file.valid()) return text;
  char buffer[4096];
  while (text.size() < 1 << 16) {
    const auto got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The effective user of the process whose /proc directory is open as `process`.
std::optional<uid_t> effective_user(int process) {
  std::istringstream status(read_proc_file(process, "status"));
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string label;
    uid_t real = 0, effective = 0;
    if (fields >> label && label == "Uid:" && fields >> real >> effective) return effective;
  }
  return std::nullopt;
}

// Whether the descriptor of /proc/<pid>/fd leads to the file. The kernel's cached attributes are
// enough to compare: a descriptor on a network file system that stopped answering must not hold the
// start.
bool leads_to(int descriptors, const char* fd, FileId file) {
  struct statx found {};
  return ::statx(descriptors, fd, AT_STATX_DONT_SYNC, STATX_INO, &found) == 0 &&
         makedev(found.stx_dev_major, found.stx_dev_minor) == file.device && found.stx_ino == file.inode;
}

// Whether the open file description of the descriptor holds a flock: the kernel lists a description's
// own locks in fdinfo as "lock:\t1: FLOCK  ADVISORY  WRITE <pid> <device>:<inode> 0 EOF", where the
// pid is the locker's, which may be long gone.
bool holds_flock(int process, const char* fd) {
  const auto fdinfo = std::string("fdinfo/") + fd;
  std::istringstream info(read_proc_file(process, fdinfo.c_str()));
  for (std::string line; std::getline(info, line);) {
    std::istringstream fields(line);
    std::string label, id, kind;
    if (fields >> label >> id >> kind && label == "lock:" && kind == "FLOCK") return true;
  }
  return false;
}

using Listing = std::unique_ptr<DIR, int (*)(DIR*)>;

Listing list(const std::string& directory) {
  return Listing(::opendir(directory.c_str()), ::closedir);
}

bool process_holds(const std::string& process_path, int process, FileId file) {
  const auto descriptors = list(process_path + "/fd");
  if (!descriptors) return false;
  while (const auto* entry = ::readdir(descriptors.get())) {
    if (entry->d_name[0] == '.') continue;
    if (leads_to(::dirfd(descriptors.get()), entry->d_name, file) && holds_flock(process, entry->d_name))
      return true;
  }
  return false;
}

std::optional<pid_t> process_id(std::string_view name) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

std::optional<LockHolder> player_lock_holder(int fd) {
  struct stat locked {};
  if (::fstat(fd, &locked) != 0) return std::nullopt;
  const FileId file{.device = locked.st_dev, .inode = locked.st_ino};
  const auto processes = list("/proc");
  if (!processes) return std::nullopt;
  const uid_t user = ::geteuid();
  while (const auto* entry = ::readdir(processes.get())) {
    const auto pid = process_id(entry->d_name);
    if (!pid) continue;
    const auto process_path = std::string("/proc/") + entry->d_name;
    const UniqueFd process(::open(process_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!process.valid() || effective_user(process.get()) != user ||
        !process_holds(process_path, process.get(), file))
      continue;
    auto name = read_proc_file(process.get(), "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return LockHolder{.pid = *pid, .name = std::move(name)};
  }
  return std::nullopt;
}

}  // namespace launcher
