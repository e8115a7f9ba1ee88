/*
 * Reads and writes doubles. Integers of either sign are converted directly, decimal text must
 * parse in full with from_chars, and writing uses fmt's shortest form.
 */
#include "json/float_codec.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>

namespace launch_core::json {

ReadResult Codec<double>::read(const Value& value, double& out) {
  if (const auto* n = std::get_if<std::uint64_t>(&value.data)) {
    out = static_cast<double>(*n);
    return {};
  }
  if (const auto* n = std::get_if<std::int64_t>(&value.data)) {
    out = static_cast<double>(*n);
    return {};
  }
  if (const auto* decimal = std::get_if<Value::Decimal>(&value.data)) {
    const std::string& text = decimal->text;
    // A number beyond double range makes from_chars report an error, so it falls through to the
    // type error.
    if (auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        ec == std::errc{} && end == text.data() + text.size()) {
      return {};
    }
  }
  return type_error(value, "a 64-bit float");
}

void Codec<double>::write(Writer& writer, double value) {
  if (!std::isfinite(value)) return writer.null();
  std::string text = fmt::format("{}", value);
  // fmt prints a whole value such as 8.0 as "8", so ".0" is added; text with a point or an
  // exponent is left as it is.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  writer.number_text(text);
}

}  // namespace launch_core::json
