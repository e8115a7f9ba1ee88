/*
 * Checks the command table and name lookup that the dispatcher uses. Lookup must match names
 * exactly, and invoke_handler reports names the table lacks so the shell can answer them itself. A
 * recording sink captures whatever reply the shell sends after a miss.
 */
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

TEST(Dispatch, TheTableHoldsExactlyTheTwelveCommands) {
  std::set<std::string_view> names;
  for (const auto& entry : launcher::command_table()) {
    names.insert(entry.name);
    // Every entry needs a handler, since a null one could never answer its command.
    EXPECT_NE(entry.handler, nullptr) << entry.name;
  }
  EXPECT_EQ(names,
            (std::set<std::string_view>{"play", "repair", "sign_out", "ad_image", "bootstrap", "player_skin",
                                        "sign_in_wait", "save_settings", "sign_in_start", "open_external",
                                        "sign_in_cancel", "open_game_folder"}));
  // The size check also catches duplicate names, which the set would hide.
  EXPECT_EQ(launcher::command_table().size(), 12u);
}

TEST(Dispatch, NamesMatchByteForByte) {
  for (const auto& entry : launcher::command_table()) EXPECT_EQ(launcher::find_command(entry.name), &entry);
  // Case, surrounding spaces, a trailing newline, other separators, prefixes, suffixes, the empty
  // name and a shell-side name all miss.
  for (const char* name : {"Play", "PLAY", "play ", " play", "bootstrap\n", "sign-in-start", "sign_in", "",
                           "plays", "open_game_folder2", "shell:event.listen"})
    EXPECT_EQ(launcher::find_command(name), nullptr) << name;
}

class RecordingSink : public shell::detail::ReplySink {
 public:
  explicit RecordingSink(std::shared_ptr<std::string> text) : text_(std::move(text)) {}
  void send(bool, std::string text) override { *text_ = std::move(text); }

 private:
  std::shared_ptr<std::string> text_;
};

// No handler runs for these names, so the invocation carries a null app handle.
TEST(Dispatch, UnknownNamesAreLeftToTheShell) {
  for (const char* name : {"Bootstrap", "bootstrap ", "quit"}) {
    auto answer = std::make_shared<std::string>();
    shell::Invocation invocation(shell::AppHandle(nullptr), "main", name, nlohmann::json::object(),
                                 std::make_shared<RecordingSink>(answer));
    EXPECT_FALSE(launcher::invoke_handler(invocation)) << name;
    // The false result leaves the invocation unanswered, so the shell's rejection is the reply the
    // sink records.
    invocation.reject("not found here");
    EXPECT_EQ(*answer, "not found here") << name;
  }
}

}  // namespace
