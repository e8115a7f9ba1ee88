#pragma once

#include <fmt/format.h>

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"

namespace shell {

// How an argument of type T is read from its JSON value. The error names what was expected.
// Other types (records of the application) get their own specialisation.
template <class T>
struct ArgReader;

template <>
struct ArgReader<std::string> {
  static std::expected<std::string, std::string> read(const nlohmann::json& value) {
    if (!value.is_string()) return std::unexpected(std::string("a string"));
    return value.get<std::string>();
  }
};

template <>
struct ArgReader<bool> {
  static std::expected<bool, std::string> read(const nlohmann::json& value) {
    if (!value.is_boolean()) return std::unexpected(std::string("a boolean"));
    return value.get<bool>();
  }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct ArgReader<T> {
  static std::expected<T, std::string> read(const nlohmann::json& value) {
    const auto fail = [] {
      return std::unexpected(fmt::format("an integer from {} to {}", std::numeric_limits<T>::min(),
                                         std::numeric_limits<T>::max()));
    };
    if (value.is_number_unsigned()) {
      const auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return fail();
      return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
      const auto v = value.get<std::int64_t>();
      if (!std::in_range<T>(v)) return fail();
      return static_cast<T>(v);
    }
    return fail();
  }
};

template <>
struct ArgReader<nlohmann::json> {
  static std::expected<nlohmann::json, std::string> read(const nlohmann::json& value) { return value; }
};

namespace detail {
// Where an invocation's answer goes; implemented by the web-view backend (and by tests).
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void send(bool ok, std::string text) = 0;
};
}  // namespace detail

// One call of an application command by a page. Move-only; answer it once, from any thread.
// An invocation dropped without an answer fails on the page with a text saying so.
class Invocation {
 public:
  Invocation(AppHandle app, std::string window, std::string command, nlohmann::json args,
             std::shared_ptr<detail::ReplySink> sink);
  Invocation(Invocation&&) = default;
  Invocation& operator=(Invocation&&) = delete;
  ~Invocation();

  const std::string& command() const { return command_; }
  const std::string& window() const { return window_; }
  const nlohmann::json& args() const { return args_; }
  const AppHandle& app() const { return app_; }

  // The argument of that key read as T, or the shell's argument error (missing or wrong type),
  // which the handler answers with before doing any work of its own.
  template <class T>
  std::expected<T, std::string> arg(std::string_view key) const;

  // Answers with a JSON text; a text that is not JSON fails the call instead.
  void resolve(std::string json_text);
  // Answers with an error text, which the page's call fails with.
  void reject(std::string error_text);

 private:
  void answer(bool ok, std::string text);

  AppHandle app_;
  std::string window_;
  std::string command_;
  nlohmann::json args_;
  std::shared_ptr<detail::ReplySink> sink_;
};

template <class T>
std::expected<T, std::string> Invocation::arg(std::string_view key) const {
  const auto it = args_.find(key);
  if (it == args_.end())
    return std::unexpected(fmt::format("command {}: missing argument {}", command_, key));
  auto value = ArgReader<T>::read(*it);
  if (!value)
    return std::unexpected(fmt::format("command {}: argument {} must be {}", command_, key, value.error()));
  return value;
}

}  // namespace shell
