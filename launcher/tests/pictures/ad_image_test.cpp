/*
 * Tests fetch_ad_image, which accepts only HTTPS addresses and downloads a picture through the
 * shared fake HTTPS server. It stores the bytes under cache/images in the data directory, in a
 * file named by sha1_of the exact address text, and returns a base64 data URL whose type comes
 * from the leading bytes. A later call answers from that file while it still reads as a picture
 * and is not oversized. The tests also cover refused addresses, bad statuses, bodies past 2 MiB,
 * bodies that are not pictures, and writes that fail partway, and they check that none of these
 * leaves a file behind.
 */
#include "pictures/ad_image.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>

#include "image_cache_test_support.hpp"
#include "store_test_support.hpp"
#include "testing/peak_memory.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "testing/sparse_file.hpp"
#include "text/base64.hpp"

namespace launcher {
namespace {

using namespace std::string_literals;
using namespace image_cache_test;
using testing::FakeResponse;

// Begins with the bytes sniff_image_type takes as PNG, followed by filler; kJpeg likewise begins
// with bytes taken as JPEG.
const std::string kPng = "\x89PNG\r\n\x1a\ncard"s;
const std::string kJpeg = "\xff\xd8\xff\xe0 JFIF"s;

// size must be at least kPng.size(); a smaller value would wrap the unsigned subtraction.
std::string png_of_size(std::size_t size) {
  return kPng + std::string(size - kPng.size(), 'x');
}

class AdImage : public ::testing::Test {
 protected:
  // The server is shared by every test, so its routes and recorded requests are cleared before
  // each one.
  void SetUp() override { server.reset(); }

  std::string url(std::string_view path = "/ads/card") const { return server.url(path); }
  std::filesystem::path images() const { return data / "cache" / "images"; }
  // Named by the hash of the address text alone, with no extension.
  std::filesystem::path cache_file(std::string_view image_url) const { return images() / sha1_of(image_url); }
  void serve(FakeResponse response, std::string path = "/ads/card") {
    server.route("GET", std::move(path), std::move(response));
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir data;
};

// "/ads/card" and "/ads/Card" differ only in case and are served different bodies. The second
// fetch of the same address makes no request, while the other spelling adds one request and a
// second cache file.
TEST_F(AdImage, DownloadsOncePerUrlTextThenAnswersFromTheCache) {
  serve({.body = kJpeg});
  serve({.body = kPng}, "/ads/Card");

  auto first = fetch_ad_image(data.path(), url());

  ASSERT_TRUE(first) << first.error().diagnostic();
  EXPECT_EQ(*first, "data:image/jpeg;base64,/9j/4CBKRklG");
  EXPECT_EQ(read_file(cache_file(url())), kJpeg);
  EXPECT_EQ(server.requests().size(), 1u);
  // Each download carries the launcher's fixed User-Agent header.
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "ThornvaleLauncher/1.1.0");

  auto again = fetch_ad_image(data.path(), url());
  ASSERT_TRUE(again) << again.error().diagnostic();
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(server.requests().size(), 1u);

  // Another spelling of the address is another picture.
  auto other = fetch_ad_image(data.path(), url("/ads/Card"));
  ASSERT_TRUE(other) << other.error().diagnostic();
  EXPECT_EQ(*other, "data:image/png;base64," + base64_encode(kPng));
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(images()), {}), 2);
}

TEST_F(AdImage, APictureOfExactlyTwoMebibytesIsKept) {
  // With umask 0, the modes on disk are exactly those the code asks for: 0666 for the file and
  // 0777 for the directory.
  const store_test::UmaskGuard umask(0);
  const auto largest = png_of_size(2 * 1024 * 1024);
  serve({.body = largest});

  auto image = fetch_ad_image(data.path(), url());

  ASSERT_TRUE(image) << image.error().diagnostic();
  EXPECT_EQ(*image, "data:image/png;base64," + base64_encode(largest));
  EXPECT_EQ(read_file(cache_file(url())), largest);
  EXPECT_EQ(store_test::file_mode(cache_file(url())), 0666u);
  EXPECT_EQ(store_test::file_mode(images()), 0777u);
}

TEST_F(AdImage, ACacheFileThatIsNoLongerAPictureIsDownloadedAgain) {
  serve({.body = kPng});
  // A cache file whose first bytes are not a picture type is overwritten by a fresh download.
  put_file(cache_file(url()), "not a picture");

  auto image = fetch_ad_image(data.path(), url());

  ASSERT_TRUE(image) << image.error().diagnostic();
  EXPECT_EQ(read_file(cache_file(url())), kPng);
  EXPECT_EQ(server.requests().size(), 1u);
}

// A cache file that only begins like a picture, then runs on for gigabytes, was not written by the
// cache: it is judged by its size, never read into memory, and replaced by a new download.
TEST_F(AdImage, ACacheFileLargerThanAnyPictureIsDownloadedAgainWithoutBeingRead) {
  serve({.body = kPng});
  std::filesystem::create_directories(images());
  // The sparse file starts like a JPEG and is 4 GiB long (4 << 30) but takes almost no disk space.
  testing::write_sparse_file(cache_file(url()), kJpeg, std::uint64_t{4} << 30);

  const testing::PeakMemoryGrowth memory;
  auto image = fetch_ad_image(data.path(), url());

  ASSERT_TRUE(image) << image.error().diagnostic();
  // Peak memory growth under 32 MiB shows the 4 GiB file was never read into memory.
  EXPECT_LT(memory.bytes(), std::uint64_t{32} << 20);
  EXPECT_EQ(*image, "data:image/png;base64," + base64_encode(kPng));
  EXPECT_EQ(read_file(cache_file(url())), kPng);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AdImage, OnlyHttpsAddressesAreAskedFor) {
  for (const auto& address :
       {"http://127.0.0.1/ads/card"s, "HTTPS://127.0.0.1/ads/card"s, " " + url(), ""s}) {
    auto image = fetch_ad_image(data.path(), address);
    ASSERT_FALSE(image) << address;
    EXPECT_TRUE(std::holds_alternative<app_error::Other>(image.error())) << image.error().diagnostic();
    EXPECT_EQ(image.error().display(), "l'image doit être servie en HTTPS");
  }
  EXPECT_FALSE(std::filesystem::exists(data / "cache"));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AdImage, RefusedDownloadsLeaveNothingInTheCache) {
  const std::string not_a_picture =
      "Données invalides : le fichier téléchargé n'est pas une image PNG, JPEG, GIF ou WebP";
  // Sizes are given in KiB rounded up. 2 MiB + 1 byte is 2048.001 KiB and shows as 2049; 2049 ×
  // 1024 bytes is exactly 2049; one byte more shows as 2050; 3 MiB is 3072. The 12-byte WebP
  // header alone is refused, as in the sniffing tests.
  const std::pair<FakeResponse, std::string> cases[] = {
      {{.status = 500, .body = kPng}, "Erreur réseau : image indisponible (500)"},
      {{.status = 302}, "Erreur réseau : image indisponible (302)"},
      // Sizes past the limit are rounded up to the next Ko, never down to the maximum.
      {{.body = png_of_size(2 * 1024 * 1024 + 1)},
       "Données invalides : image trop volumineuse (2049 Ko, maximum 2048 Ko)"},
      {{.body = png_of_size(2049 * 1024)},
       "Données invalides : image trop volumineuse (2049 Ko, maximum 2048 Ko)"},
      {{.body = png_of_size(2049 * 1024 + 1)},
       "Données invalides : image trop volumineuse (2050 Ko, maximum 2048 Ko)"},
      {{.body = png_of_size(3 * 1024 * 1024)},
       "Données invalides : image trop volumineuse (3072 Ko, maximum 2048 Ko)"},
      {{.body = ""}, not_a_picture},
      {{.body = "GIF88a and more"}, not_a_picture},
      {{.body = "RIFF\x10\x00\x00\x00WAVEfmt "s}, not_a_picture},
      {{.body = "RIFF\x10\x00\x00\x00WEBP"s}, not_a_picture},
  };
  for (const auto& [response, text] : cases) {
    serve(response);
    auto image = fetch_ad_image(data.path(), url());
    ASSERT_FALSE(image) << text;
    EXPECT_EQ(image.error().display(), text);
    EXPECT_FALSE(std::filesystem::exists(cache_file(url()))) << text;
  }
}

// A picture past its 2 MiB is refused as soon as that shows rather than read to its end first. The
// refusal gives the length it announced, or what had come when it was cut.
TEST_F(AdImage, APicturePastTheLimitIsRefusedWithoutReadingItToTheEnd) {
  const ShortRequestBound bounded;
  constexpr std::uint64_t kSent = 64 * 1024 * 1024;
  const std::string piece = png_of_size(65536);
  struct Case {
    std::string name;
    FakeResponse response;
    // The size given in the text, at least and at most: what came before the cut depends on how
    // the pieces of the body arrived.
    std::pair<std::uint64_t, std::uint64_t> kib;
  };
  // A 64 MiB body with a declared length is reported as 65536 KiB, the size it announced. A body
  // one byte past 2 MiB sent without a length is reported as 2049. An endless body is reported as
  // whatever had arrived, between 2049 KiB and 2048 KiB plus one 64 KiB piece.
  const std::vector<Case> cases = {
      {"announced", {.body = png_of_size(kSent)}, {65536, 65536}},
      {"one byte past, unannounced", {.body = piece, .repeat_to = 2 * 1024 * 1024 + 1}, {2049, 2049}},
      {"without end",
       {.body = piece, .repeat_to = std::numeric_limits<std::uint64_t>::max()},
       {2049, 2048 + 64}},
  };
  const std::string before = "Données invalides : image trop volumineuse (";
  const std::string after = " Ko, maximum 2048 Ko)";
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    // c is a copy, so each case gets its own counter. The server adds to it as it sends, and the
    // total must stay under a quarter of 64 MiB.
    c.response.body_sent = std::make_shared<std::atomic<std::size_t>>(0);
    serve(c.response);

    auto image = fetch_ad_image(data.path(), url());

    ASSERT_FALSE(image);
    const auto text = image.error().display();
    ASSERT_TRUE(text.starts_with(before) && text.ends_with(after)) << text;
    // Takes the number between the fixed text before it and the fixed text after it.
    const auto kib = std::stoull(text.substr(before.size(), text.size() - before.size() - after.size()));
    EXPECT_GE(kib, c.kib.first);
    EXPECT_LE(kib, c.kib.second);
    EXPECT_LT(*c.response.body_sent, kSent / 4);
    EXPECT_FALSE(std::filesystem::exists(cache_file(url())));
  }
}

TEST_F(AdImage, ACacheThatCannotBeMadeIsAFileError) {
  // A regular file where the cache directory belongs gives an Io error before any request, so the
  // directory is made before the download starts.
  put_file(data / "cache", "a file where the directory should be");
  serve({.body = kPng});

  auto image = fetch_ad_image(data.path(), url());

  ASSERT_FALSE(image);
  EXPECT_TRUE(std::holds_alternative<app_error::Io>(image.error())) << image.error().diagnostic();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AdImage, AWriteThatStopsHalfWayLeavesNoFileBehind) {
  serve({.body = png_of_size(64 * 1024)});
  {
    // The first bytes, signature included, reach the disk before the limit refuses the rest.
    const store_test::FileSizeLimit limit(4096);
    auto image = fetch_ad_image(data.path(), url());
    ASSERT_FALSE(image);
    EXPECT_TRUE(std::holds_alternative<app_error::Io>(image.error())) << image.error().diagnostic();
  }
  // The parent directory is images(); its being empty means neither the partial file nor any
  // temporary file was left behind.
  EXPECT_TRUE(std::filesystem::is_empty(cache_file(url()).parent_path())) << "nor a temporary sibling";

  // Once the size limit is lifted the fetch succeeds, and it has to download again, making two
  // requests in all.
  auto image = fetch_ad_image(data.path(), url());
  ASSERT_TRUE(image) << image.error().diagnostic();
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace launcher
