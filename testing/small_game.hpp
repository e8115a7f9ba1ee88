#pragma once

#include <string>
#include <string_view>

#include "testing/fake_https_server.hpp"

namespace testing {

// A small Minecraft 1.21 (a client jar, two libraries, one asset) and a Java runtime for it, on the
// fake services of service_server(): what a launch downloads when nothing is installed yet.
inline constexpr std::string_view kSmallRuntime = "java-runtime-delta";
inline constexpr std::string_view kSmallMainClass = R"("mainClass":"net.minecraft.client.main.Main",)";

// The second library is named by its Maven coordinate and repository alone, as an intermediary
// library is: no checksum, so nothing checks what is kept for it. Its route on the services and
// its content.
inline constexpr std::string_view kUrlOnlyLibraryRoute =
    "/maven/net/example/intermediary/1.21/intermediary-1.21.jar";
inline constexpr std::string_view kUrlOnlyLibrary = "intermediary jar bytes";

// The version file; `main_class` is its "mainClass" member with a trailing comma, or empty.
std::string small_version_json(const FakeHttpsServer& server, std::string_view main_class = kSmallMainClass);
// Mojang's version list naming 1.21, the version file given, and the files it names.
void serve_small_minecraft(FakeHttpsServer& server, std::string version_json);
// The runtime index and a runtime of two files: bin/java with the given content, then lib/modules
// (served as "/runtime/modules").
void serve_small_runtime(FakeHttpsServer& server, std::string java);
// The content of lib/modules, large enough for a transfer to be cut in its middle.
std::string small_runtime_modules();

std::string small_version_manifest_path();
std::string small_runtime_index_path();

}  // namespace testing
