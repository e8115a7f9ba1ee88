/*
 * Tests download_loader_installer, which fetches a loader's installer jar over HTTPS into
 * versions/.installers under the game root, names it "<loader>-<version>-installer.jar" and
 * returns that path. Each test runs against the HTTPS server returned by service_server(), reset
 * in SetUp, and uses a fresh scratch root. The cases check four things. A cached file that opens
 * as an archive is reused without a request. A cached file that is not a complete archive is
 * replaced. An answer that is not the whole jar leaves no file. A version id that climbs out of
 * its folder is refused before any request.
 */
#include "loaders/installer_download.hpp"

#include <gtest/gtest.h>

#include "core_result_text.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "testing/zip_builder.hpp"
#include "unfollowed_answers.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;
using test_text::error_of;

class DownloadLoaderInstaller : public ::testing::Test {
 protected:
  // reset clears routes and recorded requests left by earlier tests, so each request count below
  // starts from zero.
  void SetUp() override { server.reset(); }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir root;
  // Initialized from server, which is declared above it; member initialization follows declaration
  // order, so server is ready here.
  const std::string url = server.url("/files/installer.jar");
};

TEST_F(DownloadLoaderInstaller, FetchedIntoTheInstallersFolderOnce) {
  const auto jar = testing::ZipBuilder().add_stored("Installer.class", "class bytes").bytes();
  server.route("GET", "/files/installer.jar", testing::FakeResponse{.body = jar});
  const auto expected = root / "versions/.installers/neoforge-21.1.248-installer.jar";

  // The first call fetches and the second must find the kept jar, so the server sees exactly one
  // request in total.
  for (int i = 0; i < 2; ++i) {
    auto path = download_loader_installer(root.path(), "neoforge", "21.1.248", url);
    ASSERT_TRUE(path) << path.error().diagnostic();
    EXPECT_EQ(*path, expected);
  }
  EXPECT_EQ(testing::read_file(expected), jar);
  EXPECT_EQ(server.requests().size(), 1u);
}

// Any file that opens as a zip is returned as is, even with content unlike the server's: no
// checksum is compared.
TEST_F(DownloadLoaderInstaller, AnyArchiveAlreadyThereIsUsedUnchecked) {
  const auto existing = root / "versions/.installers/forge-1.20.1-47.3.0-installer.jar";
  const auto kept = testing::ZipBuilder().add_stored("kept", "not what the server has").bytes();
  testing::write_file(existing, kept);
  auto path = download_loader_installer(root.path(), "forge", "1.20.1-47.3.0", url);
  ASSERT_TRUE(path) << path.error().diagnostic();
  EXPECT_EQ(*path, existing);
  EXPECT_EQ(testing::read_file(existing), kept);
  EXPECT_TRUE(server.requests().empty());
}

// What an earlier install left that no installer can run: it is fetched again, not reused.
TEST_F(DownloadLoaderInstaller, CachedFileThatIsNoArchiveIsFetchedAgain) {
  const auto jar = testing::ZipBuilder().add_deflated("Installer.class", std::string(4000, 'c')).bytes();
  const auto cached = root / "versions/.installers/neoforge-21.1.248-installer.jar";
  struct Case {
    const char* what;
    std::string content;
  };
  // Each content fails as an archive in its own way: not a zip at all, cut in the middle, short by
  // only the final byte, or zero bytes long.
  const Case cases[] = {
      {"error page saved with status 200", "<html><body>Service unavailable</body></html>"},
      {"truncated jar", jar.substr(0, jar.size() / 2)},
      {"jar without its last byte", jar.substr(0, jar.size() - 1)},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset per case so each case can expect exactly one request of its own.
    server.reset();
    server.route("GET", "/files/installer.jar", testing::FakeResponse{.body = jar});
    testing::write_file(cached, c.content);
    auto path = download_loader_installer(root.path(), "neoforge", "21.1.248", url);
    ASSERT_TRUE(path) << path.error().diagnostic();
    EXPECT_EQ(testing::read_file(cached), jar);
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST_F(DownloadLoaderInstaller, AnAnswerThatIsNotTheWholeJarKeepsNothing) {
  // Each answer carries the status_text that the Network error message must start with; the URL
  // follows it directly.
  for (const auto& answer : test_answers::answers_never_kept_as_files()) {
    SCOPED_TRACE(answer.status_text);
    server.route("GET", "/files/installer.jar", answer.response);

    auto path = download_loader_installer(root.path(), "neoforge", "21.1.248", url);

    ASSERT_FALSE(path);
    const auto* network = std::get_if<core_error::Network>(&path.error());
    ASSERT_NE(network, nullptr) << path.error().diagnostic();
    EXPECT_EQ(network->source.message, answer.status_text + url);
    // After each failure only directories may remain under root: no partial or temporary file is
    // left behind.
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      EXPECT_TRUE(entry.is_directory()) << entry.path();
    }
  }
}

TEST_F(DownloadLoaderInstaller, AWholeJarIsKeptFromTheServerOrAProxy) {
  const auto jar = testing::ZipBuilder().add_stored("Installer.class", "class bytes").bytes();
  const auto expected = root / "versions/.installers/neoforge-21.1.248-installer.jar";
  // whole_file_answers gives several responses that each deliver the full jar; expected is removed
  // first so every answer is really fetched and not served from the previous case's file.
  for (const auto& answer : test_answers::whole_file_answers(jar)) {
    SCOPED_TRACE(answer.status);
    fs::remove(expected);
    server.route("GET", "/files/installer.jar", answer);

    auto path = download_loader_installer(root.path(), "neoforge", "21.1.248", url);

    ASSERT_TRUE(path) << path.error().diagnostic();
    EXPECT_EQ(testing::read_file(expected), jar);
  }
}

TEST_F(DownloadLoaderInstaller, Failures) {
  // No route is set, so this request fails as Network; it is the one request counted at the end.
  auto missing = download_loader_installer(root.path(), "forge", "1.20.1-47.3.0", url);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<core_error::Network>(missing.error())) << missing.error().diagnostic();

  // A version with separators and '..' is refused as InvalidVersionId before any network use,
  // which keeps the request count at one.
  EXPECT_EQ(error_of(download_loader_installer(root.path(), "forge", "1/../../../../escape", url)),
            CoreError(core_error::InvalidVersionId{"1/../../../../escape"}).diagnostic());
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace launch_core
