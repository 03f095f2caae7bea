// The client's updater against the local server's resource server: versions published with
// scripts/server publish arrive whole; an update with a file the server cannot give or a
// version file with a bad entry installs nothing and keeps the stored version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "integration/support/SessionRig.h"
#include "platform/Json.h"

using namespace tbit;
namespace fs = std::filesystem;

namespace {

class Update : public ServerSuite<Update> {
 protected:
  /// Publishes `files` (name to content) as the next version; the tool's exit code.
  int Publish(const std::map<std::string, std::string>& files) {
    const fs::path src = server->dir.path() / ("publish" + std::to_string(++published_));
    fs::create_directories(src);
    for (auto& [name, text] : files) std::ofstream(src / name, std::ios::binary) << text;
    pid_t pid = Spawn({std::string(TB_SOURCE_ROOT) + "/scripts/server", "publish", src.string(), "--data", Resources().parent_path().string()},
                      {}, server->dir.str() + "/publish.out");
    return WaitExit(pid, std::chrono::seconds(30));
  }
  fs::path Resources() const { return server->dir.path() / "data" / "resources"; }

  /// One headless run with --check-update on the shared persistent folder, until the update's
  /// last line; that line.
  std::string RunUpdate() {
    LiveClient client(*server, "it-update", {"--check-update", "--persistent-data", persistent_.string()}, 60);
    const bool ended = tbtest::WaitUntil(
        [&] {
          const std::string log = client.Log();
          return log.find("update: version ") != std::string::npos || log.find("update: incomplete") != std::string::npos;
        },
        std::chrono::seconds(40), std::chrono::milliseconds(50));
    client.Quit();
    std::istringstream log(client.Log());
    std::string last;
    for (std::string line; std::getline(log, line);)
      if (line.find("update: version ") != std::string::npos || line.find("update: incomplete") != std::string::npos)
        last = line.substr(line.find("update: "));
    EXPECT_TRUE(ended) << client.Log().substr(0, 3000);
    return last;
  }
  std::string Stored(const char* key) const {
    tb::Json prefs = tb::Json::parse(ReadFile((persistent_ / "playerprefs.json").string()), nullptr, false);
    return prefs.is_object() && prefs.contains(key) ? prefs[key].dump() : "";
  }
  std::string StoredVersion() const { return Stored("V1") + "." + Stored("V2") + "." + Stored("V3"); }
  std::set<std::string> GameFiles() const {
    std::set<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(persistent_ / "GameFiles", ec))
      names.insert(e.path().filename().string() + "=" + ReadFile(e.path().string()));
    return names;
  }

  fs::path persistent_ = server->dir.path() / "update-client";
  int published_ = 0;
};

}  // namespace

TEST_F(Update, PublishedVersionsArriveWholeAndABrokenUpdateInstallsNothing) {
  ASSERT_EQ(Publish({{"a.txt", "A1"}, {"b.txt", "B1"}}), 0);
  ASSERT_EQ(Publish({{"a.txt", "A2"}}), 0);
  EXPECT_EQ(RunUpdate(), "update: version 1.0.2 installed (2 files)");
  EXPECT_EQ(GameFiles(), (std::set<std::string>{"a.txt=A2", "b.txt=B1"})) << "the newest copy of each name";
  EXPECT_EQ(StoredVersion(), "1.0.2");

  // 1.0.3 lists a file the server no longer has.
  ASSERT_EQ(Publish({{"c.txt", "C3"}, {"d.txt", "D3"}}), 0);
  fs::rename(Resources() / "1.0.3" / "d.txt", server->dir.path() / "d.txt");
  EXPECT_EQ(RunUpdate(), "update: incomplete, version stays 1.0.2 (the log says which file failed)");
  EXPECT_EQ(GameFiles(), (std::set<std::string>{"a.txt=A2", "b.txt=B1"}));
  EXPECT_EQ(StoredVersion(), "1.0.2");

  // The file is back, but a newer version file names a path outside its folder.
  fs::rename(server->dir.path() / "d.txt", Resources() / "1.0.3" / "d.txt");
  std::ofstream(Resources() / "vertion" / "1.0.4.xml")
      << "<r><lastv>1.0.3</lastv><file><path>1.0.4/../../escape.txt</path><md5>x</md5><size>1</size></file></r>";
  std::ofstream(Resources() / "version") << "1.0.4";
  EXPECT_EQ(RunUpdate(), "update: incomplete, version stays 1.0.2 (the log says which file failed)");
  EXPECT_EQ(GameFiles(), (std::set<std::string>{"a.txt=A2", "b.txt=B1"}));
  EXPECT_EQ(StoredVersion(), "1.0.2");
  EXPECT_FALSE(fs::exists(persistent_ / "GameFiles.part"));
}
