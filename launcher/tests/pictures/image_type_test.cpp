/*
 * Checks sniff_image_type, which names a MIME type from a picture's leading bytes or gives
 * nothing, and has_png_signature. From the cases, each format needs its whole signature: one byte
 * short gives nothing. A WebP needs at least one byte past its 12-byte header.
 */
#include "pictures/image_type.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace launcher {
namespace {

using namespace std::string_literals;

TEST(SniffImageType, DecidesFromTheFirstBytes) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"\x89PNG\r\n\x1a\n"s, "image/png"},
      {"\x89PNG\r\n\x1a\nrest of the file"s, "image/png"},
      {"\x89PNG\r\n\x1a"s, std::nullopt},  // one byte short of the signature
      {"\xff\xd8\xff"s, "image/jpeg"},
      {"\xff\xd8\xfe\xe0"s, std::nullopt},
      {"\xff\xd8"s, std::nullopt},
      {"GIF87a", "image/gif"},
      {"GIF89a\x01\x00"s, "image/gif"},
      {"GIF88a", std::nullopt},
      {"GIF8", std::nullopt},
      {"RIFF\x10\x00\x00\x00WEBPV"s, "image/webp"},
      {"RIFF\x10\x00\x00\x00WEBP"s, std::nullopt},  // 12 bytes: a header alone is not a picture
      {"RIFF\x10\x00\x00\x00WAVEfmt "s, std::nullopt},
      {"", std::nullopt},
      {"<html>", std::nullopt},
  };
  for (const auto& [bytes, type] : cases) {
    const auto found = sniff_image_type(bytes);
    // The result is turned into an optional<string>, so an absent type and a found one can both be
    // compared with the expected value; PrintToString shows the bytes escaped.
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, type)
        << testing::PrintToString(bytes);
  }
}

TEST(SniffImageType, PngSignatureNeedsAllEightBytes) {
  EXPECT_TRUE(has_png_signature("\x89PNG\r\n\x1a\n"s));
  EXPECT_FALSE(has_png_signature("\x89PNG\r\n\x1a"s));
  EXPECT_FALSE(has_png_signature("\xff\xd8\xff\xe0 a JPEG"s));
}

}  // namespace
}  // namespace launcher
