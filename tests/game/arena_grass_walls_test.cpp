// Grass that hides the local player and the walls that thrown items break or bounce off, on
// the shipped map Map1.
#include "arena/BrokenWall.h"
#include "arena/Grass.h"
#include "arena/ReboundWall.h"
#include "engine/Animator.h"
#include "game/arena_fixture.h"

using namespace arenatest;

namespace {

class ArenaObjects : public ArenaTest {
 protected:
  // Searches under the root of the built map. Null when there is no such child or it has no Grass
  // component.
  Grass* GrassNamed(const std::string& name) const {
    Transform* t = gm->_ground->transform()->Find(name);
    return t ? t->gameObject()->GetComponent<Grass>() : nullptr;
  }
  // Relies on the first child carrying the Animator; there is no null check.
  static float BladeSpeed(Grass* g) { return g->transform()->GetChild(0)->gameObject()->GetComponent<Animator>()->speed; }
  /// A thrown item: a small kinematic box on the layer "ITEM".
  GameObject* Item(const std::string& name, Vector3 at) {
    // The name serves as the item's identity: a breakable wall stores it in its list of items
    // already counted. Being kinematic, the item moves just where a test puts it.
    GameObject* go = GameObject::Create(name);
    go->layer = LayerMask::NameToLayer("ITEM");
    go->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
    go->AddComponent<Rigidbody>()->isKinematic = true;
    go->transform()->SetPosition(at);
    return go;
  }
  // A new position takes effect on triggers in the next physics step, and one frame is one step.
  void Step() { world->RunFrames(1); }
};

}  // namespace

TEST_F(ArenaObjects, GrassRustlesWhenTheLocalPlayerEntersOrLeavesAndIgnoresOthers) {
  Grass* g = GrassNamed("Grass_1");
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->_multy);
  EXPECT_FLOAT_EQ(BladeSpeed(g), Grass::kRestSpeed);

  // Stands where the local player will stand later, but on the layer for other characters.
  Person* other = PersonAt("2", 7, -9);
  Step();
  EXPECT_FLOAT_EQ(BladeSpeed(g), Grass::kRestSpeed) << "only the local player counts";
  engine::Destroy(other->gameObject());

  // Starts outside the grass and takes a step there, so that the move to x = 7 is a real entry.
  Person* self = PersonAt("1", 3, -9, "", true);
  Step();
  self->transform()->SetPosition({7, 0, -9});
  Step();
  EXPECT_FLOAT_EQ(BladeSpeed(g), 2.5f);
  EXPECT_EQ(self->GetInGrassName(), (std::vector<std::string>{"Grass_1"})) << "the player hides";
  struct Mark {
    double after;
    float speed;
  };
  // The waits add up: speed 2 after 0.5 s, 1 after 1.0 s, and rest after 1.52 s, a little past the
  // 1.5 s mark.
  for (Mark m : {Mark{0.5, 2}, Mark{0.5, 1}, Mark{0.52, Grass::kRestSpeed}}) {
    Run(m.after);
    EXPECT_FLOAT_EQ(BladeSpeed(g), m.speed) << "rustle";
  }
  self->transform()->SetPosition({3, 0, -9});
  Step();
  EXPECT_FLOAT_EQ(BladeSpeed(g), 2.5f) << "leaving rustles too";
  EXPECT_TRUE(self->GetInGrassName().empty());
}

TEST_F(ArenaObjects, GrassWithSeveralVolumesCountsThemAndLetsGoAfterTheLast) {
  Grass* g = GrassNamed("Grass_2");
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->_multy);
  Person* self = PersonAt("1", -3, 9, "", true);
  struct Move {
    float x;
    int count;       // entries held for the player afterwards, -1: no entry
    bool rustles;
  };
  // The two volumes overlap around x = -7.
  const Move moves[] = {{-8.8f, 1, true}, {-7, 2, false}, {-5.2f, 1, false}, {-3, -1, true}};
  // The count goes 1, 2, 1 and then the entry is removed. Just the first entry and the last exit
  // rustle; passing between the volumes does not.
  for (const Move& m : moves) {
    self->transform()->SetPosition({m.x, 0, 9});
    Step();
    auto it = g->_inGrassDic.find("1");
    // A missing entry maps to -1, so an entry left behind with a count of 0 would fail.
    EXPECT_EQ(it == g->_inGrassDic.end() ? -1 : it->second, m.count) << "at x " << m.x;
    EXPECT_FLOAT_EQ(BladeSpeed(g), m.rustles ? 2.5f : Grass::kRestSpeed) << "at x " << m.x;
    EXPECT_EQ(self->GetInGrassName().size(), m.count > 0 ? 1u : 0u) << "hidden at x " << m.x;
    // Longer than a whole rustle, so the blades are at rest again before the next move is judged.
    Run(1.6);
  }
}

TEST_F(ArenaObjects, ABreakableWallCracksOnTheSecondItemAndBreaksOnTheFourthCountingEachItemOnce) {
  Transform* wall = gm->_ground->transform()->Find("BWall_1");
  ASSERT_NE(wall, nullptr);
  auto* bw = wall->gameObject()->GetComponent<BrokenWall>();
  // The reference turns false once the wall is destroyed, which the raw pointer cannot tell.
  engine::Ref<GameObject> wallRef(wall->gameObject());
  // One digit for each of the first three children, "1" when active: "010" means that just the
  // middle model is shown.
  auto shown = [&] {
    std::string s;
    for (int i = 0; i < 3; ++i) s += wall->GetChild(i)->gameObject()->activeSelf() ? '1' : '0';
    return s;
  };
  const Vector3 at = wall->position() + Vector3{0, 0.8f, 0}, away = wall->position() + Vector3{-4, 0.8f, 0};
  // One step inside the wall and one outside, so that every call makes a fresh contact.
  auto hit = [&](GameObject* item) {
    item->transform()->SetPosition(at);
    Step();
    item->transform()->SetPosition(away);
    Step();
  };
  GameObject* person = PersonAt("p", away.x, away.z)->gameObject();
  hit(person);
  EXPECT_EQ(bw->_currentState, 2) << "not an item";
  GameObject* first = Item("1|10", away);
  hit(first);
  hit(first);
  EXPECT_EQ(bw->_touchedList, (std::vector<std::string>{"1|10"}));
  EXPECT_EQ(bw->_currentState, 2) << "one item hits once";
  // From here on Step names this struct; the lambda above still calls the fixture's Step().
  struct Step {
    const char* item;
    int state;
    const char* shown;
  };
  // With "1|10" already counted, these are items two to four, taking the state from 2 to 1, 1 and
  // 0.
  for (Step s : {Step{"1|11", 1, "010"}, Step{"2|20", 1, "010"}, Step{"2|21", 0, "001"}}) {
    hit(Item(s.item, away));
    EXPECT_EQ(bw->_currentState, s.state) << s.item;
    EXPECT_EQ(shown(), s.shown) << s.item;
  }
  // Three wall models plus four effects: the person and the repeated hit added none.
  EXPECT_EQ(wall->childCount(), 3 + 4) << "one hit effect per counted item";
  // 1.8 s and then 0.3 s put the two checks on either side of the two-second delay.
  Run(1.8);
  EXPECT_TRUE(wallRef);
  Run(0.3);
  EXPECT_FALSE(wallRef) << "gone two seconds after breaking";
}

TEST_F(ArenaObjects, AReboundWallTurnsAnItemAroundOnceInFiveSeconds) {
  Transform* wall = gm->_ground->transform()->Find("RWall_1");
  ASSERT_NE(wall, nullptr);
  ASSERT_EQ(wall->gameObject()->layer, LayerMask::NameToLayer("SCENEOBJ"));
  const Vector3 at = wall->position() + Vector3{0, 0.8f, 0}, away = wall->position() + Vector3{4, 0.8f, 0};
  GameObject* can = Item("1|5", away);
  can->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
  // Takes the item into the wall and out again, two steps or 0.04 s, and returns its heading
  // afterwards.
  auto pass = [&] {
    can->transform()->SetPosition(at);
    Step();
    can->transform()->SetPosition(away);
    Step();
    return can->transform()->eulerAngles().y;
  };
  // The item is turned by half a circle: 30 + 180 = 210 degrees.
  EXPECT_NEAR(pass(), 210, 0.1f);
  EXPECT_NEAR(pass(), 210, 0.1f) << "not again within five seconds";
  // The next contact comes about 4.88 s after the turn, the one after it about 5.22 s. That last
  // one turns the item from 210 to 390, which is 30 degrees. The refused contacts between them
  // must not start the five seconds again.
  Run(4.8);
  EXPECT_NEAR(pass(), 210, 0.1f) << "nor just before they are up";
  Run(0.3);
  EXPECT_NEAR(pass(), 30, 0.1f);
}
