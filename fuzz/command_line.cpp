// The user's wrapper command and extra JVM arguments, split into words. JVM words are runs of
// non-space text, so none may be empty; both splitters must end on any text.
#include <cstdlib>
#include <string_view>

#include "launch/game_command.hpp"
#include "launch/wrapper_command.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)launcher::split_wrapper_command(text);
  for (const auto& word : launcher::split_jvm_args(text)) {
    if (word.empty()) std::abort();
    (void)launcher::keep_jvm_arg(word);
  }
  return 0;
}
