#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app_error.hpp"
#include "auth/pending_sign_in.hpp"
#include "json/json.hpp"

namespace launcher {

// The device-code endpoint's reply. Member names are the JSON keys.
struct DeviceCodeResponse {
  std::string device_code;
  std::string user_code;
  std::string verification_uri;
  std::uint64_t expires_in = 0;
  std::optional<std::uint64_t> interval;  // 5 seconds when absent
  bool operator==(const DeviceCodeResponse&) const = default;
};

// What the page shows while the user approves the sign-in. Member names are the JSON keys.
struct SignInPrompt {
  std::string userCode;
  std::string verificationUri;
  std::uint64_t expiresIn = 0;
  bool operator==(const SignInPrompt&) const = default;
};

// The first half of a sign-in: the prompt for the page and the code to poll with.
struct DeviceCodeStart {
  SignInPrompt prompt;
  PendingSignIn pending;
  bool operator==(const DeviceCodeStart&) const = default;
};

// Asks Microsoft for a device code and a user code for `client_id`, on the endpoint family the
// identifier selects. A refusal is Auth: "identifiant client refusé par Microsoft" when its body
// names the client as unknown or unauthorised, else "Microsoft a répondu <status>"; a failure to
// send or an unreadable reply is Network.
AppResult<DeviceCodeStart> request_device_code(std::string_view client_id);

}  // namespace launcher

namespace launch_core::json {

template <>
struct Record<launcher::DeviceCodeResponse> {
  using T = launcher::DeviceCodeResponse;
  static constexpr std::string_view name = "DeviceCodeResponse";
  static constexpr auto fields = std::tuple{
      required("device_code", &T::device_code),
      required("user_code", &T::user_code),
      required("verification_uri", &T::verification_uri),
      required("expires_in", &T::expires_in),
      optional("interval", &T::interval),
  };
};

template <>
struct Record<launcher::SignInPrompt> {
  using T = launcher::SignInPrompt;
  static constexpr std::string_view name = "SignInPrompt";
  static constexpr auto fields = std::tuple{
      required("userCode", &T::userCode),
      required("verificationUri", &T::verificationUri),
      required("expiresIn", &T::expiresIn),
  };
};

}  // namespace launch_core::json
