/*
 * Makes a directory read-only in place: it bind-mounts the directory over itself, then remounts
 * that bind read-only. If either step fails, the errno text goes into why_not_ and nothing is left
 * mounted.
 */
#include "testing/read_only_mount.hpp"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testing {

ReadOnlyMount::ReadOnlyMount(std::filesystem::path dir) : dir_(std::move(dir)) {
  if (::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why_not_ = std::string("no bind mount can be made here (") + std::strerror(errno) +
               "); a read-only folder needs the privilege to mount one";
    return;
  }
  // Set before the remount so that undo() detaches the bind if the remount fails.
  mounted_ = true;
  // A bind mount takes its flags only from a remount.
  if (::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    why_not_ = std::string("the bind mount cannot be made read-only (") + std::strerror(errno) + ")";
    undo();
  }
}

void ReadOnlyMount::undo() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  mounted_ = false;
}

}  // namespace testing
