#pragma once

#include <optional>
#include <string>

#include "app_error.hpp"
#include "app_state.hpp"
#include "commands/command_answer.hpp"
#include "manifest/manifest.hpp"
#include "shell/invocation.hpp"
#include "shell/runtime.hpp"

namespace launcher {

// The work of "player_skin": the stored player's skin as a data: URL, fetched on the blocking
// pool. Without a stored account: Auth "aucun compte connecté".
void player_skin(const AppState& state, shell::Runtime& runtime, Reply<std::string> reply);

// The picture of the sponsored card to show: the card's imageUrl, exactly as written, when the
// manifest has an enabled card whose imageUrl is not blank; none otherwise.
std::optional<std::string> ad_image_url(const std::optional<Manifest>& manifest);

// The work of "ad_image": the card picture of the cached manifest (never fetched here) as a data:
// URL, fetched on the blocking pool. Without a card to show: Other "aucune image de publicité à
// afficher".
void ad_image(const AppState& state, shell::Runtime& runtime, Reply<std::string> reply);

void handle_player_skin(shell::Invocation invocation);
void handle_ad_image(shell::Invocation invocation);

}  // namespace launcher
