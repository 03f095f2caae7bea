#pragma once
// A fresh engine world on the virtual clock for each test, reading the repository's content/,
// with stored settings in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/World.h"

namespace tbtest {

/// A unique empty folder below the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tilebrawl-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string str() const { return path_.string(); }
  std::filesystem::path path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline engine::EngineOptions VirtualOptions(const std::string& persistent = "") {
  engine::EngineOptions o;
  o.clock = engine::ClockMode::Virtual;
  o.contentRoot = std::string(TB_SOURCE_ROOT) + "/content";
  o.persistentDataPath = persistent;
  o.seed = 12345;
  return o;
}

class EngineTest : public ::testing::Test {
 protected:
  /// The content folder the world reads; tests with fixture content override it.
  virtual std::string ContentRoot() const { return std::string(TB_SOURCE_ROOT) + "/content"; }
  void SetUp() override {
    engine::Log::SetQuiet(true);
    auto options = VirtualOptions();
    options.contentRoot = ContentRoot();
    world = std::make_unique<engine::World>(options);
  }
  void TearDown() override {
    world.reset();
    engine::Log::SetQuiet(false);
  }
  std::unique_ptr<engine::World> world;
};

/// A world reading the small content folder of the engine tests, tests/fixtures/core/content.
class CoreContentTest : public EngineTest {
 protected:
  std::string ContentRoot() const override { return std::string(TB_FIXTURES) + "/core/content"; }
};

/// A world reading the content folder of the engine's UI, animator and audio tests.
class EngineContentTest : public EngineTest {
 protected:
  std::string ContentRoot() const override { return std::string(TB_FIXTURES) + "/engine/content"; }
};

}  // namespace tbtest
