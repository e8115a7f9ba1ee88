#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing {

// A private X server for one test (Xvfb on a free display number), optionally with the openbox
// window manager (needed for minimising, size limits, focus and its keys, alt+F4 closing a window).
// It does not reset when its last client leaves, as a desktop's does not. Stopped when destroyed.
class XvfbDisplay {
 public:
  struct Options {
    int width = 1600;
    int height = 1000;
    bool window_manager = false;
  };

  // Throws std::runtime_error when the server does not come up.
  explicit XvfbDisplay(Options options);
  XvfbDisplay() : XvfbDisplay(Options{}) {}
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  const std::string& name() const { return name_; }  // e.g. ":12"
  int width() const { return options_.width; }
  int height() const { return options_.height; }

 private:
  Options options_;
  std::string name_;
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
};

// A program started on a display in its own process group, standard output and error written to
// one file. Stopped (the whole group) when destroyed.
class AppProcess {
 public:
  // Environment entries given here replace or add to the test's own environment.
  AppProcess(const XvfbDisplay& display, std::vector<std::string> argv,
             std::map<std::string, std::string> env, std::filesystem::path output_file);
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  pid_t pid() const { return pid_; }
  std::string output() const;
  // Waits until the output contains the text; false when the time runs out or the process ended.
  bool wait_for_output(const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // The exit status (128 + signal when killed by one), or none when still running after the wait.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Terminates the process group and reaps the process.
  void stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path output_file_;
};

// Runs a command on the display and waits for it; returns its exit status and standard output.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult run_on_display(const XvfbDisplay& display, const std::vector<std::string>& argv);

// The first visible window whose title matches exactly, waiting for it to appear.
std::optional<std::string> find_window(const XvfbDisplay& display, const std::string& title,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(30));

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
std::optional<WindowGeometry> window_geometry(const XvfbDisplay& display, const std::string& window_id);

// A PNG of the whole screen (ImageMagick's import).
bool take_screenshot(const XvfbDisplay& display, const std::filesystem::path& png);

// The colour of one screen pixel as 8-bit red, green and blue.
struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};
std::optional<Rgb> pixel_at(const XvfbDisplay& display, int x, int y);

// Waits until the pixel satisfies `painted` (a page is painted some time after it has loaded);
// gives the last colour seen, or none when the screen could not be read.
std::optional<Rgb> wait_for_pixel(const XvfbDisplay& display, int x, int y,
                                  const std::function<bool(const Rgb&)>& painted,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(15));

}  // namespace testing
