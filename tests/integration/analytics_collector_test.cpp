// The client's analytics sink against the local server's collector: events wait in the spool
// file while the collector is down and reach it, in order and with their types, once it is up.
#include <gtest/gtest.h>

#include <filesystem>

#include "integration/support/Collector.h"
#include "integration/support/SessionRig.h"
#include "platform/Analytics.h"

namespace tbit {
namespace {

std::vector<std::string> SpoolLines(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

/// The server comes up in the middle of the test.
class AnalyticsCollector : public ServerSuite<AnalyticsCollector> {
 public:
  static constexpr bool kStartServer = false;
};

TEST_F(AnalyticsCollector, EventsWaitInTheSpoolWhileTheCollectorIsDownAndGoWhenItIsUp) {
  server->portBase = FreePortBase();
  ASSERT_NE(server->portBase, 0);
  const std::string spool = server->dir.str() + "/analytics.jsonl";
  tb::AnalyticsSink::Options o;
  o.spoolPath = spool;
  o.collectorUrl = server->CollectorUrl();
  o.retryPause = std::chrono::milliseconds(100);
  o.maxRetryPause = std::chrono::milliseconds(400);
  o.batchSize = 2;  // several posts, so the spool is trimmed batch by batch
  std::vector<std::string> logLines;
  std::mutex logMutex;
  o.log = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.push_back(line);
  };
  tb::AnalyticsSink sink(o);
  sink.StartSession("7f3c2a9e4b1d4c8e9a6f0b2d5e8c1a47", "it", "dev-analytics");
  sink.OnEvent("Mission");
  sink.OnEvent("SkinUse", {{"role", 1}, {"skin", 203}});
  sink.OnEvent("SingleTime", {{"singleTime", 2.0}});

  EXPECT_FALSE(sink.Flush(std::chrono::milliseconds(500))) << "nothing can be posted while the collector is down";
  EXPECT_EQ(SpoolLines(spool).size(), 3u);
  EXPECT_EQ(sink.Posted(), 0u);
  {
    std::lock_guard<std::mutex> lock(logMutex);
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines[0].find("unavailable"), std::string::npos) << logLines[0];
  }

  ASSERT_TRUE(server->Start());
  sink.OnEvent("EndInfo2", {{"rehitbyRocket", 0}, {"rehitByTrap", 4}});
  ASSERT_TRUE(sink.Flush(std::chrono::seconds(30)));
  EXPECT_EQ(sink.Posted(), 4u);
  EXPECT_TRUE(SpoolLines(spool).empty());

  std::vector<std::string> got;
  for (const CollectedEvent& e : CollectorEvents(*server)) {
    EXPECT_EQ(e.device, "dev-analytics");
    EXPECT_EQ(e.channel, "it");
    got.push_back(e.name + "(" + ParamShape(e.params) + ")");
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Mission()", "SkinUse(role:i,skin:i)", "SingleTime(singleTime:f)",
                                           "EndInfo2(rehitbyRocket:i,rehitByTrap:i)"}));
}

}  // namespace
}  // namespace tbit
