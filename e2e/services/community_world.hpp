#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "testing/fake_https_server.hpp"

namespace e2e {

// What a player of the community meets: the manifest of "Brumeval" (Minecraft 1.21, vanilla, one mod,
// a background picture), a Microsoft sign-in whose code "E2E-CODE" is approved only once approve() was
// called, the Xbox Live and Minecraft replies of the player "Steve" with a skin, a small Minecraft
// and a Java runtime whose "java" is a script. Run as the game, that script appends its arguments
// (tab-separated, one run a line) to the file named by E2E_GAME_RUNS in its environment and exits 0.
class CommunityWorld {
 public:
  // `picture` is a PNG served as the skin and as the background.
  CommunityWorld(testing::FakeHttpsServer& server, std::filesystem::path picture);

  // Every service answers as for runs that go well, the sign-in waits again for approval, and the
  // requests seen so far are forgotten.
  void serve();
  void approve_sign_in();

 private:
  struct SignIn;
  testing::FakeHttpsServer& server_;
  std::string picture_;
  std::shared_ptr<SignIn> sign_in_;
};

}  // namespace e2e
