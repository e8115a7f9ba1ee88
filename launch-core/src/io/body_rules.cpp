/*
 * Rules on a final response's status and size, used for files streamed to disk and for documents
 * read into memory.
 */
#include "io/body_rules.hpp"

#include <fmt/format.h>

namespace launch_core::http {

bool keeps_body_as_file(int status) {
  return status == 200 || status == 203;
}

bool is_document_success(int status) {
  return status >= 200 && status <= 299;
}

bool has_declared_size(std::optional<std::uint64_t> declared, std::uint64_t received) {
  return !declared || *declared == received;
}

std::expected<void, HttpError> check_status(const ResponseHead& head, std::string_view url,
                                            bool (*succeeds)(int status)) {
  if (succeeds(head.status)) return {};
  // The reason may be empty: 404 gives "HTTP status 404 for <url>", and with a reason "HTTP status
  // 404 Not Found for <url>".
  const auto status =
      head.reason.empty() ? fmt::format("{}", head.status) : fmt::format("{} {}", head.status, head.reason);
  return std::unexpected(HttpError{fmt::format("HTTP status {} for {}", status, url)});
}

}  // namespace launch_core::http
