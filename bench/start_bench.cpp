// Start to painted page: the launcher on a data directory whose "minecraft" folder holds an
// installation of about 40,000 files (a few versions), against a bare WebKitGTK window showing the
// same page (start/bare_page_window.cpp, the page files read from ui/), started in turn on one Xvfb display.
// The time runs from the start of the process until the screen shows the page's dark backdrop where the
// window's bottom right corner lies; the root window is white, and so are GTK's and WebKit's grounds before
// the page is painted.
//
//   start_bench [ROUNDS] [LAUNCHER]     (default 15 rounds, the launcher of this build)
//
// The tree is made in /tmp once and kept, so a run reads it from the page cache. The machine is
// shared: compare the minimums and the medians.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "installed_tree.hpp"
#include "testing/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path kRoot = "/tmp/thornvale-start-bench";
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// 32,768 asset objects, 2,000 libraries, 6 versions with their natives and a Java runtime of 5,000
// files: about 40,000 files, as a few installed versions have.
fs::path installed_data_home() {
  const fs::path home = kRoot / "data";
  bench::make_installed_tree(home / "com.quorbex.selbor.launcher" / "minecraft", {.asset_objects = 32768,
                                                                                  .libraries = 2000,
                                                                                  .versions = 6,
                                                                                  .natives_per_version = 30,
                                                                                  .runtime_files = 5000});
  return home;
}

class RootPixels {
 public:
  explicit RootPixels(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
    if (x_ == nullptr) throw std::runtime_error("no display " + display);
    const Window root = DefaultRootWindow(x_);
    XSetWindowBackground(x_, root, WhitePixel(x_, DefaultScreen(x_)));
    XClearWindow(x_, root);
    XSync(x_, False);
  }
  ~RootPixels() { XCloseDisplay(x_); }
  RootPixels(const RootPixels&) = delete;
  RootPixels& operator=(const RootPixels&) = delete;

  bool dark_at(int x, int y) const {
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const auto channel = [&](unsigned long mask) {
      int shift = 0;
      while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
      return static_cast<int>((pixel >> shift) & 0xff);
    };
    const Visual* visual = DefaultVisual(x_, DefaultScreen(x_));
    return channel(visual->red_mask) + channel(visual->green_mask) + channel(visual->blue_mask) < 144;
  }

 private:
  Display* x_;
};

// Seconds from the start of the program to the painted page, none when it never came.
std::optional<double> time_to_page(const testing::XvfbDisplay& display, const RootPixels& screen,
                                   std::vector<std::string> argv, std::map<std::string, std::string> env) {
  const int x = (kWidth - 1100) / 2 + 1100 - 40;
  const int y = (kHeight - 660) / 2 + 660 - 40;
  const auto started = Clock::now();
  testing::AppProcess app(display, std::move(argv), std::move(env), kRoot / "app.log");
  while (Clock::now() - started < 30s) {
    if (screen.dark_at(x, y)) return std::chrono::duration<double>(Clock::now() - started).count();
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

double median(std::vector<double> times) {
  std::ranges::sort(times);
  return times[times.size() / 2];
}

void report(const char* name, const std::vector<double>& times) {
  fmt::print("{:<28} min {:.3f} s  median {:.3f} s  max {:.3f} s  ({} runs)\n", name, std::ranges::min(times),
             median(times), std::ranges::max(times), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string launcher = argc > 2 ? argv[2] : THORNVALE_LAUNCHER_EXE;
  const fs::path data_home = installed_data_home();
  const testing::XvfbDisplay display({.width = kWidth, .height = kHeight, .window_manager = false});
  const RootPixels screen(display.name());
  // No outside service is reached: the page's manifest request fails at once on a closed port.
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", data_home.string()},
                                                  {"HOME", kRoot.string()},
                                                  {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                                                  {"THORNVALE_ENDPOINT_DISTRIBUTION", "https://127.0.0.1:9"}};
  const std::vector<std::string> bare = {THORNVALE_BARE_PAGE_WINDOW, THORNVALE_UI_DIR};
  std::vector<double> launcher_times;
  std::vector<double> bare_times;
  for (int round = 0; round < rounds; ++round) {
    // Each goes first every other round.
    for (const bool of_launcher : {round % 2 == 0, round % 2 != 0}) {
      const auto time = of_launcher ? time_to_page(display, screen, {launcher}, env)
                                    : time_to_page(display, screen, bare, env);
      if (!time) {
        fmt::print(stderr, "no painted page in 30 s ({})\n", of_launcher ? launcher : "bare window");
        return 1;
      }
      (of_launcher ? launcher_times : bare_times).push_back(*time);
      std::this_thread::sleep_for(200ms);
    }
  }
  report("launcher, 40,000-file tree", launcher_times);
  report("bare WebKitGTK window", bare_times);
  fmt::print("ratio of the minimums {:.2f}, of the medians {:.2f}\n",
             std::ranges::min(launcher_times) / std::ranges::min(bare_times),
             median(launcher_times) / median(bare_times));
}
