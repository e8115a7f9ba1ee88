/*
 * Checks the UTF-8 white-space helpers on every listed white-space code point. is_blank holds for
 * an empty text or one made only of such characters. skip_white_space drops the leading run, and
 * white_space_size measures the first character alone.
 */
#include "text/white_space.hpp"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

TEST(WhiteSpace, EveryUnicodeWhiteSpaceCharacterIsBlank) {
  const std::string_view white[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085",
                                    "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
                                    "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                    "\u2029", "\u202F", "\u205F", "\u3000"};
  std::string all;
  for (const auto one : white) {
    EXPECT_TRUE(is_blank(one)) << testing::PrintToString(one);
    EXPECT_EQ(skip_white_space(std::string(one) + "x"), "x") << testing::PrintToString(one);
    EXPECT_EQ(white_space_size(std::string(one) + " "), one.size()) << testing::PrintToString(one);
    all += one;
  }
  // The concatenation of all the characters, and the empty text, are blank as well.
  EXPECT_TRUE(is_blank(all));
  EXPECT_TRUE(is_blank(""));
}

TEST(WhiteSpace, AnythingElseIsNotBlank) {
  // Format characters such as the zero width space and the byte-order mark, truncated multi-byte
  // sequences and a NUL all make a text not blank.
  for (const std::string_view text : {
           std::string_view("a"),
           std::string_view("  a  "),
           std::string_view("\u200B"),  // zero width space: not white space
           std::string_view("\u180E"),  // Mongolian vowel separator: no longer white space
           std::string_view("\uFEFF"),  // byte-order mark
           std::string_view(" \xC2"),   // a cut-off sequence
           std::string_view("\xE2\x80"),
           std::string_view("\0", 1),
       }) {
    EXPECT_FALSE(is_blank(text)) << testing::PrintToString(text);
  }
}

TEST(WhiteSpace, SizeIsThatOfTheLeadingWhiteSpaceCharacterOnly) {
  // U+3000 takes 3 bytes in UTF-8 and the following space is not added. U+0085 takes 2 bytes.
  EXPECT_EQ(white_space_size("\u3000 a"), 3u);
  EXPECT_EQ(white_space_size("\u0085"), 2u);
  // A leading non-white or malformed character gives 0, as does an empty text.
  for (const std::string_view text : {"", "a ", "\u200B ", "\uFEFF ", "\xC2", "\xE2\x80"}) {
    EXPECT_EQ(white_space_size(text), 0u) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace launcher
