// The version check and file download against a small HTTP server on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "platform/Http.h"
#include "resources/Download.h"
#include "session/VertionConfig.h"
#include "support/Files.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

/// Answers GETs by exact request target; unknown targets get 404. Replies can be cut short.
class TinyHttp {
 public:
  // The announced length and the bytes sent are separate: Content-Length is taken from the full
  // body even when sendBytes cuts the transfer. {std::string(30000, 'b'), 15000} therefore
  // promises 30000 bytes, delivers 15000 and closes, which is how a test plays a connection that
  // breaks off.
  struct Reply {
    std::string body;
    size_t sendBytes = std::string::npos;  ///< send only this much of the body, then close
    bool withLength = true;
  };

  // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
  // back. The socket is already listening when the thread starts, so a client that connects early
  // waits in the backlog instead of being refused.
  TinyHttp() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  // The order matters: the thread uses fd_ until it leaves Run, so it is joined before the
  // descriptor is closed. An idle server notices stop_ after about 20 ms at most, the poll
  // timeout.
  ~TinyHttp() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  std::string port() const { return std::to_string(port_); }
  void Set(const std::string& target, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[target] = std::move(reply);
  }
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Run() {
    // Connections are served one after another on this thread. Polling with a timeout, instead of
    // blocking in accept, lets the loop see stop_ when no client comes; otherwise the join in the
    // destructor would not return.
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      Serve(c);
      ::close(c);
    }
  }
  void Serve(int c) {
    std::string request;
    char buf[4096];
    // One recv may bring just part of the request, so bytes are gathered until the blank line that
    // ends the headers. A client that closes before that gets no answer and leaves no entry in
    // requests_.
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    Reply reply;
    bool found = false;
    {
      std::lock_guard lock(mutex_);
      // Recorded before the answer goes out, and also for targets that get 404, so a test that has
      // seen the result of a request finds it in Requests().
      requests_.push_back(target);
      auto it = replies_.find(target);
      if (it != replies_.end()) reply = it->second, found = true;
    }
    std::string head;
    if (!found) {
      head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
      head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
      if (reply.withLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      head += "\r\n";
    }
    std::string out = head + (found ? reply.body.substr(0, reply.sendBytes) : std::string());
    for (size_t sent = 0; sent < out.size();) {
      // send may take fewer bytes than offered, hence the loop. Without MSG_NOSIGNAL a client that
      // has closed its end would raise SIGPIPE and, by default, end the whole test process.
      ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
    ::shutdown(c, SHUT_WR);
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
};

// Builds the version file of one version. lastv names the version to read next, which is how the
// walk goes from 1.0.5 to 1.0.4, and paths have the form "1.0.5/a.txt". Text is inserted without
// XML escaping, so paths must not contain characters such as & or <.
std::string VersionXml(const std::string& lastv, const std::vector<std::pair<std::string, size_t>>& files) {
  std::string xml = "<?xml version=\"1.0\"?>\n<r>\n  <!-- written by the packer -->\n  <lastv>" + lastv +
                    "</lastv>\n  <size>" + std::to_string(files.size()) + "</size>\n";
  for (auto& [path, size] : files)
    xml += "  <file><path>" + path + "</path><md5>x</md5><size>" + std::to_string(size) + "</size></file>\n";
  return xml + "</r>\n";
}

// Each test gets its own World, server, directory and Download component, but PlayerPrefs and
// VertionConfig are reached through statics and are therefore cleared in SetUp. The server runs on
// a real thread while the world's clock is virtual, so tests wait for an update with PumpUntil
// rather than for a fixed number of frames.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetQuiet(true);
    dir_ = fs::temp_directory_path() / ("tb_download_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::EngineOptions options;
    options.persistentDataPath = dir_.string();
    world_ = std::make_unique<engine::World>(options);
    engine::PlayerPrefs::DeleteAll();
    VertionConfig::Instance().v1 = VertionConfig::Instance().v2 = VertionConfig::Instance().v3 = 0;

    auto* ui = engine::GameObject::Create("Slider");
    slider_ = ui->AddComponent<engine::Slider>();
    auto* holder = engine::GameObject::Create("Download");
    download_ = holder->AddComponent<Download>();
    download_->_slider = slider_;
    world_->Frame();
  }
  void TearDown() override {
    // The world goes first, so its objects are gone before their data directory is deleted and
    // while http_, a member of the fixture, is still answering.
    world_.reset();
    fs::remove_all(dir_);
    engine::Log::SetQuiet(false);
  }

  void StoreVersion(int a, int b, int c) {
    engine::PlayerPrefs::SetInt("V1", a);
    engine::PlayerPrefs::SetInt("V2", b);
    engine::PlayerPrefs::SetInt("V3", c);
  }
  void Start() {
    // "res" and "ver" come back as the request paths /res and /ver. The slider is sampled inside
    // the callback because it moves on afterwards: 0.95 at the callback, 1 when the update is
    // over.
    download_->CheckDownload("127.0.0.1", http_.port(), "res", "ver", [this] {
      ++callbacks_;
      sliderInCallback_ = slider_->value;
    });
  }
  /// Frames (virtual clock) until `done` or the real-time limit.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    // The limit is in real time since the server's answers arrive in real time. The 1 ms sleep
    // gives its thread room to work, and the condition is checked once more after the deadline.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      world_->Frame();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  // The instance disappears when an update has run its course, whether it installed anything or
  // not, so tests check files and version separately. A failed request for /ver leaves the
  // instance in place and has to be awaited through the log.
  bool Finished() { return Download::Instance() == nullptr; }
  std::string File(const std::string& name) { return tbtest::ReadFile(dir_ / "GameFiles" / name); }
  // VersionFile("1.0.5") gives "/res?path=vertion/&name=1.0.5.xml". TinyHttp matches targets
  // exactly, so this spelling has to equal the one the client sends, character by character.
  static std::string VersionFile(const std::string& v) { return "/res?path=vertion/&name=" + v + ".xml"; }
  static std::string ResFile(const std::string& v, const std::string& name) {
    return "/res?path=" + v + "/&name=" + name;
  }

  fs::path dir_;
  std::unique_ptr<engine::World> world_;
  TinyHttp http_;
  engine::Slider* slider_ = nullptr;
  Download* download_ = nullptr;
  int callbacks_ = 0;
  float sliderInCallback_ = -1;
  engine::LogCapture log_;
};

TEST_F(DownloadTest, SameVersionDownloadsNothingAndCallsBackAtOnce) {
  StoreVersion(1, 0, 3);
  http_.Set("/ver", {"1.0.3\n"});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(callbacks_, 1);
  EXPECT_FLOAT_EQ(sliderInCallback_, 0.95f);
  EXPECT_FLOAT_EQ(slider_->value, 1.0f);
  EXPECT_EQ(http_.Requests(), std::vector<std::string>{"/ver"});
  EXPECT_TRUE(log_.Contains("GameStart 1.0.3"));
}

// Newest first: a name listed by two versions is fetched once, from the newer one.
TEST_F(DownloadTest, WalkQueuesNewestCopyOfEachNameAndStoresTheVersion) {
  StoreVersion(1, 0, 3);
  http_.Set("/ver", {"1.0.5"});
  http_.Set(VersionFile("1.0.5"), {VersionXml("1.0.4", {{"1.0.5/a.txt", 2}, {"1.0.5/b.txt", 2}})});
  // Its lastv is the stored version, so the walk stops here. This a.txt differs from the newer one
  // in content and size, so installing the wrong copy would show.
  http_.Set(VersionFile("1.0.4"), {VersionXml("1.0.3", {{"1.0.4/a.txt", 3}, {"1.0.4/c.txt", 2}})});
  http_.Set(ResFile("1.0.5", "a.txt"), {"A5"});
  http_.Set(ResFile("1.0.5", "b.txt"), {"B5"});
  http_.Set(ResFile("1.0.4", "a.txt"), {"A4!"});
  http_.Set(ResFile("1.0.4", "c.txt"), {"C4"});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));

  EXPECT_EQ(callbacks_, 1);
  EXPECT_EQ(File("a.txt"), "A5");
  EXPECT_EQ(File("b.txt"), "B5");
  EXPECT_EQ(File("c.txt"), "C4");
  EXPECT_TRUE(log_.Contains("JUMP1.0.4  a.txt"));
  auto requests = http_.Requests();
  // Checks that the older copy was not requested at all; comparing file contents alone would also
  // pass if it had been fetched and then overwritten.
  EXPECT_EQ(std::count(requests.begin(), requests.end(), ResFile("1.0.4", "a.txt")), 0);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V1"), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V2"), 0);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V3"), 5);
  EXPECT_TRUE(log_.Contains("ALL OVER WIN 1.0.5"));
  EXPECT_TRUE(fs::exists(dir_ / "1.0.5.xml"));
  EXPECT_FLOAT_EQ(slider_->value, 1.0f);
}

TEST_F(DownloadTest, WithoutStoredVersionTheSettingsFileVersionIsLocal) {
  VertionConfig::Instance().v1 = 1;
  VertionConfig::Instance().v3 = 4;
  http_.Set("/ver", {"1.0.5"});
  http_.Set(VersionFile("1.0.5"), {VersionXml("1.0.4", {{"1.0.5/a.txt", 2}})});
  // Served although it should not be needed: if the walk went past the local version, the request
  // would succeed and show up in the list below.
  http_.Set(VersionFile("1.0.4"), {VersionXml("1.0.3", {{"1.0.4/old.txt", 2}})});
  http_.Set(ResFile("1.0.5", "a.txt"), {"A5"});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(callbacks_, 1);
  auto requests = http_.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), VersionFile("1.0.4")), 0);  // 1.0.4 is local
  EXPECT_EQ(File("a.txt"), "A5");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V3"), 5);
}

TEST_F(DownloadTest, NamesThatWouldLeaveGameFilesAreSkipped) {
  StoreVersion(1, 0, 4);
  http_.Set("/ver", {"1.0.5"});
  http_.Set(VersionFile("1.0.5"),
            {VersionXml("1.0.4", {{"1.0.5/../../escape.txt", 2},
                                  {"1.0.5/..", 2},
                                  {"1.0.5/..\\..\\escape.txt", 2},
                                  {"/etc/escape.txt", 2},
                                  {"1.0.5/ok.txt", 2}})});
  http_.Set(ResFile("1.0.5", "ok.txt"), {"OK"});
  http_.Set(ResFile("1.0.5", ".."), {"XX"});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(log_.Count("unsafe file name"), 4);
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));
  EXPECT_EQ(http_.Requests().size(), 3u);  // version, version file, ok.txt
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V3"), 4) << "a version whose files cannot all be stored is not installed";
  EXPECT_FALSE(fs::exists(dir_ / "GameFiles" / "ok.txt"));
}

// Files of an update reach GameFiles/ together or not at all: a second file cut short keeps the
// first file's new copy out too, and the next update starts from nothing.
TEST_F(DownloadTest, AnUpdateCutShortLeavesGameFilesAndTheVersionAsTheyWere) {
  StoreVersion(1, 0, 4);
  fs::create_directories(dir_ / "GameFiles.part");
  // A leftover in the directory that collects a running update. It must not be carried into
  // GameFiles by the failing update or by the complete one that follows.
  std::ofstream(dir_ / "GameFiles.part" / "stale.bin") << "left by a killed run";
  fs::create_directories(dir_ / "GameFiles");
  std::ofstream(dir_ / "GameFiles" / "a.bin") << "old a";
  http_.Set("/ver", {"1.0.5"});
  http_.Set(VersionFile("1.0.5"), {VersionXml("1.0.4", {{"1.0.5/a.bin", 5}, {"1.0.5/b.bin", 30000}})});
  http_.Set(ResFile("1.0.5", "a.bin"), {"new a"});
  http_.Set(ResFile("1.0.5", "b.bin"), {std::string(30000, 'b'), 15000});
  std::vector<std::string> reported;
  download_->_report = [&](const std::string& line) { reported.push_back(line); };
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(File("a.bin"), "old a");
  EXPECT_FALSE(fs::exists(dir_ / "GameFiles" / "b.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "GameFiles.part"));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V3"), 4);
  EXPECT_EQ(reported, (std::vector<std::string>{"server version 1.0.5, local 1.0.4", "file 1 of 2: a.bin (5 bytes)",
                                                "file 2 of 2: b.bin (30000 bytes)",
                                                "incomplete, version stays 1.0.4 (the log says which file failed)"}));

  // The same update once the server answers whole.
  http_.Set(ResFile("1.0.5", "b.bin"), {std::string(30000, 'b')});
  // The first component ended with its update, so a new one is needed, and download_ must point to
  // it before Start. The reply for b.bin is now whole: 30000 bytes announced, 30000 sent.
  auto* holder = engine::GameObject::Create("Download");
  download_ = holder->AddComponent<Download>();
  world_->Frame();
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(File("a.bin"), "new a");
  EXPECT_EQ(File("b.bin").size(), 30000u);
  EXPECT_FALSE(fs::exists(dir_ / "GameFiles" / "stale.bin"));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V3"), 5);
}

// The update still ends (the game goes on with what it has) and the next start tries again.
TEST_F(DownloadTest, ShortBodyIsAFailedDownloadThatStoresNoVersion) {
  StoreVersion(1, 0, 4);
  fs::create_directories(dir_ / "GameFiles");
  std::ofstream(dir_ / "GameFiles" / "big.bin") << "previous copy";
  http_.Set("/ver", {"1.0.5"});
  http_.Set(VersionFile("1.0.5"), {VersionXml("1.0.4", {{"1.0.5/big.bin", 5000}})});
  http_.Set(ResFile("1.0.5", "big.bin"), {std::string(5000, 'x'), 100});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_TRUE(log_.Contains("SendGetFile http://"));
  EXPECT_TRUE(log_.Contains("Download incomplete, version stays 1.0.4"));
  EXPECT_EQ(callbacks_, 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V3"), 4);
  EXPECT_EQ(File("big.bin"), "previous copy");
  EXPECT_FALSE(fs::exists(dir_ / "GameFiles" / "big.bin.part"));
}

TEST_F(DownloadTest, FileIsWrittenAtMostOneChunkPerFrame) {
  StoreVersion(1, 0, 4);
  const std::string body(50000, 'z');
  http_.Set("/ver", {"1.0.5"});
  http_.Set(VersionFile("1.0.5"), {VersionXml("1.0.4", {{"1.0.5/big.bin", body.size()}})});
  http_.Set(ResFile("1.0.5", "big.bin"), {body});
  Start();
  float last = 0;
  float largestStep = 0;
  int framesWithData = 0;
  ASSERT_TRUE(PumpUntil([&] {
    // Finished comes first, so download_ is not read after the update has ended. That last frame
    // is not counted, so framesWithData can be lower than the number of chunks written.
    if (Finished()) return true;
    float now = download_->_downloaded;
    largestStep = std::max(largestStep, now - last);
    framesWithData += now > last;
    last = now;
    return false;
  }));
  EXPECT_LE(largestStep, static_cast<float>(Download::kChunkBytes));
  EXPECT_GE(framesWithData, 4);  // the version file is small; 50000 bytes need five chunks
  EXPECT_EQ(File("big.bin"), body);
}

TEST_F(DownloadTest, HttpErrorOnTheVersionEndsTheUpdateWithoutCallback) {
  Start();  // "/ver" is not served: 404
  // Waits for the log, since the instance stays and Finished would not come true. The extra frames
  // give a late callback the chance to show itself.
  ASSERT_TRUE(PumpUntil([&] { return log_.Contains("SendGet http://"); }));
  world_->RunFrames(5);
  EXPECT_EQ(callbacks_, 0);
  EXPECT_NE(Download::Instance(), nullptr);
}

TEST_F(DownloadTest, MalformedVersionFilesEndTheWalkWithoutCrashing) {
  StoreVersion(1, 0, 3);
  http_.Set("/ver", {"1.0.6"});
  // The entry for a.txt has neither md5 nor size and is reported as malformed, while b.txt is
  // complete and served. b.txt still must not be installed, because one bad part fails the update
  // as a whole.
  http_.Set(VersionFile("1.0.6"), {"<r><lastv>1.0.5</lastv><file><path>1.0.6/a.txt</path></file>"
                                   "<file><path>1.0.6/b.txt</path><md5>x</md5><size>2</size></file></r>"});
  http_.Set(VersionFile("1.0.5"), {"<r><lastv>1.0.6</lastv>"});  // not XML
  http_.Set(ResFile("1.0.6", "b.txt"), {"B6"});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_TRUE(log_.Contains("malformed file entry \"1.0.6/a.txt\""));
  EXPECT_TRUE(log_.Contains("1.0.5.xml unreadable"));
  EXPECT_FALSE(fs::exists(dir_ / "GameFiles" / "b.txt")) << "an update that failed installs nothing";
  EXPECT_EQ(callbacks_, 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V3"), 3);  // 1.0.5's files were never read
}

TEST_F(DownloadTest, VersionChainThatLoopsEnds) {
  StoreVersion(1, 0, 3);
  http_.Set("/ver", {"1.0.5"});
  http_.Set(VersionFile("1.0.5"), {VersionXml("1.0.4", {})});
  // 1.0.5 and 1.0.4 name each other, and the stored 1.0.3 does not come up to stop the walk.
  // Without noticing the repeat it would go round until PumpUntil gives up.
  http_.Set(VersionFile("1.0.4"), {VersionXml("1.0.5", {})});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_TRUE(log_.Contains("version chain returns to 1.0.5"));
  EXPECT_EQ(callbacks_, 1);
}

// The parts are not weighed by position. Against 2.0.5 the text "1.9.0" counts as bigger because 9
// exceeds 0, although 1 is below 2. "0.0.0" counts as bigger with no part greater, and "1.0", with
// two parts, does not.
TEST_F(DownloadTest, IsBiggerComparesEachPartOnItsOwn) {
  download_->_v1 = 1;
  download_->_v2 = 9;
  download_->_v3 = 9;
  EXPECT_TRUE(download_->IsBigger("2.0.5"));
  EXPECT_FALSE(download_->IsBigger("1.9.9"));
  EXPECT_FALSE(download_->IsBigger("1.0"));
  EXPECT_TRUE(download_->IsBigger("0.0.0"));
  download_->_v1 = 2;
  download_->_v2 = 0;
  download_->_v3 = 5;
  EXPECT_TRUE(download_->IsBigger("1.9.0"));
  EXPECT_FALSE(download_->IsBigger("2.0.5"));
}

TEST(HttpGet, TextWithoutContentLengthIsReadToTheEnd) {
  TinyHttp http;
  http.Set("/t", {"hello", std::string::npos, false});
  tb::HttpGet get("http://127.0.0.1:" + http.port() + "/t");
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!get.Finished() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(get.GetState(), tb::HttpGet::State::Done) << get.Error();
  EXPECT_EQ(get.ContentLength(), -1);
  EXPECT_EQ(get.TakeText(), "hello");

  tb::HttpGet other("file:///etc/hostname");  // only http and https are fetched
  while (!other.Finished()) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(other.GetState(), tb::HttpGet::State::Failed);
}

}  // namespace

// Unlike an equal version, 0.0.0 ends the update with no callback and leaves the instance, so the
// test waits for the log and then runs a few more frames.
TEST_F(DownloadTest, ServerVersionZeroStopsTheUpdateWithoutCallback) {
  StoreVersion(1, 0, 3);
  http_.Set("/ver", {"0.0.0"});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return log_.Contains("0.0.0"); }));
  world_->RunFrames(5);
  EXPECT_EQ(callbacks_, 0);
  EXPECT_NE(Download::Instance(), nullptr) << "the service stays";
  EXPECT_EQ(http_.Requests(), std::vector<std::string>{"/ver"});
}

TEST_F(DownloadTest, AWalkReachingVersionZeroStillDownloadsWhatItQueued) {
  StoreVersion(1, 0, 3);
  http_.Set("/ver", {"1.0.4"});
  // The chain ends in 0.0.0 without meeting the stored 1.0.3. No version file for 0.0.0 is served,
  // and a request for it would be answered with 404.
  http_.Set(VersionFile("1.0.4"), {VersionXml("0.0.0", {{"1.0.4/a.txt", 1}})});
  http_.Set(ResFile("1.0.4", "a.txt"), {"A"});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(File("a.txt"), "A");
  EXPECT_EQ(callbacks_, 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V3"), 4);
}

// In contrast to a 404 on /ver, a version file that fails once the walk has begun still leads to
// one callback and the end of the instance, with the stored version unchanged.
TEST_F(DownloadTest, AVersionFileAnswering404EndsTheUpdateKeepingTheVersion) {
  StoreVersion(1, 0, 3);
  http_.Set("/ver", {"1.0.4"});  // its version file is not served: 404
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(callbacks_, 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("V3"), 3);
  EXPECT_FALSE(fs::exists(dir_ / "1.0.4.xml")) << "no empty version file is kept";
}
