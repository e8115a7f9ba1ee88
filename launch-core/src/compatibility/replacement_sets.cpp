/*
 * Builds the two lists of pinned libraries that the Apple Silicon rewrite appends, each entry made
 * by the pinned_library helpers from a fixed coordinate, address, SHA-1 and size. Each address is
 * an endpoint base from service_endpoints() followed by a path that carries its own leading "/".
 * Each call builds a fresh list, in the order its initializer gives. The Objective-C bridge is
 * shared by both lists.
 */
#include "compatibility/replacement_sets.hpp"

#include <string>
#include <string_view>

#include "compatibility/pinned_library.hpp"
#include "service_endpoints.hpp"

namespace launch_core {
namespace {

// Plain concatenation with nothing inserted between, so the path must bring its own leading "/",
// as every caller here does.
std::string mojang(std::string_view path) {
  return service_endpoints().mojang_libraries + std::string(path);
}

// Same joining rule as mojang(), on the release host base.
std::string release(std::string_view path) {
  return service_endpoints().release_host + std::string(path);
}

// Both sets call this, so each list gets its own entry built on that call.
Library objc_bridge() {
  return pinned_library(
      "ca.weblite:java-objc-bridge:1.1.0-mmachina.1",
      release("/MinecraftMachina/Java-Objective-C-Bridge/releases/download/1.1.0-mmachina.1/"
              "java-objc-bridge-1.1.jar"),
      "369a83621e3c65496348491e533cb97fe5f2f37d", 91947);
}

// The natives of LWJGL 2, which also bring a small main jar of their own.
Library lwjgl2_platform() {
  // pinned_natives_library leaves the main artifact empty. Its classifier path names version
  // 2.9.4-nightly-20150209, without the coordinate's suffix, so it is written out by hand rather
  // than derived from the coordinate.
  auto library =
      pinned_natives_library("org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209-mmachina.2",
                             "org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
                             "lwjgl-platform-2.9.4-nightly-20150209-natives-osx.jar",
                             release("/MinecraftMachina/lwjgl/releases/download/2.9.4-20150209-mmachina.2/"
                                     "lwjgl-platform-2.9.4-nightly-20150209-natives-osx.jar"),
                             "eff546c0b319d6ffc7a835652124c18089c67f36", 488316);
  // The downloads were just set by pinned_natives_library, so the dereference holds. The main
  // jar's path is also spelled out because the coordinate's version, with its suffix, would give
  // another repository path.
  library.downloads->artifact = LibraryArtifact{
      "org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/lwjgl-platform-2.9.4-nightly-20150209.jar",
      mojang("/org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
             "lwjgl-platform-2.9.4-nightly-20150209.jar"),
      "b04f3ee8f5e43fa3b162981b50bb72fe1acabb33", 22};
  return library;
}

}  // namespace

// Eight libraries, appended in this order: text to speech, the bridge, JInput natives and jar,
// jutils, the LWJGL 2 platform natives, then lwjgl and lwjgl_util.
std::vector<Library> lwjgl2_replacements() {
  return {
      pinned_library("com.mojang:text2speech:1.11.3",
                     mojang("/com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar"),
                     "f378f889797edd7df8d32272c06ca80a1b6b0f58", 13164),
      objc_bridge(),
      pinned_natives_library(
          "net.java.jinput:jinput-platform:2.0.5",
          "net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-osx.jar",
          mojang("/net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-osx.jar"),
          "53f9c919f34d2ca9de8c51fc4e1e8282029a9232", 12186),
      pinned_library("net.java.jinput:jinput:2.0.5", mojang("/net/java/jinput/jinput/2.0.5/jinput-2.0.5.jar"),
                     "39c7796b469a600f72380316f6b1f11db6c2c7c4", 208338),
      pinned_library("net.java.jutils:jutils:1.0.0", mojang("/net/java/jutils/jutils/1.0.0/jutils-1.0.0.jar"),
                     "e12fe1fda814bd348c1579329c86943d2cd3c6a6", 7508),
      lwjgl2_platform(),
      pinned_library("org.lwjgl.lwjgl:lwjgl:2.9.4-nightly-20150209",
                     mojang("/org/lwjgl/lwjgl/lwjgl/2.9.4-nightly-20150209/lwjgl-2.9.4-nightly-20150209.jar"),
                     "697517568c68e78ae0b4544145af031c81082dfe", 1047168),
      pinned_library("org.lwjgl.lwjgl:lwjgl_util:2.9.4-nightly-20150209",
                     mojang("/org/lwjgl/lwjgl/lwjgl_util/2.9.4-nightly-20150209/"
                            "lwjgl_util-2.9.4-nightly-20150209.jar"),
                     "d51a7c040a721d13efdfbd34f8b257b2df882ad0", 173887),
  };
}

// Eight entries: the bridge, then seven modules. Each module's main jar and its natives-macos jar
// carry separate digests and sizes.
std::vector<Library> lwjgl3_replacements() {
  return {
      objc_bridge(),
      lwjgl3_arm64_library("lwjgl-glfw", "e9a101bca4fa30d26b21b526ff28e7c2d8927f1b", 130128,
                           "71d793d0a5a42e3dfe78eb882abc2523a2c6b496", 129076),
      lwjgl3_arm64_library("lwjgl-jemalloc", "4fb94224378d3588d52d2beb172f2eeafea2d546", 36976,
                           "b0be721188d2e7195798780b1c5fe7eafe8091c1", 103478),
      lwjgl3_arm64_library("lwjgl-openal", "d48e753d85916fc8a200ccddc709b36e3865cc4e", 88880,
                           "6b80fc0b982a0723b141e88859c42d6f71bd723f", 346131),
      lwjgl3_arm64_library("lwjgl-opengl", "962c2a8d2a8cdd3b89de3d78d766ab5e2133c2f4", 929233,
                           "bb575058e0372f515587b5d2d04ff7db185f3ffe", 41667),
      lwjgl3_arm64_library("lwjgl-stb", "703e4b533e2542560e9f94d6d8bd148be1c1d572", 113273,
                           "98f0ad956c754723ef354d50057cc30417ef376a", 178409),
      lwjgl3_arm64_library("lwjgl-tinyfd", "1203660b3131cbb8681b17ce6437412545be95e0", 6802,
                           "015b931a2daba8f0c317d84c9d14e8e98ae56e0c", 41384),
      lwjgl3_arm64_library("lwjgl", "8e664dd69ad7bbcf2053da23efc7848e39e498db", 719038,
                           "984df31fadaab86838877b112e5b4e4f68a00ccf", 42693),
  };
}

}  // namespace launch_core
