// A repository's "maven-metadata.xml", read by pattern; the versions it lists are then ordered,
// and the order must be one (no version before itself, and a < b exactly when b > a) over the
// first few, which keeps each run short.
#include "loaders/maven_metadata.hpp"

#include <compare>
#include <cstdlib>
#include <string_view>

#include "loaders/maven_version_order.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto metadata = launch_core::parse_maven_metadata(text);
  if (!metadata) return 0;
  const auto& versions = metadata->versions;
  for (std::size_t i = 0; i < versions.size() && i < 16; ++i) {
    if (launch_core::compare_maven_versions(versions[i], versions[i]) != std::strong_ordering::equal)
      std::abort();
    for (std::size_t j = i + 1; j < versions.size() && j < 16; ++j) {
      const auto forward = launch_core::compare_maven_versions(versions[i], versions[j]);
      const auto backward = launch_core::compare_maven_versions(versions[j], versions[i]);
      if ((forward < 0) != (backward > 0) || (forward == 0) != (backward == 0)) std::abort();
    }
  }
  return 0;
}
