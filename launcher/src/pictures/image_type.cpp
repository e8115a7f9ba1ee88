/*
 * Recognises PNG, JPEG, GIF and WebP by their leading bytes and returns the media type, or nothing
 * for anything else, empty input included.
 */
#include "pictures/image_type.hpp"

namespace launcher {

using namespace std::string_view_literals;

bool has_png_signature(std::string_view bytes) {
  return bytes.starts_with("\x89PNG\r\n\x1a\n"sv);
}

std::optional<std::string_view> sniff_image_type(std::string_view bytes) {
  if (has_png_signature(bytes)) return "image/png";
  if (bytes.starts_with("\xff\xd8\xff"sv)) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  // A bare 12-byte header is not taken for a picture.
  if (bytes.size() >= 13 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  return std::nullopt;
}

}  // namespace launcher
