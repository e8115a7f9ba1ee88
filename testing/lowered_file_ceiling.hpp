#pragma once

#include <cstdint>

#include "io/http_client.hpp"

namespace testing {

// Lowers the ceiling of files without a declared size while it lives, so that a test need not
// send the real ceiling's hundreds of MiB to pass it.
class LoweredFileCeiling {
 public:
  explicit LoweredFileCeiling(std::uint64_t ceiling) {
    launch_core::http::set_undeclared_file_ceiling_for_tests(ceiling);
  }
  ~LoweredFileCeiling() { launch_core::http::set_undeclared_file_ceiling_for_tests(); }
  LoweredFileCeiling(const LoweredFileCeiling&) = delete;
  LoweredFileCeiling& operator=(const LoweredFileCeiling&) = delete;
};

}  // namespace testing
