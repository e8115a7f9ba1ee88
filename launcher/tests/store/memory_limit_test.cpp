/*
 * Checks how the heap limit is derived from the machine's memory. memory_limit_mb keeps 2048 MB
 * for the system and never answers below 1024. total_memory_mb_of turns a byte count into whole
 * megabytes, clamped into the range from 1024 to the largest 32-bit value. total_memory_mb must
 * agree with the kernel's MemTotal.
 */
#include "store/memory_limit.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace launcher {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(MemoryLimitTest, KeepsTwoGigabytesForTheSystemAndNeverGoesBelow1024) {
  struct Case {
    std::uint32_t total_mb;
    std::uint32_t limit_mb;
  };
  // For example, 8192 gives 8192 - 2048 = 6144, and 3073 gives 1025. The values 3000, 2047 and 0
  // all give the 1024 floor. The largest 32-bit total comes back 2048 lower, with no wrap-around.
  for (const auto& c : {Case{16384, 14336}, Case{8192, 6144}, Case{3073, 1025}, Case{3072, 1024},
                        Case{3000, 1024}, Case{2048, 1024}, Case{2047, 1024}, Case{1024, 1024}, Case{0, 1024},
                        Case{4294967295u, 4294965247u}}) {
    EXPECT_EQ(memory_limit_mb(c.total_mb), c.limit_mb) << c.total_mb;
  }
}

TEST(MemoryLimitTest, TotalIsWholeMegabytesBetween1024AndTheLargest32BitValue) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t mb;
  };
  // Partial megabytes round down: 2048 MiB plus kMiB - 1 gives 2048. Anything from 4294967296 MiB
  // up to UINT64_MAX bytes saturates at 4294967295.
  for (const auto& c :
       {Case{0, 1024}, Case{512 * kMiB, 1024}, Case{1024 * kMiB - 1, 1024},
        Case{2048 * kMiB + kMiB - 1, 2048}, Case{8192 * kMiB, 8192}, Case{4294967295u * kMiB, 4294967295u},
        Case{4294967296u * kMiB, 4294967295u}, Case{UINT64_MAX, 4294967295u}}) {
    EXPECT_EQ(total_memory_mb_of(c.bytes), c.mb) << c.bytes;
  }
}

TEST(MemoryLimitTest, TotalIsTheMachinesPhysicalMemory) {
  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  std::uint64_t kilobytes = 0;
  while (meminfo >> label && label != "MemTotal:") meminfo.ignore(256, '\n');
  if (!(meminfo >> kilobytes)) GTEST_SKIP() << "no MemTotal in /proc/meminfo";

  // MemTotal is counted in kilobytes, so it is scaled to bytes before the same conversion.
  EXPECT_EQ(total_memory_mb(), total_memory_mb_of(kilobytes * 1024));
}

}  // namespace
}  // namespace launcher
