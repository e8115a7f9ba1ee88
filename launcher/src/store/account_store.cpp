#include "store/account_store.hpp"

#include "store/store_file.hpp"

namespace launcher {
namespace {

std::filesystem::path account_file(const std::filesystem::path& data_dir) {
  return data_dir / "account.json";
}

}  // namespace

std::optional<StoredAccount> load_account(const std::filesystem::path& data_dir) {
  return read_store<StoredAccount>(account_file(data_dir));
}

AppResult<void> save_account(const std::filesystem::path& data_dir, const StoredAccount& account) {
  return write_store(account_file(data_dir), account, StoreAccess::OwnerOnly);
}

AccountSummary account_summary(const StoredAccount& account) {
  return {.uuid = account.uuid, .username = account.username};
}

}  // namespace launcher
