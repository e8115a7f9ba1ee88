#include "json/reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace launch_core::json {
namespace {

// Builds the tree from nlohmann's events. nlohmann's own tree would merge repeated keys and
// round large integers through double; the events still show both.
class TreeBuilder {
 public:
  Value root;
  std::string error;

  bool null() { return add(Value{nullptr}); }
  bool boolean(bool b) { return add(Value{b}); }
  bool number_integer(std::int64_t n) { return add(Value{n}); }
  bool number_unsigned(std::uint64_t n) { return add(Value{n}); }
  bool number_float(double, const std::string& text) { return add(Value{Value::Decimal{text}}); }
  bool string(std::string& s) { return add(Value{std::move(s)}); }
  bool binary(nlohmann::json::binary_t&) { return false; }  // JSON text has no binary values

  bool start_object(std::size_t) { return open(Value{Value::Object{}}); }
  bool key(std::string& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value{Value::Array{}}); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) {
    // Drop nlohmann's "[json.exception.parse_error.101] " tag; the rest says what and where.
    std::string_view what = e.what();
    if (auto tag_end = what.find("] "); what.starts_with('[') && tag_end != what.npos) {
      what.remove_prefix(tag_end + 2);
    }
    error = what;
    return false;
  }

 private:
  // Containers being filled, innermost last. A container only grows while it is innermost,
  // so the pointers to the ones around it stay valid.
  std::vector<Value*> open_;
  std::string key_;

  Value* add_value(Value&& v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    if (auto* array = std::get_if<Value::Array>(&open_.back()->data)) {
      return &array->emplace_back(std::move(v));
    }
    auto& object = std::get<Value::Object>(open_.back()->data);
    return &object.emplace_back(std::move(key_), std::move(v)).value;
  }
  bool add(Value&& v) {
    add_value(std::move(v));
    return true;
  }
  bool open(Value&& container) {
    if (open_.size() >= static_cast<std::size_t>(max_depth)) {
      error = fmt::format("nesting deeper than {} levels of arrays and objects", max_depth);
      return false;
    }
    open_.push_back(add_value(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
};

}  // namespace

std::expected<Value, JsonError> parse(std::string_view document) {
  // nlohmann skips a byte-order mark silently; a document with one is not plain JSON text.
  if (document.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(JsonError{"byte-order mark at the start of the document"});
  }
  // nlohmann's lexer takes a NUL byte for the end of the input: a value followed by a NUL and
  // anything at all, as a crash leaves a file padded with NULs, would read as the whole document.
  // No NUL byte belongs in JSON text, not even inside a string.
  if (auto nul = document.find('\0'); nul != document.npos) {
    const std::string_view before = document.substr(0, nul);
    const auto line_start = before.rfind('\n');
    const std::size_t column = line_start == before.npos ? nul + 1 : nul - line_start;
    return std::unexpected(JsonError{fmt::format("NUL byte at line {}, column {} (byte offset {})",
                                                 std::ranges::count(before, '\n') + 1, column, nul)});
  }
  TreeBuilder builder;
  if (!nlohmann::json::sax_parse(document, &builder)) return std::unexpected(JsonError{builder.error});
  return std::move(builder.root);
}

}  // namespace launch_core::json
