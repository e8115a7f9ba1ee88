// The bridge and page scheme in a real web view: the probe application runs under Xvfb, its page
// calls commands and listens to events, and reports what it saw.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/scratch_dir.hpp"
#include "testing/xvfb.hpp"

namespace {

using nlohmann::json;

// One run of the probe application on a page of its own, to its report.
struct ProbeRun {
  std::optional<int> exit_status;
  std::string output;
  json report;
};

ProbeRun run_probe(const std::string& page, std::chrono::seconds bound) {
  testing::XvfbDisplay display;
  testing::ScratchDir home;
  testing::AppProcess probe(display, {SHELL_PROBE, page},
                            {{"HOME", home.path().string()},
                             {"XDG_DATA_HOME", (home.path() / "data").string()},
                             {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                             {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                             {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
                            home.path() / "probe.log");
  ProbeRun run{.exit_status = probe.wait_exit(bound), .output = probe.output(), .report = json()};
  const auto marker = run.output.find("probe-report: ");
  if (marker != std::string::npos) {
    const auto line = run.output.substr(marker + 14, run.output.find('\n', marker) - marker - 14);
    run.report = json::parse(line, nullptr, false);
  }
  return run;
}

class BridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = run_probe("index.html", std::chrono::seconds(120)); }

  void SetUp() override {
    ASSERT_EQ(run_.exit_status, 0) << run_.output;
    ASSERT_TRUE(report().is_object()) << run_.output;
    ASSERT_FALSE(report().contains("crash")) << report()["crash"];
  }

  static const json& report() { return run_.report; }
  static json error_of(const char* key) { return report()[key].value("error", json()); }

  static inline ProbeRun run_;
};

TEST_F(BridgeTest, CommandAnswersReachThePage) {
  EXPECT_EQ(report()["echo"]["ok"], json::parse(R"({"text":"héllo ✓","n":5,"nested":{"a":[1,null]}})"));
  EXPECT_EQ(report()["echoWithoutArgs"]["ok"], json::object());
  EXPECT_EQ(report()["state"], json::parse(R"([{"ok":1},{"ok":2}])"));
}

TEST_F(BridgeTest, FailuresReachThePageAsTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"fail", "boom"},
      {"notFound", "command nope not found"},
      {"missingArg", "command echo_text: missing argument text"},
      {"wrongArg", "command echo_text: argument text must be a string"},
      {"arrayArgs", "command echo: arguments must be an object"},
      {"blockingThrow", "blocking task failed: disk on fire"},
      {"dropped", "command drop ended without an answer"},
      {"notAllowed", "command shell:window.close not allowed on window main"},
  };
  for (const auto& [key, text] : cases) EXPECT_EQ(error_of(key), text) << key;
}

TEST_F(BridgeTest, EventsFromABlockingThreadReachListenersUntilUnlisten) {
  EXPECT_EQ(report()["ticks"], json::parse(R"([
      {"event":"probe://tick","payload":{"n":0}},
      {"event":"probe://tick","payload":{"n":1}},
      {"event":"probe://tick","payload":{"n":2}}])"));
  EXPECT_EQ(report()["others"], 0);
}

TEST_F(BridgeTest, DocumentsCarryThePolicyAndInlineScriptsDoNotRun) {
  EXPECT_EQ(report()["documentType"], "text/html");
  const auto policy = report()["documentPolicy"].get<std::string>();
  EXPECT_THAT(policy,
              ::testing::StartsWith("default-src 'self'; connect-src 'self'; script-src 'self' 'sha256-"));
  EXPECT_EQ(report()["scriptType"], "text/javascript");
  EXPECT_TRUE(report()["scriptPolicy"].is_null());
  EXPECT_EQ(report()["missingStatus"], 404);
  EXPECT_EQ(report()["inlineRan"], false);
}

TEST_F(BridgeTest, WindowOperationsReachTheWindow) {
  EXPECT_EQ(report()["visibility"], json::parse(R"(["hidden","visible"])"));
  EXPECT_EQ(report()["unknownWindow"], false);
}

TEST_F(BridgeTest, TheWindowNeverLeavesTheApplicationsPages) {
  EXPECT_EQ(report()["stayed"], "app://localhost/index.html");
}

// Answers reach the page as script evaluated in whatever document the window shows by then.
TEST(BridgeAnswers, AnAnswerForADocumentGoneIsDropped) {
  const auto run = run_probe("reload.html", std::chrono::seconds(60));
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.report["answer"], json::parse(R"({"ok":{"ms":3000,"text":"second document"}})"))
      << run.output;
}

}  // namespace

namespace {

// The web engine lets the script context of its messages go after some idle seconds; commands that
// answer later than that (a Play, a game session) must still reach the page, round after round,
// with other traffic in between, and the program must live on.
void expect_late_answers(const std::string& page, int rounds) {
  const auto run = run_probe(fmt::format("{}rounds={}", page, rounds), std::chrono::seconds(300));
  ASSERT_EQ(run.exit_status, 0) << run.output;
  ASSERT_TRUE(run.report.is_object()) << run.output;
  ASSERT_FALSE(run.report.contains("crash")) << run.report["crash"];
  json answers = json::array();
  json between = json::array();
  for (int round = 0; round < rounds; ++round) {
    answers.push_back({{"ok", {{"ms", 13000}, {"text", fmt::format("round {}", round)}}}});
    answers.push_back({{"error", "late failure"}});
    between.push_back({{"ok", fmt::format("between {}", round)}});
  }
  EXPECT_EQ(run.report["answers"], answers);
  EXPECT_EQ(run.report["between"], between);
  EXPECT_EQ(run.report["ticks"], rounds);
}

TEST(BridgeLateAnswers, CommandsAnsweredAfterTheEngineWentIdleReachThePage) {
  expect_late_answers("late.html?", 5);
}

// What once brought the window down about once an hour: the engine tearing its idle script machine
// down while another one lived on the same thread. Several programs at once, each going through
// rounds where the engine goes idle before and after a late answer, so that many such teardowns
// happen with answers, events and page messages around them; none may end the program.
TEST(BridgeLateAnswers, ProgramsInParallelLiveThroughRoundsOfSilence) {
  constexpr int programs = 4;
  std::vector<std::thread> threads;
  for (int i = 0; i < programs; ++i) threads.emplace_back([] { expect_late_answers("late.html?quiet&", 4); });
  for (auto& thread : threads) thread.join();
}

}  // namespace
