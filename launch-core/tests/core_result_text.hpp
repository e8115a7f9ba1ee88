#pragma once

// Results of the launch core as texts, so that tests compare values and errors in one expectation.

#include <string>

#include "core_error.hpp"

namespace launch_core::test_text {

// The error's diagnostic form, or "success".
template <class T>
std::string error_of(const CoreResult<T>& result) {
  return result ? std::string("success") : result.error().diagnostic();
}

// The text itself, or the error's diagnostic form.
inline std::string text_or_error(const CoreResult<std::string>& result) {
  return result ? *result : result.error().diagnostic();
}

}  // namespace launch_core::test_text
