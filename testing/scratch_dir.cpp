/*
 * Creates a uniquely named directory under the system temporary directory with mkdtemp and deletes
 * its whole tree on destruction.
 */
#include "testing/scratch_dir.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "thornvale-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the buffer itself.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing
