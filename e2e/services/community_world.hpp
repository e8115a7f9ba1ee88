#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "testing/fake_https_server.hpp"

namespace e2e {

// What a player of the community meets: the manifest of "Brumeval" (Minecraft 1.21, vanilla, one mod,
// a background picture), a Microsoft sign-in whose code "E2E-CODE" is approved only once
// approve_sign_in() was called (a refresh is always granted, with the token "refresh-1", once the
// tokens are not held), a mod whose download waits while the mods are held, the Xbox Live and
// Minecraft replies of the player "Steve" with a skin, a small Minecraft (whose url-only library can be
// answered once with a page instead of the jar) and a Java runtime whose "java" is a
// script. Run as the game, that script appends its arguments (tab-separated, one run a line) to the file
// named by E2E_GAME_RUNS in its environment and exits 0.
class CommunityWorld {
 public:
  // `picture` is a PNG served as the skin and as the background.
  CommunityWorld(testing::FakeHttpsServer& server, std::filesystem::path picture);

  // Every service answers as for runs that go well, the sign-in waits again for approval, the mods
  // are released, and the requests seen so far are forgotten.
  void serve();
  void approve_sign_in();
  // While held, a download of the mod waits (half a minute at most) for release_mods(), so that a
  // launch can be seen in the middle of its progress.
  void hold_mods();
  void release_mods();
  // While held, a refresh of the Microsoft tokens waits the same way for release_tokens(): the
  // moment between a Play's check of its folder and the writing of the renewed account.
  void hold_tokens();
  void release_tokens();
  // The next request of the small Minecraft's url-only library is answered 300 with a page that
  // lists mirrors and no Location, as a repository's choice page is; the ones after it, with the jar.
  void page_library_once();
  // The same with a 206 that carries the jar's first half, a part that no range asked for.
  void cut_library_once();

 private:
  struct Gates;
  testing::FakeHttpsServer& server_;
  std::string picture_;
  std::shared_ptr<Gates> gates_;
};

}  // namespace e2e
