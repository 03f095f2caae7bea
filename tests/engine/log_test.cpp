// The engine log in people mode: the terminal gets notices, and warnings and errors once each
// (lines that differ only in numbers are one), with the repeats counted at the end; the file
// gets every line unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "engine/Log.h"
#include "support/EngineTest.h"
#include "support/Files.h"

namespace {

// Puts the log into people mode with a file in a temporary directory. The log is set through
// static calls, so whatever a test changes would carry over into the next one unless TearDown
// undid it.
class PeopleLog : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetFile(file, true);
    engine::Log::SetForPeople(true);
  }
  void TearDown() override {
    // Repeats still being counted are written out while people mode is on, so they cannot turn up
    // in a later test's output.
    engine::Log::FlushRepeats();
    engine::Log::SetForPeople(false);
    engine::Log::SetFile("");
  }
  // Must stay declared before file, whose initializer reads the directory's path.
  tbtest::TempDir dir;
  std::string file = dir.str() + "/run.log";
};

}  // namespace

// The 13 ports from 3000 to 3012 make one warning: the first is shown as it stands, and the other
// 12 only as a count. Notices are not merged, so the same one appears twice.
TEST_F(PeopleLog, TheTerminalGetsEachWarningOnceAndTheFileEveryLine) {
  testing::internal::CaptureStderr();
  engine::Log::Info("Over");
  engine::Log::Debug("whole file");
  engine::Log::Notice("logging in again in 1 s");
  engine::Log::Notice("logging in again in 1 s");
  for (int port = 3000; port < 3013; ++port) engine::Log::Warning("no relay at 127.0.0.1:" + std::to_string(port));
  engine::Log::Error("request exitRoom not sent");
  engine::Log::Error("request exitRoom not sent");
  engine::Log::Write(engine::LogLevel::Error, "Error Grass_1", engine::LogTo::NotTerminal);
  // The counts are written only here, so this must come before the captured text is fetched.
  engine::Log::FlushRepeats();
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_EQ(terminal,
            "logging in again in 1 s\n"
            "logging in again in 1 s\n"
            "WARN no relay at 127.0.0.1:3000\n"
            "ERROR request exitRoom not sent\n"
            "WARN no relay at 127.0.0.1:3000 \u2026 (12 more)\n"
            "ERROR request exitRoom not sent \u2026 (1 more)\n");
  const std::string logged = tbtest::ReadFile(file);
  for (const char* line : {"Over\n", "whole file\n", "WARN no relay at 127.0.0.1:3012\n", "ERROR Error Grass_1\n",
                           "logging in again in 1 s\n"})
    EXPECT_NE(logged.find(line), std::string::npos) << line;
  EXPECT_EQ(logged.find("more)"), std::string::npos) << "the counts are for the terminal";
}

// The text is written once through stdio and once straight to the descriptor, so replacing only
// the stdio stream would not be enough to pass.
TEST_F(PeopleLog, WhatLibrariesWriteToStderrWhileTheyStartGoesToTheFile) {
  testing::internal::CaptureStderr();
  {
    engine::StderrToLogFile chatter;
    std::fprintf(stderr, "ALSA lib pcm.c: Unknown PCM default\n");
    // Pushes out anything stdio may still hold while the redirection is in force.
    std::fflush(stderr);
    ssize_t n = write(STDERR_FILENO, "XDG_RUNTIME_DIR is invalid\n", 27);
    EXPECT_EQ(n, 27);
  }
  // Written after the inner block has ended, this shows that stderr leads to the terminal again.
  // The exact comparison below also fails if any of the library text leaked there.
  engine::Log::Warning("no sound");
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_EQ(terminal, "WARN no sound\n");
  const std::string logged = tbtest::ReadFile(file);
  EXPECT_NE(logged.find("ALSA lib pcm.c: Unknown PCM default\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("XDG_RUNTIME_DIR is invalid\n"), std::string::npos) << logged;
}
