#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <variant>

#include "io/http_error.hpp"
#include "json/json_error.hpp"

namespace launcher {

// The launcher's failures; the French display text is the only form that reaches the page.
namespace app_error {
struct Network { std::string message; };
// `file`, when set, is the name the player reads before the system's message.
struct Io { std::error_code source; std::string file{}; };
struct Format { std::string message; };
struct Manifest { std::string message; };
struct Install { std::string message; };
struct Auth { std::string message; };
struct Launch { std::string message; };
struct Other { std::string message; };
}  // namespace app_error

using AppErrorVariant =
    std::variant<app_error::Network, app_error::Io, app_error::Format, app_error::Manifest,
                 app_error::Install, app_error::Auth, app_error::Launch, app_error::Other>;

struct AppError : AppErrorVariant {
  using AppErrorVariant::AppErrorVariant;

  // The three automatic conversions: HTTP client, JSON reader/writer, operating system.
  AppError(launch_core::http::HttpError e) : AppErrorVariant(app_error::Network{std::move(e.message)}) {}
  AppError(launch_core::json::JsonError e) : AppErrorVariant(app_error::Format{std::move(e.message)}) {}
  AppError(std::error_code ec) : AppErrorVariant(app_error::Io{ec}) {}

  std::string display() const;
  // Variant name and payload, never shown to the user.
  std::string diagnostic() const;
};

template <typename T>
using AppResult = std::expected<T, AppError>;

inline std::unexpected<AppError> app_fail(AppError error) { return std::unexpected(std::move(error)); }

// How a command handler turns its failure into the page's answer.
std::string command_error_text(AppError error);

}  // namespace launcher
