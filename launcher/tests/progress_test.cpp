/*
 * Checks ProgressReporter from the outside: the band each stage text maps to, the compact JSON it
 * emits, how stages and counts move the percentage without lowering it, the 80 ms throttle on
 * unforced events, set_percent clamping, the install-event callback and concurrent use. Recorder
 * keeps every emitted event and payload under one mutex, and FakeClock gives the reporter a time
 * that only advance() moves. The ProgressTest fixture wires both into one reporter, so a test
 * steps time before each call it wants delivered.
 */
#include "progress.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace launcher {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using std::chrono::steady_clock;
namespace install_event = launch_core::install_event;

// Collects what the reporter sends, from any thread.
class Recorder {
 public:
  // The emitter captures this, so the Recorder must outlive any reporter given it; the lock lets
  // several threads emit while a test reads.
  EventEmitter emitter() {
    return [this](std::string event, std::string payload) {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
      payloads_.push_back(std::move(payload));
    };
  }
  // Returns a copy taken under the lock, so callers can keep reading while other threads still
  // emit.
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> payloads() const {
    std::lock_guard lock(mutex_);
    return payloads_;
  }
  // Takes back() of a fresh copy, so at least one payload must have been recorded.
  std::string last() const { return payloads().back(); }
  std::size_t count() const { return payloads().size(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::string> payloads_;
};

// Time that moves only when a test moves it.
class FakeClock {
 public:
  ProgressClock clock() {
    // The lambda captures this, so the FakeClock must outlive its reporter.
    return [this] { return steady_clock::time_point(nanoseconds(now_.load())); };
  }
  void advance(nanoseconds by) { now_ += by.count(); }

 private:
  std::atomic<std::int64_t> now_{5'000'000'000};
};

class ProgressTest : public ::testing::Test {
 protected:
  Recorder recorder;
  FakeClock time;
  // Declared after recorder and time, so both are built before the reporter that captures them and
  // destroyed after it.
  ProgressReporter reporter{recorder.emitter(), time.clock()};
};

// Only some stages accept text after their known start: Minecraft installation and mod downloads
// do, the Java stages need their whole text. Any other text, a different case, a leading space, a
// cut-short stage or the empty string gets the whole bar, {0, 100}.
TEST(StageBand, KnownStagesByTheirStartOrWholeText) {
  struct Case {
    std::string_view stage;
    PercentBand band;
  };
  const std::vector<Case> cases = {
      {"Vérification des mises à jour", {0, 4}},
      {"Connexion à ton compte Microsoft", {4, 8}},
      {"Installation de Minecraft 1.20.1", {8, 52}},
      {"Installation de Minecraft", {8, 52}},
      {"Préparation de Java", {52, 58}},
      {"Préparation de Java 17", {0, 100}},
      {"Installation de Java", {58, 72}},
      {"Installation de Java 21", {0, 100}},
      {"Vérification des mods", {72, 80}},
      {"Téléchargement des mods", {80, 95}},
      {"Téléchargement des mods et fichiers", {80, 95}},
      {"Téléchargement des fichiers", {80, 95}},
      {"Démarrage du jeu", {95, 100}},
      {"démarrage du jeu", {0, 100}},
      {" Démarrage du jeu", {0, 100}},
      {"Installation de Minecraf", {0, 100}},
      {"", {0, 100}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stage_band(c.stage), c.band) << c.stage;
  }
}

TEST_F(ProgressTest, StageEventIsTheCompactPayloadInDeclaredOrder) {
  reporter.set_stage("Vérification des mises à jour");

  ASSERT_EQ(recorder.events(), std::vector<std::string>{"thornvale://progress"});
  EXPECT_EQ(recorder.last(), R"({"stage":"Vérification des mises à jour","detail":"","current":0,"total":0,)"
                             R"("indeterminate":true,"globalPercent":0.0})");

  // Waits out the 80 ms throttle so the unforced report is emitted.
  time.advance(80ms);
  reporter.report_progress("l'archive \"a\"\n", 2, 9);
  // 2 of 9 in the band 0–4 is 4 × 2 / 9 ≈ 0.8889, written as the float widened to double; the
  // quote and newline in the detail are escaped.
  EXPECT_EQ(recorder.last(),
            R"({"stage":"Vérification des mises à jour","detail":"l'archive \"a\"\n","current":2,)"
            R"("total":9,"indeterminate":false,"globalPercent":0.8888888955116272})");
}

TEST_F(ProgressTest, EnteringAStageLiftsThePercentageToItsBandButNeverLowersIt) {
  EXPECT_EQ(reporter.current_percent(), 0.0f);
  reporter.set_stage("Préparation de Java");
  // Lifted to the low end of the Java preparation band, 52–58; the Minecraft band below starts at
  // 8, so the next stage leaves 52.
  EXPECT_EQ(reporter.current_percent(), 52.0f);
  reporter.set_stage("Installation de Minecraft 1.20.1");
  EXPECT_EQ(reporter.current_percent(), 52.0f);
  EXPECT_EQ(reporter.current_stage_text(), "Installation de Minecraft 1.20.1");

  // Every stage change reaches the page, however close together.
  ASSERT_EQ(recorder.count(), 2u);
  EXPECT_EQ(recorder.last(),
            R"({"stage":"Installation de Minecraft 1.20.1","detail":"","current":0,"total":0,)"
            R"("indeterminate":true,"globalPercent":52.0})");

  // Progress counts from the new band's low end, so it cannot pull the percentage back either.
  reporter.report_progress("", 1, 2);
  // 1 of 2 in the band 8–52 is 30, still below 52, so the value is kept.
  EXPECT_EQ(reporter.current_percent(), 52.0f);
}

TEST_F(ProgressTest, ProgressMovesThroughTheBandOfTheStage) {
  struct Case {
    std::string_view stage;
    float before;  // the percentage before the report, at least the band's low end
    std::uint64_t current;
    std::uint64_t total;
    bool forced;
    std::string_view tail;  // the payload from "indeterminate" on
  };
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  // Percent is low + (high − low) × current / total, never below before: 3 of 7 in 80–95 gives 80
  // + 15 × 3 / 7 ≈ 86.43, 1 of 5 from 90 gives 83 and stays 90, 4 of 5 gives 92. Here only rows
  // where current reaches or passes a nonzero total are forced, clamped at the band's top; a zero
  // total keeps the value and is indeterminate. 1 of max gives 100 / 2^64 ≈ 5.4e-18.
  const std::vector<Case> cases = {
      {"Téléchargement des mods", 80, 3, 7, false,
       R"("indeterminate":false,"globalPercent":86.42857360839844})"},
      {"Téléchargement des mods", 80, 0, 5, false, R"("indeterminate":false,"globalPercent":80.0})"},
      {"Téléchargement des mods", 80, 5, 5, true, R"("indeterminate":false,"globalPercent":95.0})"},
      {"Téléchargement des mods", 80, 9, 5, true, R"("indeterminate":false,"globalPercent":95.0})"},
      {"Téléchargement des mods", 80, 3, 0, false, R"("indeterminate":true,"globalPercent":80.0})"},
      {"Téléchargement des mods", 90, 1, 5, false, R"("indeterminate":false,"globalPercent":90.0})"},
      {"Téléchargement des mods", 90, 4, 5, false, R"("indeterminate":false,"globalPercent":92.0})"},
      {"Installation de Minecraft 1.21", 8, 1, 2, false, R"("indeterminate":false,"globalPercent":30.0})"},
      {"Connexion à ton compte Microsoft", 4, 2, 3, false,
       R"("indeterminate":false,"globalPercent":6.6666669845581055})"},
      {"", 0, 1, 3, false, R"("indeterminate":false,"globalPercent":33.333335876464844})"},
      {"", 0, 1, max, false, R"("indeterminate":false,"globalPercent":5.421010862427522e-18})"},
      {"", 0, max, max, true, R"("indeterminate":false,"globalPercent":100.0})"},
  };
  for (const Case& c : cases) {
    const std::string row = fmt::format("{} {}/{}", c.stage, c.current, c.total);
    // Reported at the very instant of the stage event: only a forced event gets through.
    Recorder at_once;
    FakeClock frozen;
    ProgressReporter held(at_once.emitter(), frozen.clock());
    held.set_stage(c.stage);
    held.set_percent(c.before);
    // The frozen clock never moves, so this report falls inside the throttle begun by the stage
    // event.
    held.report_progress("d", c.current, c.total);
    EXPECT_EQ(at_once.count(), c.forced ? 2u : 1u) << row;

    // A throttle later the event always goes out.
    Recorder later;
    FakeClock moving;
    ProgressReporter shown(later.emitter(), moving.clock());
    shown.set_stage(c.stage);
    shown.set_percent(c.before);
    // Exactly the throttle: 80 ms is enough for an unforced event to go out.
    moving.advance(80ms);
    shown.report_progress("d", c.current, c.total);
    EXPECT_EQ(later.last(), fmt::format(R"({{"stage":"{}","detail":"d","current":{},"total":{},{})", c.stage,
                                        c.current, c.total, c.tail))
        << row;
    // The percentage moves whether or not the event was emitted, so the dropped report changed it
    // as much as the shown one.
    EXPECT_EQ(shown.current_percent(), held.current_percent()) << row;
  }
}

TEST_F(ProgressTest, UnforcedEventsWithinTheThrottleAreDropped) {
  // The first unforced event of a run goes out at once.
  reporter.report_progress("a", 0, 0);
  EXPECT_EQ(recorder.count(), 1u);

  time.advance(50ms);
  // 50 ms after "a", inside the throttle, so "b" is dropped.
  reporter.report_progress("b", 0, 0);
  EXPECT_EQ(recorder.count(), 1u);

  // The dropped event did not restart the wait: 80 ms after "a" is soon enough.
  time.advance(30ms - 1ns);
  reporter.report_progress("c", 0, 0);
  EXPECT_EQ(recorder.count(), 1u);
  time.advance(1ns);
  // Exactly 80 ms after "a".
  reporter.report_progress("d", 0, 0);
  EXPECT_EQ(recorder.count(), 2u);

  // Forced events ignore the throttle, and restart it.
  time.advance(1ms);
  // The forced payload carries the stage and detail it is given, "s" and "e", not the reporter's
  // own stage.
  reporter.emit_progress(reporter.make_progress_payload("s", "e", 0, 0, true), true);
  EXPECT_EQ(recorder.count(), 3u);
  time.advance(79ms);
  reporter.report_progress("f", 0, 0);
  EXPECT_EQ(recorder.count(), 3u);
  time.advance(1ms);
  reporter.report_progress("g", 0, 0);
  EXPECT_EQ(recorder.count(), 4u);

  const auto payloads = recorder.payloads();
  ASSERT_EQ(payloads.size(), 4u);
  // Index 1 is "d", so dropped events are discarded rather than queued.
  EXPECT_NE(payloads[1].find(R"("detail":"d")"), std::string::npos);
  EXPECT_NE(payloads[2].find(R"("stage":"s","detail":"e")"), std::string::npos);
  EXPECT_NE(payloads[3].find(R"("detail":"g")"), std::string::npos);
}

TEST_F(ProgressTest, SetPercentClampsToTheBar) {
  struct Case {
    float value;
    float stored;
  };
  // NaN keeps the earlier 42.5; every other value, infinities included, is clamped into 0–100.
  const std::vector<Case> cases = {
      {42.5f, 42.5f},
      {std::numeric_limits<float>::quiet_NaN(), 42.5f},  // no position: the value stays
      {-5.0f, 0.0f},
      {150.0f, 100.0f},
      {std::numeric_limits<float>::infinity(), 100.0f},
      {-std::numeric_limits<float>::infinity(), 0.0f},
  };
  for (const Case& c : cases) {
    reporter.set_percent(c.value);
    EXPECT_EQ(reporter.current_percent(), c.stored) << c.value;
  }
  EXPECT_TRUE(recorder.payloads().empty());
}

// Skipped and Finished each add one to files_verified and show the running count; Started shows
// its label. These 11 events give 10 files and, with the stage event, 12 payloads, all
// indeterminate at the band's low end, 8.
TEST_F(ProgressTest, InstallEventsShowTheLabelOrTheCountOfVerifiedFiles) {
  reporter.set_stage("Installation de Minecraft 1.20.1");
  InstallProgress context{reporter};
  const launch_core::InstallCallback callback = install_callback(context);

  std::vector<launch_core::InstallEvent> events;
  for (int i = 0; i < 4; ++i)
    events.emplace_back(install_event::Skipped{.if_missing = i % 2 == 0, .label = "x"});
  events.emplace_back(install_event::Started{.label = "client 1.20.1", .path = "/m/versions/1.20.1.jar"});
  events.emplace_back(install_event::Finished{.label = "client 1.20.1"});
  for (int i = 0; i < 5; ++i) events.emplace_back(install_event::Skipped{.if_missing = false, .label = "y"});
  for (auto& event : events) {
    // Each event waits out the throttle so none is dropped.
    time.advance(80ms);
    callback(std::move(event));
  }

  EXPECT_EQ(context.files_verified, 10u);
  const auto payloads = recorder.payloads();
  ASSERT_EQ(payloads.size(), 12u);
  const auto expected = [](std::string_view detail) {
    return fmt::format(R"({{"stage":"Installation de Minecraft 1.20.1","detail":"{}","current":0,"total":0,)"
                       R"("indeterminate":true,"globalPercent":8.0}})",
                       detail);
  };
  EXPECT_EQ(payloads[1], expected("1 fichiers vérifiés"));
  EXPECT_EQ(payloads[4], expected("4 fichiers vérifiés"));
  // Started shows its label and adds nothing; the Finished after it counts as the fifth file.
  EXPECT_EQ(payloads[5], expected("client 1.20.1"));
  EXPECT_EQ(payloads[6], expected("5 fichiers vérifiés"));
  EXPECT_EQ(payloads[11], expected("10 fichiers vérifiés"));

  // Install events are never forced: within the throttle they are dropped like any other.
  handle_install_event(context, install_event::Finished{.label = "z"});
  EXPECT_EQ(recorder.count(), 12u);
  EXPECT_EQ(context.files_verified, 11u);
}

TEST(ProgressReporterThreads, SharedReporterStaysConsistentUnderConcurrentCalls) {
  Recorder recorder;
  ProgressReporter reporter(recorder.emitter());  // the real monotonic clock
  constexpr int threads = 4;
  constexpr std::uint64_t steps = 200;
  const std::vector<std::string> stages = {"Vérification des mods", "Téléchargement des mods",
                                           "Démarrage du jeu", "Installation de Minecraft 1.20.1"};
  std::atomic<bool> lowered{false};

  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      float seen = 0;
      for (std::uint64_t i = 0; i <= steps; ++i) {
        // Index (t + i / 50) mod 4 for i / 50 from 0 to 4 visits all four stages, so each thread
        // makes five stage changes and enters "Démarrage du jeu".
        if (i % 50 == 0) reporter.set_stage(stages[(t + i / 50) % stages.size()]);
        reporter.report_progress(fmt::format("{}:{}", t, i), i, steps);
        const float now = reporter.current_percent();
        if (now < seen) lowered = true;
        seen = now;
        (void)reporter.current_stage_text();
      }
    });
  }
  for (auto& worker : workers) worker.join();

  EXPECT_FALSE(lowered);
  // Every stage change and every completed stage is forced, so at least those all arrived.
  const auto payloads = recorder.payloads();
  // Five stage changes plus the completed 200 of 200 per thread: at least 4 × 6 = 24 payloads.
  EXPECT_GE(payloads.size(), static_cast<std::size_t>(threads * (5 + 1)));
  for (const std::string& payload : payloads) {
    const auto read = launch_core::json::read<ProgressPayload>(payload);
    ASSERT_TRUE(read) << payload;
    EXPECT_GE(read->global_percent, 0.0) << payload;
    EXPECT_LE(read->global_percent, 100.0) << payload;
  }
  // Every thread passed through "Démarrage du jeu", and nothing lowers the percentage after it.
  EXPECT_GE(reporter.current_percent(), 95.0f);
}

}  // namespace
}  // namespace launcher
