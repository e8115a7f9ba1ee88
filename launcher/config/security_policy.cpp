#include "config/security_policy.hpp"

#include <fmt/format.h>

namespace launcher {

// The bridge is a script message channel, not a network scheme, and the shell offers no local-file
// scheme, so the policy names no framework schemes of its own.
std::string security_policy(std::string_view maker_origin) {
  return fmt::format(
      "default-src 'self'; img-src 'self' {0} data:; style-src 'self' 'unsafe-inline'; font-src 'self' "
      "data:; "
      "connect-src 'self' {0}",
      maker_origin);
}

}  // namespace launcher
