/*
 * Runs a built launch command end to end under a real JDK. The test compiles a small main class
 * that echoes its working directory, two system properties, a call into a second class and every
 * argument. It packs the second class into a library jar and the main class into a client jar, in
 * the layout the version document expects. It then builds the command, starts it with run and
 * compares the echoed lines. The helpers spawn processes, probe PATH through the shell, create
 * files along with their parent directories, and split a file into lines.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "launch_command.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"

extern char** environ;

namespace launch_core {
namespace {

namespace fs = std::filesystem;

// Starts the program found on PATH in `directory` with its output going to `output`, and waits
// for it: the exit status, or -1 when it could not start or did not exit normally.
int run(const fs::path& program, const std::vector<std::string>& args, const fs::path& directory,
        const fs::path& output) {
  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  // posix_spawnp takes non-const char pointers, so the arguments are copied into strings that
  // outlive the spawn and their buffers are handed over. The list ends with nullptr, as argv
  // requires.
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in order in the child. The chdir comes first, so a relative output path would
  // be opened inside directory.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // Stderr is pointed at the same file, so compiler and JVM errors land in it too.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  // The spawnp form searches PATH, which lets callers pass bare names such as javac or java.
  const int started = posix_spawnp(&pid, program_text.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  // A failed wait, or a child that ended by a signal, also counts as -1.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool on_path(const char* program) {
  const std::string check = std::string("command -v ") + program + " >/dev/null 2>&1";
  // std::system returns 0 only when the shell's command -v found the name.
  return std::system(check.c_str()) == 0;
}

void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> lines_of(const fs::path& path) {
  std::istringstream text(::testing::read_file(path));
  std::vector<std::string> lines;
  // getline drops each newline and yields no empty line after a final newline, so "a\nb\n" gives
  // two lines.
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The game's stand-in: reports where it runs, two JVM properties, a call into a library jar, and
// every argument it received, one per line, bracketed so that empty ones show.
constexpr std::string_view args_echo_source = R"(
import java.nio.charset.StandardCharsets;

public class ArgsEcho {
  public static void main(String[] args) throws Exception {
    StringBuilder out = new StringBuilder();
    out.append("cwd=").append(System.getProperty("user.dir")).append('\n');
    out.append("natives=").append(System.getProperty("thornvale.natives")).append('\n');
    out.append("launcher=").append(System.getProperty("thornvale.launcher")).append('\n');
    out.append("greeting=").append(Greeting.text()).append('\n');
    for (String arg : args) out.append('[').append(arg).append("]\n");
    System.out.write(out.toString().getBytes(StandardCharsets.UTF_8));
    System.out.flush();
  }
}
)";

// This class is kept in a jar of its own, so the greeting line shows that the library jar reached
// the class path.
constexpr std::string_view greeting_source = R"(
public class Greeting {
  public static String text() { return "from the library jar"; }
}
)";

// The library name maps to libraries/com/example/greeting/1.0/greeting-1.0.jar, where the test
// puts the jar. The double space after ${game_directory} yields one empty argument, seen as [] in
// the output. Placeholders are replaced after splitting, so a value that contains spaces stays one
// argument.
constexpr std::string_view echo_version = R"({
  "id": "echo-1",
  "mainClass": "ArgsEcho",
  "libraries": [
    {"name": "com.example:greeting:1.0"}
  ],
  "arguments": {
    "jvm": ["-Dthornvale.natives=${natives_directory}", "-Dthornvale.launcher=${launcher_name} ${launcher_version}",
            "-cp", "${classpath}"]
  },
  "minecraftArguments": "--username ${auth_player_name} --gameDir ${game_directory}  --accessToken ${auth_access_token} --clientId ${clientid}"
})";

TEST(LaunchCommandUnderJava, TheGameReceivesExactlyTheBuiltArguments) {
  // The test is skipped, not failed, when any of the three tools is missing.
  if (!on_path("javac") || !on_path("jar") || !on_path("java"))
    GTEST_SKIP() << "no JDK (javac, jar, java) on PATH";
  ::testing::ScratchDir scratch;
  const fs::path root = scratch / "minecraft";
  const fs::path sources = scratch / "src";
  const fs::path classes = scratch / "classes";
  const fs::path log = scratch / "tool.log";
  write_text(sources / "ArgsEcho.java", args_echo_source);
  write_text(sources / "Greeting.java", greeting_source);
  fs::create_directories(classes);
  // On failure, the log holding the compiler's messages is printed.
  ASSERT_EQ(run("javac",
                {"-d", classes.string(), (sources / "ArgsEcho.java").string(),
                 (sources / "Greeting.java").string()},
                scratch.path(), log),
            0)
      << ::testing::read_file(log);
  const fs::path library_jar = root / "libraries/com/example/greeting/1.0/greeting-1.0.jar";
  const fs::path client_jar = root / "versions/echo-1/echo-1.jar";
  fs::create_directories(library_jar.parent_path());
  fs::create_directories(client_jar.parent_path());
  ASSERT_EQ(
      run("jar", {"cf", library_jar.string(), "-C", classes.string(), "Greeting.class"}, scratch.path(), log),
      0)
      << ::testing::read_file(log);
  ASSERT_EQ(
      run("jar", {"cf", client_jar.string(), "-C", classes.string(), "ArgsEcho.class"}, scratch.path(), log),
      0)
      << ::testing::read_file(log);

  const fs::path game_directory = scratch / "instance dir";
  fs::create_directories(game_directory);
  auto version = parse_version_json(echo_version);
  ASSERT_TRUE(version) << version.error().message;
  // No java_path is given, so the program is plain java, which run finds on PATH. The server,
  // resolution and chat options become arguments placed after the version's own.
  auto command = build_launch_command(root, *version,
                                      LaunchOptions{
                                          .launcher_name = "Thornvale",
                                          .launcher_version = "1.1.0",
                                          .account = LaunchAccount::Offline{"Steve Two", "0f1e2d3c"},
                                          .game_directory = game_directory,
                                          .server = ServerAddress{"play.example.org", 25565},
                                          .resolution = Resolution{1280, 720},
                                          .disable_chat = true,
                                      });
  ASSERT_TRUE(command) << command.error().message();
  ASSERT_EQ(command->program, "java");

  const fs::path output = scratch / "game.out";
  ASSERT_EQ(run(command->program, command->args, command->working_directory, output), 0)
      << ::testing::read_file(output);
  // The working directory line is compared in canonical form because the JVM reports the directory
  // with symlinks resolved. The natives path and the game directory argument are compared as the
  // texts that were passed in. The player name and the directory name contain spaces, yet each
  // arrives as one bracketed argument.
  EXPECT_EQ(lines_of(output), (std::vector<std::string>{
                                  "cwd=" + fs::canonical(game_directory).string(),
                                  "natives=" + (root / "versions/echo-1/natives").string(),
                                  "launcher=Thornvale 1.1.0",
                                  "greeting=from the library jar",
                                  "[--username]",
                                  "[Steve Two]",
                                  "[--gameDir]",
                                  "[" + game_directory.string() + "]",
                                  "[]",
                                  "[--accessToken]",
                                  "[]",
                                  "[--clientId]",
                                  "[]",
                                  "[--width]",
                                  "[1280]",
                                  "[--height]",
                                  "[720]",
                                  "[--server]",
                                  "[play.example.org]",
                                  "[--port]",
                                  "[25565]",
                                  "[--disableChat]",
                              }));
}

}  // namespace
}  // namespace launch_core
