#include "io/file_replacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/temporary_name.hpp"

namespace launch_core {
namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

// The rename is a change of the directory, which the system may still hold in memory: until the
// directory is flushed too, a power cut can bring the old file back (an account with a refresh
// token the identity platform no longer takes). A file system that cannot flush a directory
// answers EINVAL; there is nothing more to do there.
std::error_code sync_directory(const std::filesystem::path& dir) {
  UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return last_error();
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return last_error();
  return {};
}

}  // namespace

FileReplacement::FileReplacement(const std::filesystem::path& destination, FileAccess access, Flush flush)
    : destination_(destination),
      temporary_(destination.parent_path() / temporary_name()),
      access_(access),
      flush_(flush) {}

FileReplacement::~FileReplacement() {
  if (!pending_) return;
  fd_ = UniqueFd(-1);
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

std::error_code FileReplacement::open() {
  // A file of the same name can only be a leftover of a killed process whose id came back; it is
  // replaced, never reused, since a reader that opened it while it was readable would see the new
  // content through its descriptor.
  ::unlink(temporary_.c_str());
  const mode_t mode = access_ == FileAccess::OwnerOnly ? 0600 : 0666;
  fd_ = UniqueFd(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!fd_.valid()) return last_error();
  pending_ = true;
  // The umask can only take bits away; the owner still needs to read the secret back.
  if (access_ == FileAccess::OwnerOnly && ::fchmod(fd_.get(), 0600) != 0) return last_error();
  return {};
}

std::error_code FileReplacement::write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd_.get(), data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

std::error_code FileReplacement::sync() {
  return ::fsync(fd_.get()) == 0 ? std::error_code() : last_error();
}

std::error_code FileReplacement::close() {
  if (flush_ == Flush::Yes) {
    if (auto ec = sync()) return ec;
  }
  return fd_.close() == 0 ? std::error_code() : last_error();
}

std::error_code FileReplacement::commit() {
  if (fd_.valid()) {
    if (auto ec = close()) return ec;
  }
  std::error_code ec;
  std::filesystem::rename(temporary_, destination_, ec);
  if (ec) return ec;
  pending_ = false;
  return flush_ == Flush::Yes ? sync_directory(destination_.parent_path()) : std::error_code();
}

std::error_code replace_file(const std::filesystem::path& destination, std::string_view data,
                             FileAccess access) {
  FileReplacement replacement(destination, access, Flush::Yes);
  if (auto ec = replacement.open()) return ec;
  if (auto ec = replacement.write(data)) return ec;
  return replacement.commit();
}

std::error_code flush_file_system(const std::filesystem::path& directory) {
  UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return last_error();
  return ::syncfs(fd.get()) == 0 ? std::error_code() : last_error();
}

}  // namespace launch_core
