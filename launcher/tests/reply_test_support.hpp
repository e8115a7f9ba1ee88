#pragma once

#include <future>
#include <memory>
#include <utility>

#include "commands/command_answer.hpp"

namespace launcher::reply_test {

// What a command replies, waited for on the test's thread as the page would: `start` gets the
// reply and starts the command with it.
template <class T, class Start>
AppResult<T> replied(Start start) {
  auto result = std::make_shared<std::promise<AppResult<T>>>();
  auto future = result->get_future();
  start(Reply<T>([result](AppResult<T> value) { result->set_value(std::move(value)); }));
  return future.get();
}

}  // namespace launcher::reply_test
