#include "io/writer_tag.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace launch_core {
namespace {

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

}  // namespace launch_core
