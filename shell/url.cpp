/*
 * Splits an absolute http or https URL into scheme, host, optional port and path; any failure
 * returns one message quoting the whole text.
 */
#include "shell/url.hpp"

#include <fmt/format.h>

#include <charconv>

namespace shell {

std::expected<Url, std::string> parse_url(std::string_view text) {
  const auto fail = [&] { return std::unexpected(fmt::format("invalid URL \"{}\"", text)); };
  const auto separator = text.find("://");
  if (separator == std::string_view::npos) return fail();
  Url url;
  url.scheme = text.substr(0, separator);
  if (url.scheme != "http" && url.scheme != "https") return fail();
  auto rest = text.substr(separator + 3);
  const auto slash = rest.find('/');
  auto authority = rest.substr(0, slash);
  // Everything from the first slash onwards, query included, is the path; with no slash the path
  // is "/".
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    const auto digits = authority.substr(colon + 1);
    std::uint16_t port = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The port must be all digits and fit in 16 bits, so an empty port or "99999" fails.
    if (digits.empty() || ec != std::errc{} || ptr != digits.data() + digits.size()) return fail();
    url.port = port;
    authority = authority.substr(0, colon);
  }
  // Empty hosts and hosts containing '@' or a space are refused, which rules out user info.
  if (authority.empty() || authority.find_first_of("@ ") != std::string_view::npos) return fail();
  url.host = authority;
  return url;
}

}  // namespace shell
