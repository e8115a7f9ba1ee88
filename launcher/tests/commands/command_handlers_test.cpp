// The handlers as the dispatcher starts them, on an application without a display.
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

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
using namespace std::chrono_literals;
using invocation_test::Answer;

class CommandHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake server is shared across tests, so its routes and recorded requests are cleared
    // before each one.
    server.reset();
    // Roots the application state in the scratch data directory, so every file a handler writes
    // lands under it.
    app.manage<AppState>(data);
  }

  // Starts the named command as the dispatcher would and blocks until its reply reaches the
  // promise.
  Answer call(std::string command, nlohmann::json args = nlohmann::json::object()) {
    std::promise<Answer> answer;
    shell::Invocation invocation(app, "main", std::move(command), std::move(args),
                                 std::make_shared<invocation_test::PromiseSink>(answer));
    // True means a handler took the command; a false result would leave the promise unset and
    // block the wait below.
    EXPECT_TRUE(invoke_handler(invocation));
    return answer.get_future().get();
  }

  // Members are built in declaration order: data needs scratch and app needs headless, so
  // reordering them breaks construction.
  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir scratch;
  const fs::path data = scratch / "data";
  testing::HeadlessApp headless;
  const shell::AppHandle app = headless.handle();
};

// The manifest route is the only one registered, so this answer is built from the fake
// distribution service alone.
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
  // After the bootstrap, the fetched manifest is kept in the state's cache, and the settings file
  // exists on disk.
  ASSERT_TRUE(manifest_snapshot(app.state<AppState>()));
  EXPECT_TRUE(fs::is_regular_file(data / "settings.json"));
}

TEST_F(CommandHandlers, SaveSettingsAnswersTheNormalisedSettings) {
  // A maximum of 100 MB is raised to 1024 and a blank Java path becomes null, as the stored file
  // shows too.
  const auto answer = call("save_settings", {{"settings", {{"maxRamMb", 100}, {"javaPath", " "}}}});
  EXPECT_EQ(answer, (Answer{true, R"({"maxRamMb":1024,"extraJvmArgs":"","javaPath":null,"windowWidth":null,)"
                                  R"("windowHeight":null,"fullscreen":false,"keepLauncherOpen":false,)"
                                  R"("wrapperCommand":""})"}));
  EXPECT_EQ(load_settings(data).maxRamMb, 1024u);
}

TEST_F(CommandHandlers, AnArgumentErrorAnswersBeforeAnythingIsWritten) {
  EXPECT_EQ(call("save_settings"), (Answer{false, "command save_settings: missing argument settings"}));
  // A string where a number is expected fails too; neither failure creates the settings file.
  EXPECT_EQ(call("save_settings", {{"settings", {{"maxRamMb", "4096"}}}}).ok, false);
  EXPECT_FALSE(fs::exists(data / "settings.json"));
}

TEST_F(CommandHandlers, SignOutAndRepairAnswerNull) {
  fs::create_directories(data);
  std::ofstream(data / "account.json") << R"({"uuid": "u", "username": "n", "refreshToken": "t"})";
  EXPECT_EQ(call("sign_out"), (Answer{true, "null"}));
  // A second sign-out with no stored account still answers null.
  EXPECT_EQ(call("sign_out"), (Answer{true, "null"}));
  EXPECT_FALSE(fs::exists(data / "account.json"));

  // Repair answers null and leaves a state.json behind in the data directory.
  EXPECT_EQ(call("repair"), (Answer{true, "null"}));
  EXPECT_TRUE(fs::is_regular_file(data / "state.json"));
}

// The fixture starts with an empty data directory and no sign-in, so each of these commands fails
// or answers in its own way.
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

// No manifest route is registered, so each run fails on the manifest fetch with the server's 404,
// and the launching flag is reset afterward.
TEST_F(CommandHandlers, PlayAnswersTheRunsFailureAndMayRunAgain) {
  const std::string failure = "Erreur réseau : le serveur a répondu 404 Not Found pour le manifest";
  EXPECT_EQ(call("play"), (Answer{false, failure}));
  EXPECT_FALSE(app.state<AppState>().launching);
  EXPECT_EQ(call("play"), (Answer{false, failure}));

  app.state<AppState>().launching = true;  // a run in progress
  EXPECT_EQ(call("play"), (Answer{false, "un lancement est déjà en cours"}));
  // Both failed runs asked for the manifest once each; the third play was refused before any
  // request.
  EXPECT_EQ(server.requests().size(), 2u) << "the refused play fetched nothing";
}

// Holds the requests that reach it until it is opened.
class Gate {
 public:
  // Announces the arrival first, so wait_arrived can see it, then blocks the server's handler
  // thread until open() is called.
  void pass() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  // False when fewer than `count` requests arrived within the bound (the commands never got there).
  bool wait_arrived(int count) {
    std::unique_lock lock(mutex_);
    // The 60 s bound only keeps a broken run from hanging the test.
    return changed_.wait_for(lock, 60s, [&] { return arrived_ >= count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

// Four skin requests are more than the command threads, so the two quick commands answer only if
// held skins do not occupy the threads they need.
TEST_F(CommandHandlers, QuickCommandsAnswerWhileMoreSlowOnesThanCommandThreadsAreStillPending) {
  // The headless application has two command threads and two blocking threads.
  constexpr int kSlow = 4;
  fs::create_directories(data);
  std::ofstream(data / "account.json") << R"({"uuid": "u", "username": "n", "refreshToken": "t"})";
  Gate gate;
  // Opened however the test ends, so that no request stays held.
  const std::unique_ptr<Gate, void (*)(Gate*)> opened_at_end(&gate, [](Gate* held) { held->open(); });
  server.route("GET",
               testing::service_prefix(&launch_core::ServiceEndpoints::session_server) +
                   "/session/minecraft/profile/u",
               [&gate](const testing::RecordedRequest&) {
                 gate.pass();
                 return testing::FakeResponse{.status = 503};
               });
  std::array<std::promise<Answer>, kSlow> skins;
  for (auto& skin : skins) {
    shell::Invocation invocation(app, "main", "player_skin", nlohmann::json::object(),
                                 std::make_shared<invocation_test::PromiseSink>(skin));
    ASSERT_TRUE(invoke_handler(invocation));
  }
  // Waiting for two arrivals proves the skin work is in flight, without depending on how many
  // threads run at once.
  ASSERT_TRUE(gate.wait_arrived(2)) << "the skin requests did not start";

  std::promise<Answer> cancel;
  std::promise<Answer> save;
  for (auto& [command, args, answer] :
       {std::tuple{"sign_in_cancel", nlohmann::json::object(), &cancel},
        std::tuple{"save_settings", nlohmann::json{{"settings", nlohmann::json::object()}}, &save}}) {
    shell::Invocation invocation(app, "main", command, args,
                                 std::make_shared<invocation_test::PromiseSink>(*answer));
    ASSERT_TRUE(invoke_handler(invocation));
  }
  auto cancelled = cancel.get_future();
  auto saved = save.get_future();
  // A bound only so that a held runtime fails the test instead of hanging it.
  ASSERT_EQ(cancelled.wait_for(60s), std::future_status::ready) << "sign_in_cancel waited for the skins";
  ASSERT_EQ(saved.wait_for(60s), std::future_status::ready) << "save_settings waited for the skins";
  EXPECT_EQ(cancelled.get(), (Answer{true, "null"}));
  EXPECT_TRUE(saved.get().ok);
  std::vector<std::future<Answer>> skin_answers;
  for (auto& skin : skins) skin_answers.push_back(skin.get_future());
  // A zero wait is checked against the state at that moment: none of the skins has answered yet.
  for (auto& answer : skin_answers)
    EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout) << "the skins are still pending";

  gate.open();
  // After the gate opens, each held request gets its 503 and each skin invocation fails on its
  // own.
  for (auto& answer : skin_answers) EXPECT_FALSE(answer.get().ok) << "each skin answers its own failure";
}

}  // namespace
}  // namespace launcher
