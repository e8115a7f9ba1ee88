#include "launch/wrapper_command.hpp"

#include "text/white_space.hpp"

namespace launcher {

std::vector<std::string> split_wrapper_command(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  char quote = 0;  // the open quote character, 0 when none is open
  bool escaped = false;
  bool started = false;  // a quote opened this word, so it counts even when it stays empty

  // Bytes are taken one at a time: the bytes that follow the first byte of a multi-byte character
  // are never quotes, backslashes or the start of white space, so they are simply appended.
  while (!text.empty()) {
    const char c = text.front();
    if (escaped) {
      word += c;
      escaped = false;
    } else if (c == '\'' || c == '"') {
      if (quote == 0) {
        quote = c;
        started = true;
      } else if (quote == c) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\\') {
      if (quote == '\'') {
        word += c;
      } else {
        escaped = true;
      }
    } else if (const std::size_t space = white_space_size(text); space > 0 && quote == 0) {
      if (!word.empty() || started) words.push_back(std::move(word));
      word.clear();
      started = false;
      text.remove_prefix(space);
      continue;
    } else {
      word += c;
    }
    text.remove_prefix(1);
  }
  if (!word.empty() || started) words.push_back(std::move(word));
  return words;
}

}  // namespace launcher
