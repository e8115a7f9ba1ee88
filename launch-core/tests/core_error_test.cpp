/*
 * Pins the two text forms of `CoreError`: the user-facing message of every variant, and the
 * diagnostic form that names the variant and its fields. Also pins the display names of the mod
 * loaders.
 */
#include "core_error.hpp"

#include <gtest/gtest.h>

namespace launch_core {
namespace {

using namespace core_error;

TEST(CoreError, DisplayTexts) {
  struct Case {
    CoreError error;
    std::string text;
  };
  // An optional status prints as Some(n) or None. Io takes its text from the error code's own
  // message, and the wrapped sources contribute their stored message after a fixed prefix.
  const Case cases[] = {
      {MissingField{"version json", "id"}, "missing field id in version json"},
      {UnsafePath{"/d/natives", "../x.dylib"}, "unsafe path ../x.dylib escapes base /d/natives"},
      {InstallerFailed{ModLoader::Forge, 1}, "Forge installer failed with status Some(1)"},
      {InstallerFailed{ModLoader::Forge, std::nullopt}, "Forge installer failed with status None"},
      {LoaderVersionNotFound{ModLoader::NeoForge, "latest for Minecraft 1.21.1"},
       "NeoForge loader version not found: latest for Minecraft 1.21.1"},
      {Other{"x"}, "x"},
      {ChecksumMismatch{"/r/a.jar", "aa", "bb"}, "checksum mismatch for /r/a.jar: expected aa, got bb"},
      {InvalidVersionId{"1.99"}, "invalid version id: 1.99"},
      {InvalidMavenCoordinate{"a:b"}, "invalid maven coordinate: a:b"},
      {Network{{"Couldn't connect to server"}}, "network error: Couldn't connect to server"},
      {Json{{"missing field `id`"}}, "json error: missing field `id`"},
      {Zip{{"invalid Zip archive"}}, "zip error: invalid Zip archive"},
      {Io{std::make_error_code(std::errc::no_such_file_or_directory)}, "io error: No such file or directory"},
  };
  // A table rather than separate tests, so every failing variant is reported in a single run.
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

// Strings are quoted with inner quotes escaped, while enum values and None appear bare; fields
// follow their declaration order.
TEST(CoreError, DiagnosticNamesVariantAndFieldsInOrder) {
  EXPECT_EQ(CoreError(MissingField{"version json", "id"}).diagnostic(),
            R"(MissingField { context: "version json", field: "id" })");
  EXPECT_EQ(CoreError(InstallerFailed{ModLoader::NeoForge, std::nullopt}).diagnostic(),
            "InstallerFailed { loader: NeoForge, status: None }");
  EXPECT_EQ(CoreError(Other{R"(say "hi")"}).diagnostic(), R"(Other { message: "say \"hi\"" })");
}

TEST(ModLoader, TextForms) {
  EXPECT_EQ(mod_loader_name(ModLoader::Fabric), "Fabric");
  EXPECT_EQ(mod_loader_name(ModLoader::Quilt), "Quilt");
  EXPECT_EQ(mod_loader_name(ModLoader::Forge), "Forge");
  EXPECT_EQ(mod_loader_name(ModLoader::NeoForge), "NeoForge");
}

}  // namespace
}  // namespace launch_core
