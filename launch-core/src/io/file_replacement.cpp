#include "io/file_replacement.hpp"

#include <fmt/format.h>

#include "io/writer_tag.hpp"

namespace launch_core {
namespace {

std::filesystem::path temporary_sibling(const std::filesystem::path& destination) {
  return destination.parent_path() / fmt::format(".{}.{}.tmp", destination.filename().native(), writer_tag());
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
