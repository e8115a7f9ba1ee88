/*
 * Reads name and uuid, which both account kinds have, by visiting the variant. Only the token
 * depends on the alternative held, and an Offline account yields an empty view.
 */
#include "launch_account.hpp"

namespace launch_core {

const std::string& LaunchAccount::name() const {
  return std::visit([](const auto& account) -> const std::string& { return account.name; }, *this);
}

const std::string& LaunchAccount::uuid() const {
  return std::visit([](const auto& account) -> const std::string& { return account.uuid; }, *this);
}

std::string_view LaunchAccount::access_token() const {
  if (const auto* microsoft = std::get_if<Microsoft>(this)) return microsoft->access_token;
  return {};
}

}  // namespace launch_core
