/*
 * Builds hidden temporary names by placing a writer tag between a fixed prefix and suffix, and
 * recovers the tag from such a name.
 */
#include "io/temporary_name.hpp"

#include <fmt/format.h>

#include "io/writer_tag.hpp"

namespace launch_core {
namespace {

constexpr std::string_view kPrefix = ".thornvale-";
constexpr std::string_view kSuffix = ".tmp";

}  // namespace

std::string temporary_name() {
  return fmt::format("{}{}{}", kPrefix, writer_tag(), kSuffix);
}

std::optional<std::string_view> temporary_name_writer(std::string_view name) {
  // The length check keeps the tag length computed below from wrapping when prefix and suffix
  // overlap.
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) || name.size() < kPrefix.size() + kSuffix.size())
    return std::nullopt;
  const auto tag = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // The returned view points into `name`, so it is valid only while the caller's string lives.
  return is_writer_tag(tag) ? std::optional(tag) : std::nullopt;
}

bool is_temporary_name(std::string_view name) {
  return temporary_name_writer(name).has_value();
}

}  // namespace launch_core
