// A folder shaped like an installed game's "minecraft" folder, for the benchmarks that walk one.
// It is made once in /tmp and kept between runs (its file "complete" marks it whole), so that a run
// reads it from the page cache.
#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace bench {

struct InstalledTreeShape {
  int asset_objects = 0;  // spread over 256 folders
  int libraries = 0;      // six folders deep
  int versions = 0;       // each with its JSON file, its jar and natives_per_version native libraries
  int natives_per_version = 0;
  int runtime_files = 0;  // a Java runtime, in 100 folders
};

inline void make_installed_tree(const std::filesystem::path& minecraft, const InstalledTreeShape& shape) {
  if (std::filesystem::exists(minecraft / "complete")) return;
  std::filesystem::remove_all(minecraft);
  const auto touch = [&minecraft](const std::string& file) {
    std::filesystem::create_directories((minecraft / file).parent_path());
    std::ofstream(minecraft / file) << "x";
  };
  for (int i = 0; i < shape.asset_objects; ++i)
    touch(fmt::format("assets/objects/{:02x}/{:040x}", i % 256, i));
  for (int i = 0; i < shape.libraries; ++i)
    touch(fmt::format("libraries/org/group{}/artifact{}/1.{}/artifact{}-1.{}.jar", i % 40, i, i, i, i));
  for (int v = 0; v < shape.versions; ++v) {
    touch(fmt::format("versions/1.2{}/1.2{}.json", v, v));
    touch(fmt::format("versions/1.2{}/1.2{}.jar", v, v));
    for (int n = 0; n < shape.natives_per_version; ++n)
      touch(fmt::format("versions/1.2{}/natives/lib{}.so", v, n));
  }
  for (int i = 0; i < shape.runtime_files; ++i)
    touch(fmt::format("runtime/java-runtime-delta/lib/module{}/file{}.class", i % 100, i));
  touch("complete");
}

}  // namespace bench
