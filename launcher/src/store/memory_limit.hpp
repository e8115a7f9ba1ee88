#pragma once

#include <cstdint>

namespace launcher {

// The machine's total physical memory in MB, read afresh at every call: see total_memory_mb_of.
std::uint32_t total_memory_mb();

// A byte count in whole MB (rounded down): 4294967295 when that does not fit in 32 bits,
// otherwise at least 1024.
std::uint32_t total_memory_mb_of(std::uint64_t total_bytes);

// The largest Java heap the launcher lets the game have: the total minus 2048 MB for the system,
// never below 1024.
std::uint32_t memory_limit_mb(std::uint32_t total_mb);

}  // namespace launcher
