#pragma once

#include <string>

namespace launch_core::zip {

// The archive is not a readable ZIP archive, or one of its entries cannot be opened (encrypted,
// compressed by a method we do not decode). Failures while reading an entry's data are I/O errors
// instead, see zip/zip_data_error.hpp.
struct ZipError {
  std::string message;
};

}  // namespace launch_core::zip
