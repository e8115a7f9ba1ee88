#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

#include "app_error.hpp"
#include "json/json.hpp"

namespace launcher {

// The signed-in Microsoft account, kept in <data>/account.json. Member names are the JSON keys;
// all three are required.
struct StoredAccount {
  std::string uuid;          // the Minecraft profile id
  std::string username;      // the Minecraft player name
  std::string refreshToken;  // replaced by the rotated token after every refresh
  bool operator==(const StoredAccount&) const = default;
};

// What the page may see of the account: never the refresh token.
struct AccountSummary {
  std::string uuid;
  std::string username;
  bool operator==(const AccountSummary&) const = default;
};

// The stored account, or none when account.json is missing or not a valid StoredAccount.
std::optional<StoredAccount> load_account(const std::filesystem::path& data_dir);

// Replaces account.json (see write_store_text), readable by its owner only; fails only with Io.
AppResult<void> save_account(const std::filesystem::path& data_dir, const StoredAccount& account);

// Removes account.json; an account already gone is no failure.
AppResult<void> remove_account(const std::filesystem::path& data_dir);

AccountSummary account_summary(const StoredAccount& account);

}  // namespace launcher

namespace launch_core::json {

template <>
struct Record<launcher::StoredAccount> {
  using A = launcher::StoredAccount;
  static constexpr std::string_view name = "StoredAccount";
  static constexpr auto fields = std::tuple{
      required("uuid", &A::uuid),
      required("username", &A::username),
      required("refreshToken", &A::refreshToken),
  };
};

template <>
struct Record<launcher::AccountSummary> {
  using A = launcher::AccountSummary;
  static constexpr std::string_view name = "AccountSummary";
  static constexpr auto fields = std::tuple{
      required("uuid", &A::uuid),
      required("username", &A::username),
  };
};

}  // namespace launch_core::json
