#include "io/file_replacement.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>

namespace launch_core {
namespace {

// Unique among the writers of this process by the counter and among processes by the id, so two
// writers of one destination never write into the same temporary file.
std::filesystem::path temporary_sibling(const std::filesystem::path& destination) {
  static std::atomic<unsigned long> counter{0};
  const auto name = fmt::format(".{}.{}.{}.tmp", destination.filename().native(), ::getpid(), ++counter);
  return destination.parent_path() / name;
}

}  // namespace

FileReplacement::FileReplacement(const std::filesystem::path& destination)
    : destination_(destination), partial_(temporary_sibling(destination)) {}

std::error_code FileReplacement::open() {
  return partial_.open();
}

std::error_code FileReplacement::write(std::string_view data) {
  return partial_.write(data);
}

std::error_code FileReplacement::commit() {
  if (auto ec = partial_.sync()) return ec;
  if (auto ec = partial_.close()) return ec;
  return partial_.move_to(destination_);
}

std::error_code replace_file(const std::filesystem::path& destination, std::string_view data) {
  FileReplacement replacement(destination);
  if (auto ec = replacement.open()) return ec;
  if (auto ec = replacement.write(data)) return ec;
  return replacement.commit();
}

}  // namespace launch_core
