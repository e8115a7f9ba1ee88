/*
 * Checks that the JSON writer appends to a string the caller owns instead of replacing it, and
 * lays out one nested sample in both pretty and compact form. It also checks that lone scalars are
 * written at the top level and that strings are escaped. write_sample makes one fixed sequence of
 * calls, so both layout tests compare against the document shown in the comment above it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "json/writer.hpp"

namespace launch_core::json {
namespace {

// {"a": [], "b": {"c": [1, -2], "d": {}}, "e": [true, null, "x"]}
void write_sample(Writer& w) {
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.end_array();
  w.key("b");
  w.begin_object();
  w.key("c");
  w.begin_array();
  w.unsigned_integer(1);
  w.signed_integer(-2);
  w.end_array();
  w.key("d");
  w.begin_object();
  w.end_object();
  w.end_object();
  w.key("e");
  w.begin_array();
  w.boolean(true);
  w.null();
  w.string("x");
  w.end_array();
  w.end_object();
}

TEST(JsonWriter, PrettyLayout) {
  std::string out = "prefix:";
  Writer writer(out, Writer::Layout::Pretty);
  write_sample(writer);
  // Pretty layout indents two spaces per level, puts each element on its own line, and keeps empty
  // containers as [] or {} on the line of their key.
  EXPECT_EQ(out,
            "prefix:{\n"
            "  \"a\": [],\n"
            "  \"b\": {\n"
            "    \"c\": [\n"
            "      1,\n"
            "      -2\n"
            "    ],\n"
            "    \"d\": {}\n"
            "  },\n"
            "  \"e\": [\n"
            "    true,\n"
            "    null,\n"
            "    \"x\"\n"
            "  ]\n"
            "}");
}

TEST(JsonWriter, CompactLayout) {
  std::string out;
  Writer writer(out, Writer::Layout::Compact);
  write_sample(writer);
  EXPECT_EQ(out, R"({"a":[],"b":{"c":[1,-2],"d":{}},"e":[true,null,"x"]})");
}

TEST(JsonWriter, TopLevelScalarsAndIntegerLimits) {
  std::string out;
  Writer writer(out, Writer::Layout::Pretty);
  writer.unsigned_integer(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(out, "18446744073709551615");
  // The string can be cleared between calls because the writer keeps appending at its current end.
  // Both values are the extremes of their 64-bit types, including the minimum, whose magnitude has
  // no positive int64 counterpart.
  out.clear();
  writer.signed_integer(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(out, "-9223372036854775808");
}

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Only the quote, the backslash and control bytes below 0x20 are escaped. The slash, byte 0x7f
  // and multibyte UTF-8 sequences pass through unchanged. The length-4 std::string constructor
  // keeps the leading NUL that a C string literal would stop at.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
      {"a/b", R"("a/b")"},
      {"\x7f", "\"\x7f\""},
      {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xAE", "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xAE\""},
  };
  for (const auto& c : cases) {
    std::string out;
    // Each case gets a fresh string and a temporary writer, so no case reads another's output.
    Writer(out, Writer::Layout::Compact).string(c.text);
    EXPECT_EQ(out, c.written);
  }
}

}  // namespace
}  // namespace launch_core::json
