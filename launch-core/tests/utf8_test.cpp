/*
 * Tests utf8_lossy and is_valid_utf8 over one table of byte strings, and path_text, which gives a
 * path's bytes as UTF-8. Each case states the lossy output. The second test ties validity to that
 * output, so a string counts as valid exactly when lossy conversion leaves it unchanged.
 */
#include "utf8.hpp"
#include "utils/path_text.hpp"

#include <gtest/gtest.h>

namespace launch_core {
namespace {

struct LossyCase {
  const char* name;
  std::string bytes;
  std::string text;
};

class Utf8Lossy : public ::testing::TestWithParam<LossyCase> {};

TEST_P(Utf8Lossy, ReplacesEachBrokenSequenceOnce) {
  EXPECT_EQ(utf8_lossy(GetParam().bytes), GetParam().text);
}

TEST_P(Utf8Lossy, ValidExactlyWhenNothingIsReplaced) {
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().bytes == GetParam().text);
}

// The UTF-8 encoding of U+FFFD, the replacement character.
const std::string fffd = "\xEF\xBF\xBD";

// A sequence cut short gives a single replacement for all of its bytes. Overlong, surrogate and
// above-maximum forms give one replacement per byte, as the counts of fffd show.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Lossy,
    ::testing::Values(LossyCase{"Ascii", "/home/steve/.minecraft", "/home/steve/.minecraft"},
                      LossyCase{"ValidMultibyte", "/Users/zo\xC3\xAB/\xE2\x82\xAC/\xF0\x9F\x98\x80",
                                "/Users/zo\xC3\xAB/\xE2\x82\xAC/\xF0\x9F\x98\x80"},
                      LossyCase{"Latin1Byte", "zo\xEB", "zo" + fffd},
                      LossyCase{"StrayContinuation", "a\x80z", "a" + fffd + "z"},
                      LossyCase{"TruncatedBeforeAscii", "\xF0\x9F\x98z", fffd + "z"},
                      LossyCase{"TruncatedAtEnd", "a\xE2\x82", "a" + fffd},
                      LossyCase{"Overlong", "\xC0\xAF", fffd + fffd},
                      LossyCase{"Surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
                      LossyCase{"AboveMaximum", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
                      LossyCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathText, GivesThePathsBytesAsUtf8) {
  EXPECT_EQ(path_text(std::filesystem::path("/mc") / "versions" / "1.8.9"), "/mc/versions/1.8.9");
  // A path byte that is not valid UTF-8 is replaced in the same way.
  EXPECT_EQ(path_text(std::filesystem::path("/mc/\xFF")), "/mc/" + fffd);
}

}  // namespace
}  // namespace launch_core
