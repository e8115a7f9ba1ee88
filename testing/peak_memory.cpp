#include "testing/peak_memory.hpp"

#include <fstream>
#include <stdexcept>
#include <string>

namespace testing {
namespace {

// VmHWM of /proc/self/status, in bytes.
std::uint64_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;  // given in kB
  }
  throw std::runtime_error("no VmHWM in /proc/self/status");
}

}  // namespace

PeakMemoryGrowth::PeakMemoryGrowth() {
  // "5" sets the recorded peak back to the present resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
  start_ = peak_resident_bytes();
}

std::uint64_t PeakMemoryGrowth::bytes() const {
  const std::uint64_t now = peak_resident_bytes();
  return now > start_ ? now - start_ : 0;
}

}  // namespace testing
