#pragma once

#include <string>

namespace launch_core::json {

// A failure of the strict JSON reader or writer; the message names the problem and, for
// reading, where it was found.
struct JsonError {
  std::string message;
};

}  // namespace launch_core::json
