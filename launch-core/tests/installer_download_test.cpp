#include "loaders/installer_download.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core_result_text.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;
using test_text::error_of;

class DownloadLoaderInstaller : public ::testing::Test {
 protected:
  void SetUp() override { server.reset(); }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir root;
  const std::string url = server.url("/files/installer.jar");
};

TEST_F(DownloadLoaderInstaller, FetchedIntoTheInstallersFolderOnce) {
  server.route("GET", "/files/installer.jar", testing::FakeResponse{.body = "jar bytes"});
  const auto expected = root / "versions/.installers/neoforge-21.1.248-installer.jar";

  for (int i = 0; i < 2; ++i) {
    auto path = download_loader_installer(root.path(), "neoforge", "21.1.248", url);
    ASSERT_TRUE(path) << path.error().diagnostic();
    EXPECT_EQ(*path, expected);
  }
  EXPECT_EQ(testing::read_file(expected), "jar bytes");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DownloadLoaderInstaller, AnyFileAlreadyThereIsUsedUnchecked) {
  const auto existing = root / "versions/.installers/forge-1.20.1-47.3.0-installer.jar";
  fs::create_directories(existing.parent_path());
  std::ofstream(existing) << "";
  auto path = download_loader_installer(root.path(), "forge", "1.20.1-47.3.0", url);
  ASSERT_TRUE(path) << path.error().diagnostic();
  EXPECT_EQ(*path, existing);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadLoaderInstaller, Failures) {
  auto missing = download_loader_installer(root.path(), "forge", "1.20.1-47.3.0", url);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<core_error::Network>(missing.error())) << missing.error().diagnostic();

  EXPECT_EQ(error_of(download_loader_installer(root.path(), "forge", "1/../../../../escape", url)),
            CoreError(core_error::InvalidVersionId{"1/../../../../escape"}).diagnostic());
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace launch_core
