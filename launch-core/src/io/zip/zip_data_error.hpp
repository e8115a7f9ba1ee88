#pragma once

#include <system_error>

namespace launch_core::zip {

// Ways an entry's data can fail to read back intact. Callers treat them as I/O errors, like an
// operating-system read failure, so they travel as std::error_code in this category.
enum class ZipDataError {
  CrcMismatch = 1,
  SizeMismatch,
  CorruptData,
  TruncatedData,
};

const std::error_category& zip_data_category();

inline std::error_code make_error_code(ZipDataError e) {
  return {static_cast<int>(e), zip_data_category()};
}

}  // namespace launch_core::zip

template <>
struct std::is_error_code_enum<launch_core::zip::ZipDataError> : std::true_type {};
