// The handlers as the dispatcher starts them, on an application without a display.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "app_state.hpp"
#include "commands/dispatch.hpp"
#include "invocation_test_support.hpp"
#include "service_endpoints.hpp"
#include "store/settings.hpp"
#include "testing/headless_app.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using invocation_test::Answer;

class CommandHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    server.reset();
    app.manage<AppState>(data);
  }

  Answer call(std::string command, nlohmann::json args = nlohmann::json::object()) {
    std::promise<Answer> answer;
    shell::Invocation invocation(app, "main", std::move(command), std::move(args),
                                 std::make_shared<invocation_test::PromiseSink>(answer));
    EXPECT_TRUE(invoke_handler(invocation));
    return answer.get_future().get();
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir scratch;
  const fs::path data = scratch / "data";
  testing::HeadlessApp headless;
  const shell::AppHandle app = headless.handle();
};

TEST_F(CommandHandlers, BootstrapAnswersWhatThePageDrawsAndCachesTheManifest) {
  server.route(
      "GET",
      testing::service_prefix(&launch_core::ServiceEndpoints::distribution) +
          "/static/selbor-launcher/manifest.json",
      testing::FakeResponse{
          .body = R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h"}})"});

  const auto answer = call("bootstrap");

  ASSERT_TRUE(answer.ok) << answer.text;
  const auto page = nlohmann::json::parse(answer.text);
  EXPECT_EQ(page["launcherVersion"], "1.1.0");
  EXPECT_EQ(page["manifest"]["minecraft"]["version"], "1.21");
  EXPECT_EQ(page["manifestError"], nullptr);
  EXPECT_EQ(page["account"], nullptr);
  EXPECT_EQ(page["gameDirectory"], (data / "instance").string());
  ASSERT_TRUE(manifest_snapshot(app.state<AppState>()));
  EXPECT_TRUE(fs::is_regular_file(data / "settings.json"));
}

TEST_F(CommandHandlers, SaveSettingsAnswersTheNormalisedSettings) {
  const auto answer = call("save_settings", {{"settings", {{"maxRamMb", 100}, {"javaPath", " "}}}});
  EXPECT_EQ(answer, (Answer{true, R"({"maxRamMb":1024,"extraJvmArgs":"","javaPath":null,"windowWidth":null,)"
                                  R"("windowHeight":null,"fullscreen":false,"keepLauncherOpen":false,)"
                                  R"("wrapperCommand":""})"}));
  EXPECT_EQ(load_settings(data).maxRamMb, 1024u);
}

TEST_F(CommandHandlers, AnArgumentErrorAnswersBeforeAnythingIsWritten) {
  EXPECT_EQ(call("save_settings"), (Answer{false, "command save_settings: missing argument settings"}));
  EXPECT_EQ(call("save_settings", {{"settings", {{"maxRamMb", "4096"}}}}).ok, false);
  EXPECT_FALSE(fs::exists(data / "settings.json"));
}

TEST_F(CommandHandlers, SignOutAndRepairAnswerNull) {
  fs::create_directories(data);
  std::ofstream(data / "account.json") << R"({"uuid": "u", "username": "n", "refreshToken": "t"})";
  EXPECT_EQ(call("sign_out"), (Answer{true, "null"}));
  EXPECT_EQ(call("sign_out"), (Answer{true, "null"}));
  EXPECT_FALSE(fs::exists(data / "account.json"));

  EXPECT_EQ(call("repair"), (Answer{true, "null"}));
  EXPECT_TRUE(fs::is_regular_file(data / "state.json"));
}

TEST_F(CommandHandlers, HandlersWithNothingToWorkOnAnswerTheirOwnTexts) {
  const std::pair<Answer, Answer> cases[] = {
      {call("sign_in_wait"), {false, "Erreur de connexion Microsoft : aucune connexion en cours"}},
      {call("sign_in_cancel"), {true, "null"}},
      {call("player_skin"), {false, "Erreur de connexion Microsoft : aucun compte connecté"}},
      {call("ad_image"), {false, "aucune image de publicité à afficher"}},
      {call("open_external"), {false, "command open_external: missing argument url"}},
      {call("open_external", {{"url", 42}}), {false, "command open_external: argument url must be a string"}},
      {call("open_external", {{"url", "file:///etc/passwd"}}), {false, "lien non autorisé"}},
  };
  for (const auto& [answer, expected] : cases) EXPECT_EQ(answer, expected) << expected.text;
}

TEST_F(CommandHandlers, PlayAnswersTheRunsFailureAndMayRunAgain) {
  const std::string failure = "Erreur réseau : le serveur a répondu 404 Not Found pour le manifest";
  EXPECT_EQ(call("play"), (Answer{false, failure}));
  EXPECT_FALSE(app.state<AppState>().launching);
  EXPECT_EQ(call("play"), (Answer{false, failure}));

  app.state<AppState>().launching = true;  // a run in progress
  EXPECT_EQ(call("play"), (Answer{false, "un lancement est déjà en cours"}));
  EXPECT_EQ(server.requests().size(), 2u) << "the refused play fetched nothing";
}

}  // namespace
}  // namespace launcher
