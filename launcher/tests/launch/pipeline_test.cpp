#include "launch/pipeline.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "auth_test_support.hpp"
#include "commands/bootstrap.hpp"
#include "io/hash.hpp"
#include "json/json.hpp"
#include "launch/game_event.hpp"
#include "launch/launcher_profiles.hpp"
#include "launcher_log.hpp"
#include "probe_test_support.hpp"
#include "reply_test_support.hpp"
#include "setup.hpp"
#include "shell/runtime.hpp"
#include "store/account_store.hpp"
#include "store/install_state.hpp"
#include "store/settings.hpp"
#include "testing/fixtures.hpp"
#include "testing/read_only_mount.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/small_game.hpp"
#include "testing/small_tmpfs.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using auth_test::answer_chain;
using auth_test::json_reply;
using auth_test::route_path;
using launch_core::ServiceEndpoints;
using testing::FakeResponse;

using ::testing::sha1_of;

// Creates the parents, truncates any earlier content, then sets the permissions; the default owner
// read-write leaves the file not executable, which the "configured Java not executable" case
// relies on.
void write_text(const fs::path& path, std::string_view text,
                fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(path, perms);
}

const fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

// What the page received, in order, from any thread.
class RecordingEmitter {
 public:
  // Throws `failure` from the emitter when a progress event enters the stage `stage`.
  void fail_on_stage(std::string stage, std::function<void()> failure) {
    // Only one failing stage is held; a later call replaces it.
    fail_stage_ = std::move(stage);
    failure_ = std::move(failure);
  }

  // The emitter may be called from any thread. The failure check runs before the lock, so a
  // throwing failure leaves that event unrecorded and escapes into the pipeline.
  EventEmitter emitter() {
    return [this](std::string event, std::string payload) {
      if (failure_ && event == progress_event &&
          payload.find(fmt::format(R"("stage":"{}")", fail_stage_)) != std::string::npos) {
        failure_();
      }
      std::lock_guard lock(mutex_);
      events_.emplace_back(std::move(event), std::move(payload));
    };
  }

  // Parses each progress payload back into ProgressPayload; an unreadable one fails the test and
  // is dropped.
  std::vector<ProgressPayload> progress() const {
    std::vector<ProgressPayload> out;
    for (const auto& [event, payload] : events()) {
      if (event != progress_event) continue;
      auto read = launch_core::json::read<ProgressPayload>(payload);
      EXPECT_TRUE(read) << payload;
      if (read) out.push_back(std::move(*read));
    }
    return out;
  }

  // Every stage entered, in order.
  std::vector<std::string> stages() const {
    std::vector<std::string> out;
    for (const auto& payload : progress()) {
      // Consecutive events of one stage collapse into a single entry, so a stage entered again
      // after another appears twice.
      if (out.empty() || out.back() != payload.stage) out.push_back(payload.stage);
    }
    return out;
  }

  std::vector<std::string> game_events() const {
    std::vector<std::string> out;
    for (const auto& [event, payload] : events()) {
      if (event == game_event) out.push_back(payload);
    }
    return out;
  }

 private:
  // Copies under the lock, so readers never iterate while another thread appends.
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
  std::string fail_stage_;
  std::function<void()> failure_;
};

// Records each window call by name, in order, for the tests to compare with the expected sequence.
class FakeWindow final : public MainWindow {
 public:
  void hide() override { calls.push_back("hide"); }
  void unminimize() override { calls.push_back("unminimize"); }
  void show() override { calls.push_back("show"); }
  void focus() override { calls.push_back("focus"); }
  std::vector<std::string> calls;
};

// PATH as the test found it, put back afterwards: a run may change it for the whole process.
class PathGuard {
 public:
  // Saved at construction; the destructor restores the value only when there was one to save.
  PathGuard() {
    if (const char* value = std::getenv("PATH")) saved_ = value;
  }
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;
  ~PathGuard() {
    if (saved_) ::setenv("PATH", saved_->c_str(), 1);
  }
  // Unset reads as empty, so expectations can join a directory and a colon in front of it.
  static std::string current() {
    const char* value = std::getenv("PATH");
    return value ? value : "";
  }

 private:
  std::optional<std::string> saved_;
};

constexpr std::string_view kMinecraft = "1.21";
constexpr std::string_view kForgeId = "1.21-forge-51.0.33";
constexpr std::string_view kRuntime = testing::kSmallRuntime;
// Body of the one mod the manifest lists; its SHA-1 goes into the manifest's mod entry and into
// the recorded managed files.
const std::string kMod = "example mod bytes";
// The runtime's last file in path order, after its java.
const std::string kModules = testing::small_runtime_modules();

// The whole road of a press of Play against the fake services: a launcher manifest on the
// distribution server, the Microsoft and Minecraft sign-in replies, a small Minecraft 1.21 on
// Mojang's hosts and a Java runtime whose "java" is a script. That script stands in for every Java
// the launcher may run: asked for "-version" it answers, run as a Forge installer ("-jar") it
// writes the Forge version file, and run as the game it records its arguments and exits with 3.
class PlayRoad {
 public:
  // Every road starts with services answering normally and an account already stored with
  // "old-refresh", which the token route answers with "rotated-refresh".
  PlayRoad() {
    serve_all();
    EXPECT_TRUE(
        save_account(data.path(), {.uuid = "069a", .username = "Steve", .refreshToken = "old-refresh"}));
  }

  // Every service answers as for a run that goes well.
  void serve_all() {
    // Resetting also clears the requests recorded so far, which is why
    // ASecondRunReusesTheInstallationAndTheRuntime counts from zero after calling this again.
    server.reset();
    serve_manifest(manifest_json());
    server.route("POST", route_path(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_token.srf"),
                 json_reply(R"({"access_token":"ms-access","refresh_token":"rotated-refresh"})"));
    answer_chain(server);
    serve_minecraft(version_json());
    serve_runtime();
    server.route("GET", "/files/example.jar", FakeResponse{.body = kMod});
  }

  std::string manifest_json(std::string_view loader = R"({"kind":"vanilla"})",
                            std::string_view minecraft = kMinecraft) const {
    // Doubled braces are literal braces for fmt; the loader is spliced in as raw JSON, and the
    // mod's URL points back at this fake server with the SHA-1 of kMod.
    return fmt::format(
        R"({{"manifestVersion":1,"minecraft":{{"version":"{}","loader":{}}},
            "server":{{"host":"play.example.net","port":25570}},
            "java":{{"extraJvmArgs":["-Dcommunity=1"]}},
            "mods":[{{"path":"mods/example.jar","url":"{}","sha1":"{}"}}]}})",
        minecraft, loader, server.url("/files/example.jar"), sha1_of(kMod));
  }

  void serve_manifest(std::string body) {
    server.route("GET", route_path(&ServiceEndpoints::distribution, "/static/selbor-launcher/manifest.json"),
                 json_reply(body));
  }

  std::string version_json(std::string_view main_class = testing::kSmallMainClass) const {
    return testing::small_version_json(server, main_class);
  }

  // Also serves the Forge 1.21-51.0.33 installer jar, so a manifest switched to that Forge needs
  // no other route.
  void serve_minecraft(std::string version) {
    testing::serve_small_minecraft(server, std::move(version));
    server.route("GET",
                 route_path(&ServiceEndpoints::forge_maven,
                            "/net/minecraftforge/forge/1.21-51.0.33/forge-1.21-51.0.33-installer.jar"),
                 FakeResponse{.body = "installer jar bytes"});
  }

  static std::string version_manifest_path() { return testing::small_version_manifest_path(); }
  static std::string runtime_index_path() { return testing::small_runtime_index_path(); }

  void serve_runtime() { testing::serve_small_runtime(server, java_script()); }

  // The stand-in for every Java; each run appends its arguments, tab-separated, to java-runs.txt.
  std::string java_script() const {
    const std::string forge_version = fmt::format(
        R"({{"id":"{}","inheritsFrom":"1.21","mainClass":"example.ForgeMain","libraries":[]}})", kForgeId);
    // The script exits at once for -version without recording, appends every other run's arguments
    // joined by tabs (IFS set to a tab inside a subshell), writes the Forge version JSON under its
    // fourth argument's versions folder when run with -jar, and otherwise prints one line and
    // exits 3.
    return fmt::format(R"(#!/bin/sh
[ "$1" = "-version" ] && exit 0
(IFS='	'; printf '%s\n' "$*") >> '{}'
if [ "$1" = "-jar" ]; then
  mkdir -p "$4/versions/{}" && printf '%s' '{}' > "$4/versions/{}/{}.json"
  exit 0
fi
echo "game output"
exit 3
)",
                       runs_file().native(), kForgeId, forge_version, kForgeId, kForgeId);
  }

  fs::path runs_file() const { return data / "java-runs.txt"; }
  // Where the installed runtime's java is expected, under the mac-os-arm64 platform folder of the
  // small runtime.
  fs::path runtime_java() const {
    return data / "minecraft/runtime" / kRuntime / "mac-os-arm64" / kRuntime / "bin/java";
  }

  // Every run of a stand-in Java, each as its argument list.
  std::vector<std::vector<std::string>> java_runs() const {
    // No file means no run other than -version probes.
    std::vector<std::vector<std::string>> runs;
    if (!fs::exists(runs_file())) return runs;
    std::istringstream lines(testing::read_file(runs_file()));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> args;
      std::istringstream words(line);
      for (std::string word; std::getline(words, word, '\t');) args.push_back(word);
      runs.push_back(std::move(args));
    }
    return runs;
  }

  void write_settings_json(std::string_view json) { write_text(data / "settings.json", json); }

  // Uses this road's own recorder, so tests that want a separate record for a later play call
  // run_play with their own emitter.
  AppResult<void> play() {
    return run_play(
        {.data_dir = data.path(), .state = state, .emitter = recorder.emitter(), .window = window});
  }

  // The launcher log's messages without their time stamps.
  std::vector<std::string> log_lines() const {
    // Each line must look like "[stamp] message"; the text after the first "] " is kept.
    std::vector<std::string> lines;
    std::istringstream in(testing::read_file(logs_dir(data.path()) / "launcher.log"));
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(line.starts_with("[") && line.find("] ") != std::string::npos) << line;
      lines.push_back(line.substr(line.find("] ") + 2));
    }
    return lines;
  }

  // Counts the recorded requests whose path equals `path` exactly.
  std::size_t requests_to(std::string_view path) const {
    const auto requests = server.requests();
    return static_cast<std::size_t>(
        std::ranges::count_if(requests, [&](const auto& request) { return request.path == path; }));
  }

  // "(succeeded)" lets an ASSERT_EQ on success print the error text whenever a run fails.
  std::string failure_text(const AppResult<void>& result) const {
    return result ? std::string("(succeeded)") : result.error().display();
  }

  // The shared fake server, reset by the constructor's serve_all. Members are built in declaration
  // order, so path_guard exists before any test body sets PATH and saves the value the test found.
  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir data;
  AppState state{data.path()};
  RecordingEmitter recorder;
  FakeWindow window;
  PathGuard path_guard;
};

// PlayRoad is inherited protected, so test bodies reach its members directly.
class PlayPipelineTest : public ::testing::Test, protected PlayRoad {};

// A reply that the fake service gives only once the test lets it go: a run that reaches it waits
// there, in the middle of its step, while the test does what a user would do meanwhile.
class HeldReply {
 public:
  // The gate is shared with every copy of the handler, so the handler keeps a valid gate on the
  // server's side.
  explicit HeldReply(FakeResponse reply) : gate_(std::make_shared<Gate>()) {
    gate_->reply = std::move(reply);
  }
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;
  // A run still held would never end.
  ~HeldReply() { release(); }

  testing::FakeHandler handler() const {
    // Marks the gate reached and wakes reached_by, then blocks this request until release; the
    // stored reply is returned only afterwards.
    return [gate = gate_](const testing::RecordedRequest&) {
      std::unique_lock lock(gate->mutex);
      gate->reached = true;
      gate->changed.notify_all();
      gate->changed.wait(lock, [&] { return gate->released; });
      return gate->reply;
    };
  }

  // Waits until a request reached the reply; false when `run` ended without reaching it.
  bool reached_by(const std::future<AppResult<void>>& run) {
    std::unique_lock lock(gate_->mutex);
    // Polls every 50 ms, so a run that ends without reaching this route returns false instead of
    // leaving the test waiting for ever.
    while (!gate_->changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return gate_->reached; })) {
      if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return false;
    }
    return true;
  }

  // Calling it again, as the destructor does, changes nothing.
  void release() {
    std::lock_guard lock(gate_->mutex);
    gate_->released = true;
    gate_->changed.notify_all();
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool released = false;
    FakeResponse reply;
  };
  std::shared_ptr<Gate> gate_;
};

// The identity platform rotating the refresh token at every refresh and taking only the newest one
// ("refresh-1", then "refresh-2", ...): an older token is refused as Microsoft refuses it.
class RotatingTokenService {
 public:
  testing::FakeHandler handler() const {
    // Splits the form body on '&' and looks for exactly refresh_token=refresh-N, with N the
    // newest. With N = 1, a request with refresh-1 gets refresh-2 back and N becomes 2, so
    // refresh-1 is refused from then on. Any other body gets a 400 invalid_grant.
    return [state = state_](const testing::RecordedRequest& request) {
      std::lock_guard lock(state->mutex);
      const std::string expected = fmt::format("refresh_token=refresh-{}", state->newest);
      std::istringstream fields(request.body);
      for (std::string field; std::getline(fields, field, '&');) {
        if (field != expected) continue;
        ++state->newest;
        return json_reply(
            fmt::format(R"({{"access_token":"ms-access","refresh_token":"refresh-{}"}})", state->newest));
      }
      return json_reply(
          R"({"error":"invalid_grant","error_description":"AADSTS70000: The provided value for the input parameter 'refresh_token' or 'assertion' is not valid."})",
          400);
    };
  }

  // The only refresh token the service still takes.
  std::string newest() const {
    std::lock_guard lock(state_->mutex);
    return fmt::format("refresh-{}", state_->newest);
  }

 private:
  struct State {
    std::mutex mutex;
    int newest = 1;
  };
  // Shared so that handler copies installed on the server and newest() see the same count.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The token route of the identity platform, which the rotating and held handlers replace.
std::string token_path() {
  return route_path(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_token.srf");
}

// Whether `args` holds `part` as consecutive arguments.
bool holds_in_order(const std::vector<std::string>& args, const std::vector<std::string>& part) {
  // Searches for a contiguous subsequence; an empty part matches at the start, which counts only
  // when args is not empty.
  return std::ranges::search(args, part).begin() != args.end();
}

// The runtime index answers an error page ("absent") and no java answers on PATH: the runtime's
// failure, kind included, then what to do about it.
const std::string kNoJava =
    "Erreur d'installation : Erreur d'installation : liste des runtimes Java illisible (parse error at line "
    "1, column 1: syntax error while parsing value - invalid literal; last read: 'a'). Installe Java 21 "
    "manuellement puis réessaie";

// The log line of a first run: the one mod downloaded, nothing removed, nothing unchanged.
const std::string kSynchronised = "synchronisation : 1 téléchargé(s), 0 supprimé(s), 0 inchangé(s)";

TEST_F(PlayPipelineTest, AFreshRunInstallsEverythingAndFollowsTheGameToItsEnd) {
  // maxRamMb 2048 shows up below as -Xmx2048M, preceded by -Xms1024M.
  write_settings_json(R"({"windowWidth":1280,"windowHeight":720,"maxRamMb":2048})");
  const std::string path_before = PathGuard::current();

  ASSERT_EQ(failure_text(play()), "(succeeded)");

  EXPECT_EQ(recorder.stages(), (std::vector<std::string>{
                                   "Vérification des mises à jour", "Connexion à ton compte Microsoft",
                                   "Installation de Minecraft 1.21", "Installation de Java",
                                   "Vérification des mods", "Téléchargement des mods", "Démarrage du jeu"}));
  EXPECT_EQ(recorder.game_events(), (std::vector<std::string>{R"({"status":"started","code":null})",
                                                              R"({"status":"exited","code":3})"}));
  // Hidden once the game starts, then unminimized, shown and focused in that order once it ends.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"hide", "unminimize", "show", "focus"}));

  const InstallState recorded = load_install_state(data.path());
  EXPECT_EQ(recorded, (InstallState{.versionId = "1.21",
                                    .minecraftVersion = "1.21",
                                    .loaderSignature = "Vanilla:latest",
                                    .javaExecutable = runtime_java().native(),
                                    .managedFiles = {{"mods/example.jar", sha1_of(kMod)}}}));
  // The stored uuid becomes the full profile id from the sign-in replies, and the token becomes
  // the rotated one.
  EXPECT_EQ(load_account(data.path()), (StoredAccount{.uuid = "063369d4c98bb926ac9626115ecc4fad",
                                                      .username = "Steve",
                                                      .refreshToken = "rotated-refresh"}));
  const auto cached = manifest_snapshot(state);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->server.host, "play.example.net");
  EXPECT_EQ(testing::read_file(data / "instance/mods/example.jar"), kMod);

  EXPECT_EQ(log_lines(), (std::vector<std::string>{"lancement demandé",
                                                   "manifest : Minecraft 1.21 / Vanilla:latest / 1 mod(s)",
                                                   "java : " + runtime_java().native(), kSynchronised,
                                                   "jeu démarré", "jeu terminé (code Some(3))"}));

  // The game ran under the installed runtime with the account, the settings and the server.
  const auto runs = java_runs();
  // One recorded run: the script records nothing for a -version probe, so only the game appears.
  ASSERT_EQ(runs.size(), 1u);
  const auto& args = runs[0];
  // The first JVM argument, before the manifest's extra JVM argument.
  EXPECT_EQ(args.front(), "-Xms1024M");
  EXPECT_TRUE(holds_in_order(args, {"-Xms1024M", "-Xmx2048M", "-Dcommunity=1"}));
  EXPECT_TRUE(holds_in_order(args, {"net.minecraft.client.main.Main", "--username", "Steve", "--uuid",
                                    "063369d4c98bb926ac9626115ecc4fad", "--accessToken", "mc-token",
                                    "--gameDir", (data / "instance").native()}));
  EXPECT_TRUE(holds_in_order(args, {"--width", "1280", "--height", "720"}));
  EXPECT_TRUE(holds_in_order(args, {"--server", "play.example.net", "--port", "25570"}));
  // The game's standard output goes to selbor-latest.log in the instance's logs folder.
  EXPECT_EQ(testing::read_file(data / "instance/logs/selbor-latest.log"), "game output\n");

  // Vanilla needs neither the installers' profile file nor a Java first on PATH.
  EXPECT_FALSE(fs::exists(data / "minecraft/launcher_profiles.json"));
  EXPECT_EQ(PathGuard::current(), path_before);
}

TEST_F(PlayPipelineTest, EachStageEntersAtItsBandAndThePercentageNeverFalls) {
  ASSERT_EQ(failure_text(play()), "(succeeded)");

  // Stage entries and completed counts carry no detail; every other event is throttled and so
  // comes or not depending on timing.
  std::vector<ProgressPayload> milestones;
  // Each payload is compared with the one before it, so the overall percentage may stay the same
  // but never fall.
  float last = 0;
  for (auto& payload : recorder.progress()) {
    EXPECT_GE(payload.global_percent, last) << payload.stage << " / " << payload.detail;
    last = static_cast<float>(payload.global_percent);
    if (payload.detail.empty()) milestones.push_back(std::move(payload));
  }
  // Stage entries sit at fixed overall percentages 0, 4, 8, 58, 72, 80 and 95; the mods stage also
  // sends a completed one-of-one event at 95 before the game stage enters at the same 95.
  EXPECT_EQ(milestones, (std::vector<ProgressPayload>{
                            {"Vérification des mises à jour", "", 0, 0, true, 0},
                            {"Connexion à ton compte Microsoft", "", 0, 0, true, 4},
                            {"Installation de Minecraft 1.21", "", 0, 0, true, 8},
                            {"Installation de Java", "", 0, 0, true, 58},
                            {"Vérification des mods", "", 0, 0, true, 72},
                            {"Téléchargement des mods", "", 0, 0, true, 80},
                            {"Téléchargement des mods", "", 1, 1, false, 95},
                            {"Démarrage du jeu", "", 0, 0, true, 95},
                        }));
}

TEST_F(PlayPipelineTest, ASecondRunReusesTheInstallationAndTheRuntime) {
  ASSERT_EQ(failure_text(play()), "(succeeded)");
  const InstallState first = load_install_state(data.path());
  // Fresh routes also clear the recorded requests, so the counts below cover only the second run.
  serve_all();
  RecordingEmitter second;
  ASSERT_EQ(failure_text(run_play(
                {.data_dir = data.path(), .state = state, .emitter = second.emitter(), .window = window})),
            "(succeeded)");

  // No Minecraft or Java installation stage, and no download stage since the mod is unchanged.
  EXPECT_EQ(second.stages(),
            (std::vector<std::string>{"Vérification des mises à jour", "Connexion à ton compte Microsoft",
                                      "Vérification des mods", "Démarrage du jeu"}));
  EXPECT_EQ(requests_to(version_manifest_path()), 0u);
  EXPECT_EQ(requests_to("/files/client.jar"), 0u);
  EXPECT_EQ(requests_to(runtime_index_path()), 0u);
  EXPECT_EQ(requests_to("/files/example.jar"), 0u);
  EXPECT_EQ(load_install_state(data.path()), first);
  // Two game runs in total, one for each play.
  EXPECT_EQ(java_runs().size(), 2u);
  const auto lines = log_lines();
  // The log accumulates: six lines from the first run, then six from the second.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + 6, lines.end()),
      (std::vector<std::string>{"lancement demandé", "manifest : Minecraft 1.21 / Vanilla:latest / 1 mod(s)",
                                "java : " + runtime_java().native(),
                                "synchronisation : 0 téléchargé(s), 0 supprimé(s), 1 inchangé(s)",
                                "jeu démarré", "jeu terminé (code Some(3))"}));
}

TEST_F(PlayPipelineTest, AnotherLoaderOrAMissingVersionFileInstallsAgain) {
  ASSERT_EQ(failure_text(play()), "(succeeded)");
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The second case changes only the loader's version to empty, which changes the signature
  // without changing what is installed.
  const Case cases[] = {
      {"version file deleted", [&] { fs::remove(data / "minecraft/versions/1.21/1.21.json"); }},
      {"loader version now empty",
       [&] { serve_manifest(manifest_json(R"({"kind":"vanilla","version":""})")); }},
  };
  // Cases run one after another on the same data, each after the install left by the run before
  // it.
  for (const auto& c : cases) {
    c.change();
    RecordingEmitter again;
    ASSERT_EQ(failure_text(run_play(
                  {.data_dir = data.path(), .state = state, .emitter = again.emitter(), .window = window})),
              "(succeeded)")
        << c.name;
    const auto stages = again.stages();
    EXPECT_NE(std::ranges::find(stages, "Installation de Minecraft 1.21"), stages.end()) << c.name;
    // The recorded Java is still reused, so only Minecraft is installed again.
    EXPECT_EQ(std::ranges::find(stages, "Installation de Java"), stages.end()) << c.name;
  }
  // The last case records the empty-version signature "Vanilla:", distinct from "Vanilla:latest".
  EXPECT_EQ(load_install_state(data.path()).loaderSignature, "Vanilla:");
}

TEST_F(PlayPipelineTest, ForgeWithAConfiguredJavaPutsItFirstOnPathForTheInstaller) {
  const fs::path java = data / "jdk/bin/java";
  write_text(java, java_script(), kExecutable);
  write_settings_json(fmt::format(R"({{"javaPath":"{}"}})", java.native()));
  serve_manifest(manifest_json(R"({"kind":"forge","version":"1.21-51.0.33"})"));
  const std::string path_before = PathGuard::current();

  ASSERT_EQ(failure_text(play()), "(succeeded)");

  // No Java stage: the configured Java is used as it is, and no runtime is fetched.
  EXPECT_EQ(recorder.stages(),
            (std::vector<std::string>{"Vérification des mises à jour", "Connexion à ton compte Microsoft",
                                      "Installation de Minecraft 1.21", "Vérification des mods",
                                      "Téléchargement des mods", "Démarrage du jeu"}));
  // The configured Java's directory goes before the PATH found at the start, and it is still there
  // after the play.
  EXPECT_EQ(PathGuard::current(), (data / "jdk/bin").native() + ":" + path_before);
  // Forge gets the installers' profile file, with the fixed body since none existed.
  EXPECT_EQ(testing::read_file(data / "minecraft/launcher_profiles.json"),
            R"({"profiles":{},"settings":{"enableAdvanced":false,"keepLauncherOpen":false},"version":3})");
  EXPECT_EQ(requests_to(runtime_index_path()), 0u);

  const auto recorded = load_install_state(data.path());
  EXPECT_EQ(recorded.versionId, std::string(kForgeId));
  EXPECT_EQ(recorded.loaderSignature, "Forge:1.21-51.0.33");
  EXPECT_EQ(recorded.javaExecutable, java.native());

  const auto runs = java_runs();
  ASSERT_EQ(runs.size(), 2u);
  // The first run is the installer, launched from the downloaded jar under versions/.installers
  // with the game root as its fourth argument, where the script writes the Forge version JSON.
  EXPECT_EQ(runs[0],
            (std::vector<std::string>{
                "-jar", (data / "minecraft/versions/.installers/forge-1.21-51.0.33-installer.jar").native(),
                "--installClient", (data / "minecraft").native()}));
  // The game then runs with the main class from that Forge version file.
  EXPECT_TRUE(holds_in_order(runs[1], {"example.ForgeMain", "--username", "Steve"}));
}

// The game's root fills up just as a Forge play writes the installers' profile file: that play
// fails, and once there is room again the next one writes the whole file.
TEST_F(PlayPipelineTest, AForgePlayOnAFullDiskLeavesNoEmptyProfileFile) {
  // A 1 MiB tmpfs over the game root, so fill() can exhaust it; where it cannot be mounted the
  // test is skipped.
  testing::SmallTmpfs disk(data / "minecraft", 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path java = data / "jdk/bin/java";
  write_text(java, java_script(), kExecutable);
  write_settings_json(fmt::format(R"({{"javaPath":"{}"}})", java.native()));
  serve_manifest(manifest_json(R"({"kind":"forge","version":"1.21-51.0.33"})"));

  disk.fill();
  const auto full = play();
  ASSERT_FALSE(full);
  // The play fails with the profile file's write error and its errno text.
  EXPECT_EQ(full.error().display(), "Erreur de fichier : launcher_profiles.json : No space left on device");

  disk.free();
  ASSERT_EQ(failure_text(play()), "(succeeded)");
  // With room again, the whole fixed body is written.
  EXPECT_EQ(testing::read_file(data / "minecraft/launcher_profiles.json"), launcher_profiles_body);
}

TEST_F(PlayPipelineTest, ForgeWithoutAConfiguredJavaPreparesTheRuntimeFirst) {
  serve_manifest(manifest_json(R"({"kind":"forge","version":"1.21-51.0.33"})"));
  // An existing readable profile file must be left as it is.
  write_text(data / "minecraft/launcher_profiles.json", R"({"profiles":{"kept":{}}})");
  const std::string path_before = PathGuard::current();

  ASSERT_EQ(failure_text(play()), "(succeeded)");

  // The runtime prepared for the installer is the one the game gets: no second Java stage.
  EXPECT_EQ(recorder.stages(), (std::vector<std::string>{
                                   "Vérification des mises à jour", "Connexion à ton compte Microsoft",
                                   "Préparation de Java", "Installation de Minecraft 1.21",
                                   "Vérification des mods", "Téléchargement des mods", "Démarrage du jeu"}));
  // The runtime's bin directory, not a configured one, goes first on PATH for the installer.
  EXPECT_EQ(PathGuard::current(), runtime_java().parent_path().native() + ":" + path_before);
  EXPECT_EQ(testing::read_file(data / "minecraft/launcher_profiles.json"), R"({"profiles":{"kept":{}}})");
  // The runtime index is fetched once, for the preparation stage only.
  EXPECT_EQ(requests_to(runtime_index_path()), 1u);
  EXPECT_EQ(load_install_state(data.path()).javaExecutable, runtime_java().native());
  // The installer and the game: two runs.
  EXPECT_EQ(java_runs().size(), 2u);
}

TEST_F(PlayPipelineTest, WithoutAnInstallableRuntimeTheSystemJavaStartsTheGameByItsBareName) {
  server.route("GET", runtime_index_path(), FakeResponse{.status = 404});
  write_text(data / "system/java", java_script(), kExecutable);
  ::setenv("PATH", (data / "system").c_str(), 1);

  ASSERT_EQ(failure_text(play()), "(succeeded)");

  // The bare name is recorded and logged, not a resolved path.
  EXPECT_EQ(load_install_state(data.path()).javaExecutable, "java");
  EXPECT_EQ(java_runs().size(), 1u);
  const auto lines = log_lines();
  EXPECT_NE(std::ranges::find(lines, "java : java"), lines.end());
}

TEST_F(PlayPipelineTest, ASystemJavaThatNeverAnswersEndsThePlayAsNoJavaAndIsEnded) {
  const probe_test::ShortProbeBound bound(300ms);
  server.route("GET", runtime_index_path(), FakeResponse{.status = 404, .body = "absent"});
  write_text(data / "system/java", "#!/bin/sh\nexec /bin/sleep infinity\n", kExecutable);
  ::setenv("PATH", (data / "system").c_str(), 1);

  EXPECT_EQ(failure_text(play()), kNoJava);
  // The hung probe's process must not outlive the play, and no game event is sent.
  EXPECT_TRUE(probe_test::no_child_left());
  EXPECT_TRUE(recorder.game_events().empty());
}

TEST_F(PlayPipelineTest, ARuntimeCutShortIsInstalledAgainByTheNextPlay) {
  // The modules file is cut off after 40000 bytes and PATH holds no Java, so the first play fails
  // after the runtime's java was already written.
  server.route("GET", "/runtime/modules", FakeResponse{.body = kModules, .abort_after = 40000});
  ::setenv("PATH", (data / "nothing").c_str(), 1);

  ASSERT_FALSE(play());
  // The runtime's java file already exists after the failed play, yet the next play installs the
  // runtime again.
  ASSERT_TRUE(fs::is_regular_file(runtime_java()));
  EXPECT_TRUE(java_runs().empty());

  serve_all();
  RecordingEmitter again;
  ASSERT_EQ(failure_text(run_play(
                {.data_dir = data.path(), .state = state, .emitter = again.emitter(), .window = window})),
            "(succeeded)");

  const auto stages = again.stages();
  EXPECT_NE(std::ranges::find(stages, "Installation de Java"), stages.end());
  // Each runtime file is downloaded once more, the complete modules included.
  EXPECT_EQ(requests_to(runtime_index_path()), 1u);
  EXPECT_EQ(requests_to("/runtime/java"), 1u);
  EXPECT_EQ(requests_to("/runtime/modules"), 1u);
  EXPECT_EQ(load_install_state(data.path()).javaExecutable, runtime_java().native());
  // The game ran under the runtime.
  ASSERT_EQ(java_runs().size(), 1u);
  EXPECT_TRUE(holds_in_order(java_runs()[0], {"net.minecraft.client.main.Main", "--username", "Steve"}));
}

TEST_F(PlayPipelineTest, ServerTextInAFailureStaysOnOneLineOfTheLog) {
  // The expected URL holds a raw line break; the manifest carries it as the JSON escape \n, which
  // the JSON reader turns back into that line break.
  const std::string mod_url = server.url("/files/example\nmod.jar");
  serve_manifest(
      fmt::format(R"({{"manifestVersion":1,"minecraft":{{"version":"1.21","loader":{{"kind":"vanilla"}}}},
                                 "server":{{"host":"play.example.net","port":25570}},
                                 "mods":[{{"path":"mods/example.jar","url":"{}"}}]}})",
                  server.url("/files/example\\nmod.jar")));

  const std::string expected = "Erreur réseau : 404 pour " + mod_url;
  EXPECT_EQ(failure_text(play()), expected);

  // The failing request went out with the line break escaped.
  EXPECT_EQ(requests_to("/files/example%0Amod.jar"), 1u);
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 4u);
  // The log shows the URL with the line break written as backslash-n, so the failure is one line
  // and the log holds four lines in all.
  EXPECT_EQ(lines.back(), "échec : Erreur réseau : 404 pour " + server.url("/files/example\\nmod.jar"));
}

TEST_F(PlayPipelineTest, KeepLauncherOpenOnlyBringsTheWindowBack) {
  write_settings_json(R"({"keepLauncherOpen":true})");
  ASSERT_EQ(failure_text(play()), "(succeeded)");
  // No hide with keepLauncherOpen, but the window is still brought back once the game ends.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

// Each failing step answers its own text, logs it as the run's failure and stops the run there.
TEST_F(PlayPipelineTest, AFailureAtEachStepAnswersItsText) {
  const std::string kInstall = "Erreur d'installation : ";
  struct Case {
    const char* name;
    std::function<void(PlayRoad&)> arrange;
    std::function<std::string(const PlayRoad&)> text;
  };
  // Wraps a fixed expected text; cases whose text needs the road's paths or URL compute it from
  // the road instead.
  auto fixed = [](std::string text) { return [text](const PlayRoad&) { return text; }; };
  const Case cases[] = {
      {"manifest refused",
       [](auto& t) {
         t.server.route("GET",
                        route_path(&ServiceEndpoints::distribution, "/static/selbor-launcher/manifest.json"),
                        FakeResponse{.status = 404});
       },
       fixed("Erreur réseau : le serveur a répondu 404 Not Found pour le manifest")},
      {"no account", [](auto& t) { fs::remove(t.data / "account.json"); },
       fixed("Erreur de connexion Microsoft : aucun compte connecté")},
      {"refresh refused",
       [](auto& t) {
         t.server.route("POST", route_path(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_token.srf"),
                        json_reply(R"({"error":"invalid_grant"})", 400));
       },
       fixed("Erreur de connexion Microsoft : session expirée (invalid_grant)")},
      {"unknown Minecraft version",
       [](auto& t) { t.serve_manifest(t.manifest_json(R"({"kind":"vanilla"})", "1.99")); },
       fixed(kInstall + "invalid version id: 1.99")},
      {"recorded version unreadable",
       [](auto& t) {
         // The recorded state points at a version file that exists but is broken, so the reuse
         // check passes and reading the version fails.
         ASSERT_TRUE(save_install_state(
             t.data.path(),
             {.versionId = "1.21", .minecraftVersion = "1.21", .loaderSignature = "Vanilla:latest"}));
         write_text(t.data / "minecraft/versions/1.21/1.21.json", "{");
       },
       fixed(
           kInstall +
           "json error: parse error at line 1, column 2: syntax error while parsing object key - unexpected "
           "end of input; expected string literal")},
      {"configured Java is a directory",
       [](auto& t) {
         fs::create_directories(t.data / "jdk");
         t.write_settings_json(fmt::format(R"({{"javaPath":"{}"}})", (t.data / "jdk").native()));
       },
       [](const auto& t) {
         return "Erreur d'installation : le chemin Java configuré est introuvable : " +
                (t.data / "jdk").native();
       }},
      {"no runtime and no system Java",
       [](auto& t) {
         // The "absent" body makes the runtime index unreadable as JSON, which is the text in
         // kNoJava.
         t.server.route("GET", runtime_index_path(), FakeResponse{.status = 404, .body = "absent"});
         ::setenv("PATH", (t.data / "nothing").c_str(), 1);
       },
       fixed(kNoJava)},
      {"no Java for the Forge installer",
       [](auto& t) {
         t.serve_manifest(t.manifest_json(R"({"kind":"forge"})"));
         t.server.route("GET", runtime_index_path(), FakeResponse{.status = 404, .body = "absent"});
         ::setenv("PATH", (t.data / "nothing").c_str(), 1);
       },
       fixed(kNoJava)},
      {"mod missing on the server",
       [](auto& t) { t.server.route("GET", "/files/example.jar", FakeResponse{.status = 404}); },
       [](const auto& t) { return "Erreur réseau : 404 pour " + t.server.url("/files/example.jar"); }},
      {"version without main class", [](auto& t) { t.serve_minecraft(t.version_json("")); },
       fixed(kInstall + "missing field mainClass in 1.21")},
      {"wrapper without a program",
       [](auto& t) { t.write_settings_json(R"({"wrapperCommand":"'' strace"})"); },
       fixed("Erreur de lancement : la commande d'enveloppe ne commence par aucun programme")},
      {"configured Java not executable",
       [](auto& t) {
         write_text(t.data / "jdk/bin/java", "not a program");
         t.write_settings_json(fmt::format(R"({{"javaPath":"{}"}})", (t.data / "jdk/bin/java").native()));
       },
       [](const auto& t) {
         return fmt::format("Erreur de lancement : impossible de démarrer {} (Permission denied)",
                            (t.data / "jdk/bin/java").native());
       }},
  };
  // Each case gets its own PlayRoad, so routes, files and PATH changes stay within that case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayRoad t;
    c.arrange(t);
    const std::string expected = c.text(t);
    EXPECT_EQ(t.failure_text(t.play()), expected);
    const auto lines = t.log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "échec : " + expected);
    // A failure before the game leaves no game event and no window call.
    EXPECT_TRUE(t.recorder.game_events().empty());
    EXPECT_TRUE(t.window.calls.empty());
  }
}

TEST_F(PlayPipelineTest, AFailureAfterTheInstallKeepsWhatWasDoneForTheNextRun) {
  fs::create_directories(data / "jdk");
  write_settings_json(fmt::format(R"({{"javaPath":"{}"}})", (data / "jdk").native()));
  // A directory as javaPath fails the play after Minecraft is installed.
  ASSERT_FALSE(play());

  EXPECT_TRUE(manifest_snapshot(state));
  EXPECT_EQ(load_account(data.path())->refreshToken, "rotated-refresh");
  const InstallState recorded = load_install_state(data.path());
  EXPECT_EQ(recorded.versionId, "1.21");
  // No Java is recorded for the failed play, while the manifest, the rotated account and the
  // Minecraft installation are kept.
  EXPECT_EQ(recorded.javaExecutable, std::nullopt);

  write_settings_json("{}");
  RecordingEmitter again;
  ASSERT_EQ(failure_text(run_play(
                {.data_dir = data.path(), .state = state, .emitter = again.emitter(), .window = window})),
            "(succeeded)");
  // With the setting removed, the next play installs only Java.
  EXPECT_EQ(again.stages(),
            (std::vector<std::string>{"Vérification des mises à jour", "Connexion à ton compte Microsoft",
                                      "Installation de Java", "Vérification des mods",
                                      "Téléchargement des mods", "Démarrage du jeu"}));
}

TEST_F(PlayPipelineTest, AnUnexpectedFailureIsLoggedAndAnsweredAsAnInternalError) {
  struct Case {
    const char* stage;
    std::function<void()> failure;
    std::string message;
  };
  // A std::exception and a thrown std::string give their text; any other thrown value gives the
  // generic "erreur inattendue".
  const Case cases[] = {
      {"Vérification des mises à jour", [] { throw std::runtime_error("plus de mémoire"); },
       "plus de mémoire"},
      {"Installation de Minecraft 1.21", [] { throw std::string("flux fermé"); }, "flux fermé"},
      {"Démarrage du jeu", [] { throw 42; }, "erreur inattendue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    PlayRoad t;
    // The emitter throws as the stage is entered, from inside the pipeline.
    t.recorder.fail_on_stage(c.stage, c.failure);
    const auto result = t.play();
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<app_error::Other>(result.error())) << result.error().diagnostic();
    EXPECT_EQ(result.error().display(), "erreur interne : " + c.message);
    // The same message is logged behind "panique : ".
    EXPECT_EQ(t.log_lines().back(), "panique : " + c.message);
  }
}

// The refresh token of an account, which tells apart every account these tests keep.
std::optional<std::string> token_of(const std::optional<StoredAccount>& account) {
  return account ? std::optional(account->refreshToken) : std::nullopt;
}

// What the page shows at start-up: the player's name, or the command's failure.
std::string start_up_account(AppState& state) {
  shell::Runtime runtime{1, 1};
  const auto result =
      reply_test::replied<BootstrapResult>([&](auto reply) { bootstrap(state, runtime, std::move(reply)); });
  // A bootstrap failure shows as its display text, and no account as "(nobody signed in)".
  if (!result) return result.error().display();
  return result->account ? result->account->username : "(nobody signed in)";
}

// The launcher started again on the same folder, nothing kept of the last run's memory, and Play.
std::string play_after_restart(PlayRoad& t) {
  // A new AppState on the same folder keeps nothing in memory from the road's state; the recorder
  // and window are still the road's.
  AppState restarted{t.data.path()};
  return t.failure_text(run_play(
      {.data_dir = t.data.path(), .state = restarted, .emitter = t.recorder.emitter(), .window = t.window}));
}

// A player signed in at an earlier run, with the first refresh token the service gave.
void sign_in_beforehand(const PlayRoad& t) {
  // "refresh-1" is the only token a fresh RotatingTokenService accepts.
  ASSERT_TRUE(
      save_account(t.data.path(), {.uuid = "069a", .username = "Steve", .refreshToken = "refresh-1"}));
}

// Play pressed while the data folder cannot be written (a read-only disk, a full one): the play
// fails with the file error before the identity platform is asked for anything, so the token left
// in account.json still signs in once the launcher starts again with the cause removed.
TEST_F(PlayPipelineTest, APlayOnAnUnwritableFolderSpendsNoToken) {
  struct Case {
    const char* name;
    std::function<void(testing::SmallTmpfs&, std::optional<testing::ReadOnlyMount>&)> cause;
    std::string text;
  };
  const Case cases[] = {
      {"a full disk", [](testing::SmallTmpfs& disk, auto&) { disk.fill(); },
       "Erreur de fichier : No space left on device"},
      {"a read-only folder",
       [](testing::SmallTmpfs& disk, auto& read_only) { read_only.emplace(disk.path()); },
       "Erreur de fichier : Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayRoad t;
    // A 16 MiB tmpfs over the whole data folder; where it cannot be mounted the test is skipped.
    testing::SmallTmpfs disk(t.data.path(), 16 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    sign_in_beforehand(t);
    RotatingTokenService tokens;
    t.server.route("POST", token_path(), tokens.handler());
    // The first play spends refresh-1 and stores refresh-2.
    ASSERT_EQ(t.failure_text(t.play()), "(succeeded)");

    std::optional<testing::ReadOnlyMount> read_only;
    c.cause(disk, read_only);
    // The read-only case is skipped too when the read-only mount is refused.
    if (read_only && !read_only->mounted()) GTEST_SKIP() << read_only->why_not();
    EXPECT_EQ(t.failure_text(t.play()), c.text);
    // One token request in total: the failed play asked for nothing.
    EXPECT_EQ(t.requests_to(token_path()), 1u) << "only the first play asked for tokens";
    EXPECT_EQ(tokens.newest(), "refresh-2");

    read_only.reset();
    disk.free();
    // After the cause is removed and the launcher restarts, refresh-2 still signs in and is
    // rotated to refresh-3.
    EXPECT_EQ(play_after_restart(t), "(succeeded)");
    EXPECT_EQ(token_of(load_account(t.data.path())), "refresh-3");
    EXPECT_EQ(t.java_runs().size(), 2u) << "the game started again";
  }
}

// The disk fills up between two plays, while the second one's token request is out, so that the
// proof of a writable account file passed; the play needs no download, so it fails only where it
// writes the account whose token the service has just rotated. Then the disk is freed and the
// launcher goes on, or ends and starts again.
TEST_F(PlayPipelineTest, ATokenRotatedOntoAFullDiskIsKeptUntilTheDiskIsFree) {
  struct Case {
    const char* name;
    std::function<void(PlayRoad&)> while_full;
    std::function<std::string(PlayRoad&)> then;
    std::string outcome;
    std::optional<std::string> stored_token;
  };
  auto play = [](PlayRoad& t) { return t.failure_text(t.play()); };
  // The disk-filled play leaves refresh-3 held only in memory. A next play spends it for
  // refresh-4. The start-up page keeps it, so refresh-3 reaches the disk. A sign-out leaves no
  // account. Ending the app writes it, so a restart spends it.
  const Case cases[] = {
      {"the next play", [](PlayRoad&) {}, play, "(succeeded)", "refresh-4"},
      {"the start-up page", [](PlayRoad&) {}, [](PlayRoad& t) { return start_up_account(t.state); }, "Steve",
       "refresh-3"},
      {"a sign-out first", [](PlayRoad& t) { ASSERT_TRUE(t.state.account.sign_out()); }, play,
       "Erreur de connexion Microsoft : aucun compte connecté", std::nullopt},
      {"the launcher's end, then a restart", [](PlayRoad&) {},
       [](PlayRoad& t) {
         end_app(t.state);
         return play_after_restart(t);
       },
       "(succeeded)", "refresh-4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayRoad t;
    testing::SmallTmpfs disk(t.data.path(), 16 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    sign_in_beforehand(t);
    RotatingTokenService tokens;
    std::atomic<bool> fill_at_refresh{false};
    t.server.route("POST", token_path(),
                   [&, rotate = tokens.handler()](const testing::RecordedRequest& request) {
                     // exchange(false) fills the disk on the first token request after the flag is
                     // set, and on that one only.
                     if (fill_at_refresh.exchange(false)) disk.fill();
                     return rotate(request);
                   });
    ASSERT_EQ(t.failure_text(t.play()), "(succeeded)");

    // The second play spends refresh-2 and receives refresh-3, but cannot write it.
    fill_at_refresh = true;
    const auto full = t.play();
    ASSERT_FALSE(full);
    EXPECT_TRUE(std::holds_alternative<app_error::Io>(full.error())) << full.error().diagnostic();
    EXPECT_EQ(tokens.newest(), "refresh-3") << "the token left in account.json is no longer taken";
    // The file still holds the token the service no longer takes.
    EXPECT_EQ(load_account(t.data.path())->refreshToken, "refresh-2");

    c.while_full(t);
    disk.free();
    EXPECT_EQ(c.then(t), c.outcome);
    EXPECT_EQ(token_of(load_account(t.data.path())), c.stored_token);
  }
}

// The identity platform has rotated the token and refuses the old one from then on; one step after
// it is out of service for a moment. That play fails, but the rotated token is kept on disk, and
// the next play signs in with it.
TEST_F(PlayPipelineTest, AStepThatFailsAfterTheRefreshKeepsTheRotatedToken) {
  const FakeResponse unavailable{.status = 503, .body = "Service Unavailable"};
  struct Case {
    std::string method;
    std::string path;
    std::string_view reply;  // once the step is back
    std::string text;        // how the play's failure starts
  };
  // Each step fails once with 503 and then answers normally, taking turns through in_turn.
  const Case cases[] = {
      {"POST", auth_test::xbox_path(), auth_test::kXboxReply,
       "Erreur de connexion Microsoft : Xbox Live a refusé la connexion (503)"},
      {"POST", auth_test::xsts_path(), auth_test::kXstsReply,
       "Erreur de connexion Microsoft : aucun profil Xbox Live utilisable pour ce compte"},
      {"POST", auth_test::login_path(), auth_test::kLoginReply,
       "Erreur de connexion Microsoft : les services Minecraft ont refusé la connexion"},
      {"GET", auth_test::profile_path(), auth_test::kProfileReply,
       "Erreur de connexion Microsoft : profil Minecraft illisible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PlayRoad t;
    sign_in_beforehand(t);
    RotatingTokenService tokens;
    t.server.route("POST", token_path(), tokens.handler());
    t.server.route(c.method, c.path, auth_test::in_turn({unavailable, json_reply(c.reply)}));

    const std::string failed = t.failure_text(t.play());
    EXPECT_TRUE(failed.starts_with(c.text)) << failed;
    // The first play spent refresh-1, so refresh-2 is the newest and is already on disk despite
    // the failure.
    EXPECT_EQ(tokens.newest(), "refresh-2");
    // The short uuid stays, since the failed play never read the profile.
    EXPECT_EQ(load_account(t.data.path()),
              (StoredAccount{.uuid = "069a", .username = "Steve", .refreshToken = "refresh-2"}));

    EXPECT_EQ(t.failure_text(t.play()), "(succeeded)");
    // The second play reaches the profile, so the full uuid is stored with refresh-3.
    EXPECT_EQ(load_account(t.data.path()), (StoredAccount{.uuid = "063369d4c98bb926ac9626115ecc4fad",
                                                          .username = "Steve",
                                                          .refreshToken = "refresh-3"}));
  }
}

// The play is held in its sign-in while the user signs out, or another player signs in: the game
// of that play still starts, but the account it renewed is not written back.
TEST_F(PlayPipelineTest, ASignOutOrSignInDuringThePlaysSignInStaysDone) {
  const StoredAccount alex{.uuid = "61699b2e", .username = "Alex", .refreshToken = "alex-refresh"};
  struct Case {
    const char* name;
    std::function<AppResult<void>(AccountHolder&)> meanwhile;
    std::optional<std::string> token_after;
  };
  const Case cases[] = {
      {"sign-out", [](AccountHolder& accounts) { return accounts.sign_out(); }, std::nullopt},
      {"sign-in", [&](AccountHolder& accounts) { return accounts.sign_in(alex); }, "alex-refresh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayRoad t;
    std::future<AppResult<void>> played;
    HeldReply tokens(json_reply(R"({"access_token":"ms-access","refresh_token":"rotated-refresh"})"));
    t.server.route("POST", token_path(), tokens.handler());

    // The play runs on another thread and blocks in its token request.
    played = std::async(std::launch::async, [&t] { return t.play(); });
    // Stops the case if the play ended without reaching the token route.
    ASSERT_TRUE(tokens.reached_by(played));
    // The change happens while the play's refresh for the old account is still out.
    ASSERT_TRUE(c.meanwhile(t.state.account));
    tokens.release();

    EXPECT_EQ(t.failure_text(played.get()), "(succeeded)");
    EXPECT_EQ(t.java_runs().size(), 1u) << "the game started";
    // After a sign-out nothing is stored; after Alex's sign-in, Alex's token stays rather than the
    // rotated one.
    EXPECT_EQ(token_of(load_account(t.data.path())), c.token_after);
    const auto held = t.state.account.current();
    // The in-memory account agrees with the file.
    EXPECT_EQ(token_of(held ? std::optional(held->account) : std::nullopt), c.token_after);
  }
}

// "Réparer l'installation" pressed while the play installs, or while it synchronises the mods:
// the play's game still starts, and the next play checks everything again.
TEST_F(PlayPipelineTest, ARepairDuringAPlayStaysDone) {
  struct Case {
    const char* step;
    std::string path;
    std::function<FakeResponse(const PlayRoad&)> reply;
  };
  // The held route is the version JSON during installation, or the mod file during
  // synchronisation.
  const Case cases[] = {
      {"installation", "/files/1.21.json",
       [](const PlayRoad& t) {
         return FakeResponse{.headers = {{"Content-Type", "application/json"}}, .body = t.version_json()};
       }},
      {"synchronisation", "/files/example.jar", [](const PlayRoad&) { return FakeResponse{.body = kMod}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    PlayRoad t;
    std::future<AppResult<void>> played;
    HeldReply step(c.reply(t));
    t.server.route("GET", c.path, step.handler());

    played = std::async(std::launch::async, [&t] { return t.play(); });
    ASSERT_TRUE(step.reached_by(played));
    // Repair rewrites state.json; its content then is the reference that the play must not
    // overwrite.
    ASSERT_TRUE(t.state.install_state.repair());
    const std::string repaired = testing::read_file(t.data / "state.json");
    step.release();

    EXPECT_EQ(t.failure_text(played.get()), "(succeeded)");
    EXPECT_EQ(t.java_runs().size(), 1u) << "the game started";
    // The play's end leaves the repaired state untouched.
    EXPECT_EQ(testing::read_file(t.data / "state.json"), repaired);

    // With the normal routes back, the next play installs Minecraft again because of the repair.
    t.serve_all();
    RecordingEmitter next;
    ASSERT_EQ(
        t.failure_text(run_play(
            {.data_dir = t.data.path(), .state = t.state, .emitter = next.emitter(), .window = t.window})),
        "(succeeded)");
    const auto stages = next.stages();
    EXPECT_NE(std::ranges::find(stages, "Installation de Minecraft 1.21"), stages.end());
  }
}

}  // namespace
}  // namespace launcher
