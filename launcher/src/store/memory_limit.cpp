/*
 * Turns the machine's physical memory into whole megabytes and derives the Java heap ceiling from
 * it. total_memory_mb multiplies the page count by the page size, both read from sysconf, and
 * passes the byte total to total_memory_mb_of; memory_limit_mb then takes that MB figure and keeps
 * 2048 MB back for the system.
 */
#include "store/memory_limit.hpp"

#include <unistd.h>

#include <algorithm>
#include <limits>

namespace launcher {
namespace {

constexpr std::uint32_t kMinimumMb = 1024;
constexpr std::uint32_t kKeptForSystemMb = 2048;

}  // namespace

std::uint32_t total_memory_mb() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  // An unknown size counts as none: the floor of 1024 MB applies.
  if (pages <= 0 || page_size <= 0) return total_memory_mb_of(0);
  return total_memory_mb_of(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size));
}

std::uint32_t total_memory_mb_of(std::uint64_t total_bytes) {
  const std::uint64_t mb = total_bytes / (1024 * 1024);
  // Values above 32 bits are clamped before the cast, so a cast cannot silently drop high bits.
  if (mb > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  return std::max(static_cast<std::uint32_t>(mb), kMinimumMb);
}

std::uint32_t memory_limit_mb(std::uint32_t total_mb) {
  // Subtracting only when the total is larger avoids an unsigned wrap. For example, 3000 MB leaves
  // 952, which is raised to 1024, and 8192 MB leaves 6144.
  const std::uint32_t left = total_mb > kKeptForSystemMb ? total_mb - kKeptForSystemMb : 0;
  return std::max(left, kMinimumMb);
}

}  // namespace launcher
