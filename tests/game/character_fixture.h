#pragma once
// Characters on a small hand-made arena on the virtual clock: the real session controller of the
// "Login" scene over the scripted protocol transport (the test answers its requests), the real
// relay channel sending to a loopback relay in the test (which sees every relayed record), a
// room, the match controller and the timers.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "character/StateCom.h"
#include "config/ConfigManager.h"
#include "config/SkinConfig.h"
#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "engine/Template.h"
#include "game/session_fixture.h"
#include "match/Logic.h"
#include "match/ToolManager.h"
#include "room/Room.h"
#include "session/RelayEnvelope.h"
#include "session/UDPCom.h"
#include "support/TinyRelay.h"

namespace chartest {

using engine::Vector3;

/// Remembers the game clock of every physics step and the first step of every frame.
class StepProbe : public engine::Component {
 public:
  void FixedUpdate() override {
    double now = engine::Time::time();
    steps.push_back(now);
    if (engine::Time::frameCount() != lastFrame) firstOfFrame.push_back(now);
    lastFrame = engine::Time::frameCount();
  }
  std::vector<double> steps, firstOfFrame;
  int lastFrame = -1;
};

class CharacterTest : public sessiontest::SessionTest {
 protected:
  static constexpr const char* kSelf = "10001";

  void SetUp() override {
    frameRate_ = engine::Application::targetFrameRate();
    SessionTest::SetUp();
    Start();
    AcceptAndHandshake();
    Frames();
    ASSERT_GT(SkinConfig::Instance().GetAll().size(), 0u) << "the log-in scene loads the tables";
    Room::_roomId = "5";
    UserInfo::Instance().UID = kSelf;
    UDPCom::Instance()->SetUDPInfo("127.0.0.1", relay.port());
    room = engine::GameObject::Create("Room", Center()->transform())->AddComponent<Room>();
    room->_gameStart = true;
    engine::GameObject::Create("Logic")->AddComponent<Logic>();
    engine::GameObject::Create("GroundManager")->AddComponent<GroundManager>();  // the revival search
    // One physics step per frame, so tests can count steps; the match itself runs at 45.
    engine::Application::SetTargetFrameRate(50);
    probe = engine::GameObject::Create("Probe")->AddComponent<StepProbe>();
    // A 10 x 10 floor around the origin, an ice tile "b" at x 10 and a glue tile "j" at x -10.
    Tile("T_0_0", 0, 0, 10);
    Tile("b", 10, 0, 10);
    Tile("j", -10, 0, 10);
    // The game clock counts from the start of the program; matches start well after 0.15 s.
    Run(1);
  }

  void TearDown() override {
    SessionTest::TearDown();
    engine::Application::SetTargetFrameRate(frameRate_);  // the match controller set its own
  }

  /// The fight HUD with its ranking list up and a tool manager with the three coin kinds: what a
  /// character taken out scatters its gold through. Both live in the test's scene.
  void GoldScatterScene() {
    engine::GameObject* hud = engine::Instantiate(*engine::Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"));
    hud->transform()->Find("Ranking List")->gameObject()->SetActive(true);
    auto* tools = engine::GameObject::Create("ToolManager")->AddComponent<ToolManager>();
    tools->_goldPrefabs = {engine::TemplateRef("DynamicLoad/Item_2.0/Gold_copper"),
                           engine::TemplateRef("DynamicLoad/Item_2.0/Gold_silver"),
                           engine::TemplateRef("DynamicLoad/Item_2.0/Gold_gold")};
  }

  /// A ground tile on "GROUND" whose top is at height 0.
  engine::GameObject* Tile(const std::string& name, float x, float z, float size) {
    engine::GameObject* tile = engine::GameObject::Create(name);
    tile->layer = engine::LayerMask::NameToLayer("GROUND");
    tile->transform()->SetPosition({x, 0, z});
    auto* box = tile->AddComponent<engine::BoxCollider>();
    box->size = {size, 1, size};
    box->center = {0, -0.5f, 0};
    return tile;
  }

  /// A character of skin 101 at (x, z), created and started as the match controller and the
  /// room do it; joins the room's participants.
  Person* Spawn(const std::string& uid, bool self, float x, float z, int skinId = 101) {
    STUIdMat skin = SkinConfig::Instance().GetSkin(SkinConfig::Instance().GetRoleId(skinId), skinId);
    const engine::Template* t = engine::Resources::LoadTemplate("DynamicLoad/" + skin.prefab);
    EXPECT_NE(t, nullptr) << skin.prefab;
    if (!t) return nullptr;
    engine::GameObject* obj = engine::Instantiate(*t);
    Person* p = obj->GetComponent<Person>();
    p->SetID(uid, self);
    if (self) {
      p->InitLayer(engine::LayerMask::NameToLayer("SELF"));
      room->Self(p);
    } else {
      obj->layer = engine::LayerMask::NameToLayer("PERSON");
    }
    p->Init(x, 5, z, skin);
    room->_personDic[uid] = Room::STUUIPERSONINFO(obj, 0, skinId, true, "P" + uid, 0, p);
    Frames();
    p->RoomStart();
    return p;
  }

  /// Runs physics steps (whole frames) until `seconds` more of game clock have passed.
  void Run(double seconds) { world->RunFor(seconds); }
  /// Runs frames until `n` more physics steps have run.
  void Steps(size_t n) {
    size_t target = probe->steps.size() + n;
    while (probe->steps.size() < target) Frames();
  }

  /// Every record relayed so far under `uid` whose kind letter is `kind` (all kinds when 0),
  /// waiting (bounded) until at least `atLeast` of them have arrived.
  std::vector<std::string> Relayed(const std::string& uid, char kind = 0, size_t atLeast = 0) {
    std::vector<std::string> out;
    auto collect = [&] {
      out.clear();
      for (const std::string& datagram : relay.Received()) {
        RelayEnvelope::Received r;
        if (RelayEnvelope::Parse(datagram, r) != RelayEnvelope::ParseResult::Ok || r.uid != uid) continue;
        if (kind == 0 || r.record[0] == kind) out.push_back(r.record);
      }
      return out.size() >= atLeast;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!collect() && std::chrono::steady_clock::now() < deadline) relay.WaitFor(relay.Received().size() + 1, std::chrono::milliseconds(50));
    return out;
  }
  std::vector<STUCONTROL> Controls(const std::string& uid, size_t atLeast = 0) {
    std::vector<STUCONTROL> out;
    for (const std::string& text : Relayed(uid, 'c', atLeast)) out.emplace_back(text);
    return out;
  }

  static Vector3 Flat(const Person* p) {
    Vector3 v = p->transform()->position();
    return {v.x, 0, v.z};
  }

  tbtest::TinyRelay relay{AF_INET};
  Room* room = nullptr;
  StepProbe* probe = nullptr;

 private:
  int frameRate_ = -1;
};

}  // namespace chartest
