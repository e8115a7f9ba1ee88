/*
 * Each value method first calls before_value, which either uses up the flag a key left or, inside
 * a container, writes the separator through next_item. open_ counts the items of each open
 * container, so commas and indentation follow from that stack alone. close pops a counter and,
 * when the layout is pretty, puts the bracket on its own line only if the container had items.
 */
#include "json/writer.hpp"

#include <fmt/format.h>

namespace launch_core::json {

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::unsigned_integer(std::uint64_t n) {
  before_value();
  fmt::format_int text(n);
  out_.append(text.data(), text.size());
}

void Writer::signed_integer(std::int64_t n) {
  before_value();
  fmt::format_int text(n);
  out_.append(text.data(), text.size());
}

void Writer::number_text(std::string_view text) {
  before_value();
  out_ += text;
}

void Writer::string(std::string_view s) {
  before_value();
  quoted(s);
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  open_.push_back(0);
}

void Writer::key(std::string_view k) {
  next_item();
  quoted(k);
  out_ += pretty_ ? ": " : ":";
  after_key_ = true;
}

void Writer::end_object() {
  close('}');
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  open_.push_back(0);
}

void Writer::end_array() {
  close(']');
}

// A value right after a key gets nothing, because the key already wrote the comma and the indent.
// A top-level value (open_ empty) gets nothing either.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
  } else if (!open_.empty()) {
    next_item();
  }
}

// Needs an open container. The post-increment means the first item sees 0 and gets no comma, and
// every later item gets one. The indent is two spaces per open container: a member of an object
// inside an array gets four.
void Writer::next_item() {
  if (open_.back()++ > 0) out_ += ',';
  if (pretty_) {
    out_ += '\n';
    out_.append(2 * open_.size(), ' ');
  }
}

// The count is read before popping, and the indent then matches the parent's depth. An empty
// container therefore prints as "{}" or "[]" with no line break.
void Writer::close(char bracket) {
  const bool empty = open_.back() == 0;
  open_.pop_back();
  if (pretty_ && !empty) {
    out_ += '\n';
    out_.append(2 * open_.size(), ' ');
  }
  out_ += bracket;
}

// Plain bytes are copied in runs with one append each, and a run breaks only at a byte that needs
// escaping. Bytes of 0x80 and above pass through, so UTF-8 is kept unchanged.
void Writer::quoted(std::string_view s) {
  out_ += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(s, run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        fmt::format_to(std::back_inserter(out_), "\\u{:04x}", c);
    }
  }
  // Copies the tail after the last escaped byte.
  out_.append(s, run);
  out_ += '"';
}

}  // namespace launch_core::json
