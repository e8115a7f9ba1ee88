#include "store/account_store.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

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

AppResult<void> remove_account(const std::filesystem::path& data_dir) {
  // unlink rather than std::filesystem::remove, which would also take an empty directory of that
  // name: only the account file is ours to remove.
  if (::unlink(account_file(data_dir).c_str()) != 0 && errno != ENOENT)
    return app_fail(std::error_code(errno, std::system_category()));
  return {};
}

AccountSummary account_summary(const StoredAccount& account) {
  return {.uuid = account.uuid, .username = account.username};
}

}  // namespace launcher
