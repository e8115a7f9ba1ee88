/*
 * Checks that resolve_grant turns a window grant into allowed commands and that command_allowed
 * matches on both command and window label. Of the default sets only event:default adds anything.
 * Unknown sets, wildcard labels and empty labels are refused, and a non-local grant resolves to an
 * empty allowance.
 */
#include "shell/grant.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Grant, DefaultSetsResolveToEventListeningOnly) {
  const shell::Grant grant{
      .windows = {"main"},
      .local = true,
      .permissions = {"path:default", "event:default", "window:default", "webview:default", "app:default",
                      "image:default", "resources:default", "menu:default", "tray:default"}};
  const auto allowed = shell::resolve_grant(grant);
  ASSERT_TRUE(allowed) << allowed.error();
  // Of the nine default sets only event:default yields commands: two of them, each tied to the
  // window main.
  EXPECT_EQ(*allowed, (std::vector<shell::AllowedCommand>{{"shell:event.listen", "main", true},
                                                          {"shell:event.unlisten", "main", true}}));
  EXPECT_TRUE(shell::command_allowed(*allowed, "shell:event.listen", "main"));
  EXPECT_FALSE(shell::command_allowed(*allowed, "shell:event.listen", "other"));
  EXPECT_FALSE(shell::command_allowed(*allowed, "shell:window.close", "main"));
}

TEST(Grant, RefusesUnknownSetsAndPatterns) {
  EXPECT_FALSE(shell::resolve_grant({.windows = {"main"}, .local = true, .permissions = {"event:all"}}));
  EXPECT_FALSE(shell::resolve_grant({.windows = {"ma*"}, .local = true, .permissions = {"event:default"}}));
  EXPECT_FALSE(shell::resolve_grant({.windows = {""}, .local = true, .permissions = {}}));
}

TEST(Grant, RemotePagesAreAllowedNothing) {
  const auto allowed =
      shell::resolve_grant({.windows = {"main"}, .local = false, .permissions = {"event:default"}});
  ASSERT_TRUE(allowed);
  EXPECT_FALSE(shell::command_allowed(*allowed, "shell:event.listen", "main"));
}

}  // namespace
