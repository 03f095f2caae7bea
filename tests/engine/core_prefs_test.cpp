// Stored settings: kinds, persistence, corrupt files and atomic replacement.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/PlayerPrefs.h"
#include "support/EngineTest.h"
#include "support/Files.h"

using namespace engine;


// Saves settings to a temporary folder and loads them again to check that values, their kinds and
// deletions reach the disk without a separate save call. PlayerPrefs is static, so LoadFrom()
// decides which folder the following calls use. The later tests feed it unreadable files and kill
// a process that is busy saving.
TEST(PlayerPrefsTest, ValuesKeepTheirKindAndSurviveAReload) {
  tbtest::TempDir dir;
  PlayerPrefs::LoadFrom(dir.str());
  PlayerPrefs::SetInt("SOUND", 1);
  PlayerPrefs::SetFloat("MUSIC", 0.5f);
  PlayerPrefs::SetString("NAME", "x");
  PlayerPrefs::LoadFrom(dir.str());
  EXPECT_EQ(PlayerPrefs::GetInt("SOUND"), 1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("MUSIC"), 0.5f);
  EXPECT_EQ(PlayerPrefs::GetString("NAME"), "x");
  EXPECT_EQ(PlayerPrefs::KindOf("MUSIC"), "float");
  // A key of another kind reads as the default.
  EXPECT_EQ(PlayerPrefs::GetInt("MUSIC", -1), -1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("SOUND", 9.0f), 9.0f);
  EXPECT_EQ(PlayerPrefs::GetString("SOUND", "d"), "d");
  PlayerPrefs::DeleteKey("NAME");
  PlayerPrefs::LoadFrom(dir.str());
  EXPECT_FALSE(PlayerPrefs::HasKey("NAME"));
  PlayerPrefs::LoadFrom("");
}

TEST(PlayerPrefsTest, CorruptFileIsKeptAsideAndSettingsStartFromDefaults) {
  // The inputs include JSON that breaks off, an array where keyed settings are needed, and a
  // nested object as a value.
  for (const char* bad : {"{ \"SOUND\": 1, ", "[1, 2]", "{\"SOUND\": {\"nested\": true}}", ""}) {
    tbtest::TempDir dir;
    { std::ofstream(dir.path() / "playerprefs.json") << bad; }
    LogCapture log;
    Log::SetQuiet(true);
    PlayerPrefs::LoadFrom(dir.str());
    Log::SetQuiet(false);
    EXPECT_FALSE(PlayerPrefs::HasKey("SOUND")) << bad;
    EXPECT_EQ(log.Count("corrupt"), 1) << bad;
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("playerprefs.json.corrupt-", 0) == 0) {
        ++aside;
        // The file set aside must hold the original content unchanged, so nothing is lost when new
        // settings are saved.
        EXPECT_EQ(tbtest::ReadFile(e.path()), bad);
      }
    EXPECT_EQ(aside, 1) << bad;
    PlayerPrefs::SetInt("SOUND", 2);  // saving works again
    PlayerPrefs::LoadFrom(dir.str());
    EXPECT_EQ(PlayerPrefs::GetInt("SOUND"), 2);
  }
  PlayerPrefs::LoadFrom("");
}

TEST(PlayerPrefsTest, AProcessKilledWhileSavingLeavesAValidFile) {
  tbtest::TempDir dir;
  PlayerPrefs::LoadFrom(dir.str());
  // A large value makes each save take longer, so a kill is more likely to land in the middle of
  // one.
  PlayerPrefs::SetString("BIG", std::string(200000, 'a'));
  PlayerPrefs::SetInt("N", 0);
  for (int round = 0; round < 8; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it cannot run on into the test code; the parent ends
      // it with SIGKILL.
      for (int i = 1;; ++i) PlayerPrefs::SetInt("N", i);  // saves on every change until killed
    }
    // The delay grows from 20 ms to 69 ms over the eight rounds, so the kill falls at different
    // moments.
    usleep(20000 + round * 7000);
    kill(child, SIGKILL);
    // Waiting for the child makes sure that nobody is still writing when the file is read.
    waitpid(child, nullptr, 0);
    // With exceptions turned off, bad JSON gives a discarded value, which the next check can
    // report with its round.
    auto j = nlohmann::json::parse(tbtest::ReadFile(dir.path() / "playerprefs.json"), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "round " << round;
    EXPECT_EQ(j["BIG"].get<std::string>().size(), 200000u);
    EXPECT_TRUE(j["N"].is_number_integer());
  }
  PlayerPrefs::LoadFrom("");
}
