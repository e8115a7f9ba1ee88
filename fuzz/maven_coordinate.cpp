// A library name from a version file or an installer profile: whatever parses becomes a path in
// the libraries directory, which must stay there.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "inside.hpp"
#include "maven.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  auto coordinate = launch_core::parse_maven_coordinate(name);
  if (!coordinate) return 0;
  const std::filesystem::path libraries = "/data/libraries";
  const auto joined = libraries / launch_core::maven_coordinate_path(*coordinate);
  if (!fuzz::stays_within(libraries, joined) || joined.lexically_normal() == libraries.lexically_normal()) {
    std::fprintf(stderr, "coordinate %.*s leads outside the libraries: %s\n", static_cast<int>(name.size()),
                 name.data(), joined.c_str());
    std::abort();
  }
  return 0;
}
