/*
 * Writes a download to a side path and moves it over the destination only on success. pending_
 * marks a file that exists and has not been moved yet, and the destructor removes only such a
 * file. The calls are meant to come in the order open, write, sync, close, move_to.
 */
#include "io/partial_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace launch_core {
namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

}  // namespace

PartialFile::PartialFile(std::filesystem::path path) : path_(std::move(path)) {}

PartialFile::~PartialFile() {
  // There is nothing to remove when open failed or the file was already moved.
  if (!pending_) return;
  // Replacing the descriptor closes the file before it is removed.
  fd_ = UniqueFd(-1);
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

std::error_code PartialFile::open() {
  fd_ = UniqueFd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd_.valid()) return last_error();
  // Set only once the file exists, so a failed open leaves nothing for the destructor to remove.
  pending_ = true;
  return {};
}

std::error_code PartialFile::write(std::string_view data) {
  // Loops over partial writes and retries a write interrupted by a signal.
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

std::error_code PartialFile::sync() {
  return ::fsync(fd_.get()) == 0 ? std::error_code() : last_error();
}

std::error_code PartialFile::close() {
  return fd_.close() == 0 ? std::error_code() : last_error();
}

std::error_code PartialFile::move_to(const std::filesystem::path& destination) {
  std::error_code ec;
  std::filesystem::rename(path_, destination, ec);
  // A failed rename keeps the file pending, so dropping it still removes the file.
  if (!ec) pending_ = false;
  return ec;
}

}  // namespace launch_core
