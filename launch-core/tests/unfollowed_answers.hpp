#pragma once

// Final answers that are not the resource asked for: a 3xx without `Location`, which curl hands
// over instead of following, and a 304, which has no body at all.

#include <string>
#include <vector>

#include "testing/fake_https_server.hpp"

namespace launch_core::test_answers {

struct Unfollowed {
  testing::FakeResponse response;
  // The start of the Network error's text; the address follows it.
  std::string status_text;
};

inline std::vector<Unfollowed> unfollowed_answers() {
  const std::string page = "<html><body>Choose a mirror</body></html>";
  return {
      {{.status = 300, .body = page}, "HTTP status 300 Multiple Choices for "},
      {{.status = 302, .body = page}, "HTTP status 302 Found for "},
      {{.status = 399, .body = page}, "HTTP status 399 for "},
      {{.status = 304}, "HTTP status 304 Not Modified for "},
  };
}

}  // namespace launch_core::test_answers
