/*
 * Tests sync_game_files, which brings the instance directory in line with a manifest's mods and
 * files. It checks what is already there against each entry's SHA-1, size and overwrite policy,
 * then downloads the rest from the entry's own URL or from the distribution server's launcher
 * directory. It removes mod archives that no entry names, records each file's digest in the run's
 * install state, saves that state and logs a count of downloaded, removed and unchanged files. The
 * fixture shares one fake HTTPS server, a scratch data directory, an install-state run begun from
 * it and a progress recorder. Each test routes answers first, then syncs and inspects files,
 * requests, state, log and progress.
 */
#include "download/sync.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "download/verified_download.hpp"
#include "download_test_support.hpp"
#include "io/hash.hpp"
#include "launcher_dirs.hpp"
#include "launcher_log.hpp"
#include "recorded_progress.hpp"
#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/lowered_file_ceiling.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::FakeResponse;
using Managed = std::map<std::string, std::string>;

using ::testing::sha1_of;

using download_test::read_file;
using download_test::upper;

using ::testing::write_file;

// Path prefix of the distribution service on the fake server; launcher_dir is where entries
// without their own URL are fetched.
const std::string distribution_prefix = testing::service_prefix(&launch_core::ServiceEndpoints::distribution);
const std::string launcher_dir = distribution_prefix + "/static/selbor-launcher/";

TEST(RemoteUrl, OwnUrlAsWrittenElseTheLauncherDirectory) {
  testing::service_server();  // sets the addresses before anything reads them
  const std::string base = launch_core::service_endpoints().distribution + "/static/selbor-launcher/";
  // Without a URL the path is joined to the launcher directory as written, space included; an
  // empty URL counts as none and leading slashes of the path are dropped; a URL of its own is used
  // verbatim, query included.
  EXPECT_EQ(remote_url({.path = "mods/a b.jar"}), base + "mods/a b.jar");
  EXPECT_EQ(remote_url({.path = "//mods/a.jar", .url = ""}), base + "mods/a.jar");
  EXPECT_EQ(remote_url({.path = "mods/a.jar", .url = "https://cdn.example/A.jar?x=1"}),
            "https://cdn.example/A.jar?x=1");
}

class SyncGameFiles : public ::testing::Test {
 protected:
  // The server is shared across tests, so routes and recorded requests from an earlier test are
  // cleared.
  void SetUp() override { server.reset(); }

  // Serves the bytes at the launcher directory, where entries without a URL come from.
  void publish(const std::string& path, std::string body) {
    server.route("GET", launcher_dir + path, FakeResponse{.body = std::move(body)});
  }

  AppResult<void> sync(const Manifest& manifest) {
    return sync_game_files(manifest, state, scratch.path(), progress.reporter);
  }

  fs::path game(const fs::path& relative) const { return scratch / "instance" / relative; }

  std::string last_log_line() const {
    std::istringstream log(read_file(logs_dir(scratch.path()) / "launcher.log"));
    std::string line, last;
    while (std::getline(log, line)) last = line;
    // Cuts everything up to and including the first "] ", so a line "[prefix] synchronisation :
    // ..." yields the message alone.
    return last.substr(last.find("] ") + 2);
  }

  static std::set<std::string> names_in(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
    return names;
  }

  std::vector<std::string> requested_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir scratch;
  // state is a run of this record over the scratch directory; sync changes state.value and saves
  // it, which load_install_state then reads back.
  InstallStateRecord record{scratch.path()};
  RunInstallState state = record.begin_run();
  progress_test::RecordedProgress progress;
};

TEST_F(SyncGameFiles, AFreshSyncThenOneWithNothingToDownload) {
  const std::string a = "mod a", b = "mod b", options = "fov:90";
  publish("mods/a.jar", a);
  publish("config/options.txt", options);
  server.route("GET", distribution_prefix + "/elsewhere/b.jar", FakeResponse{.body = b});
  Manifest manifest;
  // a.jar is checked by SHA-1, b.jar comes from its own URL and options.txt is checked by size.
  manifest.mods = {{.path = "mods/a.jar", .sha1 = sha1_of(a)},
                   {.path = "mods/b.jar", .url = server.url(distribution_prefix + "/elsewhere/b.jar")}};
  manifest.files = {{.path = "config/options.txt", .size = options.size()}};
  state.value.versionId = "1.21-fabric";
  // gone.jar is only recorded, with no file on disk, so dropping it from managedFiles counts as no
  // removal.
  state.value.managedFiles = {{"mods/gone.jar", ""}};

  auto first = sync(manifest);

  ASSERT_TRUE(first) << first.error().diagnostic();
  EXPECT_EQ(read_file(game("mods/a.jar")), a);
  EXPECT_EQ(read_file(game("mods/b.jar")), b);
  EXPECT_EQ(read_file(game("config/options.txt")), options);
  // Requests follow manifest order, mods before files.
  EXPECT_EQ(requested_paths(),
            (std::vector<std::string>{launcher_dir + "mods/a.jar", distribution_prefix + "/elsewhere/b.jar",
                                      launcher_dir + "config/options.txt"}));
  const Managed downloaded = {
      {"config/options.txt", sha1_of(options)}, {"mods/a.jar", sha1_of(a)}, {"mods/b.jar", sha1_of(b)}};
  EXPECT_EQ(state.value.managedFiles, downloaded);
  EXPECT_EQ(load_install_state(scratch.path()), state.value);
  // versionId, set before the sync, is left untouched.
  EXPECT_EQ(state.value.versionId, "1.21-fabric");
  EXPECT_EQ(last_log_line(), "synchronisation : 3 téléchargé(s), 0 supprimé(s), 0 inchangé(s)");
  EXPECT_EQ(progress.stages(),
            (std::vector<std::string>{"Vérification des mods", "Téléchargement des mods et fichiers"}));
  // Each finished download moves the bar; the bytes in between show as the detail.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> finished;
  for (const auto& payload : progress.payloads) {
    // A payload with no detail and a total is a finished download; three files give 1/3, 2/3 and
    // 3/3.
    if (payload.detail.empty() && payload.total > 0) finished.emplace_back(payload.current, payload.total);
    if (payload.detail.ends_with(" Mo")) {
      EXPECT_LT(payload.current, payload.total);
    }
  }
  EXPECT_EQ(finished, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 3}, {2, 3}, {3, 3}}));
  // The last payload puts the overall progress at 95.
  EXPECT_EQ(progress.payloads.back().global_percent, 95.0);

  server.reset();  // a request now would fail the run
  progress.payloads.clear();
  auto second = sync(manifest);

  ASSERT_TRUE(second) << second.error().diagnostic();
  // Nothing is fetched on the second pass: a.jar matches its SHA-1, options.txt its size, and
  // b.jar, with neither, is kept because it exists.
  EXPECT_TRUE(server.requests().empty());
  // Only an entry with a SHA-1 is hashed; the others are kept as they are.
  EXPECT_EQ(state.value.managedFiles,
            (Managed{{"config/options.txt", ""}, {"mods/a.jar", sha1_of(a)}, {"mods/b.jar", ""}}));
  EXPECT_EQ(load_install_state(scratch.path()), state.value);
  EXPECT_EQ(last_log_line(), "synchronisation : 0 téléchargé(s), 0 supprimé(s), 3 inchangé(s)");
  // With nothing to download, no download stage is reported.
  EXPECT_EQ(progress.stages(), std::vector<std::string>{"Vérification des mods"});
}

TEST_F(SyncGameFiles, TheDownloadStageNamesWhatIsDownloaded) {
  publish("mods/a.jar", "a");
  publish("config/a.txt", "a");
  struct Case {
    std::vector<RemoteFile> mods, files;
    std::string stage;
  };
  const std::vector<Case> cases = {
      {{{.path = "mods/a.jar"}}, {}, "Téléchargement des mods"},
      {{}, {{.path = "config/a.txt"}}, "Téléchargement des fichiers"},
  };
  for (const auto& c : cases) {
    // The instance is removed so each case downloads its entry again.
    fs::remove_all(scratch / "instance");
    progress.payloads.clear();
    Manifest manifest;
    manifest.mods = c.mods;
    manifest.files = c.files;
    ASSERT_TRUE(sync(manifest));
    // The second stage names mods or files after what is downloaded, and both when both are, as
    // the first test shows.
    EXPECT_EQ(progress.stages(), (std::vector<std::string>{"Vérification des mods", c.stage}));
  }
}

TEST_F(SyncGameFiles, UpperCaseDigestsAreAcceptedAndRecordedInLowerCase) {
  write_file(game("mods/kept.jar"), "kept");
  publish("mods/new.jar", "new");
  Manifest manifest;
  manifest.mods = {{.path = "mods/kept.jar", .sha1 = upper(sha1_of("kept"))},
                   {.path = "mods/new.jar", .sha1 = upper(sha1_of("new"))}};

  auto synced = sync(manifest);

  ASSERT_TRUE(synced) << synced.error().diagnostic();
  EXPECT_EQ(requested_paths(), std::vector<std::string>{launcher_dir + "mods/new.jar"});
  EXPECT_EQ(state.value.managedFiles,
            (Managed{{"mods/kept.jar", sha1_of("kept")}, {"mods/new.jar", sha1_of("new")}}));
  EXPECT_EQ(last_log_line(), "synchronisation : 1 téléchargé(s), 0 supprimé(s), 1 inchangé(s)");
}

TEST_F(SyncGameFiles, AFailedDownloadKeepsTheOldFileAndTheState) {
  write_file(game("mods/a.jar"), "old");
  publish("mods/first.jar", "first");
  publish("mods/a.jar", "tampered");
  server.route("GET", launcher_dir + "mods/cut.jar",
               FakeResponse{.body = std::string(100000, 'c'), .abort_after = 30000});
  const Managed before = {{"mods/previous.jar", ""}};
  struct Case {
    std::string path;
    std::optional<std::string> sha1;
    std::optional<std::uint64_t> size;
    std::string display;  // the text shown, or its start where the rest is curl's
  };
  server.route("GET", launcher_dir + "mods/big.jar", FakeResponse{.body = std::string(100000, 'b')});
  // Answers of the success class that are not the whole mod, and a whole answer shorter than the
  // size the manifest declares: without a SHA-1, nothing would look at what was kept again.
  server.route("GET", launcher_dir + "mods/empty.jar", FakeResponse{.status = 204});
  server.route("GET", launcher_dir + "mods/part.jar",
               FakeResponse{.status = 206, .headers = {{"Content-Range", "bytes 0-4/349"}}, .body = "start"});
  server.route("GET", launcher_dir + "mods/short.jar", FakeResponse{.body = "short"});
  server.route("GET", launcher_dir + "mods/blank.jar", FakeResponse{});
  const std::string published = launch_core::service_endpoints().distribution + "/static/selbor-launcher/";
  // Entries without a size meet the ceiling of such files, lowered here to 1 MiB: one announced
  // past it, one sent without end.
  const testing::LoweredFileCeiling lowered(1024 * 1024);
  server.route("GET", launcher_dir + "mods/announced.jar",
               FakeResponse{.body = std::string(2 * 1024 * 1024, 'a')});
  server.route("GET", launcher_dir + "mods/endless.jar",
               FakeResponse{.body = std::string(65536, 'e'), .repeat_to = 64 * 1024 * 1024});
  // big.jar declares 349 bytes while the server announces 100000; announced.jar announces 2 MiB,
  // past the 1 MiB ceiling; endless.jar would send 64 MiB and fails once past it; 204 and 206 fail
  // as network errors with or without a size; short.jar and blank.jar end below 349 bytes.
  const std::vector<Case> cases = {
      {"mods/a.jar", sha1_of("new"), std::nullopt,
       fmt::format("Erreur d'installation : empreinte invalide pour a.jar (attendu {}, obtenu {})",
                   sha1_of("new"), sha1_of("tampered"))},
      {"mods/cut.jar", std::nullopt, std::nullopt, "Erreur de fichier : "},
      {"mods/big.jar", std::nullopt, 349,
       "Erreur d'installation : taille invalide pour big.jar (attendu 349 octets, annoncé 100000)"},
      {"mods/announced.jar", std::nullopt, std::nullopt,
       "Erreur d'installation : taille invalide pour announced.jar (au plus 1048576 octets, annoncé "
       "2097152)"},
      {"mods/endless.jar", std::nullopt, std::nullopt,
       "Erreur d'installation : taille invalide pour endless.jar (au plus 1048576 octets, reçu davantage)"},
      {"mods/empty.jar", std::nullopt, std::nullopt, "Erreur réseau : 204 pour " + published + "mods/empty.jar"},
      {"mods/empty.jar", std::nullopt, 349, "Erreur réseau : 204 pour " + published + "mods/empty.jar"},
      {"mods/part.jar", std::nullopt, std::nullopt, "Erreur réseau : 206 pour " + published + "mods/part.jar"},
      {"mods/part.jar", std::nullopt, 349, "Erreur réseau : 206 pour " + published + "mods/part.jar"},
      {"mods/short.jar", std::nullopt, 349,
       "Erreur d'installation : taille invalide pour short.jar (attendu 349 octets, reçu 5)"},
      {"mods/blank.jar", std::nullopt, 349,
       "Erreur d'installation : taille invalide pour blank.jar (attendu 349 octets, reçu 0)"},
  };
  for (const auto& c : cases) {
    state.value.managedFiles = before;
    Manifest manifest;
    // Each manifest lists first.jar before the failing entry, so one file is already in place when
    // the sync fails.
    manifest.mods = {{.path = "mods/first.jar"}, {.path = c.path, .sha1 = c.sha1, .size = c.size}};

    auto synced = sync(manifest);

    ASSERT_FALSE(synced) << c.path;
    EXPECT_TRUE(synced.error().display().starts_with(c.display)) << synced.error().display();
    EXPECT_EQ(read_file(game("mods/first.jar")), "first");  // what came before stays
    EXPECT_EQ(read_file(game("mods/a.jar")), "old");
    // No temporary file is left beside the two real ones, and neither state.json nor managedFiles
    // take the download that did succeed.
    EXPECT_EQ(names_in(game("mods")), (std::set<std::string>{"a.jar", "first.jar"})) << c.path;
    EXPECT_FALSE(fs::exists(scratch / "state.json"));
    EXPECT_EQ(state.value.managedFiles, before);
  }
}

// A file marked if-missing is never fetched again once it is there, so only a whole body may become
// it: an empty or partial answer fails the sync and keeps nothing, and a whole one, from the server
// or passed on by a proxy (203), is kept for good.
TEST_F(SyncGameFiles, AnIfMissingFileIsKeptOnlyFromAWholeBody) {
  const std::string url = launch_core::service_endpoints().distribution + "/static/selbor-launcher/config/once.txt";
  Manifest manifest;
  // No SHA-1 or size: the policy alone decides, and only an absent file is fetched.
  manifest.files = {{.path = "config/once.txt", .overwrite = OverwritePolicy::IfMissing}};
  const std::vector<std::pair<FakeResponse, std::string>> refused = {
      {{.status = 204}, "Erreur réseau : 204 pour " + url},
      {{.status = 206, .headers = {{"Content-Range", "bytes 0-3/8"}}, .body = "once"}, "Erreur réseau : 206 pour " + url},
  };
  for (const auto& [response, display] : refused) {
    SCOPED_TRACE(display);
    server.route("GET", launcher_dir + "config/once.txt", response);

    auto synced = sync(manifest);

    ASSERT_FALSE(synced);
    EXPECT_EQ(synced.error().display(), display);
    // The config directory may exist, but the refused body leaves no file in it.
    EXPECT_TRUE(fs::is_empty(game("config")));
  }

  // A 203 counts as a whole body like 200; the folder is removed first so the file is missing each
  // time.
  for (const int status : {200, 203}) {
    SCOPED_TRACE(status);
    fs::remove_all(game("config"));
    server.route("GET", launcher_dir + "config/once.txt", FakeResponse{.status = status, .body = "once, whole"});
    ASSERT_TRUE(sync(manifest));
    EXPECT_EQ(read_file(game("config/once.txt")), "once, whole");
  }
}

TEST_F(SyncGameFiles, UnsafePathsAreRefusedBeforeAnyRequest) {
  struct Case {
    std::string bad_path;
    bool in_files;
    std::string message;
  };
  // Traversal, absolute, blank and current-directory paths; each follows a valid mod, and the sync
  // must fail before fetching even that one.
  const std::vector<Case> cases = {
      {"../evil.jar", false, "chemin non autorisé : ../evil.jar"},
      {"mods/../../evil.jar", false, "chemin non autorisé : mods/../../evil.jar"},
      {"/etc/cron.d/evil", true, "chemin absolu refusé : /etc/cron.d/evil"},
      {" \t", true, "chemin de fichier vide"},
      {".", true, "chemin hors du dossier de jeu : ."},
      {"./", false, "chemin hors du dossier de jeu : ./"},
  };
  for (const auto& c : cases) {
    Manifest manifest;
    manifest.mods = {{.path = "mods/fine.jar"}};
    (c.in_files ? manifest.files : manifest.mods).push_back({.path = c.bad_path});

    auto synced = sync(manifest);

    ASSERT_FALSE(synced) << c.bad_path;
    EXPECT_EQ(synced.error().display(), "Manifest du serveur invalide : " + c.message);
    EXPECT_TRUE(server.requests().empty()) << c.bad_path;
    // Nothing lands outside the game directory and no state is saved.
    EXPECT_FALSE(fs::exists(scratch / "evil.jar"));
    EXPECT_FALSE(fs::exists(scratch / "state.json"));
  }
}

TEST_F(SyncGameFiles, TheOverwritePolicyAndWhatTheManifestKnowsDecide) {
  // Every file is there with local content; the manifest describes the remote one.
  const std::string local = "local", remote = "remote!";
  struct Case {
    RemoteFile entry;
    bool exists;
    std::string content_after;
    std::string recorded;
  };
  const auto if_missing = OverwritePolicy::IfMissing;
  // local is 5 bytes and remote 7: a declared size of 5 keeps the local file (d) and 7 fetches
  // (e); if-missing keeps an existing file (a); a different SHA-1 fetches (c); no digest or size
  // keeps one (f); missing files are fetched (b, g). That makes 4 downloads and 3 unchanged, and
  // only downloads record a digest.
  const std::vector<Case> cases = {
      {{.path = "a", .sha1 = sha1_of(remote), .overwrite = if_missing}, true, local, ""},
      {{.path = "b", .sha1 = sha1_of(remote), .overwrite = if_missing}, false, remote, sha1_of(remote)},
      {{.path = "c", .sha1 = sha1_of(remote)}, true, remote, sha1_of(remote)},
      {{.path = "d", .size = local.size()}, true, local, ""},
      {{.path = "e", .size = remote.size()}, true, remote, sha1_of(remote)},
      {{.path = "f"}, true, local, ""},
      {{.path = "g"}, false, remote, sha1_of(remote)},
  };
  Manifest manifest;
  Managed expected;
  for (const auto& c : cases) {
    publish("config/" + c.entry.path, remote);
    if (c.exists) write_file(game("config/" + c.entry.path), local);
    manifest.files.push_back(c.entry);
    manifest.files.back().path = "config/" + c.entry.path;
    expected["config/" + c.entry.path] = c.recorded;
  }

  auto synced = sync(manifest);

  ASSERT_TRUE(synced) << synced.error().diagnostic();
  for (const auto& c : cases)
    EXPECT_EQ(read_file(game("config/" + c.entry.path)), c.content_after) << c.entry.path;
  EXPECT_EQ(state.value.managedFiles, expected);
  EXPECT_EQ(last_log_line(), "synchronisation : 4 téléchargé(s), 0 supprimé(s), 3 inchangé(s)");
}

TEST_F(SyncGameFiles, OnlyModArchivesTheManifestDoesNotNameAreRemoved) {
  testing::ScratchDir outside;
  write_file(outside / "precious.jar", "precious");
  for (const auto* name : {"OldMod.JAR", "old.jar.disabled", "keep.jar", "keep.jar.disabled", "ÉCLAIRAGE.jar",
                           "pack-config.jar", "notes.txt", "readme.jar.txt"}) {
    write_file(game("mods") / name, name);
  }
  fs::create_directories(game("mods/dir.jar"));
  fs::create_symlink(outside / "precious.jar", game("mods/link.jar"));
  write_file(game("extras/éclairage.jar"), "elsewhere");
  Manifest manifest;
  // A mod protects its name in the mods directory wherever the manifest puts it.
  manifest.mods = {{.path = "mods/keep.jar"}, {.path = "extras/éclairage.jar"}};
  // A file the manifest places in the mods directory is no stray either.
  manifest.files = {{.path = "./mods/pack-config.jar"}};

  auto synced = sync(manifest);

  ASSERT_TRUE(synced) << synced.error().diagnostic();
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(game("mods"))) left.insert(entry.path().filename());
  // OldMod.JAR and old.jar.disabled are the two removed; keep.jar.disabled trims to a protected
  // name, ÉCLAIRAGE.jar lower-cases to the extras mod's name, and non-.jar names, the directory
  // and the symbolic link are all left.
  EXPECT_EQ(left, (std::set<std::string>{"keep.jar", "keep.jar.disabled", "ÉCLAIRAGE.jar", "pack-config.jar",
                                         "notes.txt", "readme.jar.txt", "dir.jar", "link.jar"}));
  // The link's target outside the instance stays intact.
  EXPECT_EQ(read_file(outside / "precious.jar"), "precious");
  // The three unchanged are the manifest's entries, already present.
  EXPECT_EQ(last_log_line(), "synchronisation : 0 téléchargé(s), 2 supprimé(s), 3 inchangé(s)");
}

TEST_F(SyncGameFiles, NamesAUrlCannotHoldAreEscapedOnTheWireOnly) {
  // The own URL holds non-ASCII letters, braces, a bar and spaces, plus an already escaped %2B and
  // a query.
  const std::string own = server.url(distribution_prefix + "/elsewhere/Ünï {code}|v2%2B.jar?for=1.21 fabric");
  server.route("GET", launcher_dir + "mods/Some%20Mod.jar", FakeResponse{.body = "some"});
  server.route("GET", distribution_prefix + "/elsewhere/%C3%9Cn%C3%AF%20%7Bcode%7D%7Cv2%2B.jar",
               FakeResponse{.body = "own"});
  Manifest manifest;
  manifest.mods = {{.path = "mods/Some Mod.jar"}, {.path = "mods/own url.jar", .url = own}};

  auto synced = sync(manifest);

  ASSERT_TRUE(synced) << synced.error().diagnostic();
  EXPECT_EQ(read_file(game("mods/Some Mod.jar")), "some");
  EXPECT_EQ(read_file(game("mods/own url.jar")), "own");
  // On the wire spaces become %20, Ü and ï their UTF-8 bytes in percent form, braces and the bar
  // escaped, while %2B goes as is; on disk the names stay unescaped.
  EXPECT_EQ(
      requested_paths(),
      (std::vector<std::string>{
          launcher_dir + "mods/Some%20Mod.jar",
          distribution_prefix + "/elsewhere/%C3%9Cn%C3%AF%20%7Bcode%7D%7Cv2%2B.jar?for=1.21%20fabric"}));
}

TEST_F(SyncGameFiles, AnEntryNamingAFolderFailsAndLeavesTheFolder) {
  write_file(game("mods/kept.jar"), "kept");
  publish("mods", "not a folder");
  Manifest manifest;
  // The entry names the existing mods folder.
  manifest.files = {{.path = "mods"}};

  auto synced = sync(manifest);

  ASSERT_FALSE(synced);
  // Placing the file fails with the system's is-a-directory message before any request, and
  // kept.jar stays.
  EXPECT_EQ(synced.error().display(), "Erreur de fichier : Is a directory");
  EXPECT_EQ(names_in(game("mods")), std::set<std::string>{"kept.jar"});
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(scratch / "state.json"));
}

TEST_F(SyncGameFiles, EveryEntryKeepsItsOwnFile) {
  // The manifest ships a mod switched off, and two names that differ only by their extension,
  // the temporary one of the download before them listed first.
  const std::string off = "off", part = "part file", jar = "jar file";
  publish("mods/off.jar.disabled", off);
  publish("mods/x.part", part);
  publish("mods/x.jar", jar);
  Manifest manifest;
  manifest.mods = {{.path = "mods/off.jar.disabled"}, {.path = "mods/x.part"}, {.path = "mods/x.jar"}};
  const Managed downloaded = {
      {"mods/off.jar.disabled", sha1_of(off)}, {"mods/x.jar", sha1_of(jar)}, {"mods/x.part", sha1_of(part)}};

  // The first pass downloads all three; the second finds them present and, with no SHA-1 to check,
  // records empty digests.
  for (const auto& [expected, log] :
       {std::pair{downloaded, "synchronisation : 3 téléchargé(s), 0 supprimé(s), 0 inchangé(s)"},
        std::pair{Managed{{"mods/off.jar.disabled", ""}, {"mods/x.jar", ""}, {"mods/x.part", ""}},
                  "synchronisation : 0 téléchargé(s), 0 supprimé(s), 3 inchangé(s)"}}) {
    auto synced = sync(manifest);

    ASSERT_TRUE(synced) << synced.error().diagnostic();
    EXPECT_EQ(read_file(game("mods/off.jar.disabled")), off);
    EXPECT_EQ(read_file(game("mods/x.part")), part);
    EXPECT_EQ(read_file(game("mods/x.jar")), jar);
    EXPECT_EQ(names_in(game("mods")), (std::set<std::string>{"off.jar.disabled", "x.jar", "x.part"}));
    EXPECT_EQ(state.value.managedFiles, expected);
    EXPECT_EQ(last_log_line(), log);
  }
}

TEST_F(SyncGameFiles, APartialFileLeftByAKilledSyncIsRemovedByTheNext) {
  const std::string mod = "mod bytes";
  // The first sync gets the reply's head, opens its partial file and waits for the body: it is
  // killed there, as a launcher killed mid-download is.
  server.route("GET", launcher_dir + "mods/a.jar",
               FakeResponse{.body = mod, .trickle = std::chrono::seconds(1)});
  // Names in the mods directory carrying the prefix the sync gives its partial files.
  const auto leftovers = [&] {
    std::set<std::string> names;
    if (fs::exists(game("mods"))) {
      for (const auto& name : names_in(game("mods"))) {
        if (name.starts_with(".thornvale-")) names.insert(name);
      }
    }
    return names;
  };
  const std::string data_arg = scratch.path().string();
  // The killable worker runs a sync of mods/a.jar in another process, so it can be killed
  // mid-download with SIGKILL.
  const char* argv[] = {THORNVALE_KILLABLE_WORKER, "sync", data_arg.c_str(), "mods/a.jar", nullptr};
  pid_t worker = -1;
  ASSERT_EQ(::posix_spawn(&worker, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Bounded only so that a broken sync cannot hang the suite.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 10 ms until the partial file shows up.
  while (leftovers().empty() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(worker, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(worker, &status, 0), worker);
  // The worker must have died by the signal, leaving exactly one partial file.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(leftovers().size(), 1u);

  server.reset();
  publish("mods/a.jar", mod);
  Manifest manifest;
  manifest.mods = {{.path = "mods/a.jar"}};
  // The sync in this process finishes the download and removes the stale partial file, leaving
  // only a.jar.
  auto synced = sync(manifest);

  ASSERT_TRUE(synced) << synced.error().diagnostic();
  EXPECT_EQ(names_in(game("mods")), std::set<std::string>{"a.jar"});
  EXPECT_EQ(read_file(game("mods/a.jar")), mod);
}

}  // namespace
}  // namespace launcher
