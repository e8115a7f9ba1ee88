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

bool is_temporary_name(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  return is_writer_tag(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
}

}  // namespace launch_core
