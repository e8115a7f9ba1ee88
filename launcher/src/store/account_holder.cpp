/*
 * Every method takes mutex_, so a generation check and the write it guards happen together.
 * unsaved_ keeps a renewed account that the disk refused: current and flush retry writing it, and
 * sign_in and sign_out forget it. TokenRequest counts requests in flight and wakes flush as each
 * one ends.
 */
#include "store/account_holder.hpp"

namespace launcher {

std::optional<HeldAccount> AccountHolder::current() {
  std::lock_guard lock(mutex_);
  (void)write_unsaved();
  auto account = unsaved_ ? unsaved_ : load_account(data_dir_);
  if (!account) return std::nullopt;
  return HeldAccount{.account = std::move(*account), .generation = generation_};
}

AppResult<void> AccountHolder::prove_writable(const HeldAccount& held) {
  std::lock_guard lock(mutex_);
  if (held.generation != generation_) return {};
  auto saved = save_account(data_dir_, held.account);
  // Cleared only when the copy written is the one held in memory.
  if (saved && unsaved_ == held.account) unsaved_.reset();
  return saved;
}

AppResult<void> AccountHolder::keep_renewed(const HeldAccount& renewed_from, const StoredAccount& renewed) {
  std::lock_guard lock(mutex_);
  if (renewed_from.generation != generation_) return {};
  auto saved = save_account(data_dir_, renewed);
  if (saved) {
    unsaved_.reset();
  } else {
    unsaved_ = renewed;
  }
  return saved;
}

AccountHolder::TokenRequest::TokenRequest(AccountHolder& holder) : holder_(holder) {
  std::lock_guard lock(holder_.mutex_);
  ++holder_.requests_out_;
}

AccountHolder::TokenRequest::~TokenRequest() {
  {
    std::lock_guard lock(holder_.mutex_);
    --holder_.requests_out_;
  }
  // Notified after the lock is released, so the waiting flush can take it at once.
  holder_.requests_ended_.notify_all();
}

AppResult<void> AccountHolder::flush(std::chrono::milliseconds answer_wait) {
  std::unique_lock lock(mutex_);
  // After a timeout, the write still goes ahead while requests are still out.
  requests_ended_.wait_for(lock, answer_wait, [this] { return requests_out_ == 0; });
  return write_unsaved();
}

AppResult<void> AccountHolder::sign_in(const StoredAccount& account) {
  std::lock_guard lock(mutex_);
  auto saved = save_account(data_dir_, account);
  if (!saved) return saved;
  unsaved_.reset();
  // The generation moves only after a successful write, so a failed sign-in leaves the earlier
  // generation current.
  ++generation_;
  return {};
}

AppResult<void> AccountHolder::sign_out() {
  std::lock_guard lock(mutex_);
  auto removed = remove_account(data_dir_);
  if (!removed) return removed;
  unsaved_.reset();
  ++generation_;
  return {};
}

AppResult<void> AccountHolder::write_unsaved() {
  if (!unsaved_) return {};
  auto saved = save_account(data_dir_, *unsaved_);
  if (saved) unsaved_.reset();
  return saved;
}

}  // namespace launcher
