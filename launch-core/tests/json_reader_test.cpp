#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "json/reader.hpp"

namespace launch_core::json {
namespace {

TEST(JsonParse, KeepsMembersInDocumentOrderWithRepeatsVisible) {
  auto value = parse(R"({"b": 1, "a": [true, null], "b": "x"})");
  ASSERT_TRUE(value) << value.error().message;
  const auto& object = std::get<Value::Object>(value->data);
  ASSERT_EQ(object.size(), 3u);
  EXPECT_EQ(object[0].key, "b");
  EXPECT_EQ(object[1].key, "a");
  EXPECT_EQ(object[1].value, (Value{Value::Array{Value{true}, Value{nullptr}}}));
  EXPECT_EQ(object[2].key, "b");
  EXPECT_EQ(object[2].value, Value{std::string("x")});
}

TEST(JsonParse, NumbersKeepTheirExactForm) {
  struct Case {
    std::string text;
    Value expected;
  };
  const Case cases[] = {
      {"0", Value{std::uint64_t{0}}},
      {"-1", Value{std::int64_t{-1}}},
      {"18446744073709551615", Value{std::numeric_limits<std::uint64_t>::max()}},
      {"-9223372036854775808", Value{std::numeric_limits<std::int64_t>::min()}},
      // Beyond 64 bits, or with a fraction or exponent: the text, never a rounded double.
      {"18446744073709551616", Value{Value::Decimal{"18446744073709551616"}}},
      {"-9223372036854775809", Value{Value::Decimal{"-9223372036854775809"}}},
      {"1.5", Value{Value::Decimal{"1.5"}}},
      {"1.0", Value{Value::Decimal{"1.0"}}},
      {"1e2", Value{Value::Decimal{"1e2"}}},
  };
  for (const auto& c : cases) {
    auto value = parse(c.text);
    ASSERT_TRUE(value) << c.text << ": " << value.error().message;
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

TEST(JsonParse, AcceptsWhiteSpaceAroundOneValue) {
  auto value = parse(" \t\r\n{\"a\":\"\\u00e9/\\n\"}\n ");
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_EQ(std::get<Value::Object>(value->data)[0].value, Value{std::string("\xC3\xA9/\n")});
}

TEST(JsonParse, RefusesWhatIsNotOneJsonValue) {
  const std::string cases[] = {
      "",
      "{",
      "{} {}",
      "{} x",
      "[1,]",
      "{\"a\":1,}",
      "{'a':1}",
      "NaN",
      "01",
      "/* note */ {}",
      "\xEF\xBB\xBF{}",            // byte-order mark
      "\"\xFF\"",                  // invalid UTF-8
      "\"\xC0\xAF\"",              // overlong "/"
      std::string("\"a\0b\"", 5),  // raw control character in a string
  };
  for (const auto& text : cases) {
    auto value = parse(text);
    ASSERT_FALSE(value) << "accepted: " << text;
    EXPECT_FALSE(value.error().message.empty()) << text;
  }
}

// A file that a crash left padded with NUL bytes, or a reply with something after its value, is
// no document: the value alone must not be taken for the whole. The message says what came
// instead of the end and where.
TEST(JsonParse, NothingButWhiteSpaceMayFollowTheValue) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string what;
    std::string where;
  };
  const std::string settings = R"({"maxRamMb": 6000, "extraJvmArgs": "-Dmine=1"})";
  const Case cases[] = {
      {settings + "\0garbage"s, "NUL byte", "line 1, column 47 (byte offset 46)"},
      {"{}"s + std::string(4096, '\0'), "NUL byte", "line 1, column 3 (byte offset 2)"},
      {"{} \n\0"s, "NUL byte", "line 2, column 1 (byte offset 4)"},
      {"[1, 2]\0\0[3]"s, "NUL byte", "byte offset 6"},
      {"\0{}"s, "NUL byte", "byte offset 0"},
      {"{\"a\": \0 1}"s, "NUL byte", "byte offset 6"},
      {"{\"a\": \"\0\"}"s, "NUL byte", "byte offset 7"},
      // What follows the value is named as nlohmann's lexer saw it, the column at its end.
      {settings + "x", "invalid literal", "line 1, column 47"},
      {"{} {}", "unexpected '{'; expected end of input", "line 1, column 4"},
      {"{}\n[]", "unexpected '['; expected end of input", "line 2, column 1"},
      {"1 2", "unexpected number literal; expected end of input", "line 1, column 3"},
      {"\"a\"\"b\"", "unexpected string literal; expected end of input", "line 1, column 6"},
      {"null,", "unexpected ','; expected end of input", "line 1, column 5"},
      {"{}\x01", "invalid literal", "line 1, column 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text.substr(0, 64)));
    auto value = parse(c.text);
    ASSERT_FALSE(value) << "accepted";
    EXPECT_NE(value.error().message.find(c.what), std::string::npos) << value.error().message;
    EXPECT_NE(value.error().message.find(c.where), std::string::npos) << value.error().message;
  }
}

TEST(JsonParse, SyntaxErrorSaysWhere) {
  auto value = parse("{\n  \"a\": 1,,\n}");
  ASSERT_FALSE(value);
  EXPECT_NE(value.error().message.find("line 2"), std::string::npos) << value.error().message;
  EXPECT_FALSE(value.error().message.starts_with("[json.exception")) << value.error().message;
}

TEST(JsonParse, NestingIsLimitedTo127Levels) {
  auto nested = [](int levels, char open, char close) {
    return std::string(static_cast<std::size_t>(levels), open) +
           std::string(static_cast<std::size_t>(levels), close);
  };
  EXPECT_TRUE(parse(nested(127, '[', ']')));
  auto too_deep = parse(nested(128, '[', ']'));
  ASSERT_FALSE(too_deep);
  EXPECT_NE(too_deep.error().message.find("127"), std::string::npos) << too_deep.error().message;

  // Objects count the same as arrays.
  std::string objects = "{\"a\":" + nested(126, '[', ']') + "}";
  EXPECT_TRUE(parse(objects));
  std::string deeper = "{\"a\":" + nested(127, '[', ']') + "}";
  EXPECT_FALSE(parse(deeper));
  // Far deeper input is refused just as well, without exhausting the stack.
  EXPECT_FALSE(parse(nested(1'000'000, '[', ']')));
}

}  // namespace
}  // namespace launch_core::json
