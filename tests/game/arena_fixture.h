#pragma once
// A built arena on the virtual clock: the shipped map Map/Map1 under a GroundManager, a room
// (with its timer service) whose game is running, one physics step per frame.
#include <gtest/gtest.h>

#include <string>

#include "arena/Ground.h"
#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "room/Room.h"
#include "support/EngineTest.h"

namespace arenatest {

using namespace engine;

inline ::testing::AssertionResult Near(Vector3 a, Vector3 b, float eps = 1e-3f) {
  if (Vector3::Distance(a, b) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

class ArenaTest : public tbtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Application::SetTargetFrameRate(50);
    room = GameObject::Create("Room")->AddComponent<Room>();
    room->_gameStart = true;
    BeforeBuild();
    gm = GameObject::Create("GroundManager")->AddComponent<GroundManager>();
    gm->InitGround(Map());
    world->RunFrames(1);
  }
  void TearDown() override {
    Application::SetTargetFrameRate(-1);
    EngineTest::TearDown();
  }
  virtual std::string Map() const { return "Map/Map1"; }
  /// Sets up the scene the arena looks for (cameras, match controller) before it is built.
  virtual void BeforeBuild() {}

  /// The tile of that name (null when it is not a tile or its component is gone).
  Ground* Tile(const std::string& name) const {
    auto it = gm->_groundDic.find(name);
    return it == gm->_groundDic.end() ? nullptr : it->second.script.get();
  }
  /// A character standing at (x, 0, z) with a body, registered on the tile under it.
  Person* PersonAt(const std::string& uid, float x, float z, const std::string& tile = "", bool self = false) {
    GameObject* go = GameObject::Create(uid);
    go->layer = LayerMask::NameToLayer(self ? "SELF" : "PERSON");
    go->transform()->SetPosition({x, 0, z});
    auto* sphere = go->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->center = {0, 0.5f, 0};
    auto* body = go->AddComponent<Rigidbody>();
    body->isKinematic = true;
    Person* p = go->AddComponent<Person>();
    p->SetID(uid, self);
    if (!tile.empty()) gm->ChangeOnGround(p, "", tile);
    return p;
  }
  /// Runs frames for `seconds` of game clock.
  void Run(double seconds) { world->RunFor(seconds); }

  Room* room = nullptr;
  GroundManager* gm = nullptr;
  LogCapture log;
};

}  // namespace arenatest
