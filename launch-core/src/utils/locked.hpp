#pragma once

#include <mutex>
#include <utility>

namespace launch_core {

// A value reachable only under its own lock, held just for the call of `with`.
template <class T>
class Locked {
 public:
  template <class F>
  decltype(auto) with(F&& use) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(use)(value_);
  }

  template <class F>
  decltype(auto) with(F&& use) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(use)(std::as_const(value_));
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace launch_core
