#include "text/lower_case.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace launcher {
namespace {

TEST(LowerCase, UnicodeMappingsOfEveryWidth) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"OldMod.JAR", "oldmod.jar"},
      {"already lower 123-_.", "already lower 123-_."},
      {"ÉCLAIRAGE.Jar", "éclairage.jar"},
      {"ÀÖØÞ", "àöøþ"},
      {"ĀĂĄ", "āăą"},                // the alternating upper and lower pairs
      {"ǅ", "ǆ"},                    // a title-case letter
      {"ЖЁ", "жё"},                  // Cyrillic
      {"\u212a", "k"},               // the Kelvin sign
      {"\U00010400", "\U00010428"},  // beyond the basic plane
      {"İ", "i\u0307"},              // the one mapping to two characters
      {"ΟΔΥΣΣΕΥΣ", "οδυσσευσ"},
      {"ας", "ασ"},  // the final form too, so that both forms meet
      {"a\xff.jar", "a\uFFFD.jar"},
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(lower_case(text), lower) << text;
}

}  // namespace
}  // namespace launcher
