/*
 * Checks how the account is kept in account.json under a data directory: a missing or incomplete
 * file loads as no account, a saved one is pretty-printed and reads back equal, and the summary
 * leaves the refresh token out.
 */
#include "store/account_store.hpp"

#include <gtest/gtest.h>

#include "store_test_support.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

using store_test::write_file;

TEST(AccountStoreTest, MissingFileIsNoAccount) {
  testing::ScratchDir data;
  EXPECT_EQ(load_account(data.path()), std::nullopt);
}

TEST(AccountStoreTest, WrittenFileIsThePrettyFormAndReadsBack) {
  testing::ScratchDir data;
  // The quote, the backslash and the control byte 0x01 must be escaped on write, while é and the
  // slash are written as they are.
  const StoredAccount account{"069a79f4-44e9-4726-a5be-fca90e38aaf5", "Élodie \"E\"", "M.C5\\x\x01/y"};

  ASSERT_TRUE(save_account(data.path(), account));

  EXPECT_EQ(testing::read_file(data / "account.json"),
            "{\n"
            "  \"uuid\": \"069a79f4-44e9-4726-a5be-fca90e38aaf5\",\n"
            "  \"username\": \"Élodie \\\"E\\\"\",\n"
            "  \"refreshToken\": \"M.C5\\\\x\\u0001/y\"\n"
            "}");
  EXPECT_EQ(load_account(data.path()), account);
}

TEST(AccountStoreTest, ReadsOnlyACompleteAccount) {
  struct Case {
    std::string_view bytes;
    std::optional<StoredAccount> expected;
  };
  const StoredAccount steve{"u-1", "Steve", "t"};
  // Accepted: keys in any order with extra keys ignored, or a three-element array in field order.
  // Refused: a missing, repeated or differently cased key, a null or non-string value, an array of
  // any other length, an empty file and null.
  const Case cases[] = {
      {R"({"uuid": "u-1", "username": "Steve", "refreshToken": "t"})", steve},
      {R"({"refreshToken": "t", "skin": {"url": null}, "username": "Steve", "uuid": "u-1"})", steve},
      {R"(["u-1", "Steve", "t"])", steve},
      {R"({"uuid": "u-1", "username": "Steve"})", std::nullopt},
      {R"({"uuid": "u-1", "uuid": "u-1", "username": "Steve", "refreshToken": "t"})", std::nullopt},
      {R"({"uuid": "u-1", "username": "Steve", "refreshtoken": "t"})", std::nullopt},
      {R"({"uuid": "u-1", "username": "Steve", "refreshToken": null})", std::nullopt},
      {R"({"uuid": 1, "username": "Steve", "refreshToken": "t"})", std::nullopt},
      {R"(["u-1", "Steve"])", std::nullopt},
      {R"(["u-1", "Steve", "t", "t"])", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    testing::ScratchDir data;
    write_file(data / "account.json", c.bytes);
    EXPECT_EQ(load_account(data.path()), c.expected) << c.bytes;
  }
}

TEST(AccountStoreTest, SummaryNeverCarriesTheToken) {
  const AccountSummary summary = account_summary({"u-1", "Steve", "secret"});
  EXPECT_EQ(summary, (AccountSummary{"u-1", "Steve"}));

  std::string text;
  // Compact form with only uuid and username.
  launch_core::json::write_compact(text, summary);
  EXPECT_EQ(text, R"({"uuid":"u-1","username":"Steve"})");
}

}  // namespace
}  // namespace launcher
