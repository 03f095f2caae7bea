// Analytics without a collector: every event lands in the JSON-lines spool file, in order, with
// its session and typed parameters, and the file outlives the sink; TalkingDataC's five events.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "analytics/TalkingDataC.h"
#include "engine/World.h"
#include "platform/Analytics.h"
#include "platform/Json.h"
#include "session/VertionConfig.h"
#include "support/EngineTest.h"
#include "support/Process.h"

namespace {

// Parsing runs without exceptions, so a line cut off in the middle becomes a discarded value and
// fails the callers' is_object checks instead of throwing. A file that cannot be opened gives an
// empty list.
std::vector<tb::Json> Spooled(const std::string& path) {
  std::vector<tb::Json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(tb::Json::parse(line, nullptr, false));
  return out;
}

TEST(AnalyticsSink, WithoutACollectorEveryEventIsKeptInTheSpoolFileAcrossRuns) {
  tbtest::TempDir dir;
  const std::string spool = dir.str() + "/analytics.jsonl";
  tb::AnalyticsSink::Options o;
  o.spoolPath = spool;
  // Both runs build a sink on the same path, so the second has to append: 2 runs of 2 events make
  // the 4 lines expected below.
  for (int run = 1; run <= 2; ++run) {
    tb::AnalyticsSink sink(o);
    sink.StartSession("7f3b0b0f173c8ae5bca7dd817530f3d6", "local", "dev-" + std::to_string(run));
    sink.OnEvent("Mission");
    // The keys are deliberately not in alphabetical order, and integers stand beside a float, so
    // the checks on order and type below can tell a sorted or converted object from the one sent.
    sink.OnEvent("EndInfo1", {{"deadTimes", 3}, {"actGhost", 1}, {"actGhostTime", 4.5}, {"droped", 0}});
    if (run == 1) {
      EXPECT_TRUE(sink.Flush(std::chrono::seconds(10)));
    }
    // The second run ends without a flush: the destructor writes what is queued.
  }
  std::vector<tb::Json> lines = Spooled(spool);
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(lines[i].is_object()) << i;
    EXPECT_EQ(lines[i]["device"], i < 2 ? "dev-1" : "dev-2");
    EXPECT_EQ(lines[i]["appKey"], "7f3b0b0f173c8ae5bca7dd817530f3d6");
    EXPECT_EQ(lines[i]["seq"], static_cast<int>(i % 2) + 1);
  }
  // These are the first events of the two runs. Key and channel are the same, yet the session ids
  // must differ.
  EXPECT_NE(lines[0]["session"], lines[2]["session"]);
  EXPECT_EQ(lines[0]["name"], "Mission");
  EXPECT_TRUE(lines[0]["params"].empty());
  const tb::Json& p = lines[1]["params"];
  std::vector<std::string> order;
  for (auto& [k, v] : p.items()) order.push_back(k);
  EXPECT_EQ(order, (std::vector<std::string>{"deadTimes", "actGhost", "actGhostTime", "droped"}));
  EXPECT_TRUE(p["deadTimes"].is_number_integer());
  EXPECT_TRUE(p["actGhostTime"].is_number_float());
  EXPECT_EQ(p["actGhostTime"], 4.5);
}

/// Files this process writes may not grow beyond `bytes` while it lives (a disk that is full);
/// the limit before comes back at the end. A write past it fails (EFBIG) instead of signalling.
class FileSizeLimit {
 public:
  // Just the soft limit is lowered. The hard limit keeps its old value, so the destructor may
  // raise the soft one again without privileges. The signal is ignored before the limit drops,
  // because its default action would end the test process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &_old);
    _oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit r = _old;
    r.rlim_cur = bytes;
    _set = setrlimit(RLIMIT_FSIZE, &r) == 0;
  }
  // Undone in reverse order: the limit goes back before the signal handler, so a write from
  // another thread cannot meet the low limit with the default handler in place.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &_old);
    signal(SIGXFSZ, _oldHandler);
  }
  // False when the system refused the limit. Callers have to check it, since without the limit no
  // write would fail.
  bool set() const { return _set; }

 private:
  rlimit _old{};
  sighandler_t _oldHandler = SIG_DFL;
  bool _set = false;
};

TEST(AnalyticsSink, AWriteThatFailsOnAFullDiskLeavesNoPartialLineAndTheEventsStayQueued) {
  tbtest::TempDir dir;
  const std::string spool = dir.str() + "/analytics.jsonl";
  tb::AnalyticsSink::Options o;
  o.spoolPath = spool;
  // The log callback holds references to this list and its mutex. Both are declared before the
  // sink and so outlive it, even if its destructor logs. The mutex is needed because the callback
  // may run on a thread other than the test's.
  std::vector<std::string> logged;
  std::mutex logMutex;
  o.log = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    logged.push_back(line);
  };
  tb::AnalyticsSink sink(o);
  sink.StartSession("7f3b0b0f173c8ae5bca7dd817530f3d6", "local", "dev-full");
  sink.OnEvent("Mission");
  ASSERT_TRUE(sink.Flush(std::chrono::seconds(10)));
  // The length after one complete line; a failed write has to bring the file back to exactly this.
  const auto size = std::filesystem::file_size(spool);
  {
    // Room for a part of the next line only.
    FileSizeLimit full(size + 20);
    ASSERT_TRUE(full.set());
    // Each line carries the 32-character key, so the 20 spare bytes cannot hold a whole one.
    sink.OnEvent("SkinUse", {{"role", 2}, {"skin", 201}});
    sink.OnEvent("Mission");
    // The write may happen after OnEvent has returned, so the test polls for the log message and
    // takes the lock for each look.
    ASSERT_TRUE(tbtest::WaitUntil([&] {
      std::lock_guard<std::mutex> lock(logMutex);
      return std::any_of(logged.begin(), logged.end(), [](const std::string& l) { return l.find("events stay queued") != std::string::npos; });
    }, std::chrono::seconds(10))) << "the write failed";
    // The limit is still in force, so an unchanged length means the partial line was removed, not
    // that a later attempt succeeded.
    EXPECT_EQ(std::filesystem::file_size(spool), size) << "cut back to the length before the write";
  }
  // Room again: the queued events follow the first one, each on a line of its own.
  ASSERT_TRUE(sink.Flush(std::chrono::seconds(10)));
  std::vector<tb::Json> lines = Spooled(spool);
  ASSERT_EQ(lines.size(), 3u);
  std::vector<std::string> names;
  for (const tb::Json& line : lines) {
    ASSERT_TRUE(line.is_object());
    names.push_back(line["name"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Mission", "SkinUse", "Mission"}));
  // The event keeps the number it was given when queued; the failed write uses none up.
  EXPECT_EQ(lines[1]["seq"], 2);
}

}  // namespace

// ------------------------------------------------------------------ TalkingDataC

namespace {

TEST(TalkingDataC, SendsTheFiveEventsWithTheirParametersInTableOrder) {
  tbtest::TempDir dir;
  engine::Log::SetQuiet(true);
  // The configuration is one object shared by the whole process. It is reset here and again after
  // the world is gone, so that neither earlier nor later tests see each other's settings.
  VertionConfig::Instance() = VertionConfig{};
  VertionConfig::Instance().analyticsKey = "7f3b0b0f173c8ae5bca7dd817530f3d6";
  VertionConfig::Instance().analyticsChannel = "test";
  {
    // The world lives in a block of its own: its end must clear the component's instance, and the
    // spool file is read after that.
    engine::World world(tbtest::VirtualOptions(dir.str()));
    EXPECT_EQ(TalkingDataC::Instance(), nullptr);
    auto* go = engine::GameObject::Create("Session");
    TalkingDataC* td = go->AddComponent<TalkingDataC>();
    ASSERT_EQ(TalkingDataC::Instance(), td);
    td->SendMissionEvent();
    td->SendSkinUseEvent(2, 302);
    td->SendEndTimeEvent(87.5f);
    // The arguments of the two calls count from 1 to 15, so a swapped or dropped parameter shows
    // in the text. 3.25 and 87.5 are exact in binary and print unchanged.
    td->SendEndInfoEvent1(1, 2, 3.25f, 4, 5, 6, 7, 8);
    td->SendEndInfoEvent2(9, 10, 11, 12, 13, 14, 15);
    EXPECT_TRUE(td->Flush(10));
  }
  EXPECT_EQ(TalkingDataC::Instance(), nullptr);
  VertionConfig::Instance() = VertionConfig{};
  engine::Log::SetQuiet(false);

  std::vector<std::string> got;
  for (const tb::Json& e : Spooled(dir.str() + "/analytics.jsonl")) {
    EXPECT_EQ(e["channel"], "test");
    std::string line = e["name"].get<std::string>() + "(";
    // The "f" suffix makes the JSON type visible: an integer 2 gives "role=2 ", a float 87.5 gives
    // "singleTime=87.5f ".
    for (auto& [k, v] : e["params"].items()) line += k + "=" + v.dump() + (v.is_number_float() ? "f" : "") + " ";
    got.push_back(line + ")");
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "Mission()",
                     "SkinUse(role=2 skin=302 )",
                     "SingleTime(singleTime=87.5f )",
                     "EndInfo1(deadTimes=1 actGhost=2 actGhostTime=3.25f droped=4 hitbyRocket=5 hitByTrap=6 hitByDoughunt=7 reDroped=8 )",
                     "EndInfo2(rehitbyRocket=9 rehitByTrap=10 rehitByDoughunt=11 bliDroped=12 blihitbyRocket=13 blihitByTrap=14 "
                     "blihitByDoughunt=15 )"}));
}

}  // namespace
