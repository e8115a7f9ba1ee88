/*
 * Table-driven test checking that split_wrapper_command breaks a string into words the way a
 * simple shell would: whitespace separates words, quotes group them, and backslashes escape
 * characters.
 */
#include "launch/wrapper_command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace launcher {
namespace {

TEST(WrapperCommand, SplitsLikeASimpleShellCommandLine) {
  using Words = std::vector<std::string>;
  // Each case pairs an input with its expected words. Non-breaking (U+00A0) and ideographic
  // (U+3000) spaces also separate words. An unclosed quote takes the rest of the input. A lone
  // trailing backslash is dropped. Empty quotes make an empty word only when they stand alone, so
  // "a''" gives just "a".
  const struct {
    std::string_view text;
    Words words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"gamemoderun", {"gamemoderun"}},
      {"  prime-run \t  mangohud  ", {"prime-run", "mangohud"}},
      {"a\u00A0b\u3000c", {"a", "b", "c"}},
      {"'a b'  c", {"a b", "c"}},
      {"env 'X=1 2'\"3 4\"", {"env", "X=1 23 4"}},
      {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
      {"'a\u00A0b'", {"a\u00A0b"}},
      {"a\\ b", {"a b"}},
      {"a\\\u00A0b", {"a\u00A0b"}},
      {"\\'x \\\\", {"'x", "\\"}},
      {"'C:\\dir\\x'", {"C:\\dir\\x"}},
      {"\"a\\\"b\\\\c\"", {"a\"b\\c"}},
      {"\"\" x", {"", "x"}},
      {"'' \"\"", {"", ""}},
      {"a''", {"a"}},
      {"run 'unclosed  rest \"of", {"run", "unclosed  rest \"of"}},
      {"trailing\\", {"trailing"}},
      {"\\", {}},
  };
  for (const auto& c : cases) {
    // Printing the input labels which table row failed.
    EXPECT_EQ(split_wrapper_command(c.text), c.words) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace launcher
