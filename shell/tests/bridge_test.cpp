// The bridge and page scheme in a real web view: the probe application runs under Xvfb, its page
// calls commands and listens to events, and reports what it saw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/scratch_dir.hpp"
#include "testing/xvfb.hpp"

namespace {

using nlohmann::json;

class BridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::XvfbDisplay display;
    testing::ScratchDir home;
    testing::AppProcess probe(display, {SHELL_PROBE},
                              {{"HOME", home.path().string()},
                               {"XDG_DATA_HOME", (home.path() / "data").string()},
                               {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                               {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                               {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
                              home.path() / "probe.log");
    exit_status_ = probe.wait_exit(std::chrono::seconds(120));
    output_ = probe.output();
    const auto marker = output_.find("probe-report: ");
    if (marker != std::string::npos) {
      const auto line = output_.substr(marker + 14, output_.find('\n', marker) - marker - 14);
      report_ = json::parse(line, nullptr, false);
    }
  }

  void SetUp() override {
    ASSERT_EQ(exit_status_, 0) << output_;
    ASSERT_TRUE(report_.is_object()) << output_;
    ASSERT_FALSE(report_.contains("crash")) << report_["crash"];
  }

  static json error_of(const char* key) { return report_[key].value("error", json()); }

  static inline std::optional<int> exit_status_;
  static inline std::string output_;
  static inline json report_;
};

TEST_F(BridgeTest, CommandAnswersReachThePage) {
  EXPECT_EQ(report_["echo"]["ok"], json::parse(R"({"text":"héllo ✓","n":5,"nested":{"a":[1,null]}})"));
  EXPECT_EQ(report_["echoWithoutArgs"]["ok"], json::object());
  EXPECT_EQ(report_["state"], json::parse(R"([{"ok":1},{"ok":2}])"));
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
  EXPECT_EQ(report_["ticks"], json::parse(R"([
      {"event":"probe://tick","payload":{"n":0}},
      {"event":"probe://tick","payload":{"n":1}},
      {"event":"probe://tick","payload":{"n":2}}])"));
  EXPECT_EQ(report_["others"], 0);
}

TEST_F(BridgeTest, DocumentsCarryThePolicyAndInlineScriptsDoNotRun) {
  EXPECT_EQ(report_["documentType"], "text/html");
  const auto policy = report_["documentPolicy"].get<std::string>();
  EXPECT_THAT(policy,
              ::testing::StartsWith("default-src 'self'; connect-src 'self'; script-src 'self' 'sha256-"));
  EXPECT_EQ(report_["scriptType"], "text/javascript");
  EXPECT_TRUE(report_["scriptPolicy"].is_null());
  EXPECT_EQ(report_["missingStatus"], 404);
  EXPECT_EQ(report_["inlineRan"], false);
}

TEST_F(BridgeTest, WindowOperationsReachTheWindow) {
  EXPECT_EQ(report_["visibility"], json::parse(R"(["hidden","visible"])"));
  EXPECT_EQ(report_["unknownWindow"], false);
}

TEST_F(BridgeTest, TheWindowNeverLeavesTheApplicationsPages) {
  EXPECT_EQ(report_["stayed"], "app://localhost/index.html");
}

}  // namespace
