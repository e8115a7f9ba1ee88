#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace launch_core {

namespace launch_account {
// A player signed in through Microsoft: the Minecraft profile's name and id, and the game's token.
struct Microsoft {
  std::string name;
  std::string uuid;
  std::string access_token;
  bool operator==(const Microsoft&) const = default;
};
// A player without a session: no token at all.
struct Offline {
  std::string name;
  std::string uuid;
  bool operator==(const Offline&) const = default;
};
}  // namespace launch_account

// The identity the game is started with.
struct LaunchAccount : std::variant<launch_account::Microsoft, launch_account::Offline> {
  using Microsoft = launch_account::Microsoft;
  using Offline = launch_account::Offline;
  using variant::variant;
  bool operator==(const LaunchAccount&) const = default;

  const std::string& name() const;
  const std::string& uuid() const;
  // The Microsoft token; empty for an Offline account.
  std::string_view access_token() const;
};

}  // namespace launch_core
