/*
 * Checks how C++ types map to JSON through specializations of json::Record, json::Enum and
 * json::Untagged, each giving a name for messages and, for records, a tuple of key-to-member
 * bindings. json::read<T> parses a document and fills T, or returns an error whose message names
 * the problem and a path such as parts[1].size. write_compact and write_pretty write the same
 * bindings back in declared order. The specializations must come before any read or write of their
 * type, so they sit between the types and the tests.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <unordered_map>

#include "json/json.hpp"

namespace launch_core {
namespace {

// Read and written only as the texts listed in json::Enum<Color>; matching is exact, so "Blue" is
// refused.
enum class Color { Red, Green, Blue };

// Read from an object with both keys, or from an array such as ["b", 2] that fills id then size.
struct Part {
  std::string id;
  std::uint64_t size = 0;
  bool operator==(const Part&) const = default;
};

// Told apart by shape: a text, or a Part object.
struct Shape : std::variant<std::string, Part> {
  using variant::variant;
  bool operator==(const Shape&) const = default;
};

struct Sample {
  std::string name;
  std::optional<std::int32_t> level;
  // Kept at 25565 when "port" is absent, because its binding is defaulted.
  std::uint16_t port = 25565;
  std::vector<Part> parts;
  // When a key repeats in a document, the last value is kept.
  std::unordered_map<std::string, std::uint32_t> counts;
  std::optional<Part> main;
  Color color = Color::Red;
  std::vector<Shape> shapes;
  bool operator==(const Sample&) const = default;
};

struct Sorted {
  // std::map orders its keys, so writing lists them sorted, whatever order the document had.
  std::map<std::string, std::string> files;
};

}  // namespace

template <>
struct json::Record<Part> {
  static constexpr std::string_view name = "Part";
  // This order is the order of the array form, of writing and of the missing-field checks.
  static constexpr auto fields =
      std::tuple{json::required("id", &Part::id), json::required("size", &Part::size)};
};

template <>
struct json::Enum<Color> {
  static constexpr std::string_view name = "Color";
  // The refusal message lists these texts in this order, joined by commas and a final "or".
  static constexpr std::array<std::pair<Color, std::string_view>, 3> values = {
      {{Color::Red, "red"}, {Color::Green, "green"}, {Color::Blue, "blue"}}};
};

template <>
struct json::Untagged<Shape> {
  // When no alternative fits, the message names this type rather than the last failure.
  static constexpr std::string_view name = "Shape";
};

template <>
struct json::Record<Sample> {
  static constexpr std::string_view name = "Sample";
  // required: the key must be present and null is refused; optional: absent or null both leave the
  // member empty; defaulted: absent keeps the member's initial value, and null is refused. The
  // eight bindings also cap the array form at eight values.
  static constexpr auto fields = std::tuple{
      json::required("name", &Sample::name),      json::optional("level", &Sample::level),
      json::defaulted("port", &Sample::port),     json::defaulted("parts", &Sample::parts),
      json::defaulted("counts", &Sample::counts), json::optional("main", &Sample::main),
      json::defaulted("color", &Sample::color),   json::defaulted("shapes", &Sample::shapes),
  };
};

template <>
struct json::Record<Sorted> {
  static constexpr std::string_view name = "Sorted";
  static constexpr auto fields = std::tuple{json::defaulted("files", &Sorted::files)};
};

namespace {

// Designated initializers that leave members out are warned about; build samples by hand.
Sample named(std::string name) {
  Sample sample;
  sample.name = std::move(name);
  return sample;
}

// Gives "(read)" on success, so a comparison against an expected message fails with readable
// output.
std::string error_of(std::string_view document) {
  auto sample = json::read<Sample>(document);
  return sample ? std::string("(read)") : sample.error().message;
}

TEST(JsonRecord, AbsentAndNullByPresence) {
  auto sample = json::read<Sample>(R"({"name": "a"})");
  ASSERT_TRUE(sample) << sample.error().message;
  EXPECT_EQ(*sample, named("a"));

  // A null for an optional member counts as absent, so both reads equal a Sample with only its
  // name.
  auto nulls = json::read<Sample>(R"({"name": "a", "level": null, "main": null})");
  ASSERT_TRUE(nulls) << nulls.error().message;
  EXPECT_EQ(*nulls, named("a"));

  struct Case {
    std::string document;
    std::string error;
  };
  // Each refusal names what was found, what was expected and, after " at ", the key path; a
  // top-level mismatch has no path.
  const Case refused[] = {
      {R"({})", R"(missing field "name")"},
      {R"({"name": null})", "invalid type: found null, expected a string at name"},
      {R"({"name": "a", "port": null})", "invalid type: found null, expected u16 at port"},
      {R"({"name": "a", "parts": null})", "invalid type: found null, expected an array at parts"},
      {R"({"name": "a", "counts": null})", "invalid type: found null, expected a map at counts"},
      {R"({"name": "a", "color": null})", "invalid type: found null, expected Color at color"},
      {R"({"name": "a", "main": 5})", "invalid type: found integer 5, expected Part at main"},
      {R"("a")", "invalid type: found string, expected Sample"},
  };
  for (const auto& c : refused) EXPECT_EQ(error_of(c.document), c.error) << c.document;
}

TEST(JsonRecord, KeysAreExactUndeclaredOnesSkipped) {
  // Keys match case-sensitively, so "Name" and "PORT" are undeclared and skipped together with
  // whatever nested value they hold.
  auto sample = json::read<Sample>(R"({"Name": 1, "x": {"deep": [[{}], null]}, "name": "a", "PORT": 1})");
  ASSERT_TRUE(sample) << sample.error().message;
  EXPECT_EQ(*sample, named("a"));
}

TEST(JsonRecord, RepeatedKeyRefusedInRecordLastWinsInMap) {
  // A record refuses a repeated key even when both values are equal.
  EXPECT_EQ(error_of(R"({"name": "a", "level": 1, "level": 1})"), R"(duplicate field "level")");
  EXPECT_EQ(error_of(R"({"name": "a", "main": {"id": "x", "size": 1, "id": "x"}})"),
            R"(duplicate field "id" at main)");
  // Skipped keys count as well.
  EXPECT_EQ(error_of(R"({"x": 1, "name": "a", "y": 0, "x": 2})"), R"(duplicate field "x")");

  // A map instead takes the last value, so "k" ends as 3.
  auto sample = json::read<Sample>(R"({"name": "a", "counts": {"k": 1, "j": 2, "k": 3}})");
  ASSERT_TRUE(sample) << sample.error().message;
  EXPECT_EQ(sample->counts, (std::unordered_map<std::string, std::uint32_t>{{"k", 3}, {"j", 2}}));
}

TEST(JsonRecord, FirstMissingRequiredKeyInDeclaredOrder) {
  // Required keys are checked in declared order, so id is reported before size.
  EXPECT_EQ(error_of(R"({"name": "a", "main": {}})"), R"(missing field "id" at main)");
  EXPECT_EQ(error_of(R"({"name": "a", "main": {"id": "x"}})"), R"(missing field "size" at main)");
}

TEST(JsonRecord, ErrorsSayWhere) {
  // Array elements appear in the path as [index] and map entries as .key.
  EXPECT_EQ(error_of(R"({"name": "a", "parts": [{"id": "x", "size": 1}, {"id": "y", "size": -1}]})"),
            "invalid type: found integer -1, expected u64 at parts[1].size");
  EXPECT_EQ(error_of(R"({"name": "a", "counts": {"k": true}})"),
            "invalid type: found boolean true, expected u32 at counts.k");
}

template <class T>
std::optional<T> read_number(const std::string& text) {
  auto value = json::read<T>(text);
  return value ? std::optional<T>(*value) : std::nullopt;
}

TEST(JsonRecord, IntegerKindsAreExact) {
  EXPECT_EQ(read_number<std::uint16_t>("65535"), 65535);
  EXPECT_EQ(read_number<std::uint16_t>("65536"), std::nullopt);
  EXPECT_EQ(read_number<std::uint32_t>("4294967295"), 4294967295u);
  EXPECT_EQ(read_number<std::uint32_t>("4294967296"), std::nullopt);
  EXPECT_EQ(read_number<std::uint64_t>("18446744073709551615"), 18446744073709551615u);
  EXPECT_EQ(read_number<std::uint64_t>("18446744073709551616"), std::nullopt);
  EXPECT_EQ(read_number<std::int32_t>("2147483647"), 2147483647);
  EXPECT_EQ(read_number<std::int32_t>("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(read_number<std::int32_t>("2147483648"), std::nullopt);
  EXPECT_EQ(read_number<std::int32_t>("-2147483649"), std::nullopt);
  // An integer member takes only integer text; a fraction or exponent is refused even when the
  // value is whole, as in "1.0" or "1e2".
  for (const char* refused : {"-1", "1.5", "1.0", "1e2", "-0.0", "\"1\"", "true", "null"}) {
    EXPECT_EQ(read_number<std::uint64_t>(refused), std::nullopt) << refused;
  }
  // Messages name the target by its kind and width, such as i32 or u64, and quote the number
  // found.
  EXPECT_EQ(json::read<std::int32_t>("2147483648").error().message,
            "invalid type: found integer 2147483648, expected i32");
  EXPECT_EQ(json::read<std::uint64_t>("1.5").error().message, "invalid type: found number 1.5, expected u64");
}

TEST(JsonRecord, EnumTexts) {
  auto sample = json::read<Sample>(R"({"name": "a", "color": "blue"})");
  ASSERT_TRUE(sample) << sample.error().message;
  EXPECT_EQ(sample->color, Color::Blue);
  EXPECT_EQ(error_of(R"({"name": "a", "color": "Blue"})"),
            R"(invalid value "Blue", expected "red", "green" or "blue" at color)");
}

TEST(JsonRecord, UntaggedAlternativesByShape) {
  // "more" is undeclared in Part and is skipped, so the object still matches Part.
  auto sample = json::read<Sample>(R"({"name": "a", "shapes": ["x", {"id": "p", "size": 2, "more": 0}]})");
  ASSERT_TRUE(sample) << sample.error().message;
  EXPECT_EQ(sample->shapes, (std::vector<Shape>{Shape{"x"}, Shape{Part{"p", 2}}}));

  // Whatever made the last attempt fail, the error names the type that nothing matched.
  for (const char* shape : {"5", "null", "[]", R"({"id": "p"})", R"({"id": "p", "size": 1, "size": 1})"}) {
    // The doubled braces are literal; the single {} puts the shape under test in as the second
    // element.
    EXPECT_EQ(error_of(fmt::format(R"({{"name": "a", "shapes": ["x", {}]}})", shape)),
              "value matches no alternative of Shape at shapes[1]")
        << shape;
  }
}

TEST(JsonRecord, ArrayOfValuesInDeclaredOrder) {
  // The array form fills members in declared order, "a" to name, null to level and 80 to port,
  // leaving the rest at their defaults.
  auto sample = json::read<Sample>(R"(["a", null, 80])");
  ASSERT_TRUE(sample) << sample.error().message;
  Sample expected = named("a");
  expected.port = 80;
  EXPECT_EQ(*sample, expected);
  EXPECT_EQ(error_of("[]"), R"(missing field "name")");
  EXPECT_EQ(error_of(R"([1])"), "invalid type: found integer 1, expected a string at name");
  EXPECT_EQ(error_of(R"(["a", null, 80, [], {}, null, "red", [], 9])"),
            "invalid length: array of 9 values, expected at most 8 for Sample");
}

TEST(JsonRecord, WritesEveryKeyInDeclaredOrder) {
  Sample sample = named("a");
  sample.parts = {{"p", 1}};
  sample.counts = {{"k", 7}};
  sample.shapes = {Shape{"x"}, Shape{Part{"q", 2}}};
  std::string compact;
  // Every binding is written, empty optionals as null and defaulted members at their current
  // values.
  json::write_compact(compact, sample);
  EXPECT_EQ(compact,
            R"({"name":"a","level":null,"port":25565,"parts":[{"id":"p","size":1}],"counts":{"k":7},)"
            R"("main":null,"color":"red","shapes":["x",{"id":"q","size":2}]})");

  std::string pretty;
  Sample other = named("b");
  other.level = -3;
  other.color = Color::Green;
  // The pretty form indents by two spaces, puts a space after each colon and writes empty
  // containers as [] and {}.
  json::write_pretty(pretty, other);
  EXPECT_EQ(pretty,
            "{\n"
            "  \"name\": \"b\",\n"
            "  \"level\": -3,\n"
            "  \"port\": 25565,\n"
            "  \"parts\": [],\n"
            "  \"counts\": {},\n"
            "  \"main\": null,\n"
            "  \"color\": \"green\",\n"
            "  \"shapes\": []\n"
            "}");

  EXPECT_EQ(json::read<Sample>(compact), sample);
  EXPECT_EQ(json::read<Sample>(pretty), other);
}

TEST(JsonRecord, OrderedMapWritesInKeyOrder) {
  // The repeated "b" keeps "3".
  auto sorted = json::read<Sorted>(R"({"files": {"b": "2", "a": "1", "b": "3"}})");
  ASSERT_TRUE(sorted) << sorted.error().message;
  std::string out;
  json::write_compact(out, *sorted);
  EXPECT_EQ(out, R"({"files":{"a":"1","b":"3"}})");
}

TEST(JsonRecord, TopLevelListOfRecords) {
  // Each element may use the object or the array form; an error path at the top level starts with
  // the index, as in [1].
  auto parts = json::read<std::vector<Part>>(R"([{"id": "a", "size": 1}, ["b", 2]])");
  ASSERT_TRUE(parts) << parts.error().message;
  EXPECT_EQ(*parts, (std::vector<Part>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(json::read<std::vector<Part>>(R"([{"id": "a", "size": 1}, {"id": "b"}])").error().message,
            R"(missing field "size" at [1])");
}

TEST(JsonRecord, AnyValueIsKeptAsWrittenAndWrittenBack) {
  // Repeated keys, numbers past 64 bits and decimals all survive, because nothing is interpreted.
  const std::string document = R"([null,true,18446744073709551616,-9,1.50,2e3,"t\n",{"k":1,"k":[]},[{}],{}])";
  auto values = json::read<std::vector<json::Value>>(document);
  ASSERT_TRUE(values) << values.error().message;
  ASSERT_EQ(values->size(), 10u);
  // Both "k" members stay in document order, and 1 is kept as an unsigned integer.
  EXPECT_EQ((*values)[7],
            (json::Value{json::Value::Object{{"k", {std::uint64_t{1}}}, {"k", {json::Value::Array{}}}}}));
  std::string compact;
  json::write_compact(compact, *values);
  // The text comes back unchanged, including 1.50 and 2e3, since decimals keep their text.
  EXPECT_EQ(compact, document);
}

}  // namespace
}  // namespace launch_core
