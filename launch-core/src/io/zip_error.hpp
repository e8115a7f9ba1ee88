#pragma once

#include <string>

namespace launch_core::zip {

// The archive is not a readable ZIP archive, or one of its entries cannot be opened.
struct ZipError {
  std::string message;
};

}  // namespace launch_core::zip
