/*
 * Builds the texts that diagnostic forms show: a text in double quotes with quotes and backslashes
 * escaped, and an error code's number beside its quoted message.
 */
#include "utils/diagnostic_text.hpp"

#include <fmt/format.h>

namespace launch_core {

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

std::string io_diagnostic(const std::error_code& ec) {
  // The doubled braces are fmt's escapes for literal braces, so code 2 yields text of the form Os
  // { code: 2, message: "..." }.
  return fmt::format("Os {{ code: {}, message: {} }}", ec.value(), quote_text(ec.message()));
}

}  // namespace launch_core
