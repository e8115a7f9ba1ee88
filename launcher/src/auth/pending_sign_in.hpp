#pragma once

#include <cstdint>
#include <string>

namespace launcher {

// A device-code sign-in started and not yet waited for.
struct PendingSignIn {
  std::string device_code;
  std::uint64_t interval = 5;    // seconds between polls, at least 1
  std::uint64_t expires_in = 0;  // the code's lifetime in seconds, as Microsoft sent it
  bool operator==(const PendingSignIn&) const = default;
};

}  // namespace launcher
