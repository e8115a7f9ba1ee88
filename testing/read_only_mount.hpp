#pragma once

#include <filesystem>
#include <string>

namespace testing {

// A directory made read-only in place, as a read-only disk is: a bind mount of the directory over
// itself, remounted read-only (a mode would not stop a test run by root), detached by undo or when
// the object goes away. Mounting needs the privilege to (root, or CAP_SYS_ADMIN); without it
// `mounted` is false and `why_not` says why, for the test to skip.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(std::filesystem::path dir);
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  ~ReadOnlyMount() { undo(); }

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

  // The directory writable again.
  void undo();

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace testing
