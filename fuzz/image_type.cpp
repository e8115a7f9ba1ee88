// The first bytes of a downloaded picture, which decide the media type the page is given.
#include "pictures/image_type.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto type = launcher::sniff_image_type(bytes);
  // A PNG signature is the one thing both checks look for.
  if (launcher::has_png_signature(bytes) != (type == "image/png")) std::abort();
  return 0;
}
