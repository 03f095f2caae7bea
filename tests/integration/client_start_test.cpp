// The client binary's start-up outcome, as a script or a person at a terminal sees it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/EngineTest.h"
#include "support/Files.h"
#include "support/Process.h"

TEST(ClientStart, AClientWhoseFirstSceneCannotLoadExitsWithItsReason) {
  tbtest::TempDir content;  // no Scenes/ at all
  const std::string out = (content.path() / "out.txt").string();
  pid_t pid = tbtest::Spawn({TB_CLIENT_BINARY, "--headless", "--clock", "virtual", "--frames", "5", "--content", content.str(),
                             "--persistent-data", content.str()},
                            {}, out);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(tbtest::WaitExit(pid, std::chrono::seconds(20)), 1);
  EXPECT_NE(tbtest::ReadFile(out).find("the first scene \"Login\" could not be loaded"), std::string::npos) << tbtest::ReadFile(out);
}
