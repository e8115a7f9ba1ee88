/*
 * Checks how AppError variants become the French texts shown to users and the diagnostics meant
 * for developers, and which variant each converting constructor picks.
 */
#include "app_error.hpp"

#include <gtest/gtest.h>

namespace launcher {
namespace {

using namespace app_error;

// Each display text is a French prefix per variant followed by the payload. Other has no prefix,
// and an Io with a file name puts that name between the prefix and the system message.
TEST(AppError, DisplayTexts) {
  struct Case {
    AppError error;
    std::string text;
  };
  const Case cases[] = {
      {Network{"timeout"}, "Erreur réseau : timeout"},
      {Io{std::make_error_code(std::errc::no_such_file_or_directory)},
       "Erreur de fichier : No such file or directory"},
      {Io{std::make_error_code(std::errc::no_space_on_device), "launcher_profiles.json"},
       "Erreur de fichier : launcher_profiles.json : No space left on device"},
      {Format{"x"}, "Données invalides : x"},
      {Manifest{"x"}, "Manifest du serveur invalide : x"},
      {Install{"missing field id in version json"},
       "Erreur d'installation : missing field id in version json"},
      {Auth{"aucun compte connecté"}, "Erreur de connexion Microsoft : aucun compte connecté"},
      {Launch{"x"}, "Erreur de lancement : x"},
      {Other{"un lancement est déjà en cours"}, "un lancement est déjà en cours"},
  };
  for (const auto& c : cases) EXPECT_EQ(command_error_text(c.error), c.text);
}

// An HTTP error becomes Network, a JSON error becomes Format, and a bare std::error_code becomes
// Io.
TEST(AppError, ConversionsPickTheVariant) {
  EXPECT_EQ(AppError(launch_core::http::HttpError{"refused"}).display(), "Erreur réseau : refused");
  EXPECT_EQ(AppError(launch_core::json::JsonError{"bad"}).display(), "Données invalides : bad");
  EXPECT_TRUE(std::holds_alternative<Io>(AppError(std::make_error_code(std::errc::permission_denied))));
}

// Diagnostics put text payloads in quotes. An Io error is spelled with both its numeric error
// value and its system message, followed by the quoted file name.
TEST(AppError, DiagnosticQuotesTextPayload) {
  EXPECT_EQ(AppError(Other{"x"}).diagnostic(), R"(Other("x"))");
  EXPECT_EQ(AppError(Io{std::make_error_code(std::errc::no_space_on_device), "a.json"}).diagnostic(),
            R"(Io(Os { code: 28, message: "No space left on device" }, "a.json"))");
}

}  // namespace
}  // namespace launcher
