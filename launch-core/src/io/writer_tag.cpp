#include "io/writer_tag.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace launch_core {

std::string writer_tag() {
  static std::atomic<std::uint64_t> count{0};
  return fmt::format("{}-{}", ::getpid(), count.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace launch_core
