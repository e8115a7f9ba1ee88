/*
 * Creates or truncates the file, writes the head in one write, and extends the file with
 * ftruncate, which leaves a hole. An open failure, a short write or a failed ftruncate throws with
 * the path.
 */
#include "testing/sparse_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "io/unique_fd.hpp"

namespace testing {

void write_sparse_file(const std::filesystem::path& path, std::string_view head, std::uint64_t size) {
  const launch_core::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.valid() || ::write(file.get(), head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
      ::ftruncate(file.get(), static_cast<off_t>(size)) != 0) {
    throw std::runtime_error("cannot make the sparse file " + path.string());
  }
}

}  // namespace testing
