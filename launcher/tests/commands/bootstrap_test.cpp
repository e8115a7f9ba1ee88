/*
 * Checks the bootstrap command. It creates the launcher's directories under the data directory,
 * fetches and caches the server manifest, and loads, normalises and writes back settings.json. It
 * then reports the stored account, the memory figures and the game directory in one
 * BootstrapResult. Each test resets the fake HTTPS server, routes the manifest path to a chosen
 * reply, and runs bootstrap through reply_test::replied to get an AppResult. A failed fetch does
 * not fail the command: it becomes manifestError while the rest goes on. When settings.json cannot
 * be read, its bytes are moved to a name with a seconds suffix and the defaults are written,
 * unless the disk refuses the move.
 */
#include "commands/bootstrap.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "commands/command_answer.hpp"
#include "launcher_dirs.hpp"
#include "leftover_files.hpp"
#include "reply_test_support.hpp"
#include "service_endpoints.hpp"
#include "store/memory_limit.hpp"
#include "store_test_support.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "testing/small_tmpfs.hpp"
#include "utils/path_text.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using store_test::write_file;

// Its defaultMaxRamMb of 3000 is the community default a first start takes, capped by the
// machine's limit. Its launcher version differs from the running 1.1.0, so an update is offered.
constexpr const char* kManifest = R"({"manifestVersion": 1,
  "launcher": {"version": "1.2.0", "downloadUrl": "https://example.org/get"},
  "minecraft": {"version": "1.21.1", "loader": {"kind": "fabric"}},
  "server": {"host": "play.example"},
  "java": {"defaultMaxRamMb": 3000}})";

class Bootstrap : public ::testing::Test {
 protected:
  // The fake server's routes and recorded requests are cleared, so counts such as "nothing
  // fetched" only see this test's requests.
  void SetUp() override { server.reset(); }

  // Only GET on the manifest path is routed; tests change what it answers between runs.
  void serve(testing::FakeResponse response) { server.route("GET", manifest_path, std::move(response)); }

  // The plain form runs on the fixture's state; the overload lets a test bootstrap another
  // AppState.
  AppResult<BootstrapResult> run() { return run(state); }
  // bootstrap answers through its reply callback; replied turns that answer into the AppResult
  // returned here.
  AppResult<BootstrapResult> run(AppState& on) {
    return reply_test::replied<BootstrapResult>(
        [&](auto reply) { bootstrap(on, runtime, std::move(reply)); });
  }

  // Reads the whole file as raw bytes; a missing file gives an empty string, because the stream
  // fails and the iterators meet at once.
  std::string settings_file() const {
    std::ifstream in(data / "settings.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The exact text a start writes when it falls back to defaults: the built-in Settings normalised
  // against this machine's limit, then pretty-printed.
  std::string written_defaults() const {
    std::string text;
    launch_core::json::write_pretty(text, normalize_settings(Settings{}, limit));
    return text;
  }

  // The settings files that starts moved aside, by name.
  std::vector<fs::path> kept_aside() const {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(data))
      if (entry.path().filename().native().starts_with("settings.json.unreadable-"))
        kept.push_back(entry.path());
    // Sorted, so that two listings compare equal whatever order the directory yields.
    std::ranges::sort(kept);
    return kept;
  }

  testing::FakeHttpsServer& server = testing::service_server();
  const std::string manifest_path = testing::service_prefix(&launch_core::ServiceEndpoints::distribution) +
                                    "/static/selbor-launcher/manifest.json";
  // Computed from the host's total memory, so that expected values follow the machine the tests
  // run on; maximumRamMb is compared with it.
  const std::uint32_t limit = memory_limit_mb(total_memory_mb());
  testing::ScratchDir scratch;
  const fs::path data = scratch / "data";
  AppState state{data};
  shell::Runtime runtime{1, 1};
};

TEST_F(Bootstrap, FirstStartTakesTheCommunityMemoryDefaultAndCachesTheManifest) {
  serve({.body = kManifest});

  auto result = run();

  ASSERT_TRUE(result) << result.error().diagnostic();
  for (const char* dir : {"minecraft", "instance", "instance/mods", "instance/logs", "cache"})
    EXPECT_TRUE(fs::is_directory(data / dir)) << dir;
  // The running launcher's version. The manifest names 1.2.0, which is why updateAvailable is true
  // below.
  EXPECT_EQ(result->launcherVersion, "1.1.0");
  ASSERT_TRUE(result->manifest);
  EXPECT_EQ(result->manifest->minecraft.version, "1.21.1");
  EXPECT_EQ(result->manifestError, std::nullopt);
  // The fetched manifest is also what the state caches.
  EXPECT_EQ(manifest_snapshot(state), result->manifest);
  // The manifest's 3000 applies, capped: on a host whose limit is 2048 the stored value is 2048.
  EXPECT_EQ(result->settings.maxRamMb, std::min(3000u, limit));
  EXPECT_EQ(load_settings(data), result->settings);
  EXPECT_EQ(result->maximumRamMb, limit);
  EXPECT_EQ(result->totalRamMb, total_memory_mb());
  EXPECT_TRUE(result->updateAvailable);
  EXPECT_EQ(result->account, std::nullopt);
  EXPECT_EQ(result->gameDirectory, (data / "instance").string());
  // No settings.json existed, so nothing is moved aside.
  EXPECT_TRUE(kept_aside().empty()) << "a missing settings.json has nothing to keep";
}

TEST_F(Bootstrap, ALaterStartKeepsTheStoredMemoryEvenWhenTheDefaultChanged) {
  serve({.body = kManifest});
  ASSERT_TRUE(run());
  // A second manifest with another default, 1500, and no launcher section.
  serve({.body = R"({"manifestVersion": 1, "minecraft": {"version": "1.21.1"}, "server": {"host": "h"},
                     "java": {"defaultMaxRamMb": 1500}})"});

  auto again = run();

  ASSERT_TRUE(again) << again.error().diagnostic();
  // Still 3000, or the limit if lower: the first run stored it, and a stored value wins over a
  // changed default.
  EXPECT_EQ(again->settings.maxRamMb, std::min(3000u, limit));
  EXPECT_FALSE(again->updateAvailable) << "a manifest without a launcher version offers no update";
}

TEST_F(Bootstrap, AFailedFetchBecomesManifestErrorAndTheRestGoesOn) {
  serve({.body = kManifest});
  ASSERT_TRUE(run());
  // The cache from the successful run, which the failures below must leave as it was.
  const auto cached = manifest_snapshot(state);
  // Without settings.json each run is a first start, so the default that applies shows in
  // maxRamMb.
  fs::remove(data / "settings.json");

  // A server error status, a body that is not JSON and an unsupported manifestVersion each give
  // their own manifestError text.
  const std::pair<testing::FakeResponse, const char*> failures[] = {
      {{.status = 500}, "Erreur réseau : le serveur a répondu 500 Internal Server Error pour le manifest"},
      {{.body = "<html>plus là</html>"},
       "Manifest du serveur invalide : le fichier manifest.json est introuvable sur le serveur"},
      {{.body = R"({"manifestVersion": 2, "minecraft": {"version": "1"}, "server": {"host": "h"}})"},
       "Manifest du serveur invalide : version de manifest non supportée (2), mets le launcher à jour"},
  };
  for (const auto& [response, text] : failures) {
    serve(response);
    auto result = run();
    // The command itself still succeeds.
    ASSERT_TRUE(result) << result.error().diagnostic();
    EXPECT_EQ(result->manifest, std::nullopt);
    EXPECT_EQ(result->manifestError, text);
    EXPECT_FALSE(result->updateAvailable);
    // Without a manifest there is no community default: a first start keeps the built-in one.
    EXPECT_EQ(result->settings.maxRamMb, std::min(4096u, limit)) << text;
    EXPECT_TRUE(fs::is_regular_file(data / "settings.json"));
    EXPECT_EQ(manifest_snapshot(state), cached) << "a failed fetch leaves the cache as it was";
    // Removed again so that the next case is a first start too.
    fs::remove(data / "settings.json");
  }
}

TEST_F(Bootstrap, WritesBackTheNormalisedSettingsEveryTime) {
  // A 404 manifest means no community default is involved.
  serve({.status = 404});
  fs::create_directories(data);
  write_file(data / "settings.json",
             R"({"maxRamMb": 512, "javaPath": "   ", "fullscreen": true, "theme": "x"})");

  auto result = run();

  ASSERT_TRUE(result) << result.error().diagnostic();
  // 512 is raised to 1024, the blank javaPath becomes none, fullscreen is kept and the unknown
  // theme key is dropped.
  EXPECT_EQ(result->settings, (Settings{.maxRamMb = 1024, .fullscreen = true}));
  // Every field is written back, pretty-printed, and the unknown key does not survive the rewrite.
  EXPECT_EQ(settings_file(), R"({
  "maxRamMb": 1024,
  "extraJvmArgs": "",
  "javaPath": null,
  "windowWidth": null,
  "windowHeight": null,
  "fullscreen": true,
  "keepLauncherOpen": false,
  "wrapperCommand": ""
})");

  // The largest 32-bit value is clamped down to the machine's limit.
  write_file(data / "settings.json", R"({"maxRamMb": 4294967295})");
  result = run();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->settings.maxRamMb, limit);
}

// A settings.json that a start cannot use keeps the player's memory, Java, arguments and wrapper:
// its bytes are moved beside it, under the name that standard error gives, before the defaults
// take its place. A folder of that name is kept whole the same way, with whatever it holds.
TEST_F(Bootstrap, AnUnreadableSettingsFileIsKeptAsideBeforeTheDefaultsReplaceIt) {
  serve({.status = 404});
  // The player's choices that must survive; each case below holds these bytes or a damaged form of
  // them.
  const std::string chosen =
      R"({"maxRamMb": 6144, "javaPath": "/opt/jdk/bin/java", "wrapperCommand": "prime-run"})";
  struct Case {
    const char* name;
    std::string bytes;
    const char* inside = nullptr;  // settings.json is a folder holding the bytes under this name
  };
  const Case cases[] = {
      {"cut by a crash", chosen.substr(0, chosen.size() / 2)},
      {"not UTF-8", R"({"maxRamMb": 6144, "extraJvmArgs": "-Duser.name=Ren)"
                    "\xE9"
                    R"("})"},
      // What a crash leaves of a file whose new length reached the disk before its bytes did.
      {"NUL tail", chosen + std::string(512, '\0')},
      {"a folder", chosen, "settings.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the folder case the player's bytes live at settings.json/settings.json; otherwise they
    // are the file itself.
    const auto player_file = [&](const fs::path& at) { return c.inside ? at / c.inside : at; };
    // Each case starts from an empty data directory, so files kept aside by an earlier case do not
    // count.
    fs::remove_all(data);
    fs::create_directories(player_file(data / "settings.json").parent_path());
    write_file(player_file(data / "settings.json"), c.bytes);

    ::testing::internal::CaptureStderr();
    auto result = run();
    // Standard error is captured so that the test can check the note names the kept copy.
    const std::string note = ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(result) << result.error().diagnostic();
    // The command succeeds with the defaults in place of the damaged file.
    EXPECT_EQ(result->settings, normalize_settings(Settings{}, limit));
    EXPECT_EQ(settings_file(), written_defaults());
    const auto kept = kept_aside();
    // Exactly one copy is kept aside.
    ASSERT_EQ(kept.size(), 1u) << note;
    // The kept copy holds the player's bytes unchanged.
    EXPECT_EQ(testing::read_file(player_file(kept[0])), c.bytes);
    if (c.inside) {
      // A folder is moved whole, holding its one file and nothing more.
      EXPECT_EQ(std::distance(fs::directory_iterator(kept[0]), {}), 1);
    }
    // The note names the kept path, written the way path_text writes it.
    EXPECT_NE(note.find(launch_core::path_text(kept[0])), std::string::npos) << note;

    // The sweep of temporary files at the next start leaves it.
    remove_leftover_files(data);
    // The sweep removes none of the kept copies.
    EXPECT_EQ(kept_aside(), kept);
  }
}

// A name already taken, by a start in the same second or a clock set back, is never written over.
TEST_F(Bootstrap, AFileKeptAsideEarlierIsNeverReplaced) {
  serve({.status = 404});
  fs::create_directories(data);
  // Seconds since the epoch, the suffix the kept-aside names carry.
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  std::vector<fs::path> earlier;
  // Takes the names for this second and the next four, so a run that spans a few seconds still
  // finds each name taken and must choose another.
  for (auto second = now; second < now + 5; ++second) {
    earlier.push_back(data / fmt::format("settings.json.unreadable-{}", second));
    write_file(earlier.back(), "earlier");
  }
  // A lone brace cannot be parsed, so the start has to move this file aside.
  write_file(data / "settings.json", "{");

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run());
  ::testing::internal::GetCapturedStderr();

  for (const auto& file : earlier) EXPECT_EQ(testing::read_file(file), "earlier") << file;
  const auto kept = kept_aside();
  // One new name beside the five already taken.
  ASSERT_EQ(kept.size(), earlier.size() + 1);
  // Exactly one kept file holds the unreadable bytes; the five earlier files still read "earlier".
  EXPECT_EQ(std::ranges::count_if(kept, [](const fs::path& f) { return testing::read_file(f) == "{"; }), 1);
}

// Without a way to keep the player's file, the start keeps it where it is and goes on with the
// defaults that it does not write.
TEST_F(Bootstrap, AnUnreadableSettingsFileThatCannotBeMovedIsLeftAsItIs) {
  serve({.status = 404});
  // A tmpfs of 1 << 20 bytes, that is 1048576, mounted over data; where it cannot be mounted the
  // test is skipped.
  testing::SmallTmpfs disk(data, 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  ASSERT_TRUE(create_launcher_dirs(data));
  const std::string cut = R"({"maxRamMb": 6144, "javaPa)";
  write_file(data / "settings.json", cut);
  // Made read-only after the directories and the file exist, so moving the file aside fails.
  disk.make_read_only();

  ::testing::internal::CaptureStderr();
  auto result = run();
  const std::string note = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(result) << result.error().diagnostic();
  EXPECT_EQ(result->settings, normalize_settings(Settings{}, limit));
  // The cut file stays byte for byte and the defaults are not written over it.
  EXPECT_EQ(settings_file(), cut);
  EXPECT_TRUE(kept_aside().empty());
  // The note carries the system's error text for the refused move.
  EXPECT_NE(note.find("Read-only file system"), std::string::npos) << note;
}

TEST_F(Bootstrap, ShowsTheStoredAccountWithoutItsToken) {
  serve({.body = kManifest});
  fs::create_directories(data);
  write_file(data / "account.json", R"({"uuid": "069a79f4", "username": "Notch", "refreshToken": "secret"})");

  auto result = run();

  ASSERT_TRUE(result) << result.error().diagnostic();
  EXPECT_EQ(result->account, (AccountSummary{"069a79f4", "Notch"}));
  // The refresh token is read from account.json but never appears in the serialised reply.
  EXPECT_EQ(compact_json(*result).find("secret"), std::string::npos);

  write_file(data / "account.json", R"({"uuid": "069a79f4", "username": "Notch"})");
  result = run();
  ASSERT_TRUE(result);
  // A file without refreshToken yields no account at all.
  EXPECT_EQ(result->account, std::nullopt) << "an account without its token is no account";
}

TEST_F(Bootstrap, FailsWhenItsFilesCannotBeMade) {
  serve({.body = kManifest});
  fs::create_directories(data);
  // A file named instance blocks the creation of the instance directory.
  write_file(data / "instance", "in the way");
  auto blocked = run();
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(std::holds_alternative<app_error::Io>(blocked.error())) << blocked.error().diagnostic();
  // Directory creation comes before the fetch, so the failure stops the run before any request.
  EXPECT_TRUE(server.requests().empty()) << "nothing is fetched when a directory cannot be made";
  fs::remove(data / "instance");

  // settings.json cannot be written: the command fails, with the manifest cached already.
  auto unwritable = [&] {
    // The limit lives only inside this lambda, so the checks after it run without it.
    const store_test::FileSizeLimit no_room(0);
    return run();
  }();
  ASSERT_FALSE(unwritable);
  EXPECT_TRUE(std::holds_alternative<app_error::Io>(unwritable.error())) << unwritable.error().diagnostic();
  // The failed write leaves no settings.json behind, not even a partial one.
  EXPECT_FALSE(fs::exists(data / "settings.json"));
  // The manifest was cached before the settings write failed.
  ASSERT_TRUE(manifest_snapshot(state));
  EXPECT_EQ(manifest_snapshot(state)->minecraft.version, "1.21.1");
}

TEST_F(Bootstrap, TheGameDirectoryIsValidUtf8) {
  serve({.status = 404});
  // The byte 0xFF cannot appear in UTF-8 text.
  AppState odd(scratch / "d\xff" / "data");
  auto result = run(odd);
  ASSERT_TRUE(result) << result.error().diagnostic();
  // The invalid byte comes out as U+FFFD, encoded EF BF BD, in the reported path.
  EXPECT_EQ(result->gameDirectory, (scratch / "d\xEF\xBF\xBD" / "data" / "instance").string());
}

TEST(BootstrapResult, IsSentAsCompactJsonInDeclaredOrder) {
  Manifest manifest{.manifestVersion = 1, .minecraft = {.version = "1.21"}, .server = {.host = "h"}};
  const BootstrapResult fetched{.launcherVersion = "1.1.0",
                                .manifest = manifest,
                                .account = AccountSummary{"abc", "Steve"},
                                .settings = {},
                                .maximumRamMb = 14336,
                                .totalRamMb = 16384,
                                .updateAvailable = true,
                                .gameDirectory = "/d/\"instance\""};
  // Unset manifest fields appear with their defaults, optional values appear as null rather than
  // being left out, and the quotes in gameDirectory are escaped.
  EXPECT_EQ(
      compact_json(fetched),
      R"({"launcherVersion":"1.1.0","manifest":{"manifestVersion":1,)"
      R"("launcher":{"version":null,"downloadUrl":null,"message":null},"auth":{"azureClientId":null},)"
      R"("minecraft":{"version":"1.21","loader":{"kind":"vanilla","version":null}},)"
      R"("server":{"host":"h","port":25565,"name":null},"ui":{"backgroundUrl":null,"news":null,"ad":null},)"
      R"("java":{"defaultMaxRamMb":4096,"minimumRamMb":2048,"extraJvmArgs":[]},"mods":[],"files":[]},)"
      R"("manifestError":null,"account":{"uuid":"abc","username":"Steve"},)"
      R"("settings":{"maxRamMb":4096,"extraJvmArgs":"","javaPath":null,"windowWidth":null,)"
      R"("windowHeight":null,"fullscreen":false,"keepLauncherOpen":false,"wrapperCommand":""},)"
      R"("maximumRamMb":14336,"totalRamMb":16384,"updateAvailable":true,"gameDirectory":"/d/\"instance\""})");

  // A failed fetch: manifest and account are null, and updateAvailable keeps its false default.
  const BootstrapResult failed{.launcherVersion = "1.1.0",
                               .manifestError = "Erreur réseau : délai dépassé",
                               .settings = {.maxRamMb = 2048, .javaPath = "/opt/java", .windowWidth = 800},
                               .maximumRamMb = 1024,
                               .totalRamMb = 2048,
                               .gameDirectory = "/d/instance"};
  EXPECT_EQ(compact_json(failed),
            R"({"launcherVersion":"1.1.0","manifest":null,"manifestError":"Erreur réseau : délai dépassé",)"
            R"("account":null,"settings":{"maxRamMb":2048,"extraJvmArgs":"","javaPath":"/opt/java",)"
            R"("windowWidth":800,"windowHeight":null,"fullscreen":false,"keepLauncherOpen":false,)"
            R"("wrapperCommand":""},"maximumRamMb":1024,"totalRamMb":2048,"updateAvailable":false,)"
            R"("gameDirectory":"/d/instance"})");
}

}  // namespace
}  // namespace launcher
