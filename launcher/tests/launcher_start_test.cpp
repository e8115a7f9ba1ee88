// The built launcher started as a user would, under Xvfb with an empty per-user data directory.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "instance/launcher_channel.hpp"
#include "launcher_environment.hpp"
#include "listening_process.hpp"
#include "service_endpoints.hpp"
#include "start_outcome.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "testing/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using launcher_test::expect_handed_over;
using launcher_test::expect_kept_out;

constexpr const char* kTitle = "Thornvale Launcher";
constexpr const char* kPageLoaded = "shell: loaded app://localhost/index.html";
constexpr const char* kBootstrapped = "shell: answer bootstrap ok ";
// How long a start, or the window manager's answer, may take on a machine under heavy load: only a
// fault reaches it.
constexpr auto kUnderLoad = 90s;

// Polls the condition until it holds, `kUnderLoad` at most; whether it came to hold.
bool wait_until(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + kUnderLoad;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

class LauncherStart : public ::testing::Test {
 protected:
  // The launcher inherits the fake services' addresses from this process, so that the page's
  // bootstrap fetches its manifest here.
  void SetUp() override {
    server.reset();
    server.route("GET",
                 testing::service_prefix(&launch_core::ServiceEndpoints::distribution) +
                     "/static/selbor-launcher/manifest.json",
                 testing::FakeResponse{.body = R"({"manifestVersion": 1, "minecraft": {"version": "1.21.1"},
                                                   "server": {"host": "play.example", "name": "Brumeval"},
                                                   "java": {"defaultMaxRamMb": 1536}})"});
  }

  fs::path data_dir() const { return home_.path() / "data" / "com.quorbex.selbor.launcher"; }

  std::unique_ptr<testing::AppProcess> start(const testing::XvfbDisplay& display, const std::string& log,
                                             const std::string& data_home = "data") {
    const auto& home = home_.path();
    return std::make_unique<testing::AppProcess>(display, std::vector<std::string>{THORNVALE_LAUNCHER_EXE},
                                                 launcher_test::launcher_environment(home, data_home),
                                                 home / log);
  }

  using Snapshot = std::map<std::string, std::tuple<bool, std::uintmax_t, fs::file_time_type, std::string>>;

  // Every entry below the data directory with its kind, size and modification time; settings.json,
  // which every bootstrap writes anew, with its content instead of its time.
  Snapshot snapshot() const {
    Snapshot entries;
    for (const auto& entry : fs::recursive_directory_iterator(data_dir())) {
      const bool dir = entry.is_directory();
      const auto name = entry.path().lexically_relative(data_dir()).string();
      if (name == "settings.json")
        entries[name] = {dir, entry.file_size(), {}, read_file(entry.path())};
      else
        entries[name] = {dir, dir ? 0 : entry.file_size(), entry.last_write_time(), {}};
    }
    return entries;
  }

  // Whether a file made now is newer than every entry below the data directory, so that a rewrite
  // would show in the modification times, however coarse the file system's clock. The file is made
  // beside the data directory, not in it.
  bool clock_passed() const {
    const auto probe = home_.path() / "clock-probe";
    fs::remove(probe);
    std::ofstream(probe) << "now";
    const auto now = fs::last_write_time(probe);
    return std::ranges::all_of(
        fs::recursive_directory_iterator(data_dir()),
        [&](const fs::directory_entry& entry) { return entry.last_write_time() < now; });
  }

  static std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir home_;
};

TEST_F(LauncherStart, OpensTheCentredWindowAndMakesTheDataDirectory) {
  testing::XvfbDisplay display;
  {
    auto app = start(display, "first.log");
    ASSERT_TRUE(app->wait_for_output(kPageLoaded)) << app->output();
    const auto window = testing::find_window(display, kTitle);
    ASSERT_TRUE(window) << app->output();
    const auto geometry = testing::window_geometry(display, *window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 1100);
    EXPECT_EQ(geometry->height, 660);
    EXPECT_EQ(geometry->x, (display.width() - 1100) / 2);
    EXPECT_EQ(geometry->y, (display.height() - 660) / 2);
    // The page's own dark backdrop, not the web view's white, once the style sheet is applied.
    const auto backdrop = testing::wait_for_pixel(
        display, geometry->x + geometry->width - 40, geometry->y + geometry->height - 40,
        [](const testing::Rgb& c) { return c.red < 48 && c.green < 48 && c.blue < 48; });
    ASSERT_TRUE(backdrop);
    EXPECT_LT(backdrop->red + backdrop->green + backdrop->blue, 144) << "the page was not painted";
    fs::create_directories(THORNVALE_SCREENSHOT_DIR);
    ASSERT_TRUE(app->wait_for_output(kBootstrapped)) << app->output();
    EXPECT_TRUE(testing::take_screenshot(display, fs::path(THORNVALE_SCREENSHOT_DIR) / "launcher-start.png"));
  }
  for (const char* dir : {"minecraft", "instance", "instance/mods", "instance/logs", "cache"})
    EXPECT_TRUE(fs::is_directory(data_dir() / dir)) << dir;
  // The first start takes the community's memory default.
  EXPECT_NE(read_file(data_dir() / "settings.json").find(R"("maxRamMb": 1536,)"), std::string::npos);

  const auto before = snapshot();
  ASSERT_TRUE(wait_until([&] { return clock_passed(); }));
  {
    auto again = start(display, "second.log");
    ASSERT_TRUE(again->wait_for_output(kPageLoaded)) << again->output();
    ASSERT_TRUE(again->wait_for_output(kBootstrapped)) << again->output();
  }
  EXPECT_EQ(snapshot(), before);
}

// The player's settings, cut by a crash, are kept beside the new ones, and the launcher's standard
// error says where; with no settings.json left, the start takes the community's memory default.
TEST_F(LauncherStart, AnUnreadableSettingsFileIsKeptAsideAndTheStartSaysWhere) {
  testing::XvfbDisplay display;
  fs::create_directories(data_dir());
  const std::string cut = R"({"maxRamMb": 6144, "javaPath": "/opt/jdk/bin/ja)";
  std::ofstream(data_dir() / "settings.json", std::ios::binary) << cut;
  {
    auto app = start(display, "unreadable.log");
    ASSERT_TRUE(app->wait_for_output(kBootstrapped)) << app->output();
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(data_dir()))
      if (entry.path().filename().native().starts_with("settings.json.unreadable-"))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << app->output();
    EXPECT_EQ(read_file(kept[0]), cut);
    EXPECT_NE(app->output().find("settings.json est gardé sous le nom " + kept[0].string()),
              std::string::npos)
        << app->output();
  }
  EXPECT_NE(read_file(data_dir() / "settings.json").find(R"("maxRamMb": 1536,)"), std::string::npos);
}

TEST_F(LauncherStart, AFileNamedInstanceEndsTheProgramWithTheFileError) {
  testing::XvfbDisplay display;
  fs::create_directories(data_dir());
  std::ofstream(data_dir() / "instance") << "in the way";
  auto app = start(display, "blocked.log");
  const auto status = app->wait_exit(60s);
  ASSERT_TRUE(status) << app->output();
  EXPECT_EQ(*status, 1) << app->output();
  EXPECT_NE(app->output().find("Erreur de fichier : "), std::string::npos) << app->output();
  EXPECT_TRUE(fs::is_directory(data_dir() / "minecraft"));
  EXPECT_FALSE(fs::exists(data_dir() / "cache"));
  EXPECT_EQ(app->output().find("shell: answer"), std::string::npos) << "no command may run without setup";
}

TEST_F(LauncherStart, TheWindowCannotBeMadeSmallerThanItsMinimum) {
  testing::XvfbDisplay display({.window_manager = true});
  auto app = start(display, "resize.log");
  ASSERT_TRUE(app->wait_for_output(kPageLoaded)) << app->output();
  const auto window = testing::find_window(display, kTitle);
  ASSERT_TRUE(window);
  const auto resize_to = [&](int width, int height) {
    testing::run_on_display(
        display, {"xdotool", "windowsize", "--sync", *window, std::to_string(width), std::to_string(height)});
    return testing::window_geometry(display, *window);
  };
  const auto larger = resize_to(800, 500);
  ASSERT_TRUE(larger);
  EXPECT_EQ(larger->width, 800);
  EXPECT_EQ(larger->height, 500);
  const auto smaller = resize_to(300, 200);
  ASSERT_TRUE(smaller);
  EXPECT_EQ(smaller->width, 640);
  EXPECT_EQ(smaller->height, 420);
}

// The launcher windows on the display that are viewable now, by X window id.
std::vector<std::string> visible_windows(const testing::XvfbDisplay& display) {
  const auto found =
      testing::run_on_display(display, {"xdotool", "search", "--onlyvisible", "--name", kTitle});
  std::vector<std::string> ids;
  std::istringstream lines(found.output);
  for (std::string id; std::getline(lines, id);) ids.push_back(id);
  return ids;
}

std::string active_window(const testing::XvfbDisplay& display) {
  auto active = testing::run_on_display(display, {"xdotool", "getactivewindow"}).output;
  while (!active.empty() && active.back() == '\n') active.pop_back();
  return active;
}

// The window's state as the window manager set it for X ("Normal", "Iconic"), empty when it has set
// none.
std::string window_state(const testing::XvfbDisplay& display, const std::string& window) {
  const auto found = testing::run_on_display(display, {"xprop", "-id", window, "WM_STATE"}).output;
  constexpr std::string_view label = "window state: ";
  const auto at = found.find(label);
  if (at == std::string::npos) return {};
  const auto from = at + label.size();
  return found.substr(from, found.find_first_of(" \n", from) - from);
}

// The first launcher's window once it has started, minimised: what a second start must bring back.
std::optional<std::string> minimise_started_window(const testing::XvfbDisplay& display,
                                                   const testing::AppProcess& first) {
  if (!first.wait_for_output(kBootstrapped, kUnderLoad)) {
    ADD_FAILURE() << "the first launcher did not bootstrap";
    return std::nullopt;
  }
  auto window = testing::find_window(display, kTitle, kUnderLoad);
  if (!window) {
    ADD_FAILURE() << "the first launcher shows no window";
    return std::nullopt;
  }
  // xdotool's --sync returns before the window manager has acted, so X is asked until it has.
  testing::run_on_display(display, {"xdotool", "windowminimize", *window});
  if (!wait_until(
          [&] { return window_state(display, *window) == "Iconic" && visible_windows(display).empty(); })) {
    ADD_FAILURE() << "the window was not minimised: state " << window_state(display, *window) << ", "
                  << visible_windows(display).size() << " visible";
    return std::nullopt;
  }
  return window;
}

// The first launcher's own window is back, in front and focused.
void expect_brought_forward(const testing::XvfbDisplay& display, const std::string& window,
                            const testing::AppProcess& first) {
  const auto forward = [&] {
    return visible_windows(display) == std::vector{window} && active_window(display) == window;
  };
  EXPECT_TRUE(wait_until(forward)) << "state " << window_state(display, window) << ", active window "
                                   << active_window(display) << " rather than " << window << "\n"
                                   << first.output();
}

TEST_F(LauncherStart, ASecondStartOnTheSameDataBringsTheFirstForwardAndTouchesNothing) {
  testing::XvfbDisplay display({.window_manager = true});
  auto first = start(display, "first.log");
  const auto window = minimise_started_window(display, *first);
  ASSERT_TRUE(window) << first->output();
  const auto before = snapshot();
  ASSERT_TRUE(wait_until([&] { return clock_passed(); }));

  auto second = start(display, "second.log");
  const auto status = second->wait_exit(kUnderLoad);
  ASSERT_TRUE(status) << second->output();
  EXPECT_EQ(*status, 0) << second->output();
  EXPECT_EQ(second->output().find("shell: loaded"), std::string::npos) << second->output();

  expect_brought_forward(display, *window, *first);
  EXPECT_EQ(first->wait_exit(0ms), std::nullopt) << "the first launcher goes on";
  EXPECT_EQ(snapshot(), before);
}

TEST_F(LauncherStart, AKilledLauncherDoesNotBlockTheNextStart) {
  testing::XvfbDisplay display;
  auto killed = start(display, "killed.log");
  ASSERT_TRUE(killed->wait_for_output(kPageLoaded)) << killed->output();
  ASSERT_EQ(::kill(killed->pid(), SIGKILL), 0);
  ASSERT_EQ(killed->wait_exit(), 128 + SIGKILL);
  // What it would have left had it been writing a mod and a library.
  const auto tag = fmt::format(".thornvale-{}-0.tmp", killed->pid());
  const std::vector<fs::path> left = {data_dir() / "instance" / "mods" / tag,
                                      data_dir() / "minecraft" / "libraries" / "a" / tag};
  for (const auto& file : left) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "part";
  }

  auto next = start(display, "next.log");
  ASSERT_TRUE(next->wait_for_output(kBootstrapped)) << next->output();
  EXPECT_TRUE(testing::find_window(display, kTitle));
  // The sweep runs beside the window; bounded only so that a missing sweep cannot hang the suite.
  for (int tries = 0; tries < 300 && (fs::exists(left[0]) || fs::exists(left[1])); ++tries)
    std::this_thread::sleep_for(100ms);
  for (const auto& file : left) EXPECT_FALSE(fs::exists(file)) << file;
}

TEST_F(LauncherStart, LaunchersOnDifferentDataDirectoriesRunSideBySide) {
  testing::XvfbDisplay display;
  auto one = start(display, "one.log", "data-one");
  auto other = start(display, "other.log", "data-other");
  ASSERT_TRUE(one->wait_for_output(kBootstrapped)) << one->output();
  ASSERT_TRUE(other->wait_for_output(kBootstrapped)) << other->output();
  EXPECT_EQ(visible_windows(display).size(), 2u);
  EXPECT_EQ(one->wait_exit(0ms), std::nullopt);
  EXPECT_EQ(other->wait_exit(0ms), std::nullopt);
}

// Only root may start a program as another user.
constexpr const char* kNeedsRoot = "another user's listener is started as uid nobody, which needs root";
constexpr const char* kLockAlone =
    "le canal du dossier est pris : un nouveau démarrage ne pourra pas afficher ce launcher";

// Another user's program (uid nobody) listening on abstract socket names.
launcher_test::ListeningProcess stranger_on(std::vector<std::string> names, bool stuck) {
  return launcher_test::ListeningProcess(
      {.names = std::move(names), .stuck = stuck, .user = 65534, .locked = std::nullopt});
}

struct UnlockableCase {
  const char* name;
  void (*prepare)(const fs::path& data_dir);
};

void PrintTo(const UnlockableCase& fault, std::ostream* out) {
  *out << fault.name;
}

class LauncherStartWithoutLockFile : public LauncherStart,
                                     public ::testing::WithParamInterface<UnlockableCase> {};

// Where the lock file cannot be had at all, the directory's channel is the guard.
TEST_P(LauncherStartWithoutLockFile, StillRunsAloneOnItsDirectory) {
  fs::create_directories(data_dir());
  GetParam().prepare(data_dir());
  testing::XvfbDisplay display;
  auto first = start(display, "first.log");
  ASSERT_TRUE(first->wait_for_output(kBootstrapped)) << first->output();

  auto second = start(display, "second.log");
  expect_handed_over(*second);
  EXPECT_EQ(first->wait_exit(0ms), std::nullopt) << "the first launcher goes on";
  EXPECT_EQ(visible_windows(display).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, LauncherStartWithoutLockFile,
                         ::testing::Values(UnlockableCase{"LockIsADirectory",
                                                          [](const fs::path& data) {
                                                            fs::create_directory(data / "launcher.lock");
                                                          }},
                                           UnlockableCase{"LockIsADanglingLink",
                                                          [](const fs::path& data) {
                                                            fs::create_symlink(
                                                                data / "gone" / "launcher.lock",
                                                                data / "launcher.lock");
                                                          }}),
                         [](const ::testing::TestParamInfo<UnlockableCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LauncherStart, ADeletedLockFileDoesNotLetASecondLauncherIn) {
  testing::XvfbDisplay display;
  auto first = start(display, "first.log");
  ASSERT_TRUE(first->wait_for_output(kBootstrapped)) << first->output();
  ASSERT_TRUE(fs::remove(data_dir() / "launcher.lock"));

  auto second = start(display, "second.log");
  expect_handed_over(*second);
  EXPECT_FALSE(fs::exists(data_dir() / "launcher.lock")) << "a start that hands over changes nothing";
  EXPECT_EQ(first->wait_exit(0ms), std::nullopt);
  EXPECT_EQ(visible_windows(display).size(), 1u);
}

class LauncherStartAfterTheFolderMoved : public LauncherStart, public ::testing::WithParamInterface<bool> {};

// A backup moves the data folder away while its launcher runs, and a restore may put a copy in its
// place. The launcher goes on working by its path, so a start on that path must meet it.
TEST_P(LauncherStartAfterTheFolderMoved, TheNextStartOnItsPathBringsItForward) {
  testing::XvfbDisplay display({.window_manager = true});
  auto first = start(display, "first.log");
  const auto window = minimise_started_window(display, *first);
  ASSERT_TRUE(window) << first->output();
  const auto backup = home_.path() / "backup";
  fs::rename(data_dir(), backup);
  if (GetParam()) fs::copy(backup, data_dir(), fs::copy_options::recursive);

  auto second = start(display, "second.log");
  expect_handed_over(*second);
  expect_brought_forward(display, *window, *first);
  EXPECT_EQ(first->wait_exit(0ms), std::nullopt) << "the first launcher goes on";
}

INSTANTIATE_TEST_SUITE_P(Faults, LauncherStartAfterTheFolderMoved, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "AndACopyPutInItsPlace" : "Away");
                         });

class LauncherStartBesideAStoppedLauncher : public LauncherStart,
                                            public ::testing::WithParamInterface<bool> {};

// A stopped launcher accepts no request: later starts still end, and say that a launcher holds the
// folder without answering, also where its lock file was deleted, the channel alone guarding; once
// its queue is full too.
TEST_P(LauncherStartBesideAStoppedLauncher, StartsEndAllTheSameAndSayWhy) {
  testing::XvfbDisplay display;
  auto first = start(display, "first.log");
  ASSERT_TRUE(first->wait_for_output(kBootstrapped)) << first->output();
  if (GetParam()) {
    ASSERT_TRUE(fs::remove(data_dir() / "launcher.lock"));
  }
  ASSERT_EQ(::kill(first->pid(), SIGSTOP), 0);

  for (int attempt = 0; attempt < 12; ++attempt) {
    SCOPED_TRACE(attempt);
    auto again = start(display, "again.log");
    expect_kept_out(*again, "un launcher de cet utilisateur tient le dossier de données mais ne répond pas");
    if (HasFatalFailure()) break;
  }
  ASSERT_EQ(::kill(first->pid(), SIGCONT), 0);
  EXPECT_EQ(first->wait_exit(0ms), std::nullopt);
  EXPECT_EQ(visible_windows(display).size(), 1u);
  EXPECT_EQ(fs::exists(data_dir() / "launcher.lock"), !GetParam()) << "no start made a lock file of its own";
}

INSTANTIATE_TEST_SUITE_P(Faults, LauncherStartBesideAStoppedLauncher, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WhoseLockFileWasDeleted" : "WithItsLockFile");
                         });

// Another path to the same folder, here a bind mount (which needs root), names the same directory:
// with the lock file unusable, the channel alone must meet the second start.
TEST_F(LauncherStart, AStartThroughABindMountOfTheDataFolderHandsOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  fs::create_directories(data_dir() / "launcher.lock");
  const auto alias = home_.path() / "alias";
  fs::create_directories(alias);
  if (::mount((home_.path() / "data").c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "mounting is not allowed here";
  const std::unique_ptr<const fs::path, void (*)(const fs::path*)> unmount(
      &alias, [](const fs::path* mounted) { ::umount2(mounted->c_str(), MNT_DETACH); });
  testing::XvfbDisplay display;
  auto first = start(display, "first.log");
  ASSERT_TRUE(first->wait_for_output(kBootstrapped)) << first->output();

  auto second = start(display, "second.log", "alias");
  expect_handed_over(*second);
  EXPECT_EQ(first->wait_exit(0ms), std::nullopt) << "the first launcher goes on";
  EXPECT_EQ(visible_windows(display).size(), 1u);
}

struct StrangerOnTheChannel {
  const char* name;
  bool every_name;  // every name of the folder's channel, or only its first
  bool stuck;       // a full queue that never answers, or a listener that answers
};

void PrintTo(const StrangerOnTheChannel& stranger, std::ostream* out) {
  *out << stranger.name;
}

class LauncherStartBesideAStranger : public LauncherStart,
                                     public ::testing::WithParamInterface<StrangerOnTheChannel> {};

// Another user's program on the directory's channel names neither stops the launcher nor answers for
// it: a later start still brings the real window forward, through a name left free or, when the
// folder's are all taken, through a name of the path.
TEST_P(LauncherStartBesideAStranger, BringsTheRealWindowForward) {
  if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  auto names = launcher_test::folder_channel_names(data_dir());
  if (!GetParam().every_name) names.resize(1);
  const auto stranger = stranger_on(names, GetParam().stuck);
  testing::XvfbDisplay display({.window_manager = true});
  auto first = start(display, "first.log");
  const auto window = minimise_started_window(display, *first);
  ASSERT_TRUE(window) << first->output();
  EXPECT_EQ(first->output().find(kLockAlone), std::string::npos) << first->output();

  auto second = start(display, "second.log");
  expect_handed_over(*second);
  expect_brought_forward(display, *window, *first);
}

INSTANTIATE_TEST_SUITE_P(Faults, LauncherStartBesideAStranger,
                         ::testing::Values(StrangerOnTheChannel{"WhoAnswers", false, false},
                                           StrangerOnTheChannel{"WhoseQueueIsFull", false, true},
                                           StrangerOnTheChannel{"OnEveryNameOfTheFolder", true, true}),
                         [](const ::testing::TestParamInfo<StrangerOnTheChannel>& info) {
                           return std::string(info.param.name);
                         });

// With every name held by another user's program that never answers, the folder's and the path's,
// the lock file alone guards, and the launcher says that a later start cannot show it; a later start
// says which process keeps it out.
TEST_F(LauncherStart, AStrangerOnEveryNameLeavesTheLockFileToGuard) {
  if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  auto names = launcher_test::folder_channel_names(data_dir());
  for (int index = 0; index < launcher::kChannelNames; ++index)
    names.push_back(launcher::channel_name(launcher::path_key(data_dir()), index));
  const auto stranger = stranger_on(names, true);
  testing::XvfbDisplay display;
  auto first = start(display, "first.log");
  ASSERT_TRUE(first->wait_for_output(kBootstrapped, 60s)) << first->output();
  EXPECT_NE(first->output().find(kLockAlone), std::string::npos) << first->output();

  auto second = start(display, "second.log");
  expect_kept_out(*second, fmt::format("launcher.lock est tenu par le processus {} (", first->pid()));
  EXPECT_EQ(first->wait_exit(0ms), std::nullopt) << first->output();
  EXPECT_EQ(visible_windows(display).size(), 1u);
}

// A program of another user opened launcher.lock while others could read it (as earlier versions
// left it, in folders others may cross) and holds it: the player's launcher opens all the same, and
// the channel keeps a second one out.
TEST_F(LauncherStart, AnotherUsersHoldOnTheLockFileDoesNotKeepTheLauncherShut) {
  if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  const auto lock = data_dir() / "launcher.lock";
  fs::create_directories(data_dir());
  std::ofstream{lock};
  for (const auto& open_to_others : {home_.path(), home_.path() / "data", data_dir(), lock})
    fs::permissions(open_to_others, fs::perms(fs::is_directory(open_to_others) ? 0755 : 0644));
  const launcher_test::ListeningProcess stranger(
      {.names = {}, .stuck = false, .user = 65534, .locked = lock});
  testing::XvfbDisplay display;
  auto first = start(display, "first.log");
  ASSERT_TRUE(first->wait_for_output(kBootstrapped)) << first->output();
  EXPECT_EQ(fs::status(lock).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  auto second = start(display, "second.log");
  expect_handed_over(*second);
  EXPECT_EQ(first->wait_exit(0ms), std::nullopt) << first->output();
  EXPECT_EQ(visible_windows(display).size(), 1u);
}

TEST_F(LauncherStart, WithNoGuardAtAllTheStartEndsAndTouchesNothing) {
  fs::create_directories(data_dir() / "launcher.lock");
  if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  const auto stranger = stranger_on(launcher_test::folder_channel_names(data_dir()), false);
  testing::XvfbDisplay display;

  auto app = start(display, "unguarded.log");
  const auto status = app->wait_exit(60s);
  ASSERT_TRUE(status) << app->output();
  EXPECT_NE(*status, 0) << app->output();
  EXPECT_NE(app->output().find(
                "erreur lors du démarrage du launcher: le dossier de données ne peut pas être gardé"),
            std::string::npos)
      << app->output();
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(data_dir()), {}),
            std::vector<fs::path>{data_dir() / "launcher.lock"});
}

}  // namespace
