#include "io/temporary_name.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "io/writer_tag.hpp"

namespace launch_core {
namespace {

constexpr std::string_view kPrefix = ".thornvale-";
constexpr std::string_view kSuffix = ".tmp";

bool is_number(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string temporary_name() {
  return fmt::format("{}{}{}", kPrefix, writer_tag(), kSuffix);
}

bool is_temporary_name(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const auto dash = name.find('-');
  return dash != std::string_view::npos && is_number(name.substr(0, dash)) &&
         is_number(name.substr(dash + 1));
}

}  // namespace launch_core
