#pragma once

#include <cstdint>

namespace testing {

// How far the process's peak resident memory rose above where it stood when this object was made.
// The kernel's record of the peak is reset first, so an earlier, higher peak hides nothing.
class PeakMemoryGrowth {
 public:
  PeakMemoryGrowth();
  std::uint64_t bytes() const;

 private:
  std::uint64_t start_;
};

}  // namespace testing
