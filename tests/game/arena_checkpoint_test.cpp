// The safe-spot test and the revival search on the shipped map Map1.
#include "game/arena_fixture.h"

using namespace arenatest;

TEST_F(ArenaTest, CheckPointAcceptsPlainGroundOnly) {
  // Map1: T_c_r at x = 2c - 9, z = 2r - 9; a channel of holes at x -2..2, z -6..6.
  gm->ChangeGround("T_8_6", "", Ground::kDropOrRestore, {0, 0});
  Run(2.5);  // shaken, shrunk and fallen away
  struct Case {
    const char* what;
    Vector3 pos;
    bool safe;
  };
  const Case cases[] = {
      {"plain tile", {-7, 0, -1}, true},
      {"plain tile, from above", {-7, 3, -1}, true},
      {"ice", {-5, 0, 3}, false},
      {"glue", {-3, 0, -3}, false},
      {"hole", {1, 0, 1}, false},
      {"obstacle", {-3, 0, 5}, false},
      {"same tile beside the obstacle", {-3.8f, 0, 5.8f}, true},
      {"breakable wall", {9, 0, 7}, false},
      {"rebound wall", {-9, 0, -5}, false},
      {"inside the edge", {9.9f, 0, 0}, true},
      {"beyond the edge", {10.1f, 0, 0}, false},
      {"moving tile over the channel", {-1, 0, -5}, true},
      {"breaking tile", {-7, 0, -7}, true},
      {"dropped tile", {7, 0, 3}, false},
      {"beside the dropped tile", {7, 0, 5}, true},
  };
  for (const Case& c : cases) {
    Vector3 re{9, 9, 9};
    EXPECT_EQ(GroundManager::CheckPoint(c.pos, re), c.safe) << c.what;
    EXPECT_TRUE(Near(re, c.safe ? Vector3{c.pos.x, 0, c.pos.z} : Vector3{})) << c.what;
  }
}

TEST_F(ArenaTest, TheRevivalSearchWalksTheRingsNearestFirstInItsOrder) {
  struct Case {
    const char* what;
    Vector3 pos;
    int num;
    float mid;
    std::vector<Vector3> want;
  };
  const std::vector<Case> cases = {
      // Ring 2 around a hole: hole, plain, hole, hole, hole, obstacle, hole, plain; ring 4: glue,
      // ice, plain.
      {"in the channel", {-1, 0, 3}, 3, 2, {{-3, 0, 3}, {-3, 0, 1}, {-1, 0, 7}}},
      {"one wanted", {-1, 0, 3}, 1, 2, {{-3, 0, 3}}},
      {"the last ring of spacing 2 is 22", {31, 0, -1}, 1, 2, {{9, 0, -1}}},
      {"beyond it", {33, 0, -1}, 1, 2, {}},
      {"the last ring of spacing 4 is 24", {33, 0, -1}, 1, 4, {{9, 0, -1}}},
      {"far from the arena", {100, 0, 100}, 2, 2, {}},
      {"none wanted", {-7, 0, -1}, 0, 2, {}},
  };
  for (const Case& c : cases) {
    auto got = gm->GetRelifeNearPos(c.pos, c.num, c.mid);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Near(got[i], c.want[i])) << c.what << " #" << i;
  }
  log.Clear();
  EXPECT_TRUE(gm->GetRelifeNearPos({-7, 0, -1}, 1, 0).empty());
  EXPECT_EQ(log.Count("ring spacing must be positive"), 1);
}
