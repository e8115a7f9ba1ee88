#pragma once

// Final answers that are not the resource asked for: a 3xx without `Location`, which curl hands
// over instead of following, and a 304, which has no body at all. And for files, answers that count
// as a success for a document but are not a whole body: a 204, which has none, and a 206, a part
// that no range asked for.

#include <string>
#include <vector>

#include "testing/fake_https_server.hpp"

namespace launch_core::test_answers {

struct RefusedAnswer {
  testing::FakeResponse response;
  // The start of the Network error's text; the address follows it.
  std::string status_text;
};

inline std::vector<RefusedAnswer> unfollowed_answers() {
  const std::string page = "<html><body>Choose a mirror</body></html>";
  return {
      {{.status = 300, .body = page}, "HTTP status 300 Multiple Choices for "},
      {{.status = 302, .body = page}, "HTTP status 302 Found for "},
      {{.status = 399, .body = page}, "HTTP status 399 for "},
      {{.status = 304}, "HTTP status 304 Not Modified for "},
  };
}

// Every final answer that a body kept as a file may not come from: the unfollowed ones, a 204 and
// the first half of a jar's bytes as a 206.
inline std::vector<RefusedAnswer> answers_never_kept_as_files() {
  auto answers = unfollowed_answers();
  answers.push_back({{.status = 204}, "HTTP status 204 No Content for "});
  answers.push_back({{.status = 206, .headers = {{"Content-Range", "bytes 0-6/13"}}, .body = "library"},
                     "HTTP status 206 Partial Content for "});
  return answers;
}

// The final answers a body is kept as a file from: a whole body, as the server sent it or as a
// proxy passed it on (203).
inline std::vector<testing::FakeResponse> whole_file_answers(const std::string& body) {
  return {{.body = body}, {.status = 203, .body = body}};
}

}  // namespace launch_core::test_answers
