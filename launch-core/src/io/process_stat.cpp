#include "io/process_stat.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "io/unique_fd.hpp"

namespace launch_core {
namespace {

using std::chrono::system_clock;

// The fields of /proc/<pid>/stat from the third on (the state), counted after the command name,
// which may hold spaces and parentheses of its own; none when the line has no command name.
std::optional<std::istringstream> fields_after_name(const std::string& stat) {
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  return std::istringstream(stat.substr(name_end + 1));
}

// The process's start in clock ticks after boot: field 22.
std::optional<std::uint64_t> start_ticks(const std::string& stat) {
  auto fields = fields_after_name(stat);
  if (!fields) return std::nullopt;
  std::string field;
  for (int index = 3; index <= 22; ++index) {
    if (!(*fields >> field)) return std::nullopt;
  }
  std::uint64_t ticks = 0;
  const auto [end, failure] = std::from_chars(field.data(), field.data() + field.size(), ticks);
  if (failure != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return ticks;
}

// The line of /proc/<pid>/stat: none when no process has the id now.
std::expected<std::optional<std::string>, std::error_code> read_stat(pid_t pid) {
  const UniqueFd file(::open(fmt::format("/proc/{}/stat", pid).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(std::error_code(errno, std::system_category()));
  }
  // The whole line comes in one read: the kernel makes it at once, well under a page long.
  std::array<char, 4096> buffer;
  const ssize_t size = ::read(file.get(), buffer.data(), buffer.size());
  // A process that ended since the open reads as gone.
  if (size < 0 && errno == ESRCH) return std::nullopt;
  if (size <= 0) return std::unexpected(std::error_code(size < 0 ? errno : EIO, std::system_category()));
  return std::string(buffer.data(), static_cast<std::size_t>(size));
}

std::chrono::nanoseconds clock_now(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

std::expected<std::optional<system_clock::time_point>, std::error_code> process_start(pid_t pid) {
  const auto stat = read_stat(pid);
  if (!stat) return std::unexpected(stat.error());
  if (!*stat) return std::nullopt;
  const auto ticks = start_ticks(**stat);
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (!ticks || ticks_per_second <= 0)
    return std::unexpected(std::make_error_code(std::errc::protocol_error));
  // Ticks count from boot, suspended time included.
  const auto since_boot = std::chrono::nanoseconds(
      static_cast<std::int64_t>(*ticks / static_cast<std::uint64_t>(ticks_per_second)) * 1'000'000'000 +
      static_cast<std::int64_t>(*ticks % static_cast<std::uint64_t>(ticks_per_second)) * 1'000'000'000 /
          ticks_per_second);
  const auto boot = clock_now(CLOCK_REALTIME) - clock_now(CLOCK_BOOTTIME);
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(boot + since_boot));
}

bool process_stopped(pid_t pid) {
  const auto stat = read_stat(pid);
  if (!stat || !*stat) return false;
  auto fields = fields_after_name(**stat);
  std::string state;
  return fields && *fields >> state && (state == "T" || state == "t");
}

}  // namespace launch_core
