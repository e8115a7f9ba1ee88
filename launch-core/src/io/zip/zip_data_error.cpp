/*
 * Gives ZipDataError values their error category. One function-local static instance is the
 * category that make_error_code attaches, and message turns each code into a sentence.
 */
#include "io/zip/zip_data_error.hpp"

#include <string>

namespace launch_core::zip {
namespace {

class ZipDataCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "zip data"; }

  std::string message(int value) const override {
    switch (static_cast<ZipDataError>(value)) {
      case ZipDataError::CrcMismatch:
        return "ZIP entry data does not match its CRC-32";
      case ZipDataError::SizeMismatch:
        return "ZIP entry data does not have its recorded size";
      case ZipDataError::CorruptData:
        return "ZIP entry data is corrupt";
      case ZipDataError::TruncatedData:
        return "ZIP entry data ends early";
    }
    // An error_code may carry any int, so a value that matches no enumerator ends up here.
    return "unknown ZIP data error";
  }
};

}  // namespace

const std::error_category& zip_data_category() {
  static const ZipDataCategory category;
  return category;
}

}  // namespace launch_core::zip
