/*
 * Tests the Java runtime install end to end against a fake HTTPS service. install_java_runtime
 * reads the runtime index, chooses a platform, fetches that platform's manifest, and lays out
 * directories, files and links below the runtime directory. Only after that does it write the
 * .version marker. find_runtime_java counts a runtime as installed only when that marker exists
 * and a candidate executable is a file, so a second install finds it with no request. The fixture
 * routes the index, manifest and file bodies on one shared server and records requests and
 * progress. Tests that kill or trace an installer run it as a separate worker program.
 */
#include "java/runtime.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "io/hash.hpp"
#include "java/runtime_index.hpp"
#include "recorded_progress.hpp"
#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "traced_worker.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::FakeResponse;

using ::testing::sha1_of;

using ::testing::write_file;

// Whether `inner` lies strictly below `outer`, judged by their texts.
bool below(const fs::path& inner, const fs::path& outer) {
  // No normalisation: a path is never below itself, and the added "/" keeps "/r/jre2" from
  // counting as below "/r/jre".
  return inner.string().starts_with(outer.string() + "/");
}

TEST(FindRuntimeJava, TheFirstCandidateThatIsAFile) {
  testing::ScratchDir root;
  const fs::path arm = root / "runtime/jre/mac-os-arm64/jre";
  const fs::path intel = root / "runtime/jre/mac-os/jre";
  write_file(root / "runtime/jre/mac-os-arm64/.version", "17");
  write_file(root / "runtime/jre/mac-os/.version", "");

  // Both markers exist already, but with no executable file nothing is found.
  EXPECT_EQ(find_runtime_java(root.path(), "jre"), std::nullopt);

  write_file(intel / "bin/java", "");
  // Only the Intel runtime has an executable, so it is found although arm64 also has a marker.
  EXPECT_EQ(find_runtime_java(root.path(), "jre"), intel / "bin/java");

  // Apple Silicon first, and inside a runtime the candidates in their order.
  write_file(arm / "jre.bundle/Contents/Home/bin/java", "");
  // Once arm64 has any candidate, it wins over Intel.
  EXPECT_EQ(find_runtime_java(root.path(), "jre"), arm / "jre.bundle/Contents/Home/bin/java");
  write_file(arm / "bin/java.exe", "");
  // bin/java.exe ranks above the bundle path, so it replaces it as the answer.
  EXPECT_EQ(find_runtime_java(root.path(), "jre"), arm / "bin/java.exe");

  // A directory is no executable; a link to a file is one, a dangling link is not.
  fs::create_directories(arm / "bin/java");
  // A directory at bin/java is skipped in favour of the next candidate.
  EXPECT_EQ(find_runtime_java(root.path(), "jre"), arm / "bin/java.exe");
  fs::remove(arm / "bin/java");
  fs::create_symlink("missing", arm / "bin/java");
  // A dangling link at bin/java is skipped too.
  EXPECT_EQ(find_runtime_java(root.path(), "jre"), arm / "bin/java.exe");
  fs::remove(arm / "bin/java");
  fs::create_symlink("java.exe", arm / "bin/java");
  // A link to a file counts, and the link's own path is returned, not its target.
  EXPECT_EQ(find_runtime_java(root.path(), "jre"), arm / "bin/java");

  EXPECT_EQ(find_runtime_java(root.path(), "other"), std::nullopt);

  // Without its version marker, written last, a runtime is an install that did not finish.
  fs::remove(root / "runtime/jre/mac-os-arm64/.version");
  // Removing the arm64 marker hides its files entirely, and the Intel runtime is found again.
  EXPECT_EQ(find_runtime_java(root.path(), "jre"), intel / "bin/java");
  fs::remove(root / "runtime/jre/mac-os/.version");
  EXPECT_EQ(find_runtime_java(root.path(), "jre"), std::nullopt);
}

TEST(FindRuntimeJava, AComponentThatIsNotOneNameFindsNothing) {
  testing::ScratchDir root;
  // What "../jre" would reach from root/"runtime"/"../jre"/mac-os/"../jre".
  write_file(root / "runtime/jre/mac-os/bin/java", "");
  write_file(root / "jre/bin/java", "");
  write_file(root / "runtime/jre/.version", "");
  write_file(root / "jre/mac-os/.version", "");
  // Although every location a naive join of "../jre" could reach holds a java and a marker,
  // nothing is found, so the component is refused before any join.
  EXPECT_EQ(find_runtime_java(root.path(), "../jre"), std::nullopt);
}

TEST(RequireRuntimeJava, NoExecutableIsAnInstallError) {
  // A found path passes through unchanged; nullopt becomes the Install error.
  EXPECT_EQ(require_runtime_java(fs::path("/r/bin/java")), fs::path("/r/bin/java"));
  auto missing = require_runtime_java(std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "Erreur d'installation : runtime Java installé mais exécutable introuvable");
}

TEST(WriteVersionMarker, ReplacesTheNameWithoutALineEnd) {
  testing::ScratchDir dir;
  const fs::path marker = dir / "runtime/jre/mac-os/.version";
  // The parent directories did not exist, so the write also creates them.
  ASSERT_TRUE(write_version_marker(marker, "17.0.15+6-longer"));
  ASSERT_TRUE(write_version_marker(marker, "8"));
  // The shorter second value replaces the longer one entirely, with no trailing newline.
  EXPECT_EQ(testing::read_file(marker), "8");
  // No sibling left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(marker.parent_path()), fs::directory_iterator()), 1);
}

// One file of a synthetic runtime: served by the fake service, listed in the runtime manifest.
struct RuntimeFile {
  // Relative to the runtime directory, and also the tail of the URL the file is served at.
  std::string path;
  std::string content;
  // Listed as "executable" in the manifest entry.
  bool executable = false;
  // Absent: the real digest of the content.
  std::optional<std::string> sha1{};
};

class InstallJavaRuntime : public ::testing::Test {
 protected:
  // The server is shared by the whole process. Resetting it here, and again wherever a test
  // re-serves, keeps routes and recorded requests from leaking between installs.
  void SetUp() override {
    server.reset();
    reporter.set_stage("Installation de Java");
  }

  // Every route and URL lives under the prefix of the mojang_meta endpoint.
  std::string url(std::string_view path) const { return server.url(prefix + std::string(path)); }

  // The manifest entry of a file, its content served at /files/<path>.
  std::string file_entry(const RuntimeFile& file) {
    // Routing comes first, so calling file_entry is also what makes the file downloadable. For
    // example, {"lib/a.txt", "alpha\n"} is served at prefix/files/lib/a.txt and listed with
    // executable false and the SHA-1 of "alpha\n", unless sha1 is set.
    server.route("GET", prefix + "/files/" + file.path, FakeResponse{.body = file.content});
    return fmt::format(
        R"("{}": {{"type": "file", "executable": {}, "downloads": {{"raw": {{"url": "{}", "sha1": "{}"}}}}}})",
        file.path, file.executable, url("/files/" + file.path), file.sha1.value_or(sha1_of(file.content)));
  }

  // The index offers `component` for `platform` (and nothing for Apple Silicon when that is
  // another platform) with the given manifest entries.
  void serve_runtime(std::string_view platform, std::string_view component,
                     const std::vector<std::string>& entries,
                     std::string_view version = R"(, "version": {"name": "17.0.15", "released": "2025"})") {
    std::string files;
    // Joins the entries with a comma and newline, with none before the first.
    for (const std::string& entry : entries) files += (files.empty() ? "" : ",\n") + entry;
    server.route("GET", prefix + "/manifests/runtime.json",
                 FakeResponse{.body = fmt::format(R"({{"files": {{{}}}}})", files)});
    const std::string offered = fmt::format(R"("{}": [{{"manifest": {{"url": "{}"}}{}}}])", component,
                                            url("/manifests/runtime.json"), version);
    // For arm64 the component is offered there and mac-os is left empty. For another platform,
    // arm64 lists the component with an empty array, so the choice must fall through to that
    // platform.
    serve_index(
        platform == "mac-os-arm64"
            ? fmt::format(R"({{"mac-os-arm64": {{{}}}, "mac-os": {{}}}})", offered)
            : fmt::format(R"({{"mac-os-arm64": {{"{}": []}}, "{}": {{{}}}}})", component, platform, offered));
  }

  void serve_index(std::string document) {
    server.route("GET", prefix + std::string(runtime_index_path), FakeResponse{.body = std::move(document)});
  }

  // Paths in the order the server received them, which lets tests check both what was fetched and
  // the order.
  std::vector<std::string> request_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  // Matches the layout root/runtime/<component>/<platform>/<component>, with data/minecraft as
  // root.
  fs::path runtime_dir(std::string_view platform = "mac-os-arm64") const {
    return data / fmt::format("minecraft/runtime/jre-test/{}/jre-test", platform);
  }

  // The runtime of these two files, served as it should be, is fetched whole and found.
  void expect_installed_again(const RuntimeFile& java, const RuntimeFile& last) {
    // A fresh server, so the request list shows only this install. It must fetch the index, the
    // manifest and both files, proving the earlier failed install was not taken as finished.
    server.reset();
    serve_runtime("mac-os-arm64", "jre-test", {file_entry(java), file_entry(last)});
    auto again = install_java_runtime(data.path(), "jre-test", reporter);

    ASSERT_TRUE(again) << again.error().diagnostic();
    EXPECT_EQ(*again, runtime_dir() / java.path);
    EXPECT_EQ(request_paths(),
              (std::vector<std::string>{prefix + std::string(runtime_index_path),
                                        prefix + "/manifests/runtime.json", prefix + "/files/" + java.path,
                                        prefix + "/files/" + last.path}));
    // EXPECT_TRUE over == keeps a failure from printing contents that may be 100000 bytes long.
    EXPECT_TRUE(testing::read_file(runtime_dir() / last.path) == last.content);
    EXPECT_EQ(find_runtime_java(data / "minecraft", "jre-test"), *again);
  }

  // The display text of an install that must fail with the given variant.
  template <class Variant>
  std::string failure() {
    // A success returns "(installed ...)", so comparing it with the expected error fails visibly.
    // A wrong variant fails the test but still returns its text.
    auto java = install_java_runtime(data.path(), "jre-test", reporter);
    if (java) return "(installed " + java->string() + ")";
    EXPECT_TRUE(std::holds_alternative<Variant>(java.error())) << java.error().diagnostic();
    return java.error().display();
  }

  testing::FakeHttpsServer& server = testing::service_server();
  // Taken from the same endpoint table the installer uses, so the routes match the URLs it
  // requests.
  const std::string prefix = testing::service_prefix(&launch_core::ServiceEndpoints::mojang_meta);
  testing::ScratchDir data;
  // The reporter handed to every install, and the payloads it recorded, both live in this one
  // recorder.
  progress_test::RecordedProgress progress;
  ProgressReporter& reporter = progress.reporter;
  std::vector<ProgressPayload>& payloads = progress.payloads;
};

TEST_F(InstallJavaRuntime, LaysTheRuntimeOutThenFindsItWithoutAsking) {
  const RuntimeFile java{"bin/java", "#!/bin/sh\nexit 0\n", true};
  // Digests are compared without regard to letter case.
  std::string upper_sha1 = sha1_of("alpha\n");
  std::ranges::transform(upper_sha1, upper_sha1.begin(), [](unsigned char c) { return std::toupper(c); });
  // lib/b.txt has no sha1 and is still accepted. A link without target, a "symlink" type and a
  // "File" type are skipped without error and without any request, and "odd" is not refused
  // although its target is absolute.
  serve_runtime(
      "mac-os-arm64", "jre-test",
      {file_entry(java), file_entry({"lib/a.txt", "alpha\n", false, upper_sha1}),
       R"("lib/b.txt": {"type": "file", "downloads": {"raw": {"url": ")" + url("/files/b") + R"("}}})",
       R"("legal/java.base": {"type": "directory"})", R"("bin": {"type": "directory"})",
       R"("bin/a-link": {"type": "link", "target": "../lib/a.txt"})", R"("bin/no-target": {"type": "link"})",
       R"("odd": {"type": "symlink", "target": "/etc/passwd"})",
       R"("Odd": {"type": "File", "downloads": {"raw": {"url": "https://unused.invalid/x"}}})"});
  // b is served at a path unlike its own name: the download URL comes from the manifest entry, not
  // from the file path.
  server.route("GET", prefix + "/files/b", FakeResponse{.body = "beta"});

  auto installed = install_java_runtime(data.path(), "jre-test", reporter);

  ASSERT_TRUE(installed) << installed.error().diagnostic();
  const fs::path dir = runtime_dir();
  EXPECT_EQ(*installed, dir / "bin/java");
  EXPECT_EQ(testing::read_file(dir / "bin/java"), java.content);
  EXPECT_EQ(testing::read_file(dir / "lib/a.txt"), "alpha\n");
  EXPECT_EQ(testing::read_file(dir / "lib/b.txt"), "beta");
  EXPECT_TRUE(fs::is_directory(dir / "legal/java.base"));
  // Files marked executable get at least 0755; the others get no owner execute bit.
  EXPECT_EQ(fs::status(dir / "bin/java").permissions() & fs::perms(0755), fs::perms(0755));
  EXPECT_EQ(fs::status(dir / "lib/a.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
  ASSERT_TRUE(fs::is_symlink(dir / "bin/a-link"));
  EXPECT_EQ(fs::read_symlink(dir / "bin/a-link"), "../lib/a.txt");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "bin/no-target")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "odd")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Odd")));
  // The marker holds the version name from the index entry.
  EXPECT_EQ(testing::read_file(data / "minecraft/runtime/jre-test/mac-os-arm64/.version"), "17.0.15");

  // The index, the manifest, then the files in byte order of their paths.
  EXPECT_EQ(request_paths(),
            (std::vector<std::string>{prefix + std::string(runtime_index_path),
                                      prefix + "/manifests/runtime.json", prefix + "/files/bin/java",
                                      prefix + "/files/lib/a.txt", prefix + "/files/b"}));
  ASSERT_GE(payloads.size(), 2u);
  // The second payload reports reading the index under the fixture's stage, before any file is
  // counted.
  EXPECT_EQ(payloads[1], (ProgressPayload{"Installation de Java", "lecture de la liste des runtimes Java", 0,
                                          0, true, 58}));
  EXPECT_EQ(payloads.back().current, 2u);
  // total is the three fetched files (bin/java, lib/a.txt, lib/b.txt).
  EXPECT_EQ(payloads.back().total, 3u);

  // A second run with no routes at all must find the marked runtime without a single request and
  // without reporting any progress.
  server.reset();
  payloads.clear();
  auto again = install_java_runtime(data.path(), "jre-test", reporter);
  ASSERT_TRUE(again) << again.error().diagnostic();
  EXPECT_EQ(*again, dir / "bin/java");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(payloads.empty());
}

TEST_F(InstallJavaRuntime, ARuntimeOnlyForIntelIsInstalledAndFoundThere) {
  const RuntimeFile java{"jre.bundle/Contents/Home/bin/java", "java", true};
  // An empty version string leaves the index entry with no "version" key.
  serve_runtime("mac-os", "jre-test", {file_entry(java)}, "");

  auto installed = install_java_runtime(data.path(), "jre-test", reporter);

  ASSERT_TRUE(installed) << installed.error().diagnostic();
  EXPECT_EQ(*installed, runtime_dir("mac-os") / java.path);
  EXPECT_EQ(find_runtime_java(data / "minecraft", "jre-test"), *installed);
  // No version name: the marker, which tells a finished install, is empty.
  EXPECT_EQ(testing::read_file(data / "minecraft/runtime/jre-test/mac-os/.version"), "");
  // Nothing is created for arm64 when the component is chosen on Intel.
  EXPECT_FALSE(fs::exists(data / "minecraft/runtime/jre-test/mac-os-arm64"));
}

TEST_F(InstallJavaRuntime, AFileWithAnotherDigestIsNotPutInPlace) {
  const std::string wrong = "0000000000000000000000000000000000000000";
  // wrong is taken as the expected digest; the error then reports it beside the real digest of
  // "tampered".
  serve_runtime("mac-os-arm64", "jre-test", {file_entry({"bin/java", "tampered", true, wrong})});

  EXPECT_EQ(
      failure<app_error::Install>(),
      fmt::format("Erreur d'installation : empreinte invalide pour runtime Java (attendu {}, obtenu {})",
                  wrong, sha1_of("tampered")));
  // Nothing at all stands at bin/java, not even a partial file or a link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(runtime_dir() / "bin/java")));
  EXPECT_EQ(find_runtime_java(data / "minecraft", "jre-test"), std::nullopt);
}

TEST_F(InstallJavaRuntime, NothingIsWrittenOutsideTheRuntime) {
  struct Case {
    std::string entry;
    std::string error;
  };
  // Each case tries a different escape: a climbing directory, an absolute file path, a climb
  // inside a file path, a link at the runtime directory itself, and links to an absolute target or
  // one above the root.
  const std::vector<Case> cases = {
      {R"("../../../../escape": {"type": "directory"})", "chemin de runtime refusé : ../../../../escape"},
      {R"("/tmp/escape": {"type": "file", "downloads": {"raw": {"url": "https://unused.invalid/x"}}})",
       "chemin de runtime refusé : /tmp/escape"},
      {R"("bin/../../escape": {"type": "file", "downloads": {"raw": {"url": "https://unused.invalid/x"}}})",
       "chemin de runtime refusé : bin/../../escape"},
      {R"(".": {"type": "link", "target": "bin"})", "chemin de runtime refusé : ."},
      {R"("bin/java": {"type": "link", "target": "/usr/bin/java"})",
       "lien de runtime refusé : bin/java → /usr/bin/java"},
      {R"("lib": {"type": "link", "target": "../../../../.."})",
       "lien de runtime refusé : lib → ../../../../.."},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty data directory, so the walk below sees only what this case
    // made.
    fs::remove_all(data / "minecraft");
    serve_runtime("mac-os-arm64", "jre-test", {c.entry});

    EXPECT_EQ(failure<app_error::Install>(), "Erreur d'installation : " + c.error) << c.entry;
    // Whatever was made lies below the runtime directory.
    for (const auto& item : fs::recursive_directory_iterator(data.path())) {
      // An item passes if it is an ancestor of the runtime directory, one of the directories
      // leading to it, or lies below it.
      EXPECT_TRUE(below(runtime_dir(), item.path()) || below(item.path(), runtime_dir()))
          << c.entry << " made " << item.path();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(runtime_dir() / "bin/java"))) << c.entry;
  }
}

TEST_F(InstallJavaRuntime, AFileWithoutARawDownloadStopsAfterTheDirectories) {
  // The directory entry is listed last, yet it exists after the failure, so all directories are
  // made before any file. b comes first in path order and fails for having no raw source; z's
  // lzma-only source is never reached.
  serve_runtime("mac-os-arm64", "jre-test",
                {R"("z": {"type": "file", "downloads": {"lzma": {"url": "https://unused.invalid/z"}}})",
                 R"("b": {"type": "file"})", R"("lib/deep": {"type": "directory"})"});

  EXPECT_EQ(failure<app_error::Install>(), "Erreur d'installation : aucune source pour b");
  EXPECT_TRUE(fs::is_directory(runtime_dir() / "lib/deep"));
}

TEST_F(InstallJavaRuntime, ALinkReplacesWhatStoodAtItsPath) {
  // Left by an earlier install that failed.
  write_file(runtime_dir() / "lib/java", "left over");
  serve_runtime("mac-os-arm64", "jre-test",
                {file_entry({"jre/bin/java", "java", true}),
                 R"("lib/java": {"type": "link", "target": "../jre/bin/java"})",
                 R"("bin/java": {"type": "link", "target": "../lib/java"})"});

  auto installed = install_java_runtime(data.path(), "jre-test", reporter);

  ASSERT_TRUE(installed) << installed.error().diagnostic();
  EXPECT_EQ(*installed, runtime_dir() / "bin/java");
  // The leftover file was replaced by the link.
  EXPECT_EQ(fs::read_symlink(runtime_dir() / "lib/java"), "../jre/bin/java");
  // The chain bin/java → lib/java → jre/bin/java resolves to the downloaded file.
  EXPECT_EQ(testing::read_file(*installed), "java");
}

TEST_F(InstallJavaRuntime, ARuntimeWithoutAnExecutableStaysOnDisk) {
  serve_runtime("mac-os-arm64", "jre-test", {file_entry({"lib/rt.jar", "classes"})});

  // Failing to find the executable comes after the marker is written, so the files and marker stay
  // on disk.
  EXPECT_EQ(failure<app_error::Install>(),
            "Erreur d'installation : runtime Java installé mais exécutable introuvable");
  EXPECT_EQ(testing::read_file(runtime_dir() / "lib/rt.jar"), "classes");
  EXPECT_EQ(testing::read_file(data / "minecraft/runtime/jre-test/mac-os-arm64/.version"), "17.0.15");
}

TEST_F(InstallJavaRuntime, UnreadableDocumentsAndMissingRuntimes) {
  struct Case {
    std::string index;
    std::string manifest;
    std::string error;
  };
  const std::string manifest_url = url("/manifests/runtime.json");
  const std::string offered =
      fmt::format(R"({{"mac-os": {{"jre-test": [{{"manifest": {{"url": "{}"}}}}]}}}})", manifest_url);
  // In turn: an unreadable index, a component offered only for linux with an empty arm64 list, an
  // unreadable manifest body, and a manifest whose type is a number.
  const std::vector<Case> cases = {
      {"<html>Service Unavailable</html>", "{}", "liste des runtimes Java illisible ("},
      {R"({"mac-os-arm64": {"jre-test": []}, "linux": {"jre-test": [{"manifest": {"url": "x"}}]}})", "{}",
       "aucun runtime Java « jre-test » disponible pour cette plateforme"},
      {offered, "<html>Not Found</html>", "manifest du runtime illisible ("},
      {offered, R"({"files": {"bin/java": {"type": 1}}})", "manifest du runtime illisible ("},
  };
  for (const Case& c : cases) {
    server.reset();
    serve_index(c.index);
    // Every manifest is served with 404. The expected errors come from the bodies alone, since the
    // manifest reader ignores the status.
    server.route("GET", prefix + "/manifests/runtime.json", FakeResponse{.status = 404, .body = c.manifest});
    const std::string error = failure<app_error::Install>();
    EXPECT_TRUE(error.starts_with("Erreur d'installation : " + c.error)) << error;
  }
  // Every case fails before any file is laid out, so not even the runtime directory exists.
  EXPECT_FALSE(fs::exists(data / "minecraft/runtime"));
}

// An index that goes on and on, here a valid one padded with blanks, is refused as unreadable once
// it passes the ceiling of a document, without being read to its end.
TEST_F(InstallJavaRuntime, AnIndexBeyondTheDocumentCeilingIsUnreadable) {
  // Twice the ceiling, so a reader that drained the body would be seen sending far past it.
  constexpr std::size_t kSent = 2 * launch_core::kDocumentCeiling;
  serve_runtime("mac-os", "jre-test", {file_entry({"bin/java", "java"})});
  std::string padded = fmt::format(R"({{"mac-os": {{"jre-test": [{{"manifest": {{"url": "{}"}}}}]}}}})",
                                   url("/manifests/runtime.json"));
  // Padding with spaces keeps the document valid JSON; only its size makes it fail.
  padded.resize(kSent, ' ');
  FakeResponse response{.body = std::move(padded),
                        .body_sent = std::make_shared<std::atomic<std::size_t>>(0)};
  server.route("GET", prefix + std::string(runtime_index_path), response);
  const std::string error = failure<app_error::Install>();
  EXPECT_TRUE(error.starts_with("Erreur d'installation : liste des runtimes Java illisible (")) << error;
  // Under three quarters of the sent size, that is 1.5 ceilings, proves the reader stopped near
  // the ceiling instead of reading to the end.
  EXPECT_LT(*response.body_sent, kSent * 3 / 4);
  EXPECT_FALSE(fs::exists(data / "minecraft/runtime"));
}

// The size the runtime manifest gives a file bounds its download: a larger body is refused as it
// comes, before anything of it is kept.
TEST_F(InstallJavaRuntime, AFileLargerThanItsDeclaredSizeIsRefused) {
  const RuntimeFile java{"bin/java", "#!/bin/sh\nexit 0\n", true};
  // 65536 bytes against a declared size of 5; the message reports both numbers.
  server.route("GET", prefix + "/files/lib/big", FakeResponse{.body = std::string(65536, 'b')});
  const std::string big =
      fmt::format(R"("lib/big": {{"type": "file", "downloads": {{"raw": {{"url": "{}", "size": 5}}}}}})",
                  url("/files/lib/big"));
  serve_runtime("mac-os-arm64", "jre-test", {file_entry(java), big});

  EXPECT_EQ(failure<app_error::Install>(),
            "Erreur d'installation : taille invalide pour runtime Java (attendu 5 octets, annoncé 65536)");
  // The lib directory exists but is empty.
  EXPECT_TRUE(fs::is_empty(runtime_dir() / "lib")) << "nothing kept, not even a partial file";
}

// Once its marker is written, the runtime's files are used without a digest, and the manifest may
// give a file none: only a whole body of the declared size is kept, from the server or passed on by
// a proxy (203).
TEST_F(InstallJavaRuntime, AFileIsKeptOnlyFromAWholeBody) {
  const RuntimeFile java{"bin/java", "#!/bin/sh\nexit 0\n", true};
  const std::string modules_url = url("/files/lib/modules");
  // The size text is inserted inside the raw object; an empty string gives no size.
  const auto entry = [&](std::string_view size) {
    return fmt::format(R"("lib/modules": {{"type": "file", "downloads": {{"raw": {{"url": "{}"{}}}}}}})",
                       modules_url, size);
  };
  struct Case {
    FakeResponse response;
    std::string entry;
    std::string display;
  };
  // A 204 and a 206 are network errors whatever the body. A 200 with 4 bytes against a declared 8
  // fails the size check, reported as received 4.
  const std::vector<Case> cases = {
      {{.status = 204}, entry(""), "Erreur réseau : 204 pour " + modules_url},
      {{.status = 206, .headers = {{"Content-Range", "bytes 0-3/8"}}, .body = "modu"},
       entry(""),
       "Erreur réseau : 206 pour " + modules_url},
      {{.body = "modu"},
       entry(R"(, "size": 8)"),
       "Erreur d'installation : taille invalide pour runtime Java (attendu 8 octets, reçu 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    server.reset();
    serve_runtime("mac-os-arm64", "jre-test", {file_entry(java), c.entry});
    server.route("GET", prefix + "/files/lib/modules", c.response);

    auto installed = install_java_runtime(data.path(), "jre-test", reporter);

    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().display(), c.display);
    EXPECT_TRUE(fs::is_empty(runtime_dir() / "lib")) << "nothing kept, not even a partial file";
    // With no marker written, nothing is found after any of these failures.
    EXPECT_EQ(find_runtime_java(data / "minecraft", "jre-test"), std::nullopt);
  }

  server.reset();
  serve_runtime("mac-os-arm64", "jre-test", {file_entry(java), entry(R"(, "size": 8)")});
  // A 203 with exactly the declared 8 bytes is kept.
  server.route("GET", prefix + "/files/lib/modules", FakeResponse{.status = 203, .body = "modules!"});
  auto installed = install_java_runtime(data.path(), "jre-test", reporter);
  ASSERT_TRUE(installed) << installed.error().diagnostic();
  EXPECT_EQ(testing::read_file(runtime_dir() / "lib/modules"), "modules!");
}

TEST_F(InstallJavaRuntime, ABrokenTransferIsANetworkError) {
  // The server drops the connection after 3 bytes of the index.
  server.route("GET", prefix + std::string(runtime_index_path),
               FakeResponse{.body = R"({"mac-os": {}})", .abort_after = 3});
  // Only the variant is checked; the display text is not compared.
  failure<app_error::Network>();
}

// bin/java comes first in path order; the runtime's last file, or its links, fail the install.
TEST_F(InstallJavaRuntime, AnInstallCutShortIsInstalledAgainFromNothing) {
  const RuntimeFile java{"bin/java", "#!/bin/sh\nexit 0\n", true};
  // 100000 bytes, so the cut route below stops halfway, at 50000.
  const RuntimeFile modules{"lib/modules", std::string(100000, 'm')};
  struct Case {
    const char* name;
    std::string last_entry;
  };
  const std::string wrong = "0000000000000000000000000000000000000000";
  const std::string cut_url = url("/files/cut"), refused_url = url("/files/refused");
  const auto last_file = [&](const std::string& source, const std::string& sha1) {
    return fmt::format(
        R"("lib/modules": {{"type": "file", "downloads": {{"raw": {{"url": "{}", "sha1": "{}"}}}}}})", source,
        sha1);
  };
  // Each case breaks only the last file or adds a refused link, after bin/java and lib/a-left-over
  // are already written in path order.
  const std::vector<Case> cases = {
      {"cut transfer", last_file(cut_url, sha1_of(modules.content))},
      {"checksum mismatch", last_file(url("/files/lib/modules"), wrong)},
      {"refused request", last_file(refused_url, sha1_of(modules.content))},
      {"refused link", R"("lib/escape": {"type": "link", "target": "/usr/lib"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh data directory and server for each case.
    fs::remove_all(data / "minecraft");
    server.reset();
    server.route("GET", prefix + "/files/cut", FakeResponse{.body = modules.content, .abort_after = 50000});
    server.route("GET", prefix + "/files/refused", FakeResponse{.status = 503});
    server.route("GET", prefix + "/files/lib/modules", FakeResponse{.body = modules.content});
    serve_runtime("mac-os-arm64", "jre-test",
                  {file_entry(java), file_entry({"lib/a-left-over", "old"}), c.last_entry});
    // Each failure must come after bin/java was written.
    ASSERT_FALSE(install_java_runtime(data.path(), "jre-test", reporter));
    // The executable is there, but the runtime is not.
    ASSERT_TRUE(fs::is_regular_file(runtime_dir() / "bin/java"));
    EXPECT_EQ(find_runtime_java(data / "minecraft", "jre-test"), std::nullopt);

    // Serves only java and modules, so the leftover file from the failed install is not part of
    // the new runtime.
    expect_installed_again(java, modules);
    // From nothing: what the cut install left is gone.
    EXPECT_FALSE(fs::exists(runtime_dir() / "lib/a-left-over"));
  }
}

// A launcher killed while it installs the runtime: the next one installs it again.
TEST_F(InstallJavaRuntime, AnInstallKilledMidWayIsInstalledAgain) {
  const RuntimeFile java{"bin/java", "#!/bin/sh\nexit 0\n", true};
  const RuntimeFile modules{"lib/modules", "modules"};
  serve_runtime("mac-os-arm64", "jre-test", {file_entry(java), file_entry(modules)});
  // Once bin/java is in place, the server holds the next file until the installer is dead.
  auto held = std::make_shared<std::promise<void>>();
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  // The lambda captures the shared pointers by value, so the promises outlive this test's frame
  // while the server thread runs it.
  server.route("GET", prefix + "/files/lib/modules", [=](const testing::RecordedRequest&) {
    held->set_value();
    released.wait();
    return FakeResponse{.body = modules.content};
  });

  // A program of its own rather than a fork: a child forked from this many-threaded test could
  // hang on a lock that another thread held at the fork.
  const std::string data_arg = data.path().string();
  // The worker program is run with its install-runtime subcommand, the data directory and the
  // component.
  const char* argv[] = {THORNVALE_KILLABLE_WORKER, "install-runtime", data_arg.c_str(), "jre-test", nullptr};
  pid_t installer = -1;
  ASSERT_EQ(::posix_spawn(&installer, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Bounded only so that a broken install cannot hang the suite.
  const bool reached = held->get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  ::kill(installer, SIGKILL);
  int status = 0;
  // Reaped before anything is asserted; waitpid gives the status checked below.
  ASSERT_EQ(::waitpid(installer, &status, 0), installer);
  // Released before the asserts: an early ASSERT failure would otherwise leave the server thread
  // waiting on released forever.
  release->set_value();
  ASSERT_TRUE(reached);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  // bin/java was fully written before the kill, but without the marker the runtime is not found.
  EXPECT_EQ(testing::read_file(runtime_dir() / "bin/java"), java.content);
  EXPECT_EQ(find_runtime_java(data / "minecraft", "jre-test"), std::nullopt);

  expect_installed_again(java, modules);
}

// Once its version marker is written, a runtime counts as installed and the SHA-1 of its files is
// never checked again: every file must reach the disk before the marker does, or a power cut could
// leave an installed runtime whose files are empty. A real install under strace shows it.
TEST_F(InstallJavaRuntime, EveryFileReachesTheDiskBeforeTheRuntimeCountsAsInstalled) {
  const RuntimeFile java{"bin/java", "#!/bin/sh\nexit 0\n", true};
  const RuntimeFile modules{"lib/modules", "modules"};
  serve_runtime("mac-os-arm64", "jre-test", {file_entry(java), file_entry(modules)});
  // The canonical root keeps the paths looked for in the trace equal to those the worker uses,
  // with any link in the scratch path resolved.
  const fs::path root = fs::canonical(data.path());

  const auto traced = trace_worker(root, {"install-runtime", root, "jre-test"});

  // Skipped when tracing cannot run on this machine.
  if (traced.unavailable) GTEST_SKIP() << *traced.unavailable;
  ASSERT_EQ(traced.exit_status, 0) << traced.complaints;
  // The marker's placement gives the trace line of its rename, the moment the runtime counts as
  // installed.
  const auto marker = placement(traced, root / "minecraft/runtime/jre-test/mac-os-arm64/.version");
  ASSERT_TRUE(marker) << traced.text;
  for (const auto& file : {java, modules}) {
    SCOPED_TRACE(file.path);
    const auto placed =
        placement(traced, root / "minecraft/runtime/jre-test/mac-os-arm64/jre-test" / file.path);
    ASSERT_TRUE(placed) << traced.text;
    EXPECT_FALSE(placed->file_flushed) << "one flush per file slows the install of a runtime of many";
    // A successful syncfs must follow the file's rename and come before the marker's rename. One
    // sync of the whole file system covers every file.
    const auto flushed = line_holding(traced.lines, placed->rename, {"syncfs(", "= 0"});
    EXPECT_TRUE(flushed && *flushed < marker->rename) << traced.text;
  }
}

TEST_F(InstallJavaRuntime, AComponentThatIsNotOneNameIsRefusedBeforeAnyRequest) {
  // Climbing, empty and "." components are each refused with the path error before anything is
  // fetched.
  for (std::string_view component : {"../../../jre", "jre/../..", "", "."}) {
    auto java = install_java_runtime(data.path(), component, reporter);
    ASSERT_FALSE(java) << component;
    EXPECT_EQ(java.error().display(),
              fmt::format("Erreur d'installation : chemin de runtime refusé : {}", component));
  }
  // No request reached the server for any of the four.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace launcher
