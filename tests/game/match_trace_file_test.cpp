// When the match trace's lines reach the file while the run goes on: a run that is killed
// (as the integration tests and the bots benchmark end clients) keeps what it wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "match/MatchTrace.h"
#include "engine/Application.h"
#include "engine/World.h"
#include "platform/Json.h"
#include "support/EngineTest.h"
#include "support/Process.h"

namespace {

/// The "k" of every whole line in the file as it is now.
std::vector<std::string> KindsOnDisk(const std::string& path) {
  std::vector<std::string> kinds;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const tb::Json j = tb::Json::parse(line, nullptr, false);
    kinds.push_back(j.is_object() ? j.value("k", "?") : "torn");
  }
  return kinds;
}

TEST(MatchTraceFile, RecordsReachTheFileWithTheNextOtherLineOrSoonAfterAndOtherLinesAtOnce) {
  tbtest::TempDir dir;
  const std::string path = dir.str() + "/trace.jsonl";
  ASSERT_TRUE(MatchTrace::Open(path));
  EXPECT_EQ(KindsOnDisk(path), (std::vector<std::string>{"trace"}));

  // A line other than a record is in the file at once, with the records before it.
  MatchTrace::Rx("5", "b|one|1");
  MatchTrace::Tx("7", "c|3|.7|-.7||1.5||90|12.5");
  MatchTrace::End({{"7", 30}, {"5", 10}});
  EXPECT_EQ(KindsOnDisk(path), (std::vector<std::string>{"trace", "rx", "tx", "end"}));

  // Records alone get there through the once-a-frame flush, without another line or the close.
  MatchTrace::Rx("5", "b|two|2");
  const std::vector<std::string> all{"trace", "rx", "tx", "end", "rx"};
  EXPECT_TRUE(tbtest::WaitUntil(
      [&] {
        MatchTrace::Flush();
        return KindsOnDisk(path) == all;
      },
      std::chrono::seconds(5), std::chrono::milliseconds(10)));
  MatchTrace::Close();
  EXPECT_EQ(KindsOnDisk(path), all);
}

// Record lines are written without an object per line: they must read as the object would
// have been written, outside input included.
TEST(MatchTraceFile, RecordLinesAreTheObjectsTheyStandFor) {
  struct Case {
    const char* uid;
    std::string record;
    std::string read;  // "x" as read back
  };
  const Case cases[] = {
      {"5", "b|bom1|3.25", "b|bom1|3.25"},
      {"12", "", ""},
      {"7", "say \"hi\" \\ back\n\x01", "say \"hi\" \\ back\n\x01"},
      {"9", "gr\xC3\xA4s", "gr\xC3\xA4s"},
      {"9", "bad \xC3( byte", "bad \xEF\xBF\xBD( byte"},  // not UTF-8: replaced, not thrown on
  };
  tbtest::TempDir dir;
  engine::World world(tbtest::VirtualOptions(dir.str()));
  engine::Application::SetTargetFrameRate(60);  // other suites may have left another rate
  world.RunFrames(7);                           // the game clock at 7/60 s: "t" has its three decimals
  const std::string path = dir.str() + "/trace.jsonl";
  ASSERT_TRUE(MatchTrace::Open(path));
  for (const Case& c : cases) {
    MatchTrace::Rx(c.uid, c.record);
    MatchTrace::Tx(c.uid, c.record);
  }
  MatchTrace::Close();
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));  // the version line
  for (const Case& c : cases) {
    for (const char* kind : {"rx", "tx"}) {
      SCOPED_TRACE(std::string(kind) + " " + c.record);
      ASSERT_TRUE(std::getline(in, line));
      const tb::Json j = tb::Json::parse(line, nullptr, false);
      ASSERT_TRUE(j.is_object()) << line;
      tb::Json want = tb::Json::object();
      want["t"] = 0.117;
      want["w"] = j.value("w", -1LL);
      want["k"] = kind;
      want["s"] = world.frameStepCount();
      want["u"] = c.uid;
      want["x"] = c.read;
      EXPECT_EQ(line, want.dump()) << "members, their order and their form";
      EXPECT_GT(j.value("w", -1LL), 1'600'000'000'000LL) << "wall clock in milliseconds";
    }
  }
}

}  // namespace
