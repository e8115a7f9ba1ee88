/*
 * Renders an AppError in two forms: display gives the French sentence the page shows, and
 * diagnostic gives the variant name with quoted payloads. Both visit the variant with one lambda
 * per alternative, so each alternative added to AppErrorVariant needs a lambda in both visits or
 * the code does not compile. command_error_text is how a command handler's failure reaches the
 * page, always in display form.
 */
#include "app_error.hpp"

#include <fmt/format.h>

#include "utils/diagnostic_text.hpp"

namespace launcher {

using launch_core::io_diagnostic;
using launch_core::Overloaded;
using launch_core::quote_text;

std::string AppError::display() const {
  using namespace app_error;
  // The cast hands std::visit the variant base rather than the derived AppError.
  return std::visit(
      Overloaded{
          [](const Network& e) { return fmt::format("Erreur réseau : {}", e.message); },
          [](const Io& e) {
            if (e.file.empty()) return fmt::format("Erreur de fichier : {}", e.source.message());
            return fmt::format("Erreur de fichier : {} : {}", e.file, e.source.message());
          },
          [](const Format& e) { return fmt::format("Données invalides : {}", e.message); },
          [](const Manifest& e) { return fmt::format("Manifest du serveur invalide : {}", e.message); },
          [](const Install& e) { return fmt::format("Erreur d'installation : {}", e.message); },
          [](const Auth& e) { return fmt::format("Erreur de connexion Microsoft : {}", e.message); },
          [](const Launch& e) { return fmt::format("Erreur de lancement : {}", e.message); },
          [](const Other& e) { return e.message; },
      },
      static_cast<const AppErrorVariant&>(*this));
}

std::string AppError::diagnostic() const {
  using namespace app_error;
  return std::visit(Overloaded{
                        [](const Network& e) { return fmt::format("Network({})", quote_text(e.message)); },
                        [](const Io& e) {
                          // The error code is rendered by io_diagnostic, and the file is quoted
                          // and appended only when it is set.
                          if (e.file.empty()) return fmt::format("Io({})", io_diagnostic(e.source));
                          return fmt::format("Io({}, {})", io_diagnostic(e.source), quote_text(e.file));
                        },
                        [](const Format& e) { return fmt::format("Format({})", quote_text(e.message)); },
                        [](const Manifest& e) { return fmt::format("Manifest({})", quote_text(e.message)); },
                        [](const Install& e) { return fmt::format("Install({})", quote_text(e.message)); },
                        [](const Auth& e) { return fmt::format("Auth({})", quote_text(e.message)); },
                        [](const Launch& e) { return fmt::format("Launch({})", quote_text(e.message)); },
                        [](const Other& e) { return fmt::format("Other({})", quote_text(e.message)); },
                    },
                    static_cast<const AppErrorVariant&>(*this));
}

std::string command_error_text(AppError error) {
  return error.display();
}

}  // namespace launcher
