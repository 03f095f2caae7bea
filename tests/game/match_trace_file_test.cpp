// When the match trace's lines reach the file while the run goes on: a run that is killed
// (as the integration tests and the bots benchmark end clients) keeps what it wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "match/MatchTrace.h"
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

}  // namespace
