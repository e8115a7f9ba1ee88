#include "io/writer_tag.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>

#include "io/process_stat.hpp"

namespace launch_core {
namespace {

// How much later than the file's last change its writer's start may seem: the start is read on the
// clock since boot and moved to the wall clock, which the file's time comes from.
constexpr auto kClockLeeway = std::chrono::seconds(2);

bool is_number(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string writer_tag() {
  static std::atomic<std::uint64_t> count{0};
  return fmt::format("{}-{}", ::getpid(), count.fetch_add(1, std::memory_order_relaxed));
}

bool is_writer_tag(std::string_view text) {
  const auto dash = text.find('-');
  return dash != std::string_view::npos && is_number(text.substr(0, dash)) &&
         is_number(text.substr(dash + 1));
}

bool writer_may_run(std::string_view tag, std::filesystem::file_time_type last_write) {
  pid_t pid = 0;
  const auto digits = tag.substr(0, tag.find('-'));
  // An id beyond what a process can have names nobody.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), pid).ec != std::errc() || pid <= 0)
    return false;
  if (pid == ::getpid()) return true;
  const auto start = process_start(pid);
  if (!start) return true;
  if (!*start) return false;
  return **start <= std::chrono::file_clock::to_sys(last_write) + kClockLeeway;
}

}  // namespace launch_core
