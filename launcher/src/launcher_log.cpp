#include "launcher_log.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

namespace launcher {
namespace {

constexpr off_t kMaxLogSize = 512 * 1024;

long long seconds_since_epoch() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return seconds < 0 ? 0 : seconds;
}

// Messages carry text from servers (URLs, file names, error pages): a line break or a NUL in there
// must not split or hide an entry, so control characters are written as escapes.
std::string one_line(std::string_view message) {
  std::string line;
  line.reserve(message.size());
  for (char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      line += fmt::format("\\x{:02X}", byte);
    } else {
      line += c;
    }
  }
  return line;
}

void write_whole(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

std::filesystem::path logs_dir(const std::filesystem::path& data_dir) {
  return data_dir / "instance" / "logs";
}

void append_launcher_log(const std::filesystem::path& data_dir, std::string_view message) noexcept {
  try {
    const auto dir = logs_dir(data_dir);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return;
    const auto file = dir / "launcher.log";
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && info.st_size > kMaxLogSize) ::unlink(file.c_str());
    const std::string line = fmt::format("[{}] {}\n", seconds_since_epoch(), one_line(message));
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    write_whole(fd, line);
    ::close(fd);
  } catch (...) {
    // Out of memory while formatting: the message is dropped like any other logging failure.
  }
}

}  // namespace launcher
