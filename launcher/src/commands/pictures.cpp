/*
 * Answers the page's two picture commands by deciding what to fetch on the calling thread and
 * doing the fetch on the blocking pool. player_skin needs a stored account's uuid, and ad_image
 * needs an enabled sponsored card in the cached manifest. When either is missing, the reply comes
 * at once with an error and nothing is scheduled.
 */
#include "commands/pictures.hpp"

#include <utility>

#include "commands/await_blocking.hpp"
#include "commands/command_answer.hpp"
#include "pictures/ad_image.hpp"
#include "pictures/skins.hpp"
#include "store/account_store.hpp"
#include "text/white_space.hpp"

namespace launcher {

void player_skin(const AppState& state, shell::Runtime& runtime, Reply<std::string> reply) {
  auto account = load_account(state.data_dir);
  if (!account) return reply(app_fail(app_error::Auth{"aucun compte connecté"}));
  await_blocking(
      runtime,
      [data_dir = state.data_dir, uuid = std::move(account->uuid)] {
        return fetch_player_skin(data_dir, uuid);
      },
      std::move(reply));
}

std::optional<std::string> ad_image_url(const std::optional<Manifest>& manifest) {
  if (!manifest || !manifest->ui.ad) return std::nullopt;
  const auto& card = *manifest->ui.ad;
  // A blank imageUrl counts as no card, so ad_image answers with the Other error rather than
  // fetching an empty address.
  if (!card.enabled || !card.imageUrl || is_blank(*card.imageUrl)) return std::nullopt;
  return card.imageUrl;
}

void ad_image(const AppState& state, shell::Runtime& runtime, Reply<std::string> reply) {
  auto image_url = ad_image_url(manifest_snapshot(state));
  if (!image_url) return reply(app_fail(app_error::Other{"aucune image de publicité à afficher"}));
  await_blocking(
      runtime,
      [data_dir = state.data_dir, image_url = std::move(*image_url)] {
        return fetch_ad_image(data_dir, image_url);
      },
      std::move(reply));
}

void handle_player_skin(shell::Invocation invocation) {
  const auto app = invocation.app();
  player_skin(app.state<AppState>(), app.runtime(), reply_to<std::string>(std::move(invocation)));
}

void handle_ad_image(shell::Invocation invocation) {
  const auto app = invocation.app();
  ad_image(app.state<AppState>(), app.runtime(), reply_to<std::string>(std::move(invocation)));
}

}  // namespace launcher
