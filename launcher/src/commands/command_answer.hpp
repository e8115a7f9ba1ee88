#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "app_error.hpp"
#include "json/json.hpp"
#include "shell/invocation.hpp"

namespace launcher {

// The compact JSON text in which the page receives a command's value.
template <class T>
std::string compact_json(const T& value) {
  std::string text;
  launch_core::json::write_compact(text, value);
  return text;
}

// Answers the page once: with the compact JSON of the value (null for a command without one), or
// with the display text of the failure.
template <class T>
void answer(shell::Invocation& invocation, AppResult<T> result) {
  if (!result) {
    invocation.reject(command_error_text(std::move(result.error())));
  } else if constexpr (std::is_void_v<T>) {
    invocation.resolve("null");
  } else {
    invocation.resolve(compact_json(*result));
  }
}

// Where a command's result goes once its work is over: called once, from a command task.
template <class T>
using Reply = std::move_only_function<void(AppResult<T>)>;

// The reply that answers the invocation with the result.
template <class T>
Reply<T> reply_to(shell::Invocation invocation) {
  return [invocation = std::move(invocation)](AppResult<T> result) mutable {
    answer(invocation, std::move(result));
  };
}

}  // namespace launcher
