#pragma once

// A stand-in for a Forge or NeoForge installer: a real jar, run by the machine's java, whose
// behaviour is chosen per jar by resources packed beside its class.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/zip_builder.hpp"

namespace launch_core::fake_installer {

// Every run appends "<jar path>|<argument>|<argument>..." to <game directory>/installer-runs.txt,
// writes versions/<id>/<id>.json from its "version.json" resource when it has a "version-id", and
// ends as its "end" resource says: an exit status, or "signal" to be killed by SIGKILL.
inline constexpr std::string_view kSource = R"(
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;

public class FakeInstaller {
  public static void main(String[] args) throws Exception {
    Path root = Paths.get(args[args.length - 1]);
    String jar = Paths.get(FakeInstaller.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
    Files.writeString(root.resolve("installer-runs.txt"), jar + "|" + String.join("|", args) + "\n",
        StandardOpenOption.CREATE, StandardOpenOption.APPEND);
    String id = resource("version-id");
    if (id != null) {
      Path folder = root.resolve("versions").resolve(id);
      Files.createDirectories(folder);
      Files.writeString(folder.resolve(id + ".json"), resource("version.json"));
    }
    String end = resource("end");
    if (end.equals("signal")) {
      new ProcessBuilder("kill", "-KILL", Long.toString(ProcessHandle.current().pid())).start().waitFor();
      Thread.sleep(60000);
    }
    System.exit(Integer.parseInt(end));
  }

  static String resource(String name) throws Exception {
    try (InputStream in = FakeInstaller.class.getResourceAsStream("/" + name)) {
      return in == null ? null : new String(in.readAllBytes(), StandardCharsets.UTF_8);
    }
  }
}
)";

// The compiled class, made once per test process.
inline const std::string& installer_class() {
  static const std::string bytes = [] {
    testing::ScratchDir dir;
    std::ofstream(dir / "FakeInstaller.java") << kSource;
    const std::string command =
        "javac -d '" + dir.path().string() + "' '" + (dir / "FakeInstaller.java").string() + "'";
    if (std::system(command.c_str()) != 0)
      throw std::runtime_error("javac could not compile the fake installer");
    return testing::read_file(dir / "FakeInstaller.class");
  }();
  return bytes;
}

struct Behaviour {
  std::optional<std::string> version_id{};
  std::string version_json{};
  std::string end = "0";
};

// The installer jar with that behaviour.
inline testing::ZipBuilder installer_jar(const Behaviour& behaviour) {
  testing::ZipBuilder jar;
  jar.add_stored("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: FakeInstaller\r\n\r\n");
  jar.add_deflated("FakeInstaller.class", installer_class());
  jar.add_stored("end", behaviour.end);
  if (behaviour.version_id) {
    jar.add_stored("version-id", *behaviour.version_id);
    jar.add_deflated("version.json", behaviour.version_json);
  }
  return jar;
}

}  // namespace launch_core::fake_installer
