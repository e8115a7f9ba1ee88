// The user's wrapper command and extra JVM arguments, split into words. The wrapper's words,
// written back in each of the three ways its quoting allows, must split to the same words again;
// JVM words are runs of non-space text, so none is empty and spaces put back between them change
// nothing; and a text without quotes or backslashes splits the same way under both rules.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "launch/game_command.hpp"
#include "launch/wrapper_command.hpp"

namespace {

using Words = std::vector<std::string>;

// Each word between single quotes; a single quote inside leaves the quotes for an escaped one.
std::string single_quoted(const Words& words) {
  std::string text;
  for (const auto& word : words) {
    text += " '";
    for (const char c : word) text += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    text += '\'';
  }
  return text;
}

// Each word between double quotes, its double quotes and backslashes escaped.
std::string double_quoted(const Words& words) {
  std::string text;
  for (const auto& word : words) {
    text += " \"";
    for (const char c : word) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

// Every byte of each word behind a backslash; an empty word can only be a pair of quotes.
std::string escaped(const Words& words) {
  std::string text;
  for (const auto& word : words) {
    text += word.empty() ? " ''" : " ";
    for (const char c : word) (text += '\\') += c;
  }
  return text;
}

void expect_same(const char* what, const Words& expected, const Words& actual) {
  if (actual == expected) return;
  std::fprintf(stderr, "%s: %zu words, expected %zu\n", what, actual.size(), expected.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Words wrapper = launcher::split_wrapper_command(text);
  expect_same("single-quoted wrapper words", wrapper,
              launcher::split_wrapper_command(single_quoted(wrapper)));
  expect_same("double-quoted wrapper words", wrapper,
              launcher::split_wrapper_command(double_quoted(wrapper)));
  expect_same("escaped wrapper words", wrapper, launcher::split_wrapper_command(escaped(wrapper)));

  const Words jvm = launcher::split_jvm_args(text);
  std::string spaced;
  for (const auto& word : jvm) {
    if (word.empty()) std::abort();
    (void)launcher::keep_jvm_arg(word);
    (spaced += word) += ' ';
  }
  expect_same("JVM words joined by spaces", jvm, launcher::split_jvm_args(spaced));
  if (text.find_first_of("'\"\\") == std::string_view::npos) {
    expect_same("wrapper words of a text without quoting", jvm, wrapper);
  }
  return 0;
}
