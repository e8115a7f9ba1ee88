// Base64 as the session server sends it: only the canonical form decodes, so whatever decodes
// encodes back to the very same text, and whatever is encoded decodes back to its bytes.
#include "text/base64.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto decoded = launcher::base64_decode(bytes); decoded && launcher::base64_encode(*decoded) != bytes) {
    std::abort();
  }
  auto round_trip = launcher::base64_decode(launcher::base64_encode(bytes));
  if (!round_trip || *round_trip != bytes) std::abort();
  return 0;
}
