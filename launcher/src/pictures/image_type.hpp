#pragma once

#include <optional>
#include <string_view>

namespace launcher {

// Whether the data begins with the eight bytes that open every PNG file.
bool has_png_signature(std::string_view bytes);

// The media type of the picture formats the page may show inline, decided from the first bytes:
// "image/png", "image/jpeg", "image/gif" (GIF87a, GIF89a) or "image/webp" (RIFF....WEBP, with at
// least 13 bytes); none for anything else.
std::optional<std::string_view> sniff_image_type(std::string_view bytes);

}  // namespace launcher
