/*
 * Builds the routes of a tiny game install and its runtime on a FakeHttpsServer.
 * small_version_json writes a version file whose URLs point at the server's /files and /maven
 * routes. serve_small_minecraft registers the version list, that file, the jars, the asset index
 * and the asset object. serve_small_runtime registers the runtime index, its manifest and the two
 * runtime files. Every SHA-1 and size is computed from the same constants the routes serve, so
 * they always match.
 */
#include "testing/small_game.hpp"

#include <fmt/format.h>

#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/service_server.hpp"

namespace testing {
namespace {

using launch_core::ServiceEndpoints;

const std::string kClientJar = "client jar bytes";
const std::string kLibrary = "library jar bytes";
const std::string kAssetObject = "asset object bytes";

FakeResponse json(std::string body) {
  return {.headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// Doubled braces are literal braces for fmt; the single object icons/a.png carries kAssetObject's
// SHA-1 and size.
std::string asset_index_json() {
  return fmt::format(R"({{"objects":{{"icons/a.png":{{"hash":"{}","size":{}}}}}}})", sha1_of(kAssetObject),
                     kAssetObject.size());
}

}  // namespace

std::string small_version_json(const FakeHttpsServer& server, std::string_view main_class) {
  const std::string asset_index = asset_index_json();
  // main_class is spliced right after "type", so a non-empty value must end with a comma. The
  // second library has only a name and the "/maven/" repository URL, and its jar is served at
  // kUrlOnlyLibraryRoute. The assetIndex SHA-1 and size are taken from the same asset_index_json()
  // text served at /files/17.json.
  return fmt::format(
      R"({{"id":"1.21","type":"release",{}"assets":"17",
          "javaVersion":{{"component":"{}","majorVersion":21}},
          "minecraftArguments":"--username ${{auth_player_name}} --uuid ${{auth_uuid}} --accessToken ${{auth_access_token}} --gameDir ${{game_directory}}",
          "downloads":{{"client":{{"sha1":"{}","size":{},"url":"{}"}}}},
          "libraries":[{{"name":"com.example:lib:1","downloads":{{"artifact":{{
            "path":"com/example/lib/1/lib-1.jar","url":"{}","sha1":"{}","size":{}}}}}}},
            {{"name":"net.example:intermediary:1.21","url":"{}"}}],
          "assetIndex":{{"id":"17","sha1":"{}","size":{},"totalSize":{},"url":"{}"}}}})",
      main_class, kSmallRuntime, sha1_of(kClientJar), kClientJar.size(), server.url("/files/client.jar"),
      server.url("/files/lib.jar"), sha1_of(kLibrary), kLibrary.size(), server.url("/maven/"),
      sha1_of(asset_index), asset_index.size(), kAssetObject.size(), server.url("/files/17.json"));
}

void serve_small_minecraft(FakeHttpsServer& server, std::string version_json) {
  const std::string asset_hash = sha1_of(kAssetObject);
  server.route(
      "GET", small_version_manifest_path(),
      json(fmt::format(R"({{"versions":[{{"id":"1.21","url":"{}"}}]}})", server.url("/files/1.21.json"))));
  // Served under /files, outside any service prefix, and reached through the absolute URL written
  // in the version list.
  server.route("GET", "/files/1.21.json", json(std::move(version_json)));
  server.route("GET", "/files/client.jar", FakeResponse{.body = kClientJar});
  server.route("GET", "/files/lib.jar", FakeResponse{.body = kLibrary});
  server.route("GET", std::string(kUrlOnlyLibraryRoute), FakeResponse{.body = std::string(kUrlOnlyLibrary)});
  server.route("GET", "/files/17.json", json(asset_index_json()));
  // Asset objects live at the resources prefix, then the hash's first two characters, then the
  // full hash; for a hash starting "ab" that is "<prefix>/ab/ab…".
  server.route(
      "GET",
      service_prefix(&ServiceEndpoints::mojang_resources) + "/" + asset_hash.substr(0, 2) + "/" + asset_hash,
      FakeResponse{.body = kAssetObject});
}

void serve_small_runtime(FakeHttpsServer& server, std::string java) {
  // The index is keyed by the platform "mac-os-arm64" and then kSmallRuntime; its single entry
  // points at /runtime/manifest.json.
  server.route("GET", small_runtime_index_path(),
               json(fmt::format(R"({{"mac-os-arm64":{{"{}":[{{"manifest":{{"url":"{}"}},
                                   "version":{{"name":"21.0.3"}}}}]}}}})",
                                kSmallRuntime, server.url("/runtime/manifest.json"))));
  // Generated once so that the SHA-1 in the manifest and the served body are the same bytes.
  const std::string modules = small_runtime_modules();
  server.route("GET", "/runtime/manifest.json",
               json(fmt::format(R"({{"files":{{"bin":{{"type":"directory"}},
                                   "bin/java":{{"type":"file","executable":true,
                                   "downloads":{{"raw":{{"url":"{}","sha1":"{}"}}}}}},
                                   "lib/modules":{{"type":"file",
                                   "downloads":{{"raw":{{"url":"{}","sha1":"{}"}}}}}}}}}})",
                                server.url("/runtime/java"), sha1_of(java), server.url("/runtime/modules"),
                                sha1_of(modules))));
  server.route("GET", "/runtime/java", FakeResponse{.body = std::move(java)});
  server.route("GET", "/runtime/modules", FakeResponse{.body = modules});
}

std::string small_runtime_modules() {
  return std::string(100000, 'm');
}

std::string small_version_manifest_path() {
  return service_prefix(&ServiceEndpoints::mojang_meta) + "/mc/game/version_manifest_v2.json";
}

std::string small_runtime_index_path() {
  return service_prefix(&ServiceEndpoints::mojang_meta) +
         "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";
}

}  // namespace testing
