/*
 * Checks base64_encode and base64_decode against the standard alphabet with '=' padding. Decoding
 * accepts only the canonical form. A refusal carries a message naming the fault, the offending
 * byte in hex and its zero-based offset.
 */
#include "text/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

using namespace std::string_literals;

TEST(Base64, EncodesWithStandardAlphabetAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"\xfb\xff\xbf"s, "+/+/"},
      {"\x89PNG\r\n\x1a\n"s, "iVBORw0KGgo="},
  };
  // Each pair is checked in both directions, so decode must invert encode exactly.
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text) << text;
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
}

TEST(Base64, LongDataCrossesTheInternalSlices) {
  std::string bytes;
  // 200000 bytes of varied values encode to (200000 + 2) / 3 * 4 = 266668 characters. The text
  // must hold no NUL and must decode back unchanged.
  for (int i = 0; i < 200'000; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  const auto text = base64_encode(bytes);
  EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_EQ(base64_decode(text), bytes);
}

TEST(Base64, RefusesAnyButTheCanonicalForm) {
  // The length must be a multiple of 4, and white space or URL-safe symbols are refused where they
  // stand. Padding may only close the text. In the last symbol before padding, bits that fall
  // outside the decoded bytes must be zero, so "Zh==" is refused although it would decode to the
  // same byte as "Zg==".
  const std::pair<std::string, std::string> cases[] = {
      {"Zg", "invalid length 2"},  // padding left out
      {"Zm9vY", "invalid length 5"},
      {"Z=g=", "invalid symbol 0x3d at offset 1"},  // "=" inside the text
      {"Z===", "invalid padding at offset 1"},
      {"====", "invalid padding at offset 0"},
      {"Zm 9", "invalid symbol 0x20 at offset 2"},  // white space
      {"Zm9v\n", "invalid length 5"},
      {"Zm\n9", "invalid symbol 0x0a at offset 2"},
      {" Zm9", "invalid symbol 0x20 at offset 0"},
      {"Zm9-", "invalid symbol 0x2d at offset 3"},       // the URL-safe alphabet
      {"Zh==", "invalid last symbol 0x68 at offset 1"},  // "Zg==" with unused bits set
      {"Zm9=", "invalid last symbol 0x39 at offset 2"},  // "Zm8=" with unused bits set
      {"Zm\xc3\xa9", "invalid symbol 0xc3 at offset 2"},
  };
  for (const auto& [text, error] : cases) {
    auto decoded = base64_decode(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), error) << text;
  }
}

}  // namespace
}  // namespace launcher
