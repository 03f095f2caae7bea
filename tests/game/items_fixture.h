#pragma once
// One copy of the fight scene for item tests on the virtual clock: a room with its timer
// service, the match controller, the item managers from their templates and two characters of
// the base character template, one physics step per frame. Records that items relay are kept.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "character/Person.h"
#include "config/ConfigManager.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "items/ItemRelay.h"
#include "match/BomManager.h"
#include "match/Logic.h"
#include "match/SkillSystem.h"
#include "match/ToolManager.h"
#include "room/Room.h"
#include "session/UserInfo.h"
#include "support/EngineTest.h"
#include "support/GameReset.h"
#include "ui/RankingList.h"

namespace itemstest {

using namespace engine;

constexpr const char* kUser = "u1";
constexpr const char* kOther = "v1";
constexpr int kSteps = 50;  // physics steps per second at the test's frame rate

/// One copy of the fight scene: the room, the match controller, the item managers and the two
/// characters of the case.
struct Scene {
  Room* room = nullptr;
  Logic* logic = nullptr;
  ToolManager* tm = nullptr;
  SkillSystem* ss = nullptr;
  Person* user = nullptr;
  Person* other = nullptr;
  /// Records relayed by items of this copy, under their uids.
  const std::vector<std::pair<std::string, std::string>>* sent = nullptr;
};

class ItemScene : public tbtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Application::SetTargetFrameRate(kSteps);
    tbtest::ResetConfigTables();
    ASSERT_TRUE(ConfigManager::LoadTables(world->options().streamingAssetsPath));
    ItemRelay::SetTap([this](const std::string& uid, const std::string& info) { sent.emplace_back(uid, info); });
  }
  void TearDown() override {
    ItemRelay::SetTap(nullptr);
    RankingList::ClearAllPlayer();
    UserInfo::Instance() = UserInfo{};
    Person::ICESPEED(0);
    Person::GLUSSPEED(0);
    Application::SetTargetFrameRate(-1);
    tbtest::ResetConfigTables();
    EngineTest::TearDown();
  }

  /// A fresh world holding one copy of the scene. `selfUid` is this client's own player (may be
  /// neither character); `robot` is driven by this client.
  Scene Build(const std::string& selfUid, const std::string& robot, Vector3 otherAt) {
    world.reset();
    world = std::make_unique<World>(tbtest::VirtualOptions());
    RankingList::ClearAllPlayer();
    UserInfo::Instance().UID = selfUid;
    Scene s;
    s.room = GameObject::Create("Room")->AddComponent<Room>();
    GameObject::Create("Ranking")->AddComponent<RankingList>();
    if (!robot.empty()) s.room->_aiManager.push_back(robot);
    for (const char* path : {"DynamicLoad/Item_2.0/ToolManager", "DynamicLoad/Item_2.0/SkillSystem",
                             "DynamicLoad/Item_2.0/BomManager"}) {
      const Template* t = Resources::LoadTemplate(path);
      EXPECT_NE(t, nullptr) << path;
      if (t) Instantiate(*t);
    }
    s.tm = ToolManager::Instance();
    s.ss = SkillSystem::Instance();
    s.logic = GameObject::Create("Logic")->AddComponent<Logic>();
    s.logic->_tm = s.tm;
    s.logic->_bm = BomManager::Instance();
    s.user = AddCharacter(s, kUser, {0, 0, 0}, selfUid, robot);
    s.other = AddCharacter(s, kOther, otherAt, selfUid, robot);
    s.sent = &sent;
    Application::SetTargetFrameRate(kSteps);  // one physics step per frame
    world->RunFrames(1);
    s.user->transform()->SetRotation(Quaternion::identity());  // characters start facing the camera
    return s;
  }

  Person* AddCharacter(Scene& s, const std::string& uid, Vector3 at, const std::string& selfUid,
                       const std::string& robot) {
    const Template* t = Resources::LoadTemplate("DynamicLoad/People_2.0/Base/Person");
    EXPECT_NE(t, nullptr);
    GameObject* go = Instantiate(*t, at, Quaternion::identity());
    go->name = uid;
    go->layer = LayerMask::NameToLayer(uid == selfUid ? "SELF" : uid == robot ? "AI" : "PERSON");
    Person* p = go->GetComponent<Person>();
    p->SetID(uid, uid == selfUid);
    s.room->_personDic[uid] = Room::STUUIPERSONINFO(go, 0, 101, true, uid, 0, p);
    if (uid == selfUid) s.room->Self(p);
    RankingList::AddPlayer(uid, 0, 101, uid);
    return p;
  }

  /// Runs physics steps until `done` or `seconds` have passed; answers the seconds taken, or -1.
  float RunUntil(const std::function<bool()>& done, float seconds) {
    for (int n = 0; n <= seconds * kSteps; ++n) {
      if (done()) return n / static_cast<float>(kSteps);
      world->RunFrames(1);
    }
    return -1;
  }

  std::vector<std::pair<std::string, std::string>> sent;
};

}  // namespace itemstest
