#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

#include "io/install_event.hpp"
#include "json/json.hpp"
#include "shell/app_handle.hpp"
#include "utils/locked.hpp"

namespace launcher {

using launch_core::Locked;

// The page event that carries a play run's progress.
inline constexpr std::string_view progress_event = "thornvale://progress";

// Unforced events closer together than this are dropped, so that per-chunk download progress
// cannot flood the page.
inline constexpr std::chrono::milliseconds progress_throttle{80};

// What the page shows of a play run: the stage, a detail line, a bar and the overall percentage.
struct ProgressPayload {
  std::string stage;
  std::string detail;
  std::uint64_t current = 0;
  std::uint64_t total = 0;
  bool indeterminate = false;
  double global_percent = 0;
  bool operator==(const ProgressPayload&) const = default;
};

// Sends one named event with its JSON text to every listener of the application, without waiting.
using EventEmitter = std::function<void(std::string event, std::string payload_json)>;

// The emitter of a running application: its events go to every page and native listener.
EventEmitter app_event_emitter(shell::AppHandle app);

// Where the throttle reads the time; monotonic, so that a change of the wall clock cannot hold
// events back or let a burst through.
using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// The share of the overall percentage that one stage covers.
struct PercentBand {
  float low = 0;
  float high = 100;
  bool operator==(const PercentBand&) const = default;
};

// The band of a stage text; a text the launcher does not know spans the whole bar.
PercentBand stage_band(std::string_view stage);

// The progress state of one play run. Each field sits behind its own lock so that the reporter
// can be handed around by reference; only report_progress holds two at once, the percentage
// before the band. No lock is held while an event goes out.
class ProgressReporter {
 public:
  explicit ProgressReporter(EventEmitter emitter, ProgressClock clock = &std::chrono::steady_clock::now);

  // Enters a stage: takes its band, lifts the percentage to the band's low end (never lowers it)
  // and always reaches the page.
  void set_stage(std::string_view stage);

  // Progress inside the current stage. A count (total above 0) moves the percentage through the
  // band; the event is forced only when the stage is complete (current >= total).
  void report_progress(std::string detail, std::uint64_t current, std::uint64_t total);

  // Sends the payload unless it is unforced and comes within the throttle of the last event sent.
  void emit_progress(ProgressPayload payload, bool forced);

  ProgressPayload make_progress_payload(std::string stage, std::string detail, std::uint64_t current,
                                        std::uint64_t total, bool indeterminate) const;

  std::string current_stage_text() const;
  float current_percent() const;

  // Stores the value clamped to 0..100; a NaN carries no position and leaves the percentage as it is.
  void set_percent(float value);

  // The run's way to the page, for the events that are not progress.
  const EventEmitter& emitter() const { return emitter_; }

 private:
  void raise_within_band(float ratio);

  const EventEmitter emitter_;
  const ProgressClock clock_;
  Locked<std::string> stage_;
  Locked<std::chrono::steady_clock::time_point> last_emit_;
  Locked<float> percent_;
  Locked<PercentBand> band_;
};

// The context of the launch core's install callback during one install run.
struct InstallProgress {
  ProgressReporter& reporter;
  std::uint64_t files_verified = 0;
};

// Shows a file about to be downloaded by its label, and counts the files found or made right.
void handle_install_event(InstallProgress& context, launch_core::InstallEvent event);

// The install callback over `context`, which must outlive the install run.
launch_core::InstallCallback install_callback(InstallProgress& context);

}  // namespace launcher

template <>
struct launch_core::json::Record<launcher::ProgressPayload> {
  static constexpr std::string_view name = "ProgressPayload";
  static constexpr auto fields =
      std::tuple{json::required("stage", &launcher::ProgressPayload::stage),
                 json::required("detail", &launcher::ProgressPayload::detail),
                 json::required("current", &launcher::ProgressPayload::current),
                 json::required("total", &launcher::ProgressPayload::total),
                 json::required("indeterminate", &launcher::ProgressPayload::indeterminate),
                 json::required("globalPercent", &launcher::ProgressPayload::global_percent)};
};
