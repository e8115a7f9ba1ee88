#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "app_error.hpp"
#include "store/account_store.hpp"

namespace launcher {

// The signed-in account as one moment saw it, with the generation of sign-ins and sign-outs it
// belongs to.
struct HeldAccount {
  StoredAccount account;
  std::uint64_t generation = 0;
};

// Who is signed in, for the whole run of the launcher. account.json is the account's home, but a
// renewed account that could not be written (a full disk) stays here in memory: the identity
// platform may already have invalidated the token left in the file, so dropping the new one would
// sign the player out for good. It is written at the next chance, and at the latest when the
// launcher ends (flush), which first waits for the answer of a token request still out.
//
// Every sign-in and sign-out moves the generation on, so that a play run which renewed the tokens
// of an account signed out (or replaced) meanwhile does not bring it back. The file is changed
// only under the lock, so a check and its write never interleave with another change.
class AccountHolder {
 public:
  explicit AccountHolder(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}
  AccountHolder(const AccountHolder&) = delete;
  AccountHolder& operator=(const AccountHolder&) = delete;

  // The account held in memory (written to account.json first when the disk takes it now), else
  // the one in account.json; none when nobody is signed in.
  std::optional<HeldAccount> current();

  // Writes `held` back to account.json as it is, while its generation is still current (otherwise
  // there is nothing of it to keep and nothing is written): proves that the file can be replaced
  // now, before a refresh spends the token it holds. Returns the write's failure.
  AppResult<void> prove_writable(const HeldAccount& held);

  // The account a play run renewed from `renewed_from`. Written to account.json while that
  // generation is still current; otherwise it is dropped, which is no failure. A write that fails
  // keeps the account in memory and returns the failure.
  AppResult<void> keep_renewed(const HeldAccount& renewed_from, const StoredAccount& renewed);

  // A token request out, from its sending until its answer has been kept or has failed. The
  // identity platform may rotate the token as soon as it reads the request, so the end of the
  // launcher waits for that answer rather than lose the new token with the process.
  class TokenRequest {
   public:
    explicit TokenRequest(AccountHolder& holder);
    ~TokenRequest();
    TokenRequest(const TokenRequest&) = delete;
    TokenRequest& operator=(const TokenRequest&) = delete;

   private:
    AccountHolder& holder_;
  };

  // Waits, `answer_wait` at most, until no token request is out, then writes the account held in
  // memory, when there is one, to account.json; kept in memory still when the write fails, whose
  // failure is returned.
  AppResult<void> flush(std::chrono::milliseconds answer_wait);

  // A new sign-in: account.json replaced, anything held in memory forgotten. A write that fails
  // changes nothing.
  AppResult<void> sign_in(const StoredAccount& account);

  // account.json removed (a missing file is no failure) and anything held in memory forgotten.
  AppResult<void> sign_out();

 private:
  // flush, the lock held.
  AppResult<void> write_unsaved();

  const std::filesystem::path data_dir_;
  std::mutex mutex_;
  std::condition_variable requests_ended_;
  int requests_out_ = 0;
  std::uint64_t generation_ = 0;
  std::optional<StoredAccount> unsaved_;
};

}  // namespace launcher
