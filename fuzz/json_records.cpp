// Every record the launcher reads from a server or from its own stores, fed the same document. The
// document is parsed once and read as each record; whatever reads is written back and must read
// again, as an equal record where records compare, so the reader and the writer agree on every
// value they accept. (Texts are not compared: maps without order write their keys in any order.)
#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "asset_index.hpp"
#include "auth/device_code.hpp"
#include "auth/microsoft_account.hpp"
#include "auth/token_endpoint.hpp"
#include "auth/xbox_live.hpp"
#include "java/runtime_index.hpp"
#include "java/runtime_manifest.hpp"
#include "json/json.hpp"
#include "loaders/fabric_quilt.hpp"
#include "loaders/loader_profile.hpp"
#include "manifest/checks.hpp"
#include "manifest/manifest.hpp"
#include "pictures/session_profile.hpp"
#include "store/account_store.hpp"
#include "store/install_state.hpp"
#include "store/settings.hpp"
#include "version_json.hpp"
#include "version_manifest.hpp"

namespace json = launch_core::json;

namespace {

template <class T>
std::string written(const T& record) {
  std::string text;
  json::write_pretty(text, record);
  return text;
}

// The record read from the parsed document, once it has survived its own round trip.
template <class T>
std::optional<T> read_and_round_trip(const json::Value& document, const char* what) {
  auto record = json::read_value<T>(document);
  if (!record) return std::nullopt;
  const std::string text = written(*record);
  auto again = json::read<T>(text);
  if (!again) {
    std::fprintf(stderr, "%s: written form does not read back: %s\n%s\n", what, again.error().message.c_str(),
                 text.c_str());
    std::abort();
  }
  if constexpr (std::equality_comparable<T>) {
    if (!(*again == *record)) {
      std::fprintf(stderr, "%s: written form reads back as another record\n%s\n", what, text.c_str());
      std::abort();
    }
  }
  return std::move(*record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto document = json::parse(bytes);
  if (!document) return 0;

  if (auto version = read_and_round_trip<launch_core::VersionJson>(*document, "version file")) {
    (void)launch_core::loader_profile_id(*version);
  }
  read_and_round_trip<launch_core::VersionManifest>(*document, "version manifest");
  if (auto index = read_and_round_trip<launch_core::AssetIndexJson>(*document, "asset index")) {
    (void)launch_core::asset_object_tasks(*index, "/nonexistent/root");
  }
  if (auto manifest = read_and_round_trip<launcher::Manifest>(*document, "launcher manifest")) {
    (void)launcher::validate_manifest(*manifest);
  }
  if (auto runtimes = read_and_round_trip<launcher::RuntimeIndex>(*document, "runtime index")) {
    (void)launcher::choose_runtime(*runtimes, "java-runtime-gamma");
  }
  read_and_round_trip<launcher::PlatformManifest>(*document, "runtime manifest");
  if (auto loaders =
          read_and_round_trip<std::vector<launch_core::FabricLoaderVersion>>(*document, "fabric")) {
    (void)launch_core::pick_fabric_loader(*loaders);
  }
  if (auto loaders = read_and_round_trip<std::vector<launch_core::QuiltLoaderVersion>>(*document, "quilt")) {
    (void)launch_core::pick_quilt_loader(*loaders);
  }
  read_and_round_trip<launcher::DeviceCodeResponse>(*document, "device code");
  read_and_round_trip<launcher::TokenResponse>(*document, "token");
  read_and_round_trip<launcher::XboxResponse>(*document, "xbox");
  read_and_round_trip<launch_core::XSTSResponse>(*document, "xsts");
  read_and_round_trip<launch_core::MinecraftAuthenticateResponse>(*document, "minecraft login");
  read_and_round_trip<launch_core::MinecraftProfileResponse>(*document, "minecraft profile");
  read_and_round_trip<launcher::SessionProfile>(*document, "session profile");
  read_and_round_trip<launcher::TexturePayload>(*document, "texture payload");
  read_and_round_trip<launcher::Settings>(*document, "settings store");
  read_and_round_trip<launcher::StoredAccount>(*document, "account store");
  read_and_round_trip<launcher::InstallState>(*document, "install state store");
  return 0;
}
